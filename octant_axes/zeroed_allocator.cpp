#include "zeroed_allocator.h"

#include <cstdint>
#include <cstdlib>

#include <sys/mman.h>

void *allocate_zeroed(std::size_t bytes) {
  // calloc takes large blocks fresh from the kernel and, knowing them zero, writes nothing: the
  // pages are filled only when the reader first writes them.
  void *block = std::calloc(bytes, 1);
#ifdef MADV_HUGEPAGE
  // One fault per 2 MiB instead of per 4 KiB page: for a scene-sized image that is most of the
  // cost of filling it and, at exit, of freeing it. Only whole huge pages inside the block are
  // marked; a refusal leaves ordinary pages, which work as well.
  constexpr std::uintptr_t huge_page = std::uintptr_t{1} << 21;
  if (block != nullptr && bytes >= 2 * huge_page) {
    const auto start = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t first = (start + huge_page - 1) & ~(huge_page - 1);
    const std::uintptr_t end = (start + bytes) & ~(huge_page - 1);
    madvise(reinterpret_cast<void *>(first), end - first, MADV_HUGEPAGE);
  }
#endif
  return block;
}
