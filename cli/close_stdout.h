// How every program finishes its standard output: whatever is still buffered is written, the
// stream's error flag is read and the descriptor closed, so a full disk, a closed descriptor or a
// failing close is seen before the program reports success. Header only, so that octant_axes,
// which links the image library alone, shares it with the others.
#pragma once

#include <cerrno>
#include <cstdio>

// Flushes, checks and closes standard output. Returns 0 when it took everything written to it,
// else the system's reason for the first failure (EIO when the stream recorded one without a
// reason). A descriptor that was closed before the run fails only when something was written
// to it: a program that printed nothing is not at fault for it.
inline int close_stdout() {
  errno = 0;
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    const int error = errno != 0 ? errno : EIO;
    std::fclose(stdout);
    return error;
  }
  if (std::fclose(stdout) != 0 && errno != EBADF)
    return errno != 0 ? errno : EIO;
  return 0;
}
