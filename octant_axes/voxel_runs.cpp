#include "voxel_runs.h"

#include "moments.h"
#include "row_scan.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {

// Appends voxels x0 <= x < x1 of row (z, y) to runs, extending the last run when it ends at x0.
void append_run(std::vector<VoxelRun> *runs, int z, int y, int x0, int x1) {
  if (!runs->empty()) {
    VoxelRun &last = runs->back();
    if (last.z == z && last.y == y && last.x1 == x0) {
      last.x1 = x1;
      return;
    }
  }
  runs->push_back({z, y, x0, x1});
}

// Children that lie on the non-negative side of axis j (bit j of the child index clear)
// and on the non-positive side (bit j set).
constexpr unsigned kPositiveSide[3] = {0x55, 0x33, 0x0F};
constexpr unsigned kNegativeSide[3] = {0xAA, 0xCC, 0xF0};

// The children that voxel column x of a row belongs to. The dot product with axis j is
// (d0 * a_j0 + d1 * a_j1) + d2 * a_j2, of which the row supplies the last two products.
// Reversing an axis negates its dot product exactly, so one product per axis decides both
// sides; a product of 0 puts the voxel on both.
unsigned children_of_voxel(int x, double pixel_width, double centre_x, const double axes[9],
                           const double row_part[3], const double slice_part[3]) {
  const double d0 = x * pixel_width - centre_x;
  unsigned members = 0xFF;
  for (int j = 0; j < 3; ++j) {
    const double dot = d0 * axes[3 * j] + row_part[j] + slice_part[j];
    if (!(dot >= 0))
      members &= ~kPositiveSide[j];
    if (!(dot <= 0))
      members &= ~kNegativeSide[j];
  }
  return members;
}

void append_to_children(std::array<std::vector<VoxelRun>, 8> *children, unsigned members, int z,
                        int y, int x0, int x1) {
  for (int k = 0; k < 8; ++k)
    if (members & (1u << k))
      append_run(&(*children)[k], z, y, x0, x1);
}

template <std::size_t N> bool all_finite(const double (&values)[N]) {
  return std::all_of(values, values + N, [](double v) { return std::isfinite(v); });
}

// The first x after start, up to end, whose children differ from members, the children of start:
// voxel by voxel.
template <typename ChildrenAt>
int stretch_end_by_steps(const ChildrenAt &children_at, unsigned members, int start, int end) {
  int x = start + 1;
  while (x < end && children_at(x) == members)
    ++x;
  return x;
}

// The same by halving the interval, for a row whose terms are all finite. A dot product is then
// a fixed chain of correctly rounded products and sums of the column, which gives no NaN and is
// monotonic along the row, and so is the side (negative, on the plane, positive) it puts a voxel
// on. Sides once changed never return, and the three sides decide the children one to one, so the
// voxels that share the children of start form one stretch from start on; when the last voxel
// shares them, so does the whole run, which is the common case below the first levels.
template <typename ChildrenAt>
int stretch_end_by_halving(const ChildrenAt &children_at, unsigned members, int start, int end) {
  if (end - start <= 1 || children_at(end - 1) == members)
    return end;
  int same = start, other = end - 1; // children_at(same) == members, children_at(other) differs
  while (other - same > 1) {
    const int mid = same + (other - same) / 2;
    if (children_at(mid) == members)
      same = mid;
    else
      other = mid;
  }
  return other;
}

} // namespace

void collect_runs(const SceneVoxels &voxels, const SceneGeometry &g, std::vector<VoxelRun> *runs) {
  runs->clear();
  with_voxel_values(voxels, [&](const auto *values) {
    for (int z = 0; z < g.slices; ++z)
      for (int y = 0; y < g.rows; ++y) {
        const RowSpan span = stored_row(voxels, g, z, y);
        const auto *row = values + span.offset + span.x0; // voxel span.x0 + i at row[i]
        for_each_run(row, span.x1 - span.x0, [&](int i0, int i1) {
          runs->push_back({z, y, span.x0 + i0, span.x0 + i1});
        });
      }
  });
}

namespace {

// split_into_children, with the children's first-pass sums when values is not null.
template <typename T>
void split_runs(const std::vector<VoxelRun> &parent, const SceneGeometry &g, const double centre[3],
                const double axes[9], std::array<std::vector<VoxelRun>, 8> *children,
                const SceneVoxels &voxels, const T *values, FirstPassSums *sums) {
  for (auto &child : *children)
    child.clear();
  // Local copies: the appends could otherwise alias them and force reloads in the inner loop.
  const double pixel_width = g.pixel_width, centre_x = centre[0];
  double a[9];
  std::copy(axes, axes + 9, a);
  // Terms shared by every row; every column product is finite when the widest one is.
  const double column_terms[6] = {pixel_width, centre_x, a[0], a[3], a[6], g.columns * pixel_width};
  const bool finite_columns = all_finite(column_terms);
  for (const VoxelRun &run : parent) {
    const double d1 = run.y * g.pixel_height - centre[1];
    const double d2 = g.slice_locations[run.z] - centre[2];
    double row_part[3], slice_part[3];
    for (int j = 0; j < 3; ++j) {
      row_part[j] = d1 * a[3 * j + 1];
      slice_part[j] = d2 * a[3 * j + 2];
    }
    const bool monotone = all_finite(row_part) && all_finite(slice_part) && finite_columns;
    auto children_at = [&](int x) {
      return children_of_voxel(x, pixel_width, centre_x, a, row_part, slice_part);
    };
    const T *run_values =
        values != nullptr ? values + value_index(voxels, g, run.z, run.y, run.x0) : nullptr;
    // Consecutive voxels of a run mostly share their children: hand them over a stretch at a time.
    for (int start = run.x0; start < run.x1;) {
      const unsigned members = children_at(start);
      const int end = monotone ? stretch_end_by_halving(children_at, members, start, run.x1)
                               : stretch_end_by_steps(children_at, members, start, run.x1);
      append_to_children(children, members, run.z, run.y, start, end);
      if (run_values != nullptr) {
        const StretchSums t = stretch_sums(start, run_values + (start - run.x0), end - start);
        for (int k = 0; k < 8; ++k)
          if (members & (1u << k))
            add_stretch_sums(&sums[k], g, run.z, run.y, t);
      }
      start = end;
    }
  }
}

} // namespace

void split_into_children(const std::vector<VoxelRun> &parent, const SceneGeometry &g,
                         const double centre[3], const double axes[9],
                         std::array<std::vector<VoxelRun>, 8> *children, const SceneVoxels *voxels,
                         Moments *child_moments) {
  if (voxels == nullptr || child_moments == nullptr) {
    split_runs<std::uint8_t>(parent, g, centre, axes, children, SceneVoxels{}, nullptr, nullptr);
    return;
  }
  FirstPassSums sums[8];
  with_voxel_values(*voxels, [&](const auto *values) {
    split_runs(parent, g, centre, axes, children, *voxels, values, sums);
  });
  for (int k = 0; k < 8; ++k)
    child_moments[k] = finish_first_pass(&sums[k], g);
}
