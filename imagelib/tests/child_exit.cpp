/*
 * Forks a child whose output goes to two temporary files, waits for it, and then reads both files
 * back in the parent.
 */
#include "child_exit.h"

#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

static std::string contents_of(FILE *fp) {
  std::string text;
  std::rewind(fp);
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, fp)) > 0)
    text.append(buffer, n);
  std::fclose(fp);
  return text;
}

ChildExit run_in_child(const std::function<void()> &body) {
  ChildExit result;
  FILE *out = std::tmpfile();
  FILE *err = std::tmpfile();
  if (out == nullptr || err == nullptr)
    return result;
  // Text still buffered here would be copied into the child and come out twice.
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fileno(out), STDOUT_FILENO);
    dup2(fileno(err), STDERR_FILENO);
    body();
    std::fflush(nullptr);
    _exit(0);
  }
  int status = 0;
  // A child ended by a signal leaves the status at -1.
  if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
    result.status = WEXITSTATUS(status);
  result.out = contents_of(out);
  result.err = contents_of(err);
  return result;
}
