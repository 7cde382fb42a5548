#pragma once

#include "level_image.h"

#include <cstdint>

// Calls body(values) with a pointer to the scene's voxels in their stored type, so that loops
// over voxels are compiled once per voxel type.
template <typename Body> void with_voxel_values(const LevelImage &scene, Body &&body) {
  if (scene.bytes_per_voxel == 1)
    body(scene.bytes.data());
  else
    body(scene.words.data());
}

// Index of the first voxel of row y of slice z.
inline std::int64_t row_start(const SceneGeometry &g, int z, int y) {
  return (static_cast<std::int64_t>(z) * g.rows + y) * g.columns;
}
