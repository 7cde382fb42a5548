// Cairo, FreeType and pixman do not all survive a failed allocation: some crash (a null pointer
// followed, a heap block freed twice). While a guard is alive, such a crash ends scene_view with
// one message and status 1 instead of a signal. Guards are placed only around drawing and
// encoding, which happen before the output file is made, so nothing is left behind. Sanitizer
// builds keep their own reports: there the guard does nothing.
#pragma once

#include <csignal>

struct LibraryGuard {
  LibraryGuard();
  ~LibraryGuard();
  LibraryGuard(const LibraryGuard &) = delete;
  LibraryGuard &operator=(const LibraryGuard &) = delete;
  struct sigaction previous[4];
};
