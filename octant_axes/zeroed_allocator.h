// Zeroed blocks for scene-sized buffers that are mostly never touched.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <limits>
#include <new>
#include <utility>

// Returns `bytes` bytes of zeros, or null when they cannot be had; release them with std::free.
// Large blocks come from the kernel's zeroed pages without being written here, and are asked to
// be backed by huge pages where the system supports that.
void *allocate_zeroed(std::size_t bytes);

// A vector allocator for scene-sized voxel buffers, whose every value is written by the reader or
// must start at zero: blocks come from allocate_zeroed, and elements that the vector makes
// without a value are left as the block holds them instead of being written with 0. A new
// vector of n elements is therefore all zero; one grown back after shrinking keeps old values.
template <typename T> struct ZeroedAllocator {
  using value_type = T;

  ZeroedAllocator() = default;
  template <typename U> ZeroedAllocator(const ZeroedAllocator<U> &) noexcept {}

  T *allocate(std::size_t n) {
    if (n > std::numeric_limits<std::size_t>::max() / sizeof(T))
      throw std::bad_array_new_length();
    void *block = allocate_zeroed(n * sizeof(T));
    if (block == nullptr)
      throw std::bad_alloc();
    return static_cast<T *>(block);
  }
  void deallocate(T *block, std::size_t) noexcept {
    std::free(block);
  }

  template <typename U> void construct(U *p) noexcept {
    ::new (static_cast<void *>(p)) U;
  }
  template <typename U, typename... Args> void construct(U *p, Args &&...args) {
    ::new (static_cast<void *>(p)) U(std::forward<Args>(args)...);
  }

  friend bool operator==(const ZeroedAllocator &, const ZeroedAllocator &) noexcept {
    return true;
  }
};
