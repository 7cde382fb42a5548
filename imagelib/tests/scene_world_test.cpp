/*
 * Builds small scene records in memory, derives a SceneWorld from each and compares it with
 * positions worked out by hand. The record helper stores the list pointers it is given, so the
 * arrays must outlive the scene made from them. One test runs the other way, from an affine to a
 * record and back, to show what single precision keeps.
 */
#include "scene_world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// A scene record over the given lists, every other field absent.
SceneRecord record(short dimension, float *domain, short *subscenes, float *locations) {
  SceneRecord scn;
  std::memset(&scn, 0, sizeof scn);
  scn.dimension = dimension;
  scn.domain = domain;
  scn.domain_valid = domain != nullptr;
  scn.num_of_subscenes = subscenes;
  scn.loc_of_subscenes = locations;
  // The two pixel sizes differ, so exchanging x and y would change the affine. Both are exact in
  // binary, which lets the tests compare with equality.
  scn.xypixsz[0] = 0.5f;
  scn.xypixsz[1] = 2;
  return scn;
}

TEST(SceneWorld, FourDimensionalRecordPlacesEveryStackByItsOwnLocations) {
  // x runs along world y, y along world -x, z along world z, from (100, 200, 300); the fourth
  // value of each row and the fourth row belong to the stacks' axis.
  float domain[20] = {100, 200, 300, 7, 0, 1, 0, 9, -1, 0, 0, 9, 0, 0, 1, 9, 9, 9, 9, 9};
  short subscenes[3] = {2, 3, 3};
  // The first two values are the stacks' own locations; the slices' begin at the third, 10, 12, 14
  // for each stack, hence a spacing of 2.
  float locations[8] = {0, 4, 10, 12, 14, 10, 12, 14};
  const SceneRecord scn = record(4, domain, subscenes, locations);
  SceneWorld w;
  ASSERT_EQ(KGetSceneWorld(&scn, &w), K_OK);
  EXPECT_EQ(w.stack_slices, (std::vector<int>{3, 3}));
  EXPECT_EQ(w.stack_locations, (std::vector<double>{0, 4}));
  ASSERT_EQ(w.uneven, K_WORLD_EVEN);
  // By columns: x is 0.5 * (0, 1, 0), y is 2 * (-1, 0, 0), z is 2 * (0, 0, 1), and the translation
  // is the origin moved by the first slice location, 300 + 10 = 310.
  EXPECT_EQ(w.spacing, 2);
  // The affine of voxel (i, j, k) is where KVoxelWorld puts it, in either stack.
  const double expected[16] = {0, -2, 0, 100, 0.5, 0, 0, 200, 0, 0, 2, 310, 0, 0, 0, 1};
  EXPECT_EQ(std::vector<double>(w.affine, w.affine + 16),
            std::vector<double>(expected, expected + 16));
  double world[3];
  // World x is 100 - 1 * 2 = 98, y is 200 + 2 * 0.5 = 201 and z is 300 + 14 = 314.
  KVoxelWorld(&w, 2, 1, 5, world); // slice 2 of stack 1
  EXPECT_EQ(std::vector<double>(world, world + 3), (std::vector<double>{98, 201, 314}));
}

TEST(SceneWorld, AnAffineHoldsOnlyEvenlySpacedEqualStacks) {
  struct Case {
    const char *name;
    std::vector<short> subscenes; // 4-D: the stack count, then each stack's slices
    std::vector<float> locations; // 4-D: the stacks' locations first
    int uneven, off_stack, off_slice;
    double off_expected;
  };
  // In "rounded" the spacing is 1.0004, so the last slice belongs at 2.0008; 2 is 0.0008 away,
  // within the tolerance of about 0.001. In "shifted stack" the spacing is 2 and stack 1 should
  // start at 4, but starts at 5.
  const std::vector<Case> cases = {
      {"even", {4}, {0, 1, 2, 3}, K_WORLD_EVEN, 0, 0, 0},
      {"rounded", {3}, {0, 1.0004f, 2}, K_WORLD_EVEN, 0, 0, 0},
      {"descending", {3}, {5, 3, 1}, K_WORLD_EVEN, 0, 0, 0},
      {"one slice", {1}, {7}, K_WORLD_EVEN, 0, 0, 0},
      {"equal stacks", {2, 2, 2}, {0, 1, 4, 6, 4, 6}, K_WORLD_EVEN, 0, 0, 0},
      {"gap", {4}, {0, 1, 2, 5}, K_WORLD_UNEVEN_SLICE, 0, 3, 3},
      {"still", {3}, {2, 2, 2}, K_WORLD_STILL, 0, 1, 2},
      {"shifted stack", {2, 2, 2}, {0, 1, 4, 6, 5, 7}, K_WORLD_UNEVEN_SLICE, 1, 0, 4},
      {"unequal stacks", {2, 2, 1}, {0, 1, 4, 6, 4}, K_WORLD_UNEQUAL_STACKS, 1, 0, 0},
  };
  // A copy, because record takes pointers to non-const lists; scn points into it until the end of
  // the pass.
  for (Case c : cases) {
    SceneRecord scn =
        record(c.subscenes.size() > 1 ? 4 : 3, nullptr, c.subscenes.data(), c.locations.data());
    SceneWorld w;
    ASSERT_EQ(KGetSceneWorld(&scn, &w), K_OK) << c.name;
    EXPECT_EQ(w.uneven, c.uneven) << c.name;
    if (c.uneven != K_WORLD_EVEN) {
      EXPECT_EQ(w.off_stack, c.off_stack) << c.name;
      EXPECT_EQ(w.off_slice, c.off_slice) << c.name;
      // The table's last value is compared for a slice off the spacing alone.
      if (c.uneven == K_WORLD_UNEVEN_SLICE) {
        EXPECT_EQ(w.off_expected, c.off_expected) << c.name;
      }
    }
  }
}

TEST(SceneWorld, AffineToHeaderAndBackKeepsTheWorldAsTheHeaderRoundsIt) {
  // The first two columns have length 1 and the third 3.1, which become the pixel sizes and the
  // slice spacing. Values such as 0.6 and 3.1 are not exact in binary, so rounding to float takes
  // effect.
  const double affine[16] = {0.6, -0.8, 0, 12.25, 0.8, 0.6, 0, -30.5, 0, 0, 3.1, 7.75, 0, 0, 0, 1};
  const int stacks[2] = {4, 4};
  SceneWorld made;
  ASSERT_EQ(KSceneWorldFromAffine(affine, stacks, 2, 2.5, &made), K_OK);
  EXPECT_EQ(made.uneven, K_WORLD_EVEN);
  SceneRecord scn;
  std::memset(&scn, 0, sizeof scn);
  // After KSetSceneWorld, scn points into these lists, so they must live until KGetSceneWorld has
  // read the record.
  SceneWorldLists lists;
  KSetSceneWorld(&made, &scn, &lists);
  EXPECT_EQ(scn.dimension, 4);
  SceneWorld read;
  ASSERT_EQ(KGetSceneWorld(&scn, &read), K_OK);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(read.origin[i], double(float(made.origin[i])));
  for (int i = 0; i < 9; ++i)
    EXPECT_EQ(read.directions[i], double(float(made.directions[i])));
  // The locations were formed in single precision, so they come back as they were.
  EXPECT_EQ(read.slice_locations, made.slice_locations);
  EXPECT_EQ(read.stack_locations, (std::vector<double>{0, 2.5}));
  // Directions and sizes were rounded separately before being multiplied again, so the affine
  // returns only nearly equal.
  for (int i = 0; i < 16; ++i)
    EXPECT_NEAR(read.affine[i], affine[i], 1e-6) << i;

  // The second column is zero, so the y axis has no direction to make unit.
  const double flat[16] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  EXPECT_EQ(KSceneWorldFromAffine(flat, stacks, 1, 1, &made), K_WORLD_NO_AFFINE);
}

TEST(SceneWorld, AnUnplacedSceneKeepsItsSceneCoordinates) {
  short subscenes[1] = {2};
  float locations[2] = {0, 1};
  const SceneRecord scn = record(3, nullptr, subscenes, locations);
  SceneWorld w;
  ASSERT_EQ(KGetSceneWorld(&scn, &w), K_OK);
  EXPECT_EQ(w.placed, 0);
  // Equality cannot tell -0.0 from 0, so the sign bit is what shows whether an origin was added.
  const double s[3] = {-0.0, 1.5, 2};
  double world[3];
  KWorldPoint(&w, s, world);
  EXPECT_TRUE(std::signbit(world[0])); // untouched, not 0 + -0
  EXPECT_EQ(world[1], 1.5);
  SceneRecord five = scn;
  five.dimension = 5;
  EXPECT_EQ(KGetSceneWorld(&five, &w), K_WORLD_NO_SLICES);
}

} // namespace
