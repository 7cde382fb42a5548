#include "iterop.h"

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool exists(const char *path) {
  struct stat st;
  return lstat(path, &st) == 0;
}

} // namespace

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
