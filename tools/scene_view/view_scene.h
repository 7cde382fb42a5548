// A scene as scene_view draws it: its voxels and the geometry that places them in the world.
#pragma once

#include "scene_file.h"
#include "scene_world.h"

#include <cstdint>
#include <string>
#include <vector>

struct ViewScene {
  VoxelGrid grid;   // the voxels of the first stack, slice after slice
  SceneWorld world; // where they lie: the world octant_axes reports in, of the first stack only
};

// Reads a scene (data type 0, 1-, 8- or 16-bit) from path; of a series of stacks only the first.
// Returns false with a message in *error for a file that cannot be read or is not such a scene;
// anything but a regular file (a device, a FIFO, a folder) is refused before it is read.
bool read_view_scene(const std::string &path, ViewScene *scene, std::string *error);

// The value of the voxel at column x, row y, slice z (0 or 1 in a 1-bit scene).
inline uint16_t voxel_at(const ViewScene &s, int x, int y, int z) {
  const size_t i =
      (static_cast<size_t>(z) * static_cast<size_t>(s.grid.height) + static_cast<size_t>(y)) *
          static_cast<size_t>(s.grid.width) +
      static_cast<size_t>(x);
  return s.grid.bits == 16 ? s.grid.words[i] : s.grid.bytes[i];
}

// Where the voxels lie: the world position of voxel (i, j, k) is
// origin + i * columns[0] + j * columns[1] + k * columns[2], the scene world's affine. Uneven
// slices are placed at their mean spacing (KMeanSpacingAffine), and pixel sizes that are absent,
// 0 or not finite count as 1, so that every scene has a grid to draw on.
struct VoxelFrame {
  double origin[3];
  double columns[3][3];
};
VoxelFrame voxel_frame(const ViewScene &scene);
