// Union-find over the element numbers 0 to capacity-1, with full path compression and union by
// rank.
#pragma once

#include <cstdint>
#include <vector>

struct DisjointSets {
  std::vector<std::uint32_t> parent; // an element that is its own parent is a representative
  std::vector<std::uint8_t> rank;    // upper bound of the height below a representative
};

// capacity singletons, each its own representative with rank 0.
DisjointSets make_disjoint_sets(std::uint32_t capacity);

// Makes i a singleton again (parent itself, rank 0); i must be below the capacity.
void make_set(DisjointSets &sets, std::uint32_t i);

// The representative of x's set; every element on the way becomes its direct child. x must be
// below the capacity.
std::uint32_t find(DisjointSets &sets, std::uint32_t x);

// Joins the sets of x and y, growing the structure when either is not below the capacity. On
// equal ranks the representative of y's set stays the representative.
void union_sets(DisjointSets &sets, std::uint32_t x, std::uint32_t y);
