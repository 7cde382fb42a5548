#include "close_stdout.h"
#include "run_program.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Destination {
  const char *name;
  const char *path; // nullptr: standard output is closed before the run
  const char *text; // what the run writes to it
  int error;        // what close_stdout must return
};

// Does what a program does at its end, in a child whose standard output is d.path: writes
// d.text, then closes standard output. Returns what close_stdout returned there.
int close_in_child(const Destination &d) {
  std::fflush(stdout); // the child must not inherit the test's own pending output
  const pid_t child = fork();
  if (child == 0) {
    if (d.path == nullptr) {
      close(STDOUT_FILENO);
    } else {
      const int out = open(d.path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(out, STDOUT_FILENO);
    }
    std::fputs(d.text, stdout);
    _exit(close_stdout());
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(CloseStdout, ReportsTheFirstFailureAndNotAnUnusedClosedDescriptor) {
  TempDir dir;
  const std::string file = dir.file("out.txt");
  const Destination destinations[] = {
      {"a file", file.c_str(), "report\n", 0},
      {"a file, nothing written", file.c_str(), "", 0},
      {"a full disk", "/dev/full", "report\n", ENOSPC},
      {"a full disk, nothing written", "/dev/full", "", 0},
      {"a closed descriptor", nullptr, "report\n", EBADF},
      {"a closed descriptor, nothing written", nullptr, "", 0},
  };
  for (const Destination &d : destinations) {
    EXPECT_EQ(close_in_child(d), d.error) << d.name;
    if (d.path == file.c_str()) {
      EXPECT_EQ(read_file(file), d.text) << d.name;
    }
  }
}

} // namespace
