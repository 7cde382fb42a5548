#include "iterop.h"

#include <csignal>

namespace {

// A signal handler can reach nothing else: the one place where this program keeps mutable state.
volatile sig_atomic_t caught = 0;

void remember(int signal) {
  caught = signal;
}

// Only there to end sigsuspend when the child ends.
void wake(int) {}

void catch_signal(int signal, void (*handler)(int)) {
  struct sigaction action = {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}

} // namespace

void catch_signals() {
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction old = {};
    // A job started in the background keeps ignoring what its shell made it ignore.
    if (sigaction(signal, nullptr, &old) == 0 && old.sa_handler != SIG_IGN)
      catch_signal(signal, remember);
  }
  // Replaces an inherited SIG_IGN too, under which the kernel would reap our children itself.
  catch_signal(SIGCHLD, wake);
}

int caught_interrupt() {
  return caught;
}
