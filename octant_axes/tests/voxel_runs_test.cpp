#include "test_scene.h"
#include "voxel_runs.h"

#include <gtest/gtest.h>

#include <random>
#include <tuple>
#include <vector>

namespace {

// The runs of a scene found value by value, an independent source for collect_runs.
std::vector<VoxelRun> runs_by_value(const TestScene &s) {
  const SceneGeometry &g = s.geometry;
  std::vector<VoxelRun> runs;
  for (int z = 0; z < g.slices; ++z)
    for (int y = 0; y < g.rows; ++y)
      for (int x = 0; x < g.columns; ++x) {
        const std::int64_t i = (static_cast<std::int64_t>(z) * g.rows + y) * g.columns + x;
        const unsigned v = s.voxels.bytes_per_voxel == 1 ? s.voxels.bytes[i] : s.voxels.words[i];
        if (v == 0)
          continue;
        if (!runs.empty() && runs.back().z == z && runs.back().y == y && runs.back().x1 == x)
          ++runs.back().x1;
        else
          runs.push_back({z, y, x, x + 1});
      }
  return runs;
}

TEST(CollectRuns, MatchesAScanValueByValueOnRowsOfEveryWidth) {
  // Values with clear bytes or clear low bits (256, 0x8000) are not zero; long stretches of
  // zeros and of non-zero values cross many machine words, short ones end inside one.
  const unsigned byte_values[] = {1, 0x7F, 0x80, 0xFF};
  const unsigned word_values[] = {1, 0xFF, 0x100, 0x7FFF, 0x8000, 0xFF00, 0xFFFF};
  std::mt19937 rng(7);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int n = 0; n < 200; ++n) {
    const int bits = n % 2 ? 16 : 8;
    TestScene s = make_test_scene(pick(1, 100), pick(1, 3), {0.0f, 1.0f}, 1, 1, bits);
    const int stretch = pick(1, 40);
    bool set = pick(0, 1);
    for (int z = 0; z < 2; ++z)
      for (int y = 0; y < s.geometry.rows; ++y)
        for (int x = 0; x < s.geometry.columns; ++x) {
          if (pick(1, stretch) == 1)
            set = !set;
          if (set)
            set_voxel(&s, x, y, z, bits == 8 ? byte_values[pick(0, 3)] : word_values[pick(0, 6)]);
        }
    std::vector<VoxelRun> runs;
    collect_runs(s.voxels, s.geometry, &runs);
    const std::vector<VoxelRun> expected = runs_by_value(s);
    ASSERT_EQ(runs.size(), expected.size()) << "scene " << n;
    for (std::size_t i = 0; i < runs.size(); ++i)
      EXPECT_EQ(std::tie(runs[i].z, runs[i].y, runs[i].x0, runs[i].x1),
                std::tie(expected[i].z, expected[i].y, expected[i].x0, expected[i].x1))
          << "scene " << n << ", run " << i;
  }
}

} // namespace
