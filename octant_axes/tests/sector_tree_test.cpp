/*
 * Checks how sectors of a full tree with eight children per node are counted, walked and numbered.
 * A recursive preorder supplies the expected visits and parents for trees of one to four levels,
 * and the walk and the numbering are each compared with it. Fixed numbers for small trees back
 * this up, and level counts that must be refused are tried as well.
 */
#include "failures.h"
#include "sector_tree.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace {

struct Expected {
  std::vector<SectorVisit> visits;
  std::vector<int> parent;
};

// The preorder of the full tree by recursion, an independent source for the walk.
void preorder(int level, int child_index, int parent, int nlevels, Expected *e) {
  // Taken before the push, so a sector's number is its index in both lists and is known before its
  // children are visited.
  const int number = static_cast<int>(e->visits.size());
  e->visits.push_back({number, level, child_index});
  e->parent.push_back(parent);
  if (level + 1 < nlevels)
    for (int k = 0; k < 8; ++k)
      preorder(level + 1, k, number, nlevels, e);
}

TEST(SectorCount, FollowsTheGeometricSeries) {
  // Each count is eight times the one before plus one: 1, 8 + 1 = 9, 8 * 9 + 1 = 73.
  const struct { int nlevels, count; } cases[] = {{1, 1}, {2, 9}, {3, 73}, {4, 585}, {5, 4681}};
  for (const auto &c : cases) {
    int count = -1;
    EXPECT_EQ(sector_count(c.nlevels, &count), Failure::none) << c.nlevels;
    EXPECT_EQ(count, c.count) << c.nlevels;
  }
}

TEST(SectorCount, RefusesTreesWithoutRootOrBeyondAnInt) {
  // 12 levels have more than 2^31 sectors; 22 levels would overflow 8^nlevels in 64 bits.
  const struct {
    int nlevels;
    Failure failure;
  } cases[] = {{0, Failure::usage},          {-1, Failure::usage},
               {INT_MIN, Failure::usage},    {12, Failure::out_of_memory},
               {22, Failure::out_of_memory}, {INT_MAX, Failure::out_of_memory}};
  for (const auto &c : cases) {
    int count = -1;
    EXPECT_EQ(sector_count(c.nlevels, &count), c.failure) << c.nlevels;
    // A refused call must leave the caller's count untouched.
    EXPECT_EQ(count, -1) << c.nlevels;
    SectorTree tree;
    EXPECT_EQ(number_sectors(c.nlevels, &tree), c.failure) << c.nlevels;
  }
}

TEST(WalkSectors, VisitsInPreorderWithChildIndices) {
  for (int nlevels = 1; nlevels <= 4; ++nlevels) {
    Expected e;
    preorder(0, 0, -1, nlevels, &e);
    std::vector<SectorVisit> seen;
    EXPECT_EQ(walk_sectors(nlevels,
                           [&](const SectorVisit &s) {
                             seen.push_back(s);
                             return Failure::none;
                           }),
              Failure::none);
    ASSERT_EQ(seen.size(), e.visits.size()) << nlevels;
    for (std::size_t i = 0; i < seen.size(); ++i) {
      EXPECT_EQ(seen[i].number, e.visits[i].number) << nlevels << " levels, visit " << i;
      EXPECT_EQ(seen[i].level, e.visits[i].level) << nlevels << " levels, visit " << i;
      EXPECT_EQ(seen[i].child_index, e.visits[i].child_index) << nlevels << " levels, visit " << i;
    }
  }
}

TEST(WalkSectors, StopsAtTheFirstFailedVisit) {
  int visits = 0;
  EXPECT_EQ(walk_sectors(3,
                         [&](const SectorVisit &s) {
                           ++visits;
                           return s.number == 10 ? Failure::out_of_memory : Failure::none;
                         }),
            Failure::out_of_memory);
  // Sectors 0 to 10 are visited: the failing visit counts, and none may follow it.
  EXPECT_EQ(visits, 11);
}

TEST(NumberSectors, ParentsAreTheLastSectorVisitedOneLevelUp) {
  for (int nlevels = 1; nlevels <= 4; ++nlevels) {
    Expected e;
    preorder(0, 0, -1, nlevels, &e);
    SectorTree tree;
    ASSERT_EQ(number_sectors(nlevels, &tree), Failure::none);
    EXPECT_EQ(tree.nlevels, nlevels);
    EXPECT_EQ(tree.count, static_cast<int>(e.parent.size()));
    EXPECT_EQ(tree.parent, e.parent) << nlevels;
    ASSERT_EQ(tree.sectors.size(), e.parent.size());
    EXPECT_EQ(tree.sectors.back().mass, 0.0);
  }
}

// A subtree below the root holds 1 + 8 = 9 sectors, so the root's children are numbered 1, 10, 19
// and so on up to 64. The last of them has children 65 to 72, which makes 64 the parent of the
// final sector.
TEST(NumberSectors, ThreeLevelsNumberChildrenAfterTheirSubtrees) {
  SectorTree tree;
  ASSERT_EQ(number_sectors(3, &tree), Failure::none);
  ASSERT_EQ(tree.count, 73);
  EXPECT_EQ(tree.parent[0], -1);
  EXPECT_EQ(tree.parent[1], 0);
  for (int n = 2; n <= 9; ++n)
    EXPECT_EQ(tree.parent[n], 1) << n;
  EXPECT_EQ(tree.parent[10], 0);
  for (int n = 11; n <= 18; ++n)
    EXPECT_EQ(tree.parent[n], 10) << n;
  EXPECT_EQ(tree.parent[72], 64);
}

} // namespace
