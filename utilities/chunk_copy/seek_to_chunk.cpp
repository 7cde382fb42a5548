#include "chunk_copy.h"

#include <cerrno>
#include <sys/types.h>
#include <unistd.h>

namespace {

// The whole part of offset as a seek distance, or false when it is 2^63 or more either way, which
// no file position can be. Finite offsets only.
bool whole_distance(double offset, off_t *distance) {
  constexpr double kNoPosition = 9223372036854775808.0; // 2^63
  if (offset <= -kNoPosition || offset >= kNoPosition)
    return false;
  *distance = static_cast<off_t>(offset); // truncates toward zero
  return true;
}

// Reads and drops count bytes, asking for no more than that; an input that ends first is no
// failure, a read error is.
bool skip_by_reading(int fd, off_t count) {
  static unsigned char discard[kStreamBuffer];
  while (count > 0) {
    const std::size_t want =
        count > off_t{sizeof discard} ? sizeof discard : static_cast<std::size_t>(count);
    const ssize_t got = read(fd, discard, want);
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0)
      return false;
    if (got == 0)
      return true;
    count -= got;
  }
  return true;
}

} // namespace

bool seek_to_chunk(FILE *in, const ChunkRequest &req) {
  off_t distance = 0;
  if (!whole_distance(req.offset, &distance))
    return false;
  const int fd = fileno(in);
  if (req.from_end)
    return lseek(fd, -distance, SEEK_END) >= 0;
  // The seek is made even for 0 bytes: it is what tells a pipe from a file.
  if (lseek(fd, distance, SEEK_CUR) >= 0)
    return true;
  return errno == ESPIPE && distance >= 0 && skip_by_reading(fd, distance);
}
