// The command line of iterop, the name of its temporary file and the runs of morph.
#pragma once

#include <string>
#include <vector>

// The command line, in its order. The pointers point into argv.
struct IteropRequest {
  const char *input;     // the file the first run reads
  const char *output;    // the file every run writes; at least 4 characters
  const char *operation; // handed to morph unchanged
  int iterations;        // the number of runs; none when 0 or below
};

// Reads text as "%d" does: leading white space, an optional sign, decimal digits, the rest
// ignored. Returns false, leaving *value alone, when no number starts text or it lies outside the
// range of an int.
bool read_int(const char *text, int *value);

// Fills *req from argv when there are exactly four arguments, the iterations read as an int and the
// output name has at least 4 characters; returns false otherwise. Prints nothing.
bool parse_iterop_request(int argc, char **argv, IteropRequest *req);

// The output name with "_morphTEMP" inserted before its last 4 characters, or after its last '/'
// when that lies among them, so the temporary file always sits in the output's own directory.
// Needs output.size() >= 4.
std::string temporary_name(const std::string &output);

// True when input and the temporary name are one file now, so renaming the output onto the
// temporary name would destroy the input.
bool input_is_temporary(const char *input, const std::string &temporary);

// True when something other than a regular file (a folder, a device, a FIFO) is at path, following
// links: the renames of the runs would move it away and put a scene in its place.
bool exists_as_non_regular(const char *path);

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

struct IteropOutcome {
  int status;          // the bitwise OR of the statuses of the runs made
  int runs;            // the number of runs made
  bool output_missing; // a run after the first found no output, or made none though it succeeded
  int interrupt;       // the SIGINT, SIGTERM or SIGHUP that ended the runs, or 0
};

// Runs morph req.iterations times: the first run from the input, each later one from the output
// renamed to temporary. After such a run the temporary file is removed, or, when the run left no
// output, renamed back, so the output always holds the last complete result. Stops before a run
// that finds no output, after a successful run that left none, and after an interrupt.
IteropOutcome iterate_morph(const IteropRequest &req, const std::string &temporary,
                            const std::vector<std::string> &candidates);
