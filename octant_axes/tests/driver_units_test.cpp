// The driver's own routines: unpacking 1-bit slices, where slices stand in the header lists, and
// the report's change of coordinates.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "read_scene.h"
#include "report.h"

namespace {

// The buffer starts as all 9s, so an element the routine leaves unwritten shows up in the
// comparison. The last two arguments are the values stored for a clear and a set bit, and the
// return value counts the set ones: 0xA0 is 1010 0000, so 2.
TEST(UnpackBits, MostSignificantBitFirst) {
  const unsigned char a0 = 0xA0;
  std::vector<unsigned char> out(8, 9);
  EXPECT_EQ(unpack_bits(&a0, 8, out.data(), 0, 1), 2u);
  EXPECT_EQ(out, (std::vector<unsigned char>{1, 0, 1, 0, 0, 0, 0, 0}));

  // A 3 x 3 slice packs into 2 bytes; voxel 8 is the top bit of the second, the rest is ignored.
  const unsigned char slice[2] = {0x00, 0xFF};
  out.assign(9, 9);
  // Only 9 of the 16 bits are voxels. The seven other set bits of 0xFF must not reach the count,
  // which is therefore 1.
  EXPECT_EQ(unpack_bits(slice, 9, out.data(), 5, 7), 1u);
  EXPECT_EQ(out, (std::vector<unsigned char>{5, 5, 5, 5, 5, 5, 5, 5, 7}));
}

TEST(SliceLayout, CountsSlicesAndFindsTheirLocations) {
  struct Case {
    const char *name;
    short dimension;
    std::vector<short> subscenes;
    bool subscenes_valid;
    bool has_locations;
    // The expected return value; the two numbers below are compared only where it is true.
    bool ok;
    int slices;
    int first_location;
  };
  // In dimension 3 the first entry is the slice count. In dimension 4 it is the number of stacks,
  // followed by their sizes, and the slice locations come after one location per stack: {2, 10,
  // 12} gives 10 + 12 = 22 slices starting at location 2. A negative stack size gives -1 slices,
  // not the sum 7, and still returns true.
  const std::vector<Case> cases = {
      {"dimension 3", 3, {40}, true, true, true, 40, 0},
      {"dimension 3 from a longer item", 3, {40}, false, true, true, 40, 0},
      {"dimension 4: stacks of 10 and 12", 4, {2, 10, 12}, true, true, true, 22, 2},
      {"dimension 4 without stacks", 4, {0}, true, false, true, 0, 0},
      {"dimension 4 with a negative stack", 4, {2, 10, -3}, true, true, true, -1, 2},
      {"dimension 4 with stack sizes missing", 4, {2, 10, -1}, false, true, false, 0, 0},
      {"dimension 2 has no slices", 2, {5}, true, false, true, 0, 0},
      {"no slice list", 3, {}, false, true, false, 0, 0},
      {"slices without locations", 3, {4}, true, false, false, 4, 0},
      {"no slices need no locations", 3, {0}, true, false, true, 0, 0},
  };
  for (const Case &c : cases) {
    SceneRecord scn;
    std::memset(&scn, 0, sizeof scn);
    std::vector<short> subscenes = c.subscenes;
    // One element is enough, as the cases differ only in whether the pointer is null.
    float locations[1] = {0};
    scn.dimension = c.dimension;
    scn.num_of_subscenes = subscenes.empty() ? nullptr : subscenes.data();
    scn.num_of_subscenes_valid = c.subscenes_valid;
    scn.loc_of_subscenes = c.has_locations ? locations : nullptr;
    SliceLayout layout;
    EXPECT_EQ(slice_layout(scn, &layout), c.ok) << c.name;
    if (c.ok) {
      EXPECT_EQ(std::make_pair(layout.slices, layout.first_location),
                std::make_pair(c.slices, c.first_location))
          << c.name;
    }
  }
}

TEST(ReportFrame, TakesTheSpatialPartOfTheDomain) {
  SceneRecord scn;
  std::memset(&scn, 0, sizeof scn);
  // Rows of four: the origin, then one row per axis. The 99s fill the fourth coordinate and the
  // fourth axis, so reading either would spoil the results below.
  float domain4[20] = {1, 2, 3, 99, 0, 1, 0, 99, -1, 0, 0, 99, 0, 0, 2, 99, 99, 99, 99, 99};
  scn.dimension = 4;
  scn.domain = domain4;
  scn.domain_valid = 1;
  SceneWorld f = report_frame(scn);
  ASSERT_TRUE(f.placed);
  double centre[3] = {1, 2, 3}, axes[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  convert_to_frame(f, centre, axes);
  // x runs along (0, 1, 0), y along (-1, 0, 0), z along (0, 0, 2), from (1, 2, 3).
  EXPECT_EQ(std::vector<double>(centre, centre + 3), (std::vector<double>{-1, 3, 9}));
  // Axes are directions, so the origin is not added to them. The third keeps the length 2 of the
  // frame's z vector: nothing is normalised.
  EXPECT_EQ(std::vector<double>(axes, axes + 9), (std::vector<double>{0, 1, 0, -1, 0, 0, 0, 0, 2}));

  // In dimension 3 the rows have three values. These axes are the identity, so only the centre
  // moves, by 100 in x.
  float domain3[12] = {100, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
  scn.dimension = 3;
  scn.domain = domain3;
  f = report_frame(scn);
  double c3[3] = {1.5, 2.5, 3.5}, a3[9] = {0.6, 0.8, 0, -0.8, 0.6, 0, 0, 0, 1};
  convert_to_frame(f, c3, a3);
  EXPECT_EQ(std::vector<double>(c3, c3 + 3), (std::vector<double>{101.5, 2.5, 3.5}));
  EXPECT_EQ(std::vector<double>(a3, a3 + 9),
            (std::vector<double>{0.6, 0.8, 0, -0.8, 0.6, 0, 0, 0, 1}));

  // The pointer is still set here; the cleared flag alone must leave the frame unplaced.
  scn.domain_valid = 0;
  EXPECT_FALSE(report_frame(scn).placed);
}

} // namespace
