// The world of a NIfTI image as every door of the kit takes it (scene_import, the Python
// package), and the NIfTI space a scene keeps from its source so that an export names it again.
#pragma once

#include "scene_world.h"

#include <nifti2_io.h>

#include <string>

struct NiftiWorld {
  SceneWorld world; // in millimetres; the stacks are the image's volumes along t
  int space;        // the NIfTI code of the form chosen, 0 when neither code is above 0
};

// The world of nim's voxels: its sform when the sform code is above 0, else its qform when the
// qform code is above 0, else neither (an Analyze header too): pixdim[1] to [3] alone (1 where
// not positive) with voxel (0, 0, 0) at the origin, as the standard's first method has it.
// Lengths are millimetres whatever unit the file names (none means millimetres); the volumes
// along t are stacks of nz slices at locations t * pixdim[4]. Returns false with *why for an
// affine with a column of length 0 or a value that is not finite.
bool nifti_world(const nifti_image &nim, NiftiWorld *out, std::string *why);

// The words that warn of a file whose sform and qform codes are both 0, to follow its name.
extern const char *const kNoOrientationWarning;

// The text a scene's description ends with to keep its source's NIfTI space ("NIfTI space 4
// (MNI_152)"), and the space such a description names (0 when it names none).
std::string space_text(int space);
int space_of_description(const char *description);
