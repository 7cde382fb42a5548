// iterop's command line, the name of its temporary file and the chain of runs.
#include "iterop.h"
#include "run_morph.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

bool exists_as_non_regular(const char *path) {
  struct stat st;
  return stat(path, &st) == 0 && !S_ISREG(st.st_mode);
}

IteropOutcome iterate_morph(const IteropRequest &req, const std::string &temporary,
                            const std::vector<std::string> &candidates) {
  IteropOutcome outcome = {0, 0, false, 0};
  while (outcome.runs < req.iterations && caught_interrupt() == 0) {
    if (outcome.runs == 0) {
      outcome.status |= run_morph(candidates, req.input, req.output, req.operation);
      ++outcome.runs;
      continue;
    }
    struct stat st;
    if (stat(req.output, &st) != 0) {
      outcome.output_missing = true;
      return outcome;
    }
    // A failed rename shows in the next run's status or in the check before it.
    std::rename(req.output, temporary.c_str());
    const int status = run_morph(candidates, temporary.c_str(), req.output, req.operation);
    outcome.status |= status;
    ++outcome.runs;
    if (exists(req.output)) {
      // unlink, not remove: remove would also take away a directory that happens to bear the name.
      unlink(temporary.c_str());
      continue;
    }
    // The run failed (a full disk, an interrupt) or lied: the temporary file is the only copy of
    // the last complete result, so it goes back under the output name.
    std::rename(temporary.c_str(), req.output);
    if (status == 0 && caught_interrupt() == 0) {
      outcome.output_missing = true;
      return outcome;
    }
  }
  outcome.interrupt = caught_interrupt();
  return outcome;
}
