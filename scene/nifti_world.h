// NIfTI's world as every door of the kit takes and gives it: the world of a NIfTI header
// (scene_import, the Python package), the header for a scene's world (scene_export, the Python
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

// The NIfTI grid of a scene: sizes along i, j, k and t, and the affine from voxel (i, j, k) to
// world millimetres.
struct NiftiGeometry {
  int size[4];         // t is 1 for a three-dimensional scene
  double pixel[4];     // the lengths of the affine's first three columns, then the stack spacing
  double affine[3][4]; // world = affine * (i, j, k, 1)
  bool orthogonal;     // the directions are at right angles, so a qform can hold them too
  int space;           // the NIfTI code of the sform and qform: the source's space, else 2
};

// The NIfTI grid of a world of slices of width x height voxels in the NIfTI space given (0 for
// none, written as 2, aligned to an anatomy): the affine of the world (scene_world.h), which
// needs evenly spaced slices and equal stacks at the same locations; otherwise false, with the
// reason in *why. The one rule for every door that writes NIfTI.
bool world_nifti_geometry(const SceneWorld &world, int width, int height, int space,
                          NiftiGeometry *geometry, std::string *why);

// The NIfTI-1 header of a volume of the given bits (8 or 16; 1 is written as 8) with geometry,
// as write_nifti writes it, made by the NIfTI library; false when the library cannot convert
// it. The library's failed allocation is thrown as std::bad_alloc.
bool make_nifti_header(int bits, const NiftiGeometry &geometry, const std::string &description,
                       nifti_1_header *header);

// The words that warn of a file whose sform and qform codes are both 0, to follow its name.
extern const char *const kNoOrientationWarning;

// The text a scene's description ends with to keep its source's NIfTI space ("NIfTI space 4
// (MNI_152)"), and the space such a description names (0 when it names none).
std::string space_text(int space);
int space_of_description(const char *description);
