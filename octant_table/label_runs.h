// Splitting a label map into its labels' voxels in one pass.
#pragma once

#include "moments.h"
#include "scene_geometry.h"
#include "scene_voxels.h"
#include "voxel_runs.h"

#include <vector>

// One label of a label map: its value and its voxels, in runs as the octant core lists the
// voxels of a 1-bit scene of that label alone.
struct LabelVoxels {
  int value;
  std::vector<VoxelRun> runs; // scan order, each run as long as the label stretches
  Moments moments;            // the first pass over runs, each voxel of weight 1
};

// Lists the voxels of every distinct non-zero value of *values (or, when wanted is not empty, of
// the values in wanted only, each listed even when absent), ascending by value, and sums their
// first passes, in one pass; sets every non-zero voxel to 1 so that the labels' voxels weigh
// alike in every later sum.
// May throw std::bad_alloc.
std::vector<LabelVoxels> split_by_label(SceneVoxels *values, const SceneGeometry &g,
                                        const std::vector<int> &wanted);
