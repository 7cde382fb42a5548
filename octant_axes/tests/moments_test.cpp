#include "moments.h"
#include "principal_axes.h"
#include "test_scene.h"
#include "voxel_runs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

struct Described {
  Moments m;
  double centre[3];
  double k[9];
};

Described describe(const TestScene &s) {
  std::vector<VoxelRun> runs;
  collect_runs(s.voxels, s.geometry, &runs);
  Described d{first_pass(runs, s.voxels, s.geometry), {}, {}};
  if (d.m.mass != 0) {
    centre_of(d.m, s.geometry, d.centre);
    covariance(runs, s.voxels, s.geometry, d.centre, d.m.mass, d.k);
  }
  return d;
}

TEST(FirstPass, SingleVoxelSitsAtItsScaledPosition) {
  TestScene s = make_test_scene(4, 5, {10.0f}, 0.5f, 2.0f);
  set_voxel(&s, 2, 3, 0, 1);
  const Described d = describe(s);
  EXPECT_EQ(d.m.mass, 1.0);
  EXPECT_EQ(d.centre[0], 1.0);
  EXPECT_EQ(d.centre[1], 6.0);
  EXPECT_EQ(d.centre[2], 10.0);
  for (double v : d.k)
    EXPECT_EQ(v, 0.0);
  double ev[3], axes[9];
  eigenvalues3(d.k, ev);
  sort3_descending(ev);
  EXPECT_EQ(eigenvectors3(d.k, ev, axes), 0);
  EXPECT_EQ(std::vector<double>(ev, ev + 3), std::vector<double>({0, 0, 0}));
  EXPECT_EQ(std::vector<double>(axes, axes + 9), std::vector<double>({1, 0, 0, 0, 1, 0, 0, 0, 1}));
  EXPECT_EQ(scale_measure(ev), 0.0);
}

TEST(FirstPass, ValuesWeighTheCentreUnsigned) {
  // A voxel of weight 3 at column 0 and one of weight 1 at column 4: centre at column 1. The
  // 16-bit weights are above 32767, so reading them signed would move the centre.
  const struct {
    int bits;
    unsigned heavy, light;
  } cases[] = {{8, 3, 1}, {8, 255, 85}, {16, 60000, 20000}};
  for (const auto &c : cases) {
    TestScene s = make_test_scene(5, 1, {0.0f}, 1, 1, c.bits);
    set_voxel(&s, 0, 0, 0, c.heavy);
    set_voxel(&s, 4, 0, 0, c.light);
    const Described d = describe(s);
    EXPECT_EQ(d.m.mass, c.heavy + c.light) << c.bits << " bits";
    EXPECT_EQ(d.centre[0], 1.0) << c.bits << " bits";
  }
}

TEST(FirstPass, SumsOfFullSixteenBitSlicesStayExact) {
  // 256 x 256 voxels of 65535 sum to more than 2^32.
  TestScene s = make_test_scene(256, 256, {0.0f, 3.0f}, 1, 1, 16);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x)
      set_voxel(&s, x, y, 1, 65535);
  const Described d = describe(s);
  EXPECT_EQ(d.m.mass, 65535.0 * 65536);
  EXPECT_EQ(d.m.sx, 65535.0 * 256 * (255 * 256 / 2));
  EXPECT_EQ(d.m.sy, 65535.0 * 256 * (255 * 256 / 2));
  EXPECT_EQ(d.centre[0], 127.5);
  EXPECT_EQ(d.centre[2], 3.0);
}

TEST(FirstPass, StretchSumsOfRowsOfAnyLengthAreExact) {
  // Longer than one piece of 2^16 offsets, from a far first column, of the largest values.
  for (const int n : {1, 7, 65536, 65537, 200000}) {
    std::vector<std::uint16_t> values(n);
    std::int64_t weight = 0, weighted = 0;
    for (int i = 0; i < n; ++i) {
      values[i] = static_cast<std::uint16_t>(65535 - i % 3);
      weight += values[i];
      weighted += static_cast<std::int64_t>(values[i]) * (1000000 + i);
    }
    const StretchSums t = stretch_sums(1000000, values.data(), n);
    EXPECT_EQ(t.weight, weight) << n;
    EXPECT_EQ(t.weighted_columns, weighted) << n;
  }
}

TEST(FirstPass, PixelSizesAreWidenedBeforeMultiplying) {
  // 3 * 0.7f in float differs from the double product in the sixth decimal place.
  TestScene s = make_test_scene(4, 4, {0.7f}, 0.7f, 0.7f);
  set_voxel(&s, 3, 3, 0, 1);
  const Described d = describe(s);
  EXPECT_EQ(d.centre[0], 3 * static_cast<double>(0.7f));
  EXPECT_EQ(d.centre[1], 3 * static_cast<double>(0.7f));
  EXPECT_EQ(d.centre[2], static_cast<double>(0.7f));
}

TEST(Covariance, AccumulatesAllNineEntriesOverTheMass) {
  // Voxels at (0,0), (2,0) and (2,2) with weights 1, 1, 2, unit pixels: centre (1.5, 1).
  TestScene s = make_test_scene(3, 3, {0.0f});
  set_voxel(&s, 0, 0, 0, 1);
  set_voxel(&s, 2, 0, 0, 1);
  set_voxel(&s, 2, 2, 0, 2);
  const Described d = describe(s);
  EXPECT_EQ(d.centre[0], 1.5);
  EXPECT_EQ(d.centre[1], 1.0);
  // xx = (2.25 + 0.25 + 2 * 0.25) / 4, yy = (1 + 1 + 2) / 4, xy = (1.5 - 0.5 + 2 * 0.5) / 4.
  const double expected[9] = {0.75, 0.5, 0, 0.5, 1, 0, 0, 0, 0};
  for (int i = 0; i < 9; ++i)
    EXPECT_DOUBLE_EQ(d.k[i], expected[i]) << "entry " << i;
}

TEST(Covariance, EveryEntryIsTheVoxelByVoxelSumBitForBit) {
  // Rows of every length from 1 to 13 voxels at every start column (the vector loops' tails),
  // random values of both depths, pixel sizes and locations that round: each entry must be the
  // sum, voxel after voxel in scan order, of (v * d_i) * d_j, divided by the mass.
  for (const int bits : {8, 16}) {
    std::srand(7);
    TestScene s = make_test_scene(40, 14, {-3.25f, 0.1f, 7.7f}, 0.7f, 1.3f, bits);
    for (int z = 0; z < 3; ++z)
      for (int y = 0; y < 14; ++y)
        for (int x = y % 5; x < y % 5 + y; ++x)
          set_voxel(&s, x, y, z, 1 + std::rand() % (bits == 8 ? 255 : 65535));
    const Described d = describe(s);
    double plain[9] = {};
    for (int z = 0; z < 3; ++z)
      for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 40; ++x) {
          const std::int64_t i = row_start(s.geometry, z, y) + x;
          const double v = bits == 8 ? s.voxels.bytes[i] : s.voxels.words[i];
          if (v == 0)
            continue;
          const double offsets[3] = {x * s.geometry.pixel_width - d.centre[0],
                                     y * s.geometry.pixel_height - d.centre[1],
                                     s.geometry.slice_locations[z] - d.centre[2]};
          for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b)
              plain[3 * a + b] += (v * offsets[a]) * offsets[b];
        }
    for (int e = 0; e < 9; ++e)
      EXPECT_EQ(d.k[e], plain[e] / d.m.mass) << bits << " bits, entry " << e;
  }
}

} // namespace
