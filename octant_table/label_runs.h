// Splitting a label map into its labels' voxels in one pass, by slices across threads.
#pragma once

#include "moments.h"
#include "scene_geometry.h"
#include "voxel_runs.h"

#include <functional>
#include <vector>

// A label is a non-zero value that a 16-bit voxel holds.
constexpr bool is_label_value(long long value) {
  return value >= 1 && value <= 65535;
}

// One label of a label map: its value and its voxels, in runs as the octant core lists the
// voxels of a 1-bit scene of that label alone.
struct LabelVoxels {
  int value;
  std::vector<VoxelRun> runs; // scan order, each run as long as the label stretches
  Moments moments;            // the first pass over runs, each voxel of weight 1
};

// Where the pass finds a label map's values: slice z is columns x rows values, row after row,
// of bytes_per_voxel bytes each (1 or 2, host order).
struct LabelSlices {
  int bytes_per_voxel;
  // Sets *values to slice z's first value, reading the slice into *room (resized as it needs)
  // unless it lies in memory already. Called by several threads at once, each with a room of
  // its own; whatever it throws reaches the caller of split_by_label.
  std::function<void(int z, std::vector<unsigned char> *room, const void **values)> read;
};

// The slices of a label map that lies whole in memory at voxels, laid out like a scene's values.
LabelSlices slices_in_memory(const void *voxels, int bytes_per_voxel, const SceneGeometry &g);

// Lists the voxels of every distinct non-zero value of the map (or, when wanted is not empty, of
// the values in wanted only, each listed even when absent; each must pass is_label_value),
// ascending by value, with their first passes. The slices are scanned in blocks by up to `threads`
// threads, each listing the runs of its own blocks; every label's lists are joined in slice order
// and its sums taken over them, so that runs and sums are the same whatever the number of threads.
// The map is only read. May throw std::bad_alloc.
std::vector<LabelVoxels> split_by_label(const LabelSlices &map, const SceneGeometry &g,
                                        const std::vector<int> &wanted, int threads);
