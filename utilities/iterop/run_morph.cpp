// Finding morph on the search path, running it, and the interrupts it is passed.
#include "run_morph.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

std::vector<std::string> morph_candidates() {
  const char *set = std::getenv("PATH");
  std::string path;
  if (set != nullptr) {
    path = set;
  } else {
    path.resize(confstr(_CS_PATH, nullptr, 0));
    confstr(_CS_PATH, path.data(), path.size());
    path.resize(path.find('\0'));
  }
  std::vector<std::string> candidates;
  for (std::string::size_type at = 0;;) {
    const std::string::size_type colon = path.find(':', at);
    const std::string folder = path.substr(at, colon - at);
    candidates.push_back(folder.empty() ? "morph" : folder + "/morph");
    if (colon == std::string::npos)
      return candidates;
    at = colon + 1;
  }
}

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

namespace {

constexpr int not_started_status = 127;

// The interrupts and the child's end: blocked while a run is started, taken only inside sigsuspend.
constexpr int waited_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGCHLD};

// Starts file with argv as the shell's command search would: a file the kernel cannot execute
// because it has no "#!" line is handed to /bin/sh. Returns the spawn's error number, 0 on success.
int spawn_as_shell_would(const std::string &file, char **argv, const posix_spawnattr_t *attr,
                         pid_t *pid) {
  const int error = posix_spawn(pid, file.c_str(), nullptr, attr, argv, environ);
  if (error != ENOEXEC)
    return error;
  char *sh_argv[] = {const_cast<char *>("sh"),
                     const_cast<char *>(file.c_str()),
                     argv[1],
                     argv[2],
                     argv[3],
                     argv[4],
                     nullptr};
  return posix_spawn(pid, "/bin/sh", nullptr, attr, sh_argv, environ);
}

// Tries the candidates in order; a file that is missing or may not be executed passes the search
// on to the next one, as execvp does.
int spawn_first(const std::vector<std::string> &candidates, char **argv,
                const posix_spawnattr_t *attr, pid_t *pid) {
  int error = ENOENT;
  for (const std::string &file : candidates) {
    error = spawn_as_shell_would(file, argv, attr, pid);
    if (error != ENOENT && error != ENOTDIR && error != EACCES && error != ELOOP &&
        error != ENAMETOOLONG)
      return error;
  }
  return error;
}

// Waits for pid with the waited signals blocked outside sigsuspend, so none can slip in between
// the checks and the wait; the first interrupt caught is passed on to the child.
int wait_passing_interrupts(pid_t pid, const sigset_t &unblocked) {
  int passed = 0;
  for (;;) {
    int wstatus = 0;
    const pid_t ended = waitpid(pid, &wstatus, WNOHANG);
    if (ended == pid)
      return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    if (ended < 0 && errno != EINTR)
      return not_started_status;
    if (passed == 0 && caught_interrupt() != 0) {
      passed = caught_interrupt();
      kill(pid, passed);
    }
    sigsuspend(&unblocked);
  }
}

} // namespace

int run_morph(const std::vector<std::string> &candidates, const char *source,
              const char *destination, const char *operation) {
  // posix_spawn takes char *const[] but does not write through it.
  char *argv[] = {const_cast<char *>("morph"),     const_cast<char *>(source),
                  const_cast<char *>(destination), const_cast<char *>(operation),
                  const_cast<char *>("2"),         nullptr};
  sigset_t blocked;
  sigemptyset(&blocked);
  for (int signal : waited_signals)
    sigaddset(&blocked, signal);
  sigset_t original;
  sigprocmask(SIG_BLOCK, &blocked, &original);
  sigset_t unblocked = original;
  for (int signal : waited_signals)
    sigdelset(&unblocked, signal);

  int status = not_started_status;
  posix_spawnattr_t attr;
  if (caught_interrupt() == 0 && posix_spawnattr_init(&attr) == 0) {
    // The child gets the signal mask we were started with, not the one of our wait.
    posix_spawnattr_setsigmask(&attr, &original);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);
    pid_t pid = 0;
    if (spawn_first(candidates, argv, &attr, &pid) == 0)
      status = wait_passing_interrupts(pid, unblocked);
    posix_spawnattr_destroy(&attr);
  }
  sigprocmask(SIG_SETMASK, &original, nullptr);
  return status;
}
