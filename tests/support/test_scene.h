// A small scene made in memory by a core test: its geometry and its voxels.
#pragma once

#include "scene_geometry.h"
#include "scene_voxels.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

struct TestScene {
  SceneGeometry geometry;
  SceneVoxels voxels; // all zero until set_voxel
};

inline TestScene make_test_scene(int columns, int rows, const std::vector<float> &locations,
                                 float pixel_width = 1, float pixel_height = 1, int bits = 8) {
  TestScene s;
  if (make_scene_geometry(columns, rows, static_cast<int>(locations.size()), pixel_width,
                          pixel_height, locations.data(), &s.geometry) != Failure::none ||
      allocate_scene_voxels(s.geometry, bits, &s.voxels) != Failure::none)
    std::abort(); // a test asked for a scene that cannot be
  return s;
}

inline void set_voxel(TestScene *s, int x, int y, int z, unsigned value) {
  const std::int64_t i = row_start(s->geometry, z, y) + x;
  if (s->voxels.bytes_per_voxel == 1)
    s->voxels.bytes[i] = static_cast<std::uint8_t>(value);
  else
    s->voxels.words[i] = static_cast<std::uint16_t>(value);
}
