#include "iterop.h"

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

IteropOutcome iterate_morph(const IteropRequest &req, const std::string &temporary) {
  IteropOutcome outcome = {0, 0, false};
  while (outcome.runs < req.iterations) {
    if (outcome.runs == 0) {
      outcome.status |= run_morph(req.input, req.output, req.operation);
    } else {
      struct stat st;
      if (stat(req.output, &st) != 0) {
        outcome.output_missing = true;
        return outcome;
      }
      // A failed rename or removal shows in the next run's status or in the check before it.
      std::rename(req.output, temporary.c_str());
      outcome.status |= run_morph(temporary.c_str(), req.output, req.operation);
      // unlink, not remove: remove would also take away a directory that happens to bear the name.
      unlink(temporary.c_str());
    }
    ++outcome.runs;
  }
  return outcome;
}
