/*
 * Starts a program as a child with chosen arguments, environment, directory and standard streams,
 * and collects its output and how it ended. run_program hands over to run_program_as, which builds
 * argv and the environment before forking. The child goes on into exec_child, while the parent
 * closes the child's pipe ends, pumps data until both outputs reach end of file and only then
 * reaps the child. Helpers for scratch directories and whole-file reads and writes complete the
 * set.
 */
#include "run_program.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <signal.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

// Runs in the forked child and never returns. A failed chdir and a failed execve both end in
// status 127, and _exit leaves the stdio buffers copied from the parent unflushed, so nothing is
// printed twice.
[[noreturn]] void exec_child(const std::string &program, const std::vector<std::string> &argv,
                             const std::vector<std::string> &env, const RunOptions &options,
                             int in_fd, int out_fd, int err_fd) {
  dup2(in_fd, STDIN_FILENO);
  dup2(out_fd, STDOUT_FILENO);
  dup2(err_fd, STDERR_FILENO);
  if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0)
    _exit(127);
  std::vector<char *> cargv;
  for (const std::string &a : argv)
    cargv.push_back(const_cast<char *>(a.c_str()));
  // execve finds the end of each array by its null pointer; the other pointers borrow from strings
  // that live until the call.
  cargv.push_back(nullptr);
  std::vector<char *> cenv;
  for (const std::string &e : env)
    cenv.push_back(const_cast<char *>(e.c_str()));
  cenv.push_back(nullptr);
  execve(program.c_str(), cargv.data(), cenv.data());
  _exit(127);
}

// Feeds the child's input and drains both of its outputs at once, so neither side can block.
void pump(int in_fd, const std::string &input, int out_fd, int err_fd, ProgramRun &run) {
  size_t sent = 0;
  // With nothing to send, closing at once gives the child its end of file; a child such as cat
  // would otherwise wait for input forever.
  if (in_fd >= 0 && input.empty()) {
    close(in_fd);
    in_fd = -1;
  }
  char buffer[65536];
  while (in_fd >= 0 || out_fd >= 0 || err_fd >= 0) {
    // poll skips negative descriptors, so a finished stream keeps its slot and the indexes stay
    // fixed.
    pollfd fds[3] = {{in_fd, POLLOUT, 0}, {out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
    if (poll(fds, 3, -1) < 0) {
      if (errno == EINTR)
        continue;
      throw std::runtime_error("poll failed");
    }
    if (in_fd >= 0 && (fds[0].revents & (POLLOUT | POLLERR | POLLHUP))) {
      const ssize_t n = write(in_fd, input.data() + sent, input.size() - sent);
      if (n > 0)
        sent += static_cast<size_t>(n);
      // EAGAIN and EINTR leave the rest for another round. Any other error, such as EPIPE from a
      // child that stopped reading, drops the remaining input.
      if ((n < 0 && errno != EAGAIN && errno != EINTR) || sent == input.size()) {
        close(in_fd);
        in_fd = -1;
      }
    }
    int *readers[2] = {&out_fd, &err_fd};
    std::string *sinks[2] = {&run.out, &run.err};
    for (int i = 0; i < 2; ++i) {
      // A hang-up still leads to a read, because bytes may remain in the pipe after its writer has
      // gone; the read that returns 0 closes the stream.
      if (*readers[i] < 0 || !(fds[i + 1].revents & (POLLIN | POLLHUP | POLLERR)))
        continue;
      const ssize_t n = read(*readers[i], buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(n));
      } else {
        close(*readers[i]);
        *readers[i] = -1;
      }
    }
  }
}

} // namespace

std::vector<std::string> child_environment(const std::vector<std::string> &changes) {
  std::vector<std::string> env;
  for (char **e = environ; *e != nullptr; ++e)
    env.emplace_back(*e);
  for (const std::string &change : changes) {
    const std::string name = change.substr(0, change.find('='));
    // Comparing up to and including the equals sign keeps longer names: the change "A=1" removes
    // "A=0" but not "AB=2". Changes apply in order, so the last one for a name wins.
    std::erase_if(
        env, [&](const std::string &v) { return v.compare(0, name.size() + 1, name + "=") == 0; });
    if (change.find('=') != std::string::npos)
      env.push_back(change);
  }
  return env;
}

ProgramRun run_program_as(const std::string &program, const std::string &argv0,
                          const std::vector<std::string> &args, const RunOptions &options) {
  std::vector<std::string> argv{argv0};
  argv.insert(argv.end(), args.begin(), args.end());
  const std::vector<std::string> env = child_environment(options.env);

  // A pair left at -1 means that stream is a file, which the later closes and the pump skip.
  int in_pipe[2] = {-1, -1}, out_pipe[2] = {-1, -1}, err_pipe[2];
  int in_fd = -1, out_fd = -1;
  if (!options.stdin_path.empty()) {
    in_fd = open(options.stdin_path.c_str(), O_RDONLY);
  } else {
    if (pipe(in_pipe) != 0)
      throw std::runtime_error("pipe failed");
    in_fd = in_pipe[0];
  }
  if (!options.stdout_path.empty()) {
    out_fd = open(options.stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  } else {
    if (pipe(out_pipe) != 0)
      throw std::runtime_error("pipe failed");
    out_fd = out_pipe[1];
  }
  if (in_fd < 0 || out_fd < 0 || pipe(err_pipe) != 0)
    throw std::runtime_error("cannot set up the child's standard streams");

  // A child that exits early must not kill the test with SIGPIPE while its input is fed.
  signal(SIGPIPE, SIG_IGN);
  const pid_t pid = fork();
  if (pid < 0)
    throw std::runtime_error("fork failed");
  if (pid == 0) {
    // If the child kept the write end of its own input pipe, it would never see end of file there.
    for (int fd : {in_pipe[1], out_pipe[0], err_pipe[0]})
      if (fd >= 0)
        close(fd);
    exec_child(program, argv, env, options, in_fd, out_fd, err_pipe[1]);
  }
  // The parent must drop its copies of the write ends, or the pump's reads would never reach end
  // of file.
  close(in_fd);
  close(out_fd);
  close(err_pipe[1]);

  // A blocking write of a large input could wait for a child that itself waits for us to drain
  // its output; written without blocking, the pump serves both sides.
  if (in_pipe[1] >= 0)
    fcntl(in_pipe[1], F_SETFL, fcntl(in_pipe[1], F_GETFL) | O_NONBLOCK);
  ProgramRun run;
  pump(in_pipe[1], options.stdin_text, out_pipe[0], err_pipe[0], run);
  int wstatus = 0;
  while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
  }
  if (WIFSIGNALED(wstatus)) {
    run.signalled = true;
    // A child killed by SIGTERM, signal 15, gets status 143; the signalled flag tells it from a
    // plain exit with 143.
    run.status = 128 + WTERMSIG(wstatus);
  } else {
    run.status = WEXITSTATUS(wstatus);
  }
  return run;
}

ProgramRun run_program(const std::string &program, const std::vector<std::string> &args,
                       const RunOptions &options) {
  return run_program_as(program, program, args, options);
}

TempDir::TempDir() {
  // mkdtemp replaces the six X characters in place, so the string must be writable and holds the
  // real name afterwards.
  std::string pattern = (std::filesystem::temp_directory_path() / "koralin-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr)
    throw std::runtime_error("mkdtemp failed");
  path = pattern;
}

TempDir::~TempDir() {
  // The error_code overload reports a failed removal without throwing, which a destructor must not
  // do.
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

// A file that cannot be opened gives an empty string, just like an empty file.
std::string read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const std::string &path, const std::string &bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out)
    throw std::runtime_error("cannot write " + path);
}
