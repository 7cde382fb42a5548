// Voxels and geometry read from the two kinds of input scene_import takes.
#pragma once

#include "import_request.h"
#include "scene_file.h"

#include <string>

// A volume and where its voxels lie: voxel (x, y, z) is at origin + x * pixel[0] * directions[0..2]
// + y * pixel[1] * directions[3..5] + z * spacing * directions[6..8].
struct ImportedScene {
  SceneVolume volume;
  double pixel[2];      // pixel width and height
  double spacing;       // distance between slices
  double origin[3];     // where voxel (0, 0, 0) lies
  double directions[9]; // unit directions of x, y and z
};

// Reads req.input as raw voxels of req.size and req.bits: one byte per voxel for 1 bit (0 or 1)
// and 8 bits, two bytes for 16 bits, in the byte order req.big_endian names. Returns false with
// the reason in *why when the file cannot be read, its size is not the voxels' size, or a 1-bit
// file holds a byte other than 0 and 1.
bool read_raw_scene(const ImportRequest &req, ImportedScene *scene, std::string *why);

// Reads req.input as a NIfTI-1 or NIfTI-2 file (.nii, .nii.gz, or a .hdr/.img pair) of at most
// three dimensions: scene x, y, z are its i, j, k. The world geometry is chosen as NIfTI readers
// do: the sform when its code is above 0, else the qform when its code is above 0, else pixdim[1]
// to [3] alone (1 where not positive) with voxel (0, 0, 0) at the origin. Pixel sizes and the
// slice spacing are the lengths of the chosen affine's columns, the directions those columns made
// unit, the origin its translation, all in millimetres (files in metres or microns are converted).
// Scaled values (scl_slope) are used when the header asks for them. req.conversion says how values
// become voxels: values that the chosen depth cannot hold, fractions included, are refused with the
// voxel named in *why unless req.rescale maps them; a label or threshold that selects no voxel is
// refused. Every voxel must be in the file: a file cut short, an I/O or decompression error, or a
// header claiming more than the file holds is refused. When req.rescale is set, *mapping says how
// values were mapped. A build without the NIfTI library says so in *why.
bool read_nifti_scene(const ImportRequest &req, ImportedScene *scene, std::string *mapping,
                      std::string *why);
