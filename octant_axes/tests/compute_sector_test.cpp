#include "compute_sector.h"
#include "failures.h"
#include "principal_axes.h"
#include "sector_tree.h"
#include "test_scene.h"
#include "voxel_runs.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// The straightforward algorithm: one scene-sized level image per level, filled from the one
// above by testing every voxel against the reversed copies of the parent's axes, and full scans
// of it for the statistics.
template <typename T> struct Reference {
  const SceneGeometry &g;
  const std::vector<T> &scene;
  int nlevels;
  std::vector<std::vector<T>> images;
  std::vector<Sector> sectors;
  int next = 0;

  std::int64_t index(int x, int y, int z) const {
    return (static_cast<std::int64_t>(z) * g.rows + y) * g.columns + x;
  }

  void select_child(int level, int child_index, const Sector &p) {
    double axes[9];
    for (int i = 0; i < 9; ++i)
      axes[i] = (child_index >> (i / 3)) & 1 ? -p.axes[i] : p.axes[i];
    std::vector<T> &out = images[level];
    std::fill(out.begin(), out.end(), 0);
    if (p.mass == 0)
      return;
    for (int z = 0; z < g.slices; ++z)
      for (int y = 0; y < g.rows; ++y)
        for (int x = 0; x < g.columns; ++x) {
          const T v = images[level - 1][index(x, y, z)];
          if (v == 0)
            continue;
          const double d[3] = {x * g.pixel_width - p.centre[0], y * g.pixel_height - p.centre[1],
                               g.slice_locations[z] - p.centre[2]};
          bool inside = true;
          for (int j = 0; j < 3; ++j)
            inside =
                inside && d[0] * axes[3 * j] + d[1] * axes[3 * j + 1] + d[2] * axes[3 * j + 2] >= 0;
          if (inside)
            out[index(x, y, z)] = v;
        }
  }

  // Returns false when the whole object is empty.
  bool visit(int level, int child_index, int parent) {
    const int number = next++;
    Sector &s = sectors[number];
    if (level > 0)
      select_child(level, child_index, sectors[parent]);
    const std::vector<T> &img = images[level];
    std::int64_t mass = 0, sx = 0, sy = 0;
    double sz = 0;
    for (int z = 0; z < g.slices; ++z) {
      std::int64_t slice_sum = 0;
      for (int y = 0; y < g.rows; ++y) {
        std::int64_t row_sum = 0;
        for (int x = 0; x < g.columns; ++x) {
          row_sum += img[index(x, y, z)];
          sx += static_cast<std::int64_t>(img[index(x, y, z)]) * x;
        }
        slice_sum += row_sum;
        sy += row_sum * y;
      }
      if (slice_sum != 0) {
        mass += slice_sum;
        sz += static_cast<double>(slice_sum) * g.slice_locations[z];
      }
    }
    if (mass == 0) {
      if (level == 0)
        return false;
      s = Sector{};
      std::memcpy(s.centre, sectors[parent].centre, sizeof s.centre);
      s.axes[0] = s.axes[4] = s.axes[8] = 1;
    } else {
      s.mass = static_cast<double>(mass);
      s.sums[0] = static_cast<double>(sx);
      s.sums[1] = static_cast<double>(sy);
      s.sums[2] = sz;
      s.centre[0] = s.sums[0] * g.pixel_width / s.mass;
      s.centre[1] = s.sums[1] * g.pixel_height / s.mass;
      s.centre[2] = s.sums[2] / s.mass;
      double k[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
      for (int z = 0; z < g.slices; ++z)
        for (int y = 0; y < g.rows; ++y)
          for (int x = 0; x < g.columns; ++x) {
            const T v = img[index(x, y, z)];
            if (v == 0)
              continue;
            const double d[3] = {x * g.pixel_width - s.centre[0], y * g.pixel_height - s.centre[1],
                                 g.slice_locations[z] - s.centre[2]};
            for (int i = 0; i < 3; ++i)
              for (int j = 0; j < 3; ++j)
                k[3 * i + j] += (v * d[i]) * d[j];
          }
      for (double &entry : k)
        entry /= s.mass;
      eigenvalues3(k, s.eigenvalues);
      sort3_descending(s.eigenvalues);
      eigenvectors3(k, s.eigenvalues, s.axes);
    }
    if (level + 1 < nlevels)
      for (int child = 0; child < 8; ++child)
        if (!visit(level + 1, child, number))
          return false;
    return true;
  }
};

template <typename T>
bool reference_sectors(const SceneGeometry &g, const VoxelBuffer<T> &voxels, int nlevels,
                       std::vector<Sector> *out) {
  const std::vector<T> scene(voxels.begin(), voxels.end());
  int count = 0;
  sector_count(nlevels, &count);
  Reference<T> r{g, scene, nlevels, std::vector<std::vector<T>>(nlevels, scene),
                 std::vector<Sector>(count)};
  const bool ok = r.visit(0, 0, -1);
  *out = r.sectors;
  return ok;
}

// The core's walk as the driver runs it: number, then compute every sector.
Failure computed_sectors(const TestScene &s, int nlevels, SectorTree *tree) {
  EXPECT_EQ(number_sectors(nlevels, tree), Failure::none);
  SectorWork work;
  start_sector_work(s.geometry, s.voxels, tree, &work);
  return walk_sectors(nlevels, [&](const SectorVisit &v) { return compute_sector(&work, v); });
}

TestScene random_scene(std::mt19937 *rng, int min_columns = 1, int max_columns = 9) {
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(*rng); };
  const float pixel_sizes[] = {1.0f, 0.7f, 0.5f, 1.3f, 2.0f};
  const float first_locations[] = {0.0f, -3.5f, 10.0f};
  const int columns = pick(min_columns, max_columns), rows = pick(1, 9), slices = pick(1, 7);
  std::vector<float> locations(slices);
  locations[0] = first_locations[pick(0, 2)];
  const float spacing = pixel_sizes[pick(0, 4)];
  for (int z = 1; z < slices; ++z)
    locations[z] = locations[z - 1] + spacing;
  const int bits = pick(0, 1) ? 16 : 8;
  TestScene s = make_test_scene(columns, rows, locations, pixel_sizes[pick(0, 4)],
                                pixel_sizes[pick(0, 4)], bits);
  const int percent = pick(5, 70);
  // Mirror-symmetric scenes put many voxels exactly on the dividing planes.
  const bool mirrored = pick(0, 2) == 0;
  for (int z = 0; z < slices; ++z)
    for (int y = 0; y < rows; ++y)
      for (int x = 0; x < columns; ++x)
        if (pick(0, 99) < percent) {
          const unsigned v = bits == 16 ? pick(1, 65535) : pick(1, 255);
          set_voxel(&s, x, y, z, v);
          if (mirrored)
            set_voxel(&s, columns - 1 - x, rows - 1 - y, z, v);
        }
  return s;
}

// Compares every sector of random scenes with the straightforward algorithm, bit for bit.
void expect_reference_sectors(int scenes, int min_columns, int max_columns, unsigned seed) {
  std::mt19937 rng(seed);
  for (int n = 0; n < scenes; ++n) {
    const TestScene s = random_scene(&rng, min_columns, max_columns);
    const int nlevels = 1 + n % 4;
    std::vector<Sector> expected;
    SectorTree tree;
    testing::internal::CaptureStderr();
    const bool expected_ok =
        s.voxels.bytes_per_voxel == 1
            ? reference_sectors(s.geometry, s.voxels.bytes, nlevels, &expected)
            : reference_sectors(s.geometry, s.voxels.words, nlevels, &expected);
    const std::string expected_messages = testing::internal::GetCapturedStderr();
    testing::internal::CaptureStderr();
    const Failure rc = computed_sectors(s, nlevels, &tree);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), expected_messages) << "scene " << n;
    ASSERT_EQ(rc, expected_ok ? Failure::none : Failure::empty_object) << "scene " << n;
    if (!expected_ok)
      continue;
    for (int i = 0; i < tree.count; ++i)
      EXPECT_EQ(std::memcmp(&tree.sectors[i], &expected[i], sizeof(Sector)), 0)
          << "scene " << n << ", sector " << i;
  }
}

TEST(ComputeSector, MatchesTheStraightforwardAlgorithmBitForBit) {
  expect_reference_sectors(60, 1, 9, 2026);
}

TEST(ComputeSector, MatchesTheStraightforwardAlgorithmOnWideRows) {
  // Rows long enough for the word-wide scans and the paired sums of long runs.
  expect_reference_sectors(20, 30, 130, 2027);
}

TEST(SplitIntoChildren, VoxelsOnDividingPlanesGoToBothSides) {
  // Centre (1, 1, 1) with the unit axes: the centre voxel lies on three planes, the x arms on
  // two, the corners of the middle slice on one and the far corner on none.
  TestScene s = make_test_scene(3, 3, {0.0f, 1.0f, 2.0f});
  const struct {
    int x, y, z;
    int children;
  } cases[] = {{1, 1, 1, 8}, {0, 1, 1, 4}, {2, 1, 1, 4}, {0, 0, 1, 2},
               {2, 2, 1, 2}, {2, 1, 0, 2}, {2, 2, 2, 1}, {0, 0, 0, 1}};
  for (const auto &c : cases)
    set_voxel(&s, c.x, c.y, c.z, 1);
  std::vector<VoxelRun> runs;
  collect_runs(s.voxels, s.geometry, &runs);
  const double centre[3] = {1, 1, 1};
  const double axes[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  std::array<std::vector<VoxelRun>, 8> children;
  split_into_children(runs, s.geometry, centre, axes, &children);
  for (const auto &c : cases) {
    int found = 0;
    for (int k = 0; k < 8; ++k)
      for (const VoxelRun &r : children[k])
        if (r.z == c.z && r.y == c.y && r.x0 <= c.x && c.x < r.x1) {
          ++found;
          // Child k lies on the negative side of axis j exactly when bit j of k is set.
          const int offsets[3] = {c.x - 1, c.y - 1, c.z - 1};
          for (int j = 0; j < 3; ++j)
            EXPECT_TRUE(((k >> j) & 1) ? offsets[j] <= 0 : offsets[j] >= 0)
                << c.x << c.y << c.z << " in child " << k;
        }
    EXPECT_EQ(found, c.children) << "voxel " << c.x << ", " << c.y << ", " << c.z;
  }
}

TEST(SplitIntoChildren, RowsWithInfiniteTermsAreSplitVoxelByVoxel) {
  // An infinite pixel height makes the row terms of the dot products infinite, and axes of 1e300
  // turn every column offset but that of column 3 into an infinite product: the infinities
  // cancel (into NaN, on no side) for axis 0 left of column 3 and for axis 1 right of it. Only
  // column 3 lies in a child: the positive side of axes 0 and 2, the negative side of axis 1.
  // A scene file cannot give such a geometry (it is refused when read): it is set here.
  TestScene s = make_test_scene(8, 2, {0.0f}, 1e9f);
  s.geometry.pixel_height = std::numeric_limits<double>::infinity();
  for (int x = 0; x < 8; ++x)
    set_voxel(&s, x, 1, 0, 1);
  std::vector<VoxelRun> runs;
  collect_runs(s.voxels, s.geometry, &runs);
  const double centre[3] = {3e9, 0, 0};
  const double axes[9] = {1e300, 1, 0, 1e300, -1, 0, 0, 1, 0};
  std::array<std::vector<VoxelRun>, 8> children;
  split_into_children(runs, s.geometry, centre, axes, &children);
  using Runs = std::vector<std::array<int, 4>>;
  for (int k = 0; k < 8; ++k) {
    Runs found;
    for (const VoxelRun &r : children[k])
      found.push_back({r.z, r.y, r.x0, r.x1});
    const Runs expected = k == 2 ? Runs{{0, 1, 3, 4}} : Runs{};
    EXPECT_EQ(found, expected) << "child " << k;
  }
}

TEST(ComputeSector, SingleVoxelFillsEverySectorAlike) {
  TestScene s = make_test_scene(4, 5, {10.0f}, 0.5f, 2.0f);
  set_voxel(&s, 2, 3, 0, 1);
  SectorTree tree;
  ASSERT_EQ(computed_sectors(s, 3, &tree), Failure::none);
  for (int i = 0; i < tree.count; ++i) {
    const Sector &sector = tree.sectors[i];
    EXPECT_EQ(sector.mass, 1.0) << i;
    EXPECT_EQ(std::vector<double>(sector.centre, sector.centre + 3),
              std::vector<double>({1.0, 6.0, 10.0}))
        << i;
    EXPECT_EQ(std::vector<double>(sector.eigenvalues, sector.eigenvalues + 3),
              std::vector<double>({0, 0, 0}))
        << i;
    EXPECT_EQ(std::vector<double>(sector.axes, sector.axes + 9),
              std::vector<double>({1, 0, 0, 0, 1, 0, 0, 0, 1}))
        << i;
  }
}

TEST(ComputeSector, EmptyChildrenAndTheirDescendantsTakeTheParentCentre) {
  // Four corners of a box, alternate ones, about the centre (2, 1, 0.5): the axes are the unit
  // vectors and each corner lies strictly inside one octant (0, 3, 5 and 6).
  TestScene s = make_test_scene(3, 3, {0.0f, 1.0f}, 2.0f, 1.0f);
  set_voxel(&s, 2, 2, 1, 1);
  set_voxel(&s, 2, 0, 0, 1);
  set_voxel(&s, 0, 2, 0, 1);
  set_voxel(&s, 0, 0, 1, 1);
  SectorTree tree;
  ASSERT_EQ(computed_sectors(s, 3, &tree), Failure::none);
  const Sector &root = tree.sectors[0];
  ASSERT_EQ(std::vector<double>(root.centre, root.centre + 3),
            std::vector<double>({2.0, 1.0, 0.5}));
  const std::vector<double> unit_axes = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  for (int i = 0; i < 9; ++i)
    ASSERT_NEAR(root.axes[i], unit_axes[i], 1e-12);
  const std::vector<int> occupied = {0, 3, 5, 6};
  for (int k = 0; k < 8; ++k) {
    const int child = 1 + 9 * k;
    const bool empty = std::find(occupied.begin(), occupied.end(), k) == occupied.end();
    for (int n = child; n < child + 9; ++n) {
      const Sector &sector = tree.sectors[n];
      EXPECT_EQ(sector.mass, empty ? 0.0 : 1.0) << "sector " << n;
      if (!empty)
        continue;
      EXPECT_EQ(std::vector<double>(sector.centre, sector.centre + 3),
                std::vector<double>(root.centre, root.centre + 3))
          << "sector " << n;
      EXPECT_EQ(std::vector<double>(sector.eigenvalues, sector.eigenvalues + 3),
                std::vector<double>({0, 0, 0}))
          << "sector " << n;
      EXPECT_EQ(std::vector<double>(sector.axes, sector.axes + 9), unit_axes) << "sector " << n;
    }
  }
}

TEST(ComputeSector, EmptyObjectIsReported) {
  const TestScene s = make_test_scene(3, 3, {0.0f, 1.0f});
  SectorTree tree;
  EXPECT_EQ(computed_sectors(s, 2, &tree), Failure::empty_object);
}

} // namespace
