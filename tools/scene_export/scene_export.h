// scene_export: a scene of data type 0 written as a NIfTI-1 image in world coordinates.
//
// scene_export.h holds the steps main takes in order: parse_export_request (the command line),
// nifti_geometry (the grid and affine from the scene header, by the scene layer's NIfTI rule) and
// write_nifti (the file, through the scene layer's shared writer, so a failure leaves the
// destination as it was).
#pragma once

#include "nifti_world.h"
#include "output_file.h"
#include "scene_file.h"

#include <string>

struct ExportRequest {
  const char *scene;       // the scene to read
  const char *output;      // a name ending in .nii (plain) or .nii.gz (compressed)
  const char *info_option; // "--help" (also -h) or "--version" anywhere, else nullptr
};

// Fills *req from the command line: <scene> -o <out.nii | out.nii.gz>, options in any order
// (getopt_long: -o, --output, -h, --help, --version). Returns false, printing nothing, for anything
// else.
bool parse_export_request(int argc, char **argv, ExportRequest *req);

extern const char *const kExportUsage;

// The geometry of header as the scene's readers place voxels: the affine of its world
// (scene_world.h), and the NIfTI space its description keeps from the source (nifti_world.h), 2
// (aligned to an anatomy) when it names none. The slices must be evenly spaced, and the stacks of
// a four-dimensional scene hold equal slice counts at the same locations; otherwise false, with
// the reason in *why.
bool nifti_geometry(const FileHeader &header, const VoxelGrid &volume, NiftiGeometry *geometry,
                    std::string *why);

// Writes volume (1-bit as 8-bit 0 and 1, 8 and 16 bits as they are) with geometry to path as a
// NIfTI-1 file: sform and qform of the geometry's space, the qform left unset (code 0) for
// directions that are not at right angles, millimetres. description goes into descrip (cut to
// 79 characters). Returns the writer's error, OutputError::none when the file is complete, with
// the errno of a failed system call in *system_error (0 for none).
OutputError write_nifti(const char *path, const VoxelGrid &volume, const NiftiGeometry &geometry,
                        const std::string &description, int *system_error);
