#pragma once

#include "scene_geometry.h"
#include "zeroed_allocator.h"

#include <cstdint>
#include <vector>

// A buffer of voxel values that starts all zero without being written.
template <typename T> using VoxelBuffer = std::vector<T, ZeroedAllocator<T>>;

// The voxels of a whole scene, laid out like the scene: slice after slice, row after row, one
// value per voxel. Only one of the two buffers is used, chosen by bytes_per_voxel.
struct LevelImage {
  int bytes_per_voxel;              // 1 for scenes of up to 8 bits, 2 (unsigned) above
  VoxelBuffer<std::uint8_t> bytes;  // bytes_per_voxel 1: scene_voxel_count(g) values
  VoxelBuffer<std::uint16_t> words; // bytes_per_voxel 2: scene_voxel_count(g) values, host order
};

// Makes *image an all-zero image of the scene for voxels of num_of_bits bits (1-bit scenes are
// unpacked to one byte per voxel). Returns OCTANT_OK, or OCTANT_NO_MEMORY (the driver's
// "Out of memory." case) when the image does not fit in memory.
int allocate_level_image(const SceneGeometry &g, int num_of_bits, LevelImage *image);

// The first voxel of slice `slice` (0 <= slice < g.slices), where the driver reads that slice:
// columns * rows items of bytes_per_voxel bytes each.
void *level_image_slice(LevelImage *image, const SceneGeometry &g, int slice);
