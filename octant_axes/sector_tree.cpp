#include "sector_tree.h"

#include "memory_limit.h"

#include <climits>
#include <cstdint>
#include <new>

Failure sector_count(int nlevels, int *count) {
  if (nlevels < 1)
    return Failure::usage;
  // Sum level by level, so the count is refused before 8^nlevels itself can overflow.
  std::int64_t total = 0, level_size = 1;
  for (int l = 0; l < nlevels; ++l) {
    total += level_size;
    if (total > INT_MAX)
      return Failure::out_of_memory;
    level_size *= 8;
  }
  // The sector table, the parent table and the per-level visit lists.
  const std::uint64_t bytes =
      static_cast<std::uint64_t>(total) * (sizeof(Sector) + 2 * sizeof(int));
  if (!fits_in_memory(bytes))
    return Failure::out_of_memory;
  *count = static_cast<int>(total);
  return Failure::none;
}

Failure walk_sectors(int nlevels, const std::function<Failure(const SectorVisit &)> &visit) {
  int count = 0;
  if (const Failure f = sector_count(nlevels, &count); f != Failure::none)
    return f;
  std::vector<int> counter(nlevels, 0);
  int level = 0;
  for (int number = 0;; ++number) {
    if (const Failure f = visit({number, level, counter[level]}); f != Failure::none)
      return f;
    if (number + 1 == count)
      return Failure::none;
    if (level < nlevels - 1) {
      ++level;
      counter[level] = 0;
    } else {
      ++counter[level];
      while (counter[level] == 8) {
        --level;
        ++counter[level];
      }
    }
  }
}

Failure number_sectors(int nlevels, SectorTree *tree) {
  int count = 0;
  if (const Failure f = sector_count(nlevels, &count); f != Failure::none)
    return f;
  try {
    tree->nlevels = nlevels;
    tree->count = count;
    tree->parent.assign(count, -1);
    tree->sectors.assign(count, Sector{});
    // Level l lists the sectors visited there, in order; room for 8^l + 1 entries, so the
    // first -1 ends the list.
    std::vector<std::vector<int>> visited(nlevels);
    std::vector<int> filled(nlevels, 0);
    std::int64_t level_size = 1;
    for (int l = 0; l < nlevels; ++l, level_size *= 8)
      visited[l].assign(level_size + 1, -1);
    walk_sectors(nlevels, [&](const SectorVisit &s) {
      if (s.level >= 1)
        tree->parent[s.number] = visited[s.level - 1][filled[s.level - 1] - 1];
      visited[s.level][filled[s.level]++] = s.number;
      return Failure::none;
    });
  } catch (const std::bad_alloc &) {
    return Failure::out_of_memory;
  }
  return Failure::none;
}
