#include "octant_tree.h"

#include "memory_limit.h"
#include "octant_codes.h"

#include <climits>
#include <cstdint>
#include <new>

int sector_count(int nlevels, int *count) {
  if (nlevels < 1)
    return OCTANT_BAD_LEVELS;
  // Sum level by level, so the count is refused before 8^nlevels itself can overflow.
  std::int64_t total = 0, level_size = 1;
  for (int l = 0; l < nlevels; ++l) {
    total += level_size;
    if (total > INT_MAX)
      return OCTANT_BAD_LEVELS;
    level_size *= 8;
  }
  // The sector table, the parent table and the per-level visit lists.
  const std::uint64_t bytes =
      static_cast<std::uint64_t>(total) * (sizeof(Sector) + 2 * sizeof(int));
  if (!fits_in_memory(bytes))
    return OCTANT_NO_MEMORY;
  *count = static_cast<int>(total);
  return OCTANT_OK;
}

int walk_sectors(int nlevels, const std::function<int(const SectorVisit &)> &visit) {
  int count = 0;
  if (sector_count(nlevels, &count) != OCTANT_OK)
    return OCTANT_BAD_LEVELS;
  std::vector<int> counter(nlevels, 0);
  int level = 0;
  for (int number = 0;; ++number) {
    const int rc = visit({number, level, counter[level]});
    if (rc != 0)
      return rc;
    if (number + 1 == count)
      return 0;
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

int number_sectors(int nlevels, SectorTree *tree) {
  int count = 0;
  const int rc = sector_count(nlevels, &count);
  if (rc != OCTANT_OK)
    return rc;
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
      return 0;
    });
  } catch (const std::bad_alloc &) {
    return OCTANT_NO_MEMORY;
  }
  return OCTANT_OK;
}
