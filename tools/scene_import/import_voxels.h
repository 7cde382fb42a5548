// Voxels and geometry read from the two kinds of input scene_import takes: raw voxels here, NIfTI
// files through the scene layer's reader (nifti_scene.h), which the other programs share.
#pragma once

#include "import_request.h"
#include "nifti_scene.h"

#include <string>

// Reads req.input as raw voxels of req.size and req.bits: one byte per voxel for 1 bit (0 or 1)
// and 8 bits, two bytes for 16 bits, in the byte order req.big_endian names. Returns false with
// the reason in *why when the file cannot be read, its size is not the voxels' size, or a 1-bit
// file holds a byte other than 0 and 1.
bool read_raw_scene(const ImportRequest &req, ImportedScene *scene, std::string *why);

// What the NIfTI reader is asked for by the command line.
NiftiRequest nifti_request_of(const ImportRequest &req);
