// Starting a built program under the fault shim, with a time limit, and taking what it did.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

struct RunSpec {
  std::string program; // the path of the program
  std::vector<std::string> args;
  std::vector<std::string> env; // "NAME=value", added to or replacing our own environment
  std::string cwd;              // the working folder of the run
  std::string stdout_path;      // standard output goes to this file when set, else it is kept
  unsigned time_limit = 20;     // seconds; past it the run is killed and counts as a hang
};

struct FaultRun {
  int status = -1;        // the exit status, or 128 + the signal that ended the run
  bool signalled = false; // a signal ended it (a crash, unless it was one we sent)
  bool timed_out = false; // the time limit ended it
  std::string out;        // standard output, unless it went to stdout_path
  std::string err;        // standard error
};

// A run that has been started and not yet waited for.
struct StartedRun {
  pid_t pid;
  int out_fd; // memory files that take the run's standard output and error
  int err_fd;
};

StartedRun start_run(const RunSpec &spec);

// Waits for the run and everything it started (its process group is killed afterwards, so no
// stray child outlives it).
FaultRun finish_run(const StartedRun &started);

inline FaultRun run(const RunSpec &spec) {
  return finish_run(start_run(spec));
}
