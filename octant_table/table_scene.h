// The input scene of octant_table, in the form the octant core works on.
#pragma once

#include "imagelib.h"
#include "moments.h"
#include "read_scene.h"
#include "report.h"
#include "scene_geometry.h"
#include "scene_voxels.h"

#include <string>
#include <vector>

struct TableScene {
  FileHeader header;      // as read; its heap members live until the process ends
  SceneGeometry geometry; // where the voxels lie, in scene coordinates
  SceneVoxels voxels;     // every voxel: 1-bit scenes as bytes 0 and 1, 16-bit in host order
  int bits;               // 1, 8 or 16
  ReportFrame frame;      // scene coordinates to the scene's domain
  // With only the object's rows kept (voxels.rows not empty): the object's runs and their first
  // pass, found while the slices were read.
  std::vector<VoxelRun> object_runs;
  Moments object_moments = {0, 0, 0, 0};
};

// Reads the scene at path with the octant core's reader, so that the table describes exactly the
// voxels that octant_axes describes, keeping the voxels that kept says. Returns false with *why
// set to the reason, in the words of the tools' scene layer (to follow the file name in a
// message), when it cannot be read.
bool read_table_scene(const char *path, KeptVoxels kept, TableScene *scene, std::string *why);
