// Voxels and geometry read from the two kinds of input scene_import takes.
#pragma once

#include "import_request.h"
#include "scene_file.h"

#include <string>

// A volume and the spacing of its voxels.
struct ImportedScene {
  SceneVolume volume;
  double pixel[2]; // pixel width and height
  double spacing;  // distance between slices
};

// Reads req.input as raw voxels of req.size and req.bits: one byte per voxel for 1 bit (0 or 1)
// and 8 bits, two bytes for 16 bits, in the byte order req.big_endian names. Returns false with
// the reason in *why when the file cannot be read, its size is not the voxels' size, or a 1-bit
// file holds a byte other than 0 and 1.
bool read_raw_scene(const ImportRequest &req, ImportedScene *scene, std::string *why);

// Reads req.input as a NIfTI-1 file (.nii or .nii.gz) of at most three dimensions: scene x, y, z
// are its i, j, k and the pixel size and slice spacing its pixdim[1] to [3] (1 where those are not
// positive). Scaled values (scl_slope) are used when the header asks for them. req.conversion says
// how values become voxels; values that the chosen depth cannot hold, fractions included, are
// refused with the voxel named in *why. A build without the NIfTI library says so in *why.
bool read_nifti_scene(const ImportRequest &req, ImportedScene *scene, std::string *why);
