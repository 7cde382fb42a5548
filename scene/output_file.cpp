// Twin of octant_axes/landmark_image.cpp, which repeats this way of putting a file in place whole
// or not at all because octant_axes may not link the scene layer. A change to one is a change to
// both; octant_axes/tests/output_twin_test.cpp runs one table of destinations through both.
#include "output_file.h"

#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The temporary files of this process, for the interrupt handler: a slot is filled before its
// flag is raised, and the handler reads only flagged slots.
struct PendingFile {
  volatile sig_atomic_t used = 0;
  char path[PATH_MAX] = "";
};
std::array<PendingFile, 4> pending_files;

constexpr std::array<int, 3> kInterrupts = {SIGINT, SIGTERM, SIGHUP};
// The handlers found when the first temporary file was made, put back when the last is gone: a
// host process (a Python interpreter, a notebook kernel) keeps its own handling between writes.
std::array<struct sigaction, kInterrupts.size()> previous_handlers;
bool handlers_installed = false;

extern "C" void remove_pending_and_die(int signal_number) {
  for (const PendingFile &file : pending_files)
    if (file.used)
      unlink(file.path);
  std::signal(signal_number, SIG_DFL);
  raise(signal_number);
}

// Not where the signal was ignored (as under nohup).
void install_handlers() {
  for (size_t i = 0; i < kInterrupts.size(); ++i) {
    if (sigaction(kInterrupts[i], nullptr, &previous_handlers[i]) != 0 ||
        previous_handlers[i].sa_handler == SIG_IGN)
      continue;
    struct sigaction action {};
    action.sa_handler = remove_pending_and_die;
    sigemptyset(&action.sa_mask);
    sigaction(kInterrupts[i], &action, nullptr);
  }
  handlers_installed = true;
}

void restore_handlers() {
  for (size_t i = 0; i < kInterrupts.size(); ++i)
    if (previous_handlers[i].sa_handler != SIG_IGN)
      sigaction(kInterrupts[i], &previous_handlers[i], nullptr);
  handlers_installed = false;
}

bool any_pending() {
  for (const PendingFile &file : pending_files)
    if (file.used)
      return true;
  return false;
}

// Changes to the slots and handlers happen with interrupts held back, so a signal never sees a
// file made but not yet remembered, or a handler whose files are already gone.
struct InterruptsHeld {
  sigset_t previous;
  InterruptsHeld() {
    sigset_t interrupts;
    sigemptyset(&interrupts);
    for (const int signal_number : kInterrupts)
      sigaddset(&interrupts, signal_number);
    sigprocmask(SIG_BLOCK, &interrupts, &previous);
  }
  ~InterruptsHeld() {
    sigprocmask(SIG_SETMASK, &previous, nullptr);
  }
};

void remember(const std::string &temporary) {
  if (temporary.size() >= PATH_MAX)
    return;
  for (PendingFile &file : pending_files)
    if (!file.used) {
      if (!handlers_installed)
        install_handlers();
      std::memcpy(file.path, temporary.c_str(), temporary.size() + 1);
      file.used = 1;
      return;
    }
}

void forget(const std::string &temporary) {
  const InterruptsHeld held;
  for (PendingFile &file : pending_files)
    if (file.used && temporary == file.path)
      file.used = 0;
  if (handlers_installed && !any_pending())
    restore_handlers();
}

// How an existing destination may be written: replaced (with its mode bits), written straight
// through (a stream: a character device or FIFO, also behind a symbolic link), or not at all.
enum class Destination { absent, replaceable, stream, refused, unknown };
Destination check_destination(const char *path, mode_t *mode) {
  struct stat st;
  if (lstat(path, &st) != 0)
    return errno == ENOENT ? Destination::absent : Destination::unknown;
  struct stat target = st;
  if (S_ISLNK(st.st_mode) && stat(path, &target) != 0)
    return Destination::refused;
  if (S_ISCHR(target.st_mode) || S_ISFIFO(target.st_mode))
    return Destination::stream;
  if (!S_ISREG(st.st_mode) || st.st_nlink != 1)
    return Destination::refused;
  *mode = st.st_mode & 07777;
  return Destination::replaceable;
}

mode_t creation_mode() {
  const mode_t mask = umask(0); // the umask can only be read by setting it
  umask(mask);
  return 0666 & ~mask;
}

// "<folder>/<name>.partXXXXXX" with the name cut so the whole last component fits the folder's
// limit.
std::string temporary_template(const std::string &destination) {
  const size_t slash = destination.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : destination.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? destination : destination.substr(slash + 1);
  const long limit = pathconf(folder.c_str(), _PC_NAME_MAX);
  const std::string suffix = ".partXXXXXX";
  const size_t room = size_t(limit > 0 ? limit : NAME_MAX) - suffix.size();
  return destination.substr(0, destination.size() - name.size()) + name.substr(0, room) + suffix;
}

// Copies the whole held file to the stream destination. Returns 0, or the errno of the step that
// failed.
int copy_held(int held, const char *destination) {
  const int to = open(destination, O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (to < 0)
    return errno;
  int failure = lseek(held, 0, SEEK_SET) == 0 ? 0 : errno;
  char block[1 << 16];
  while (failure == 0) {
    const ssize_t got = read(held, block, sizeof block);
    if (got == 0)
      break;
    if (got < 0) {
      failure = errno == EINTR ? 0 : errno;
      continue;
    }
    for (ssize_t done = 0; failure == 0 && done < got;) {
      const ssize_t put = write(to, block + done, static_cast<size_t>(got - done));
      if (put >= 0)
        done += put;
      else if (errno != EINTR)
        failure = errno;
    }
  }
  if (close(to) != 0 && failure == 0)
    failure = errno;
  return failure;
}

bool flush_and_close(FILE *fp) {
  const bool written = std::fflush(fp) == 0 && !std::ferror(fp);
  return std::fclose(fp) == 0 && written;
}

} // namespace

const char *output_error_text(OutputError error) {
  switch (error) {
  case OutputError::none:
    return "no error";
  case OutputError::not_regular:
    return "exists and is not a regular file of one link, a character device or a FIFO (a folder, "
           "block device, socket, symbolic link to a file or hard link): not replaced";
  case OutputError::cannot_create:
    return "cannot be created";
  case OutputError::cannot_write:
    return "cannot be written";
  }
  return "unknown error";
}

std::string with_system_reason(const char *text, int system_error) {
  return system_error == 0 ? text : std::string(text) + " (" + std::strerror(system_error) + ")";
}

OutputFile::~OutputFile() {
  abandon_output(this);
}

OutputError open_output(const char *destination, OutputFile *out) {
  abandon_output(out);
  out->system_error = 0;
  mode_t mode = creation_mode();
  switch (check_destination(destination, &mode)) {
  case Destination::refused:
    return OutputError::not_regular;
  case Destination::unknown:
    out->system_error = errno;
    return OutputError::cannot_create;
  case Destination::stream:
    out->destination = destination;
    out->stream = std::tmpfile();
    out->held = out->stream != nullptr ? dup(fileno(out->stream)) : -1;
    if (out->held < 0) {
      out->system_error = errno;
      abandon_output(out);
      return OutputError::cannot_create;
    }
    return OutputError::none;
  case Destination::absent:
  case Destination::replaceable:
    break;
  }
  out->destination = destination;
  // The name is in place before the file exists, so nothing that throws can leave it unnamed.
  out->temporary = temporary_template(out->destination);
  int fd = -1, made_errno = 0;
  {
    const InterruptsHeld held;
    fd = mkstemp(out->temporary.data());
    made_errno = errno;
    if (fd >= 0)
      remember(out->temporary);
  }
  if (fd < 0) {
    out->system_error = made_errno;
    out->temporary.clear();
    return OutputError::cannot_create;
  }
  fchmod(fd, mode); // mkstemp makes the file private; if this fails it stays so
  out->stream = fdopen(fd, "wb+");
  if (out->stream == nullptr) {
    out->system_error = errno;
    close(fd);
    abandon_output(out);
    return OutputError::cannot_create;
  }
  return OutputError::none;
}

OutputError commit_output(OutputFile *out, bool (*close_stream)(FILE *)) {
  if (out->stream == nullptr || (out->temporary.empty() && out->held < 0))
    return OutputError::cannot_write;
  FILE *fp = out->stream;
  out->stream = nullptr; // whatever close_stream does, the stream is not touched again
  if (!(close_stream != nullptr ? close_stream(fp) : flush_and_close(fp))) {
    out->system_error = errno;
    abandon_output(out);
    return OutputError::cannot_write;
  }
  if (out->held >= 0) {
    out->system_error = copy_held(out->held, out->destination.c_str());
    abandon_output(out);
    return out->system_error == 0 ? OutputError::none : OutputError::cannot_write;
  }
  // The destination may have changed since open_output looked at it.
  mode_t mode = 0;
  if (check_destination(out->destination.c_str(), &mode) == Destination::refused) {
    abandon_output(out);
    return OutputError::not_regular;
  }
  if (std::rename(out->temporary.c_str(), out->destination.c_str()) != 0) {
    out->system_error = errno;
    abandon_output(out);
    return OutputError::cannot_write;
  }
  forget(out->temporary);
  out->temporary.clear();
  return OutputError::none;
}

void abandon_output(OutputFile *out) {
  if (out->stream != nullptr) {
    std::fclose(out->stream);
    out->stream = nullptr;
  }
  if (out->held >= 0) {
    close(out->held);
    out->held = -1;
  }
  if (!out->temporary.empty()) {
    unlink(out->temporary.c_str());
    forget(out->temporary);
    out->temporary.clear();
  }
}
