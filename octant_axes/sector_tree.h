// The sector tree: the whole object is sector 0 of level 0, and every sector above the last level
// has eight children, the parts of it on either side of the three planes through its centre
// perpendicular to its axes. This file numbers the tree and walks it; compute_sector.h computes a
// sector's statistics.
#pragma once

#include "failures.h"

#include <functional>
#include <vector>

// One visit of the sector walk. Sectors are numbered in depth-first preorder; child_index is the
// sector's position among its parent's eight children (0 for the root): bit j set means axis j of
// the parent is reversed for this child.
struct SectorVisit {
  int number;      // preorder number, indexing every per-sector table
  int level;       // 0 for the whole object
  int child_index; // 0 to 7
};

// What is known of a sector once it has been computed. An empty sector (mass 0) holds its
// parent's centre, eigenvalues 0, 0, 0 and the unit axes.
struct Sector {
  double mass;
  double sums[3];        // sx, sy, sz of the first pass, for the landmark image; 0 when empty
  double centre[3];      // scene coordinates
  double eigenvalues[3]; // largest first
  double axes[9];        // axis by axis; axis 0 belongs to the largest eigenvalue
};

// The full tree of nlevels levels: count = (8^nlevels - 1) / 7 sectors, by preorder number.
struct SectorTree {
  int nlevels;
  int count;
  std::vector<int> parent;     // preorder number of each sector's parent; -1 for the root
  std::vector<Sector> sectors; // all zero until computed
};

// (8^nlevels - 1) / 7 into *count. Returns Failure::none, Failure::usage when nlevels < 1 (a
// tree without a root), or Failure::out_of_memory when the count does not fit an int or the
// sector tables would not fit in memory. Nothing is allocated.
Failure sector_count(int nlevels, int *count);

// Calls visit once per sector of the tree of nlevels levels, in preorder number order, stepping
// with the per-level child counters. Stops at the first visit that returns a failure and returns
// it; returns the failure of sector_count without a visit, and Failure::none after the last
// sector.
Failure walk_sectors(int nlevels, const std::function<Failure(const SectorVisit &)> &visit);

// Checks nlevels as sector_count does, allocates the tables of *tree (sectors zeroed) and fills
// the parent table by a first walk, from the per-level lists of visited sectors. Returns
// Failure::none or the failure of sector_count; *tree is only usable after Failure::none.
Failure number_sectors(int nlevels, SectorTree *tree);
