#include "label_runs.h"

#include "row_scan.h"
#include "scene_voxels.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

// The first x after `from`, up to end, with row[x] != value, eight bytes at a time: the lowest
// set bit of a word XOR the value repeated marks the first differing value (x86 and ARM read
// words little-endian; elsewhere the loop below does the work alone).
template <typename T> int run_end(const T *row, int from, int end, T value) {
  constexpr int n = sizeof(std::uint64_t) / sizeof(T);
  const std::uint64_t repeated = ~std::uint64_t{0} / std::numeric_limits<T>::max() * value;
  int x = from + 1;
  if constexpr (std::endian::native == std::endian::little)
    for (; x + n <= end; x += n) {
      std::uint64_t w;
      std::memcpy(&w, row + x, sizeof w);
      if (const std::uint64_t differ = w ^ repeated; differ != 0)
        return x + std::countr_zero(differ) / (8 * int(sizeof(T)));
    }
  while (x < end && row[x] == value)
    ++x;
  return x;
}

template <typename T>
void collect_label_runs(T *values, const SceneGeometry &g, bool take_new,
                        std::vector<int> *slot_of_value, std::vector<LabelVoxels> *labels) {
  std::vector<int> &slot = *slot_of_value;
  // The first pass of every label, summed with the core's sums over weights of 1.
  std::vector<FirstPassSums> sums(labels->size());
  // A local copy: stores of byte values may alias anything, and would force a reload every time.
  const int columns = g.columns;
  for (int z = 0; z < g.slices; ++z)
    for (int y = 0; y < g.rows; ++y) {
      T *row = values + row_start(g, z, y);
      const int first = first_nonzero(row, 0, columns);
      for (int x = first; x < columns;) {
        const T value = row[x];
        const int end = run_end(row, x, columns, value);
        int s = slot[value];
        if (s < 0 && take_new) {
          s = slot[value] = int(labels->size());
          labels->push_back({value, {}, {}});
          sums.emplace_back();
        }
        if (s >= 0) {
          (*labels)[s].runs.push_back({z, y, x, end});
          // Weights of 1: n voxels from column x weigh n, and their columns add up exactly to
          // n x + n (n - 1) / 2.
          const std::int64_t n = end - x;
          add_stretch_sums(&sums[s], g, z, y, {n, n * x + n * (n - 1) / 2});
        }
        x = first_nonzero(row, end, columns);
      }
      // One sweep of the row rather than a fill per run: runs are short, the row is in cache.
      if (first < columns)
        for (int x = first; x < columns; ++x)
          row[x] = row[x] != 0;
    }
  for (std::size_t s = 0; s < labels->size(); ++s)
    (*labels)[s].moments = finish_first_pass(&sums[s], g);
}

} // namespace

std::vector<LabelVoxels> split_by_label(SceneVoxels *values, const SceneGeometry &g,
                                        const std::vector<int> &wanted) {
  std::vector<LabelVoxels> labels;
  std::vector<int> slot(std::numeric_limits<std::uint16_t>::max() + 1, -1);
  std::vector<int> sorted = wanted;
  std::sort(sorted.begin(), sorted.end());
  for (const int value : sorted)
    if (slot[value] < 0) {
      slot[value] = int(labels.size());
      labels.push_back({value, {}, {}});
    }
  if (values->bytes_per_voxel == 1)
    collect_label_runs(values->bytes.data(), g, wanted.empty(), &slot, &labels);
  else
    collect_label_runs(values->words.data(), g, wanted.empty(), &slot, &labels);
  std::sort(labels.begin(), labels.end(),
            [](const LabelVoxels &a, const LabelVoxels &b) { return a.value < b.value; });
  return labels;
}
