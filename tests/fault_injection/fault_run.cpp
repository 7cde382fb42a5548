/*
 * Runs a program in a forked child and collects its exit status and output. start_run points the
 * child's output streams at memory files and returns without waiting; finish_run waits, kills what
 * is left of the process group, then reads and closes those files. Each started run must therefore
 * be finished exactly once, or its descriptors and child process are left over.
 */
#include "fault_run.h"

#include "run_program.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <stdexcept>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The child wrote through the same file offset, which now stands past its output, so reading must
// rewind first.
std::string read_all(int fd) {
  std::string text;
  char buffer[65536];
  lseek(fd, 0, SEEK_SET);
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<size_t>(n));
  close(fd);
  return text;
}

// The pointers reach into texts, which must outlive the list unchanged; execve needs the closing
// null.
std::vector<char *> pointers(std::vector<std::string> &texts) {
  std::vector<char *> list;
  for (std::string &t : texts)
    list.push_back(t.data());
  list.push_back(nullptr);
  return list;
}

} // namespace

StartedRun start_run(const RunSpec &spec) {
  std::vector<std::string> argv = {spec.program};
  argv.insert(argv.end(), spec.args.begin(), spec.args.end());
  std::vector<std::string> env = child_environment(spec.env);
  std::vector<char *> cargv = pointers(argv);
  std::vector<char *> cenv = pointers(env);
  const int out_fd = memfd_create("stdout", 0);
  const int err_fd = memfd_create("stderr", 0);
  if (out_fd < 0 || err_fd < 0)
    throw std::runtime_error("memfd_create failed");
  const pid_t pid = fork();
  if (pid < 0)
    throw std::runtime_error("fork failed");
  if (pid == 0) {
    setpgid(0, 0);
    const int null = open("/dev/null", O_RDONLY);
    const int out = spec.stdout_path.empty()
                        ? out_fd
                        : open(spec.stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (null < 0 || out < 0 || dup2(null, STDIN_FILENO) < 0 || dup2(out, STDOUT_FILENO) < 0 ||
        dup2(err_fd, STDERR_FILENO) < 0 || chdir(spec.cwd.c_str()) != 0)
      _exit(126);
    // A pending alarm survives execve: the time limit needs nothing from the program.
    signal(SIGALRM, SIG_DFL);
    alarm(spec.time_limit);
    execve(spec.program.c_str(), cargv.data(), cenv.data());
    _exit(127);
  }
  // Parent and child both set the group, so it exists whichever runs first and finish_run can kill
  // it.
  setpgid(pid, pid);
  return {pid, out_fd, err_fd};
}

FaultRun finish_run(const StartedRun &started) {
  int wstatus = 0;
  while (waitpid(started.pid, &wstatus, 0) < 0)
    if (errno != EINTR)
      throw std::runtime_error("waitpid failed");
  kill(-started.pid, SIGKILL);
  FaultRun result;
  if (WIFSIGNALED(wstatus)) {
    result.signalled = true;
    result.timed_out = WTERMSIG(wstatus) == SIGALRM;
    // A run ended by SIGALRM, signal 14, gets 128 + 14 = 142.
    result.status = 128 + WTERMSIG(wstatus);
  } else {
    result.status = WEXITSTATUS(wstatus);
  }
  result.out = read_all(started.out_fd);
  result.err = read_all(started.err_fd);
  return result;
}
