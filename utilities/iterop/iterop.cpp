// iterop's command line, the name of its temporary file and the chain of runs.
#include "iterop.h"
#include "run_morph.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool exists(const char *path) {
  struct stat st;
  return lstat(path, &st) == 0;
}

} // namespace

bool read_int(const char *text, int *value) {
  // strtol reads what "%d" reads but, unlike sscanf, reports a number out of range.
  errno = 0;
  char *end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (end == text || errno == ERANGE || v < INT_MIN || v > INT_MAX)
    return false;
  *value = static_cast<int>(v);
  return true;
}

bool parse_iterop_request(int argc, char **argv, IteropRequest *req) {
  if (argc != 5)
    return false;
  if (!read_int(argv[4], &req->iterations))
    return false;
  if (std::strlen(argv[2]) < 4)
    return false;
  req->input = argv[1];
  req->output = argv[2];
  req->operation = argv[3];
  return true;
}

std::string temporary_name(const std::string &output) {
  std::string::size_type at = output.size() - 4;
  // Inserting before a '/' would name a file in another directory ("d/x.b" -> "d_morphTEMP/x.b").
  const std::string::size_type slash = output.rfind('/');
  if (slash != std::string::npos && slash >= at)
    at = slash + 1;
  return output.substr(0, at) + "_morphTEMP" + output.substr(at);
}

bool input_is_temporary(const char *input, const std::string &temporary) {
  // The rename replaces the entry named temporary itself, so that entry is not followed; the input
  // is, since morph reads through it.
  struct stat in;
  struct stat temp;
  if (stat(input, &in) != 0 || lstat(temporary.c_str(), &temp) != 0)
    return false;
  return in.st_dev == temp.st_dev && in.st_ino == temp.st_ino;
}

int rename_without_replacing(const char *from, const char *to) {
  if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
    return 0;
  if (errno != EINVAL && errno != ENOSYS)
    return errno;
  // A filesystem without the flag: a hard link is made only where the name is free too.
  if (link(from, to) != 0)
    return errno;
  return unlink(from) == 0 ? 0 : errno;
}

bool identity_of(const char *path, FileIdentity *identity) {
  struct stat st;
  if (lstat(path, &st) != 0)
    return false;
  *identity = {
      static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino),
      static_cast<long long>(st.st_ctim.tv_sec), static_cast<long long>(st.st_ctim.tv_nsec)};
  return true;
}

bool same_file(const FileIdentity &a, const FileIdentity &b) {
  return a.device == b.device && a.inode == b.inode && a.changed_seconds == b.changed_seconds &&
         a.changed_nanoseconds == b.changed_nanoseconds;
}

bool exists_as_non_regular(const char *path) {
  struct stat st;
  return stat(path, &st) == 0 && !S_ISREG(st.st_mode);
}

IteropOutcome iterate_morph(const IteropRequest &req, const std::string &temporary,
                            const std::vector<std::string> &candidates) {
  IteropOutcome outcome = {0, 0, false, 0, false};
  while (outcome.runs < req.iterations && caught_interrupt() == 0) {
    if (outcome.runs == 0) {
      outcome.status |= run_morph(candidates, req.input, req.output, req.operation);
      ++outcome.runs;
      continue;
    }
    struct stat st;
    FileIdentity before{};
    if (stat(req.output, &st) != 0 || !identity_of(req.output, &before)) {
      outcome.output_missing = true;
      return outcome;
    }
    // Any other failed rename shows in the next run's status or in the check before it.
    const int renamed = rename_without_replacing(req.output, temporary.c_str());
    if (renamed == EEXIST) {
      outcome.temporary_taken = true;
      return outcome;
    }
    // Taken again after the rename, which sets the change time; a file put there meanwhile has
    // another inode, since both existed at once.
    FileIdentity last_result{};
    const bool moved = renamed == 0 && identity_of(temporary.c_str(), &last_result) &&
                       last_result.device == before.device && last_result.inode == before.inode;
    const int status = run_morph(candidates, temporary.c_str(), req.output, req.operation);
    outcome.status |= status;
    ++outcome.runs;
    // The temporary name is touched again only while it holds the last result: another file
    // there, or none, means that the run may have read another program's file.
    FileIdentity now;
    if (renamed == 0 &&
        (!moved || !identity_of(temporary.c_str(), &now) || !same_file(now, last_result))) {
      outcome.temporary_taken = true;
      return outcome;
    }
    if (exists(req.output)) {
      // unlink, not remove: remove would also take away a directory that happens to bear the name.
      unlink(temporary.c_str());
      continue;
    }
    // The run failed (a full disk, an interrupt) or lied: the temporary file is the only copy of
    // the last complete result, so it goes back under the output name.
    rename_without_replacing(temporary.c_str(), req.output);
    if (status == 0 && caught_interrupt() == 0) {
      outcome.output_missing = true;
      return outcome;
    }
  }
  outcome.interrupt = caught_interrupt();
  return outcome;
}
