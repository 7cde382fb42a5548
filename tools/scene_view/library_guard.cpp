/*
 * Replaces the handlers of four crash signals with one that prints a message and ends the process,
 * and puts the earlier handlers back when the guard is destroyed.
 */
#include "library_guard.h"

#include <unistd.h>

namespace {

constexpr int kSignals[4] = {SIGSEGV, SIGBUS, SIGABRT, SIGFPE};

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kGuarded = false;
#else
constexpr bool kGuarded = true;
#endif

extern "C" void report_library_crash(int) {
  static const char message[] =
      "scene_view: the drawing library failed (most likely out of memory)\n";
  // Only write and _exit are called, as both are allowed in a signal handler; stdio or exit could
  // block on a lock that the crashed code still holds.
  const ssize_t ignored = write(STDERR_FILENO, message, sizeof message - 1);
  (void)ignored;
  _exit(1);
}

} // namespace

LibraryGuard::LibraryGuard() : previous{} {
  if (!kGuarded)
    return;
  struct sigaction action {};
  action.sa_handler = report_library_crash;
  sigemptyset(&action.sa_mask);
  for (int i = 0; i < 4; ++i)
    sigaction(kSignals[i], &action, &previous[i]);
}

LibraryGuard::~LibraryGuard() {
  if (!kGuarded)
    return;
  for (int i = 0; i < 4; ++i)
    sigaction(kSignals[i], &previous[i], nullptr);
}
