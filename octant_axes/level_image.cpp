/*
 * Allocates the zeroed voxel buffer of a whole scene, in one or two bytes per voxel, and finds
 * where a slice starts in it, relying on the width the allocation recorded.
 */
#include "level_image.h"

#include "memory_limit.h"
#include "octant_codes.h"

#include <cstdint>
#include <new>
#include <stdexcept>

int allocate_level_image(const SceneGeometry &g, int num_of_bits, LevelImage *image) {
  const std::int64_t voxels = scene_voxel_count(g);
  image->bytes_per_voxel = num_of_bits <= 8 ? 1 : 2;
  const std::uint64_t size = static_cast<std::uint64_t>(voxels) * image->bytes_per_voxel;
  if (!fits_in_memory(size))
    return OCTANT_NO_MEMORY;
  try {
    // New buffers, which are zero without a fill; the old ones are released.
    if (image->bytes_per_voxel == 1) {
      image->bytes = VoxelBuffer<std::uint8_t>(static_cast<std::size_t>(voxels));
      image->words = VoxelBuffer<std::uint16_t>();
    } else {
      image->words = VoxelBuffer<std::uint16_t>(static_cast<std::size_t>(voxels));
      image->bytes = VoxelBuffer<std::uint8_t>();
    }
  } catch (const std::bad_alloc &) {
    return OCTANT_NO_MEMORY;
  } catch (const std::length_error &) {
    // A vector throws this when the count exceeds its max_size().
    return OCTANT_NO_MEMORY;
  }
  return OCTANT_OK;
}

void *level_image_slice(LevelImage *image, const SceneGeometry &g, int slice) {
  // An index in voxels, not bytes, widened before multiplying: slice 600 of 2048 x 2048 starts at
  // 2516582400, beyond a 32-bit int.
  const std::int64_t first = static_cast<std::int64_t>(g.columns) * g.rows * slice;
  if (image->bytes_per_voxel == 1)
    return image->bytes.data() + first;
  return image->words.data() + first;
}
