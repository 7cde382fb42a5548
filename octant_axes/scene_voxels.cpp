/*
 * Allocates the voxel buffer of a whole scene and finds slices in it. The width chosen at
 * allocation, one or two bytes, decides which of the two buffers is filled and later addressed.
 */
#include "scene_voxels.h"

#include <cstdint>
#include <new>
#include <stdexcept>

#include "memory_limit.h"

Failure allocate_scene_voxels(const SceneGeometry &g, int num_of_bits, SceneVoxels *voxels) {
  const std::int64_t count = scene_voxel_count(g);
  voxels->bytes_per_voxel = num_of_bits <= 8 ? 1 : 2;
  // Cannot wrap: count is below 2^63 for a checked geometry and is at most doubled.
  const std::uint64_t size = static_cast<std::uint64_t>(count) * voxels->bytes_per_voxel;
  if (!fits_in_memory(size))
    return Failure::out_of_memory;
  try {
    // New buffers, which are zero without a fill; the old ones are released.
    if (voxels->bytes_per_voxel == 1) {
      voxels->bytes = VoxelBuffer<std::uint8_t>(static_cast<std::size_t>(count));
      voxels->words = VoxelBuffer<std::uint16_t>();
    } else {
      voxels->words = VoxelBuffer<std::uint16_t>(static_cast<std::size_t>(count));
      voxels->bytes = VoxelBuffer<std::uint8_t>();
    }
  } catch (const std::bad_alloc &) {
    return Failure::out_of_memory;
  } catch (const std::length_error &) {
    // The vector throws this when count exceeds its max_size, before it tries to allocate.
    return Failure::out_of_memory;
  }
  return Failure::none;
}

void *scene_voxels_slice(SceneVoxels *voxels, const SceneGeometry &g, int slice) {
  // Counts voxels, not bytes: with 4 columns and 3 rows, slice 2 starts at voxel 24, which is byte
  // 48 in words.
  const std::int64_t first = static_cast<std::int64_t>(g.columns) * g.rows * slice;
  if (voxels->bytes_per_voxel == 1)
    return voxels->bytes.data() + first;
  return voxels->words.data() + first;
}
