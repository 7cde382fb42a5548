// The voxel values of a whole scene, as read from its file, and the loops over them.
#pragma once

#include "failures.h"
#include "scene_geometry.h"
#include "zeroed_allocator.h"

#include <cstdint>
#include <vector>

// A buffer of voxel values that starts all zero without being written.
template <typename T> using VoxelBuffer = std::vector<T, ZeroedAllocator<T>>;

// Where a row's values are kept: voxels x0 <= x < x1 of the row, voxel x at index offset + x of
// the buffer. The other voxels of the row are 0.
struct RowSpan {
  std::int64_t offset;
  int x0;
  int x1;
};

// A table of spans that starts all {0, 0, 0}, none kept, without being written.
using RowSpans = std::vector<RowSpan, ZeroedAllocator<RowSpan>>;

// The voxel values of a scene. Either the whole scene, laid out like it (slice after slice, row
// after row, one value per voxel), or only the rows of its object, each from its first non-zero
// voxel to its last, one row after another, as found by `rows`. Only one of the two buffers is
// used, chosen by bytes_per_voxel.
struct SceneVoxels {
  int bytes_per_voxel;              // 1 for scenes of up to 8 bits, 2 (unsigned) above
  VoxelBuffer<std::uint8_t> bytes;  // bytes_per_voxel 1: the values
  VoxelBuffer<std::uint16_t> words; // bytes_per_voxel 2: the values, host order
  RowSpans rows;                    // per row z * g.rows + y; empty when the whole scene is kept
};

// Makes *voxels the whole scene g, all zero, for voxels of num_of_bits bits (1-bit scenes are
// unpacked to one byte per voxel). Returns Failure::none, or Failure::out_of_memory when they do
// not fit in memory.
Failure allocate_scene_voxels(const SceneGeometry &g, int num_of_bits, SceneVoxels *voxels);

// The first voxel of slice `slice` (0 <= slice < g.slices) of a whole scene, where the driver
// reads that slice: columns * rows items of bytes_per_voxel bytes each.
void *scene_voxels_slice(SceneVoxels *voxels, const SceneGeometry &g, int slice);

// Calls body(values) with a pointer to the scene's voxels in their stored type, so that loops
// over voxels are compiled once per voxel type.
template <typename Body> void with_voxel_values(const SceneVoxels &voxels, Body &&body) {
  if (voxels.bytes_per_voxel == 1)
    body(voxels.bytes.data());
  else
    body(voxels.words.data());
}

// Index of the first voxel of row y of slice z in the layout of the whole scene.
inline std::int64_t row_start(const SceneGeometry &g, int z, int y) {
  return (static_cast<std::int64_t>(z) * g.rows + y) * g.columns;
}

// The voxels of row y of slice z that are kept, and where.
inline RowSpan stored_row(const SceneVoxels &voxels, const SceneGeometry &g, int z, int y) {
  if (voxels.rows.empty())
    return {row_start(g, z, y), 0, g.columns};
  return voxels.rows[static_cast<std::size_t>(static_cast<std::int64_t>(z) * g.rows + y)];
}

// Index in the buffer of voxel x of row y of slice z, a voxel that is kept.
inline std::int64_t value_index(const SceneVoxels &voxels, const SceneGeometry &g, int z, int y,
                                int x) {
  return stored_row(voxels, g, z, y).offset + x;
}
