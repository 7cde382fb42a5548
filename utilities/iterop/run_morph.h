// Starting morph: where it is looked for, how it is run, and the interrupts passed on to it.
#pragma once

#include <string>
#include <vector>

// The files that starting "morph" may run, in the order the search path gives them: each folder
// of PATH (the system's default path when it is unset; an empty entry is the working folder)
// joined with "morph".
std::vector<std::string> morph_candidates();

// Makes SIGINT, SIGTERM and SIGHUP, unless they were ignored when we started, be remembered
// (run_morph passes them on to its child), and catches SIGCHLD, so that an inherited SIG_IGN cannot
// make the kernel reap our children before we take their statuses.
void catch_signals();

// The SIGINT, SIGTERM or SIGHUP caught so far, or 0.
int caught_interrupt();

// Starts the first of candidates that can be executed (a file without "#!" is run by /bin/sh, as a
// shell would), sharing our standard streams, with the argument vector (source, destination,
// operation, "2"), and waits for it, passing on the first interrupt caught. Returns its exit
// status, 128 + the signal number when a signal ended it, and 127 when it could not be started or
// waited for, or an interrupt was caught before it started.
int run_morph(const std::vector<std::string> &candidates, const char *source,
              const char *destination, const char *operation);
