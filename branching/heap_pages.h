// Backing the heap with transparent huge pages ahead of a large run.
#pragma once

#include <cstddef>

// Grows the heap by about bytes at once, asks the kernel to back that stretch with huge pages
// and keeps it for later allocations instead of handing it back; does nothing where that cannot
// be arranged. Only the pages touched count towards memory use.
void reserve_heap_in_huge_pages(std::size_t bytes);
