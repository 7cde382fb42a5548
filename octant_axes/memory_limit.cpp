/*
 * Compares a requested size with the machine's physical memory.
 */
#include "memory_limit.h"

#include <unistd.h>

bool fits_in_memory(std::uint64_t bytes) {
  long pages = sysconf(_SC_PHYS_PAGES);
  long page_size = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || page_size <= 0)
    return true; // unknown: leave it to the allocator
  // Dividing avoids a product that could overflow; a size equal to all of memory is refused.
  return bytes / static_cast<std::uint64_t>(page_size) < static_cast<std::uint64_t>(pages);
}
