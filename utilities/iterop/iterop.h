// The command line of iterop, the name of its temporary file and the chain of runs of morph.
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

// Renames from to to only where nothing at all stands at to (a link is not followed), in one step
// where the filesystem allows, so that the rename never replaces a file that another program put
// there. Returns 0, or the errno of the failure: EEXIST when something is at to.
int rename_without_replacing(const char *from, const char *to);

// The identity of the file at path (not following a link), or false when nothing is there. The
// change time goes with the inode number, since a number freed by a replaced file is soon given
// to a new one.
struct FileIdentity {
  unsigned long long device;
  unsigned long long inode;
  long long changed_seconds;
  long long changed_nanoseconds;
};
bool identity_of(const char *path, FileIdentity *identity);
bool same_file(const FileIdentity &a, const FileIdentity &b);

// True when something other than a regular file (a folder, a device, a FIFO) is at path, following
// links: the renames of the runs would move it away and put a scene in its place.
bool exists_as_non_regular(const char *path);

struct IteropOutcome {
  int status;           // the bitwise OR of the statuses of the runs made
  int runs;             // the number of runs made
  bool output_missing;  // a run after the first found no output, or made none though it succeeded
  int interrupt;        // the SIGINT, SIGTERM or SIGHUP that ended the runs, or 0
  bool temporary_taken; // another program's file came to stand at the temporary name
};

// Runs morph req.iterations times: the first run from the input, each later one from the output
// renamed to temporary, which must be free (rename_without_replacing). After such a run the
// temporary file is removed, or, when the run left no output, renamed back, so the output always
// holds the last complete result. Stops before a run that finds no output or finds the temporary
// name taken, after a run whose temporary file was replaced meanwhile (which is then left alone),
// after a successful run that left no output, and after an interrupt.
IteropOutcome iterate_morph(const IteropRequest &req, const std::string &temporary,
                            const std::vector<std::string> &candidates);
