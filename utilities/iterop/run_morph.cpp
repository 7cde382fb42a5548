#include "iterop.h"

#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>

extern char **environ;

namespace {

constexpr int not_started_status = 127;

} // namespace

int run_morph(const char *source, const char *destination, const char *operation) {
  // posix_spawn takes char *const[] but does not write through it.
  char *argv[] = {const_cast<char *>("morph"),     const_cast<char *>(source),
                  const_cast<char *>(destination), const_cast<char *>(operation),
                  const_cast<char *>("2"),         nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "morph", nullptr, nullptr, argv, environ) != 0)
    return not_started_status;
  int wstatus = 0;
  while (waitpid(pid, &wstatus, 0) < 0)
    if (errno != EINTR)
      return not_started_status;
  if (WIFEXITED(wstatus))
    return WEXITSTATUS(wstatus);
  // A killed run must not count as a success.
  return 128 + WTERMSIG(wstatus);
}
