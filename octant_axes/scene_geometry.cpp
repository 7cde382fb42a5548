/*
 * Checks the header's sizes and floats before anything is stored, so refused input leaves *g
 * untouched, then widens the values to double. The voxel count relies on that check and does not
 * repeat it.
 */
#include "scene_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>

Failure make_scene_geometry(int columns, int rows, int slices, float pixel_width,
                            float pixel_height, const float *slice_locations, SceneGeometry *g) {
  if (columns < 0 || rows < 0 || slices < 0)
    return Failure::bad_scene_size;
  // Voxel indices are 64-bit; the product of three ints fits unless it passes 2^63.
  const std::int64_t area = static_cast<std::int64_t>(columns) * rows;
  // Dividing the limit avoids forming the overflowing product, and the test for 0 slices avoids
  // dividing by zero. The area itself always fits, being below 2^62.
  if (slices != 0 && area > std::numeric_limits<std::int64_t>::max() / slices)
    return Failure::bad_scene_size;
  if (!std::isfinite(pixel_width) || !std::isfinite(pixel_height) ||
      !std::all_of(slice_locations, slice_locations + slices,
                   [](float location) { return std::isfinite(location); }))
    return Failure::non_finite_geometry;
  g->columns = columns;
  g->rows = rows;
  g->slices = slices;
  g->pixel_width = pixel_width;
  g->pixel_height = pixel_height;
  try {
    g->slice_locations.assign(slice_locations, slice_locations + slices);
  } catch (const std::bad_alloc &) {
    return Failure::out_of_memory;
  }
  return Failure::none;
}

// The cast comes first so that both multiplications are done in 64 bits.
std::int64_t scene_voxel_count(const SceneGeometry &g) {
  return static_cast<std::int64_t>(g.columns) * g.rows * g.slices;
}
