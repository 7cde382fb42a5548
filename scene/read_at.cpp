/*
 * Loops over pread, which leaves the descriptor's own file position alone, until all bytes arrive,
 * the file ends or a read fails.
 */
#include "read_at.h"

#include <algorithm>
#include <cerrno>

#include <unistd.h>

int read_at(int fd, void *to, std::uint64_t bytes, std::uint64_t offset, std::uint64_t *held) {
  auto *at = static_cast<unsigned char *>(to);
  std::uint64_t done = 0;
  int result = 0;
  while (done < bytes) {
    // A read of 2 GiB or more may be cut by the kernel anyway.
    const std::uint64_t chunk = std::min<std::uint64_t>(bytes - done, std::uint64_t{1} << 30);
    const ssize_t got = pread(fd, at + done, chunk, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0) {
      result = got == 0 ? -1 : errno;
      break;
    }
    done += static_cast<std::uint64_t>(got);
  }
  // Set on failure too, so the caller knows how much of the buffer was filled.
  if (held != nullptr)
    *held = done;
  return result;
}
