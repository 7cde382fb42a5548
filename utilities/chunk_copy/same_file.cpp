#include "chunk_copy.h"

#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool chunk_feeds_itself(int in, int out, double size) {
  // One descriptor for both is a closed standard output whose number the input took: writes to
  // it fail, so nothing grows.
  struct stat a, b;
  if (in == out || fstat(in, &a) != 0 || fstat(out, &b) != 0 || !S_ISREG(b.st_mode) ||
      a.st_dev != b.st_dev || a.st_ino != b.st_ino)
    return false;
  const off_t start = lseek(in, 0, SEEK_CUR);
  const int flags = fcntl(out, F_GETFL);
  // Appended bytes land at the end, whatever the output's position says.
  const off_t written_at =
      flags >= 0 && (flags & O_APPEND) != 0 ? b.st_size : lseek(out, 0, SEEK_CUR);
  if (start < 0 || written_at < 0 || written_at < start)
    return false;
  // Compared as doubles: the size may pass any file position.
  return std::floor(size) > static_cast<double>(written_at - start);
}
