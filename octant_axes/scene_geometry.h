// Where the voxels of a scene lie: sizes, pixel sizes and slice locations from its header.
#pragma once

#include "failures.h"

#include <cstdint>
#include <vector>

// Where the voxels of a scene lie. The header stores pixel sizes and slice locations as floats;
// they are widened once here so that every product with them is formed in double.
struct SceneGeometry {
  int columns;                         // xysize[0]: voxels in a row
  int rows;                            // xysize[1]: rows in a slice
  int slices;                          // slice count
  double pixel_width;                  // xypixsz[0]
  double pixel_height;                 // xypixsz[1]
  std::vector<double> slice_locations; // loc_of_subscenes, one per slice
};

// Fills *g from the header values. slice_locations needs `slices` entries (it may be null when
// slices is 0). Returns Failure::none, Failure::bad_scene_size for a negative count or a voxel
// count that overflows, Failure::non_finite_geometry for a pixel size or slice location that is
// infinite or not a number (no position could be formed from it), or Failure::out_of_memory.
Failure make_scene_geometry(int columns, int rows, int slices, float pixel_width,
                            float pixel_height, const float *slice_locations, SceneGeometry *g);

// Number of voxels of the scene, columns * rows * slices.
std::int64_t scene_voxel_count(const SceneGeometry &g);
