/*
 * Splits a labelled volume into runs of equal nonzero voxels along x, grouped by label value.
 * split_by_label seeds a table from voxel value to list index, collect_label_runs scans the rows
 * through it, and the list is returned in order of value. The scan also rewrites the volume:
 * voxels put in a run become 1, the others keep their value.
 */
#include "label_runs.h"

#include "row_scan.h"
#include "scene_voxels.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

template <typename T>
void collect_label_runs(T *values, const SceneGeometry &g, bool take_new,
                        std::vector<int> *slot_of_value, std::vector<LabelVoxels> *labels) {
  std::vector<int> &slot = *slot_of_value;
  for (int z = 0; z < g.slices; ++z)
    for (int y = 0; y < g.rows; ++y) {
      T *row = values + row_start(g, z, y);
      for (int x = first_nonzero(row, 0, g.columns); x < g.columns;) {
        const T value = row[x];
        int end = x + 1;
        while (end < g.columns && row[end] == value)
          ++end;
        int s = slot[value];
        if (s < 0 && take_new) {
          s = slot[value] = int(labels->size());
          labels->push_back({value, {}});
        }
        if (s >= 0) {
          (*labels)[s].runs.push_back({z, y, x, end});
          // The scan goes on from end, so these ones are not read back as label 1.
          std::fill(row + x, row + end, T{1});
        }
        // The voxel at end may itself start a run: the row 0 5 5 7 gives 5 the range 1 to 3 and 7
        // the range 3 to 4, ends excluded.
        x = first_nonzero(row, end, g.columns);
      }
    }
}

} // namespace

std::vector<LabelVoxels> split_by_label(SceneVoxels *values, const SceneGeometry &g,
                                        const std::vector<int> &wanted) {
  std::vector<LabelVoxels> labels;
  std::vector<int> slot(std::numeric_limits<std::uint16_t>::max() + 1, -1);
  std::vector<int> sorted = wanted;
  std::sort(sorted.begin(), sorted.end());
  // A repeated wanted value gets one entry, and a value absent from the volume keeps an entry
  // without runs.
  for (const int value : sorted)
    if (slot[value] < 0) {
      slot[value] = int(labels.size());
      labels.push_back({value, {}});
    }
  if (values->bytes_per_voxel == 1)
    collect_label_runs(values->bytes.data(), g, wanted.empty(), &slot, &labels);
  else
    collect_label_runs(values->words.data(), g, wanted.empty(), &slot, &labels);
  std::sort(labels.begin(), labels.end(),
            [](const LabelVoxels &a, const LabelVoxels &b) { return a.value < b.value; });
  return labels;
}
