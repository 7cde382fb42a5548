// Voxels and geometry read from the two kinds of input scene_import takes.
#pragma once

#include "import_request.h"
#include "scene_file.h"
#include "scene_world.h"

#include <string>

// A volume and where its voxels lie.
struct ImportedScene {
  SceneVolume volume; // every slice of every stack
  SceneWorld world;
  std::string space;   // the source's NIfTI space as a description keeps it; empty for none
  std::string warning; // what the scene's maker should know of its geometry; empty for nothing
};

// Reads req.input as raw voxels of req.size and req.bits: one byte per voxel for 1 bit (0 or 1)
// and 8 bits, two bytes for 16 bits, in the byte order req.big_endian names. Returns false with
// the reason in *why when the file cannot be read, its size is not the voxels' size, or a 1-bit
// file holds a byte other than 0 and 1.
bool read_raw_scene(const ImportRequest &req, ImportedScene *scene, std::string *why);

// Reads req.input as a NIfTI-1 or NIfTI-2 file (.nii, .nii.gz, or a .hdr/.img pair) of at most
// four dimensions: scene x, y, z are its i, j, k, and its volumes along t are the stacks of a 4-D
// scene. The world is the one nifti_world (nifti_world.h) finds, its space kept in scene->space;
// a file without orientation codes is taken by the standard's first method and warned of in
// scene->warning.
// Scaled values (scl_slope) are used when the header asks for them. req.conversion says how values
// become voxels: values that the chosen depth cannot hold, fractions included, are refused with the
// voxel named in *why unless req.rescale maps them; a label or threshold that selects no voxel is
// refused. Every voxel must be in the file: a file cut short, an I/O or decompression error, or a
// header claiming more than the file holds is refused. When req.rescale is set, *mapping says how
// values were mapped. A build without the NIfTI library says so in *why.
bool read_nifti_scene(const ImportRequest &req, ImportedScene *scene, std::string *mapping,
                      std::string *why);
