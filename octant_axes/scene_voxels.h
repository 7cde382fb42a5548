// The voxel values of a whole scene, as read from its file, and the loops over them.
#pragma once

#include "failures.h"
#include "scene_geometry.h"
#include "zeroed_allocator.h"

#include <cstdint>
#include <vector>

// A buffer of voxel values that starts all zero without being written.
template <typename T> using VoxelBuffer = std::vector<T, ZeroedAllocator<T>>;

// The voxels of a whole scene, laid out like the scene: slice after slice, row after row, one
// value per voxel. Only one of the two buffers is used, chosen by bytes_per_voxel.
struct SceneVoxels {
  int bytes_per_voxel;              // 1 for scenes of up to 8 bits, 2 (unsigned) above
  VoxelBuffer<std::uint8_t> bytes;  // bytes_per_voxel 1: scene_voxel_count(g) values
  VoxelBuffer<std::uint16_t> words; // bytes_per_voxel 2: scene_voxel_count(g) values, host order
};

// Makes *voxels all zero for the scene g with voxels of num_of_bits bits (1-bit scenes are
// unpacked to one byte per voxel). Returns Failure::none, or Failure::out_of_memory when they do
// not fit in memory.
Failure allocate_scene_voxels(const SceneGeometry &g, int num_of_bits, SceneVoxels *voxels);

// The first voxel of slice `slice` (0 <= slice < g.slices), where the driver reads that slice:
// columns * rows items of bytes_per_voxel bytes each.
void *scene_voxels_slice(SceneVoxels *voxels, const SceneGeometry &g, int slice);

// Calls body(values) with a pointer to the scene's voxels in their stored type, so that loops
// over voxels are compiled once per voxel type.
template <typename Body> void with_voxel_values(const SceneVoxels &voxels, Body &&body) {
  if (voxels.bytes_per_voxel == 1)
    body(voxels.bytes.data());
  else
    body(voxels.words.data());
}

// Index of the first voxel of row y of slice z.
inline std::int64_t row_start(const SceneGeometry &g, int z, int y) {
  return (static_cast<std::int64_t>(z) * g.rows + y) * g.columns;
}
