#include "label_runs.h"

#include "row_scan.h"
#include "worker_threads.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

constexpr int kValues = std::numeric_limits<std::uint16_t>::max() + 1;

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

// The runs of one label within one block of slices, in scan order.
struct LabelPart {
  int value;
  std::vector<VoxelRun> runs;
};

// What a thread keeps from one block to the next.
struct ScanScratch {
  std::vector<int> part_of_value; // index in the block's parts; -1 for a value not met in it
  std::vector<unsigned char> room;
};

template <typename T>
void scan_slice(const T *slice, int z, const SceneGeometry &g,
                const std::vector<unsigned char> &counted, std::vector<int> *part_of_value,
                std::vector<LabelPart> *parts) {
  std::vector<int> &part = *part_of_value;
  // A local copy: stores of runs may alias anything, and would force a reload every time.
  const int columns = g.columns;
  for (int y = 0; y < g.rows; ++y) {
    const T *row = slice + static_cast<std::int64_t>(y) * columns;
    for (int x = first_nonzero(row, 0, columns); x < columns;) {
      const T value = row[x];
      const int end = run_end(row, x, columns, value);
      int p = part[value];
      if (p < 0 && counted[value]) {
        p = part[value] = static_cast<int>(parts->size());
        parts->push_back({value, {}});
      }
      if (p >= 0)
        (*parts)[p].runs.push_back({z, y, x, end});
      x = first_nonzero(row, end, columns);
    }
  }
}

// The first pass over runs whose voxels weigh 1 each: n voxels from column x weigh n, and their
// columns add up exactly to n x + n (n - 1) / 2.
Moments unit_first_pass(const std::vector<VoxelRun> &runs, const SceneGeometry &g) {
  FirstPassSums sums;
  for (const VoxelRun &run : runs) {
    const std::int64_t n = run.x1 - run.x0;
    add_stretch_sums(&sums, g, run.z, run.y, {n, n * run.x0 + n * (n - 1) / 2});
  }
  return finish_first_pass(&sums, g);
}

// The values that the pass lists, ascending: wanted, or every non-zero value met.
std::vector<int> listed_values(const std::vector<int> &wanted,
                               const std::vector<std::vector<LabelPart>> &blocks) {
  std::vector<int> values = wanted;
  if (wanted.empty())
    for (const std::vector<LabelPart> &parts : blocks)
      for (const LabelPart &part : parts)
        values.push_back(part.value);
  std::sort(values.begin(), values.end());
  values.erase(std::unique(values.begin(), values.end()), values.end());
  return values;
}

} // namespace

LabelSlices slices_in_memory(const void *voxels, int bytes_per_voxel, const SceneGeometry &g) {
  const auto slice_bytes = static_cast<std::int64_t>(g.columns) * g.rows * bytes_per_voxel;
  const auto *first = static_cast<const unsigned char *>(voxels);
  return {bytes_per_voxel,
          [first, slice_bytes](int z, std::vector<unsigned char> *, const void **values) {
            *values = first + slice_bytes * z;
          }};
}

std::vector<LabelVoxels> split_by_label(const LabelSlices &map, const SceneGeometry &g,
                                        const std::vector<int> &wanted, int threads) {
  // Tables by value as long as the map's values reach, which for 8 bits keeps them in a few lines.
  const int values_of_map = 1 << (8 * map.bytes_per_voxel);
  std::vector<unsigned char> counted(values_of_map, wanted.empty() ? 1 : 0);
  counted[0] = 0;
  for (const int value : wanted)
    if (value < values_of_map)
      counted[value] = 1;
  // Several blocks a thread, so that a thread slowed by others' work leaves its share to them.
  const int blocks = std::max(1, std::min(g.slices, 4 * threads));
  std::vector<std::vector<LabelPart>> found(blocks);
  std::vector<ScanScratch> scratch(threads);
  for_each_item(blocks, threads, [&](int block, int thread) {
    ScanScratch &s = scratch[thread];
    if (s.part_of_value.empty())
      s.part_of_value.assign(values_of_map, -1);
    const int first = static_cast<int>(std::int64_t{block} * g.slices / blocks);
    const int end = static_cast<int>(std::int64_t{block + 1} * g.slices / blocks);
    for (int z = first; z < end; ++z) {
      const void *values = nullptr;
      map.read(z, &s.room, &values);
      if (map.bytes_per_voxel == 1)
        scan_slice(static_cast<const std::uint8_t *>(values), z, g, counted, &s.part_of_value,
                   &found[block]);
      else
        scan_slice(static_cast<const std::uint16_t *>(values), z, g, counted, &s.part_of_value,
                   &found[block]);
    }
    for (const LabelPart &part : found[block])
      s.part_of_value[part.value] = -1;
  });
  const std::vector<int> values = listed_values(wanted, found);
  std::vector<int> label_of_value(kValues, -1);
  for (std::size_t i = 0; i < values.size(); ++i)
    label_of_value[values[i]] = static_cast<int>(i);
  // Each label's parts in block order, which is slice order.
  std::vector<std::vector<std::vector<VoxelRun> *>> parts_of_label(values.size());
  for (std::vector<LabelPart> &parts : found)
    for (LabelPart &part : parts)
      parts_of_label[label_of_value[part.value]].push_back(&part.runs);
  std::vector<LabelVoxels> labels(values.size());
  for_each_item(static_cast<int>(values.size()), threads, [&](int i, int) {
    LabelVoxels &label = labels[i];
    label.value = values[i];
    std::size_t count = 0;
    for (const std::vector<VoxelRun> *part : parts_of_label[i])
      count += part->size();
    label.runs.reserve(count);
    for (std::vector<VoxelRun> *part : parts_of_label[i]) {
      label.runs.insert(label.runs.end(), part->begin(), part->end());
      std::vector<VoxelRun>().swap(*part); // freed as soon as it is joined
    }
    label.moments = unit_first_pass(label.runs, g);
  });
  return labels;
}
