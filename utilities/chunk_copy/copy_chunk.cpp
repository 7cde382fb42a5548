#include "chunk_copy.h"

#include <cerrno>
#include <climits>

namespace {

// The number of bytes to copy: the whole part of size, nothing for sizes below 1, so that a
// fraction of a byte never keeps the copy going.
unsigned long long whole_bytes(double size) {
  constexpr double kTooMany = 18446744073709551616.0; // 2^64
  if (!(size >= 1))
    return 0;
  if (size >= kTooMany)
    return ULLONG_MAX;
  return static_cast<unsigned long long>(size);
}

// Hands size bytes of block to out in one write and counts what the system took.
bool write_block(FILE *out, const unsigned char *block, std::size_t size, ChunkCopy *copy) {
  if (size == 0)
    return true;
  const std::size_t put = std::fwrite(block, 1, size, out);
  copy->written += put;
  return put == size;
}

} // namespace

void use_copy_buffers(FILE *in, FILE *out) {
  static char input_buffer[kStreamBuffer];
  std::setvbuf(in, input_buffer, _IOFBF, sizeof input_buffer);
  std::setvbuf(out, nullptr, _IONBF, 0);
}

ChunkCopy copy_chunk(FILE *in, FILE *out, double size) {
  // Reads gather here and leave in large writes; no bytes wait in a stream buffer where a failed
  // flush would lose them uncounted.
  static unsigned char block[kStreamBuffer];
  ChunkCopy copy = {0, false};
  unsigned long long remaining = whole_bytes(size);
  const KernelCopy moved = copy_in_kernel(fileno(in), fileno(out), remaining);
  copy.written = moved.written;
  if (moved.outcome != KernelCopy::unsupported) {
    copy.failed = moved.outcome == KernelCopy::failed;
    return copy;
  }
  std::size_t filled = 0;
  while (remaining > 0 && !std::feof(in)) {
    const std::size_t want = remaining > kMaxRead ? kMaxRead : static_cast<std::size_t>(remaining);
    const std::size_t got = std::fread(block + filled, 1, want, in);
    if (std::ferror(in)) {
      // The bytes of earlier reads still go out; the report names the read's error.
      const int read_error = errno;
      write_block(out, block, filled, &copy);
      errno = read_error;
      copy.failed = true;
      return copy;
    }
    remaining -= got;
    filled += got;
    if (filled + kMaxRead > sizeof block) {
      if (!write_block(out, block, filled, &copy)) {
        copy.failed = true;
        return copy;
      }
      filled = 0;
    }
  }
  copy.failed = !write_block(out, block, filled, &copy);
  return copy;
}
