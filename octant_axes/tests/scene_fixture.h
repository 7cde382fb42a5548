/*
 * Makes a geometry and a level image of matching size in memory, so that a test can set voxels one
 * by one without a scene file. The number of locations is the number of slices.
 */
#pragma once

#include "level_image.h"
#include "octant_codes.h"
#include "scene_geometry.h"

#include <cstdint>
#include <vector>

// A small scene made by a test: its geometry and an all-zero level image of it.
struct TestScene {
  SceneGeometry geometry;
  LevelImage image;
};

inline TestScene make_test_scene(int columns, int rows, const std::vector<float> &locations,
                                 float pixel_width = 1, float pixel_height = 1, int bits = 8) {
  TestScene s;
  make_scene_geometry(columns, rows, static_cast<int>(locations.size()), pixel_width, pixel_height,
                      locations.data(), &s.geometry);
  allocate_level_image(s.geometry, bits, &s.image);
  return s;
}

inline void set_voxel(TestScene *s, int x, int y, int z, unsigned value) {
  // Computed in 64 bits; with 6 columns and 5 rows, voxel (2, 1, 3) is (3 * 5 + 1) * 6 + 2 = 98.
  const std::int64_t i =
      (static_cast<std::int64_t>(z) * s->geometry.rows + y) * s->geometry.columns + x;
  if (s->image.bytes_per_voxel == 1)
    s->image.bytes[i] = static_cast<std::uint8_t>(value);
  else
    s->image.words[i] = static_cast<std::uint16_t>(value);
}
