/*
 * Keeps disjoint sets as trees of parent links: union_sets links one representative under another,
 * and find shortens the paths that later calls follow.
 */
#include "disjoint_sets.h"

#include <algorithm>

DisjointSets make_disjoint_sets(std::uint32_t capacity) {
  DisjointSets sets;
  sets.parent.resize(capacity);
  sets.rank.assign(capacity, 0);
  for (std::uint32_t i = 0; i < capacity; ++i)
    sets.parent[i] = i;
  return sets;
}

void make_set(DisjointSets &sets, std::uint32_t i) {
  sets.parent[i] = i;
  sets.rank[i] = 0;
}

std::uint32_t find(DisjointSets &sets, std::uint32_t x) {
  std::uint32_t root = x;
  while (sets.parent[root] != root)
    root = sets.parent[root];
  // Second pass: for the chain 3 -> 2 -> 1 -> 0, find(3) points 3 and 2 straight at 0 and stops at
  // 1, which already does.
  while (sets.parent[x] != root) {
    const std::uint32_t next = sets.parent[x];
    sets.parent[x] = root;
    x = next;
  }
  return root;
}

void union_sets(DisjointSets &sets, std::uint32_t x, std::uint32_t y) {
  const std::uint32_t larger = std::max(x, y);
  if (larger >= sets.parent.size()) {
    const std::size_t old_size = sets.parent.size();
    sets.parent.resize(std::size_t{larger} + 1);
    sets.rank.resize(std::size_t{larger} + 1, 0);
    // resize leaves new parents at 0, which would put every new element into the set of 0.
    for (std::size_t k = old_size; k < sets.parent.size(); ++k)
      sets.parent[k] = static_cast<std::uint32_t>(k);
  }
  const std::uint32_t i = find(sets, x);
  const std::uint32_t j = find(sets, y);
  if (i == j)
    return;
  if (sets.rank[i] > sets.rank[j]) {
    sets.parent[j] = i;
  } else {
    sets.parent[i] = j;
    if (sets.rank[i] == sets.rank[j])
      ++sets.rank[j];
  }
}
