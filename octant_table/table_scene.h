// The input scene of octant_table, in the form the octant core works on.
#pragma once

#include "imagelib.h"
#include "label_runs.h"
#include "moments.h"
#include "read_scene.h"
#include "report.h"
#include "scene_geometry.h"
#include "scene_voxels.h"

#include <cstdint>
#include <string>
#include <vector>

struct TableScene {
  FileHeader header;      // as read; its heap members live until the process ends
  SceneGeometry geometry; // where the voxels lie, in scene coordinates
  SceneVoxels voxels;     // every voxel: 1-bit scenes as bytes 0 and 1, 16-bit in host order
  int bits;               // 1, 8 or 16
  SceneWorld frame;       // scene coordinates to the scene's domain (no slice lists)
  // With only the object's rows kept (voxels.rows not empty): the object's runs and their first
  // pass, found while the slices were read.
  std::vector<VoxelRun> object_runs;
  Moments object_moments = {0, 0, 0, 0};
  std::uint64_t data_offset = 0; // with no voxels kept: where slice 0 begins in the file
};

// Reads the scene at path with the octant core's reader, so that the table describes exactly the
// voxels that octant_axes describes, keeping the voxels that kept says. Returns false with *why
// set to the reason, in the words of the tools' scene layer (to follow the file name in a
// message), when it cannot be read.
bool read_table_scene(const char *path, KeptVoxels kept, TableScene *scene, std::string *why);

// The slices of the scene at path, read by read_table_scene with KeptVoxels::none, for the label
// pass: each slice is read from the file by the thread that scans it, 16-bit values turned to
// host order and 1-bit ones to bytes 0 and 1; the file stays open while *slices lives. Returns
// false with *why set when the file cannot be opened; a slice that cannot be read throws
// std::runtime_error with the reason, in the words of read_table_scene.
bool open_label_slices(const char *path, const TableScene &scene, LabelSlices *slices,
                       std::string *why);

// Whether two scenes have the same grid: the same numbers of columns, rows and slices, the same
// pixel sizes and slice locations, and domains that place them alike (to 1e-6 mm).
bool on_same_grid(const TableScene &a, const TableScene &b);
