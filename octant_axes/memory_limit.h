// Whether a big block can be asked for at all, before it is.
#pragma once

#include <cstdint>

// True when a block of `bytes` can be asked for at all: not beyond the machine's physical memory.
// Checked before big allocations because an allocator may not fail cleanly (AddressSanitizer ends
// the process, an overcommitting kernel kills it later).
bool fits_in_memory(std::uint64_t bytes);
