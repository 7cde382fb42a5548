/*
 * Swaps file descriptor 2 itself, so output that bypasses stdio is silenced too; nested objects
 * must end in reverse order to restore it.
 */
#include "quiet_stderr.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

QuietStderr::QuietStderr() : saved(-1) {
  std::fflush(stderr);
  const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null < 0)
    return;
  saved = dup(STDERR_FILENO);
  if (saved >= 0 && dup2(null, STDERR_FILENO) < 0) {
    close(saved);
    saved = -1;
  }
  close(null);
}

QuietStderr::~QuietStderr() {
  if (saved < 0)
    return;
  std::fflush(stderr);
  dup2(saved, STDERR_FILENO);
  close(saved);
}
