#include "heap_pages.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

void reserve_heap_in_huge_pages(std::size_t bytes) {
  // A dense table's rows, graph and entering lists are written edge by edge all over hundreds of
  // megabytes; with 4 KiB pages most of those writes miss the TLB and fault pages in one by one.
  constexpr std::size_t huge_page = std::size_t{1} << 21;
  constexpr std::size_t probe = std::size_t{64} << 10; // below the mmap threshold
  constexpr int default_top_pad = 128 << 10;
  if (bytes < 4 * huge_page)
    return;
  if (mallopt(M_TOP_PAD, static_cast<int>(std::min<std::size_t>(bytes, 1u << 30))) == 0)
    return;
  // The heap grows, by the pad, at the first allocation that its top cannot serve.
  char *const old_break = static_cast<char *>(sbrk(0));
  std::vector<void *> probes;
  while (static_cast<char *>(sbrk(0)) == old_break && probes.size() < 64) {
    void *block = std::malloc(probe);
    if (block == nullptr)
      break;
    probes.push_back(block);
  }
  char *const new_break = static_cast<char *>(sbrk(0));
  // Kept, not trimmed, when the top of the heap is freed, the probes first.
  mallopt(M_TRIM_THRESHOLD, static_cast<int>(std::min<std::size_t>(bytes, 1u << 30)));
  for (void *block : probes)
    std::free(block);
  mallopt(M_TOP_PAD, default_top_pad);
  if (new_break == old_break)
    return;
  const auto first =
      (reinterpret_cast<std::uintptr_t>(old_break) + huge_page - 1) & ~(huge_page - 1);
  const auto last = reinterpret_cast<std::uintptr_t>(new_break) & ~(huge_page - 1);
  if (first < last)
    madvise(reinterpret_cast<void *>(first), last - first, MADV_HUGEPAGE);
}
