// A sector's voxels as runs of rows: those of the whole object, found in the scene's voxels, and
// the split of a sector's runs among its eight children.
#pragma once

#include "scene_geometry.h"
#include "scene_voxels.h"

#include <array>
#include <vector>

// A stretch of voxels x0 <= x < x1 of row y of slice z, all non-zero in the scene. A sector's
// voxels are a list of runs in scan order (slice, row, column ascending), so every sum over them
// is accumulated in the same order as a full scan of the scene, and their values are the scene's.
struct VoxelRun {
  int z;
  int y;
  int x0;
  int x1;
};

// Replaces *runs with the runs of non-zero voxels of the whole scene. May throw std::bad_alloc.
void collect_runs(const SceneVoxels &voxels, const SceneGeometry &g, std::vector<VoxelRun> *runs);

struct Moments;

// Splits the voxels `parent` of a sector with the given centre and axes among its eight
// children: child k receives the voxels whose offset from the centre has a non-negative dot
// product with each axis, axis j taken reversed for every set bit j of k. A voxel on a dividing
// plane goes to both sides. Each child's list is replaced and stays in scan order. With voxels
// (the scene's values) and child_moments (eight entries), also gives each child the sums of its
// first pass, exactly those of first_pass over its list: they are integers, and its slices come
// in the same order. May throw std::bad_alloc.
void split_into_children(const std::vector<VoxelRun> &parent, const SceneGeometry &g,
                         const double centre[3], const double axes[9],
                         std::array<std::vector<VoxelRun>, 8> *children,
                         const SceneVoxels *voxels = nullptr, Moments *child_moments = nullptr);
