// Writing a file whole or not at all, for every tool that writes one (scenes, NIfTI images, PNG
// pictures, CSV tables).
//
// The content goes to a temporary file beside the destination, which replaces the destination
// only when every byte was written and the stream closed without error. So a failure, an
// exception or an interrupt (SIGINT, SIGTERM, SIGHUP) leaves the destination as it was and no
// temporary file behind. The rules for the destination:
//   - a destination that does not exist is made with the mode that the umask allows (0666 &
//   ~umask);
//   - an existing regular file with no other hard link is replaced and its mode bits kept (a 0600
//     file of patient data stays 0600);
//   - a character device or a FIFO, named directly or through a symbolic link (/dev/null,
//     /dev/stdout, a named pipe), is written straight through when the content is complete:
//     nothing there can be replaced, so the content waits in an unnamed file of the temporary
//     folder (the writers may seek, a pipe cannot) and is copied out at the commit;
//   - anything else that exists (a folder, block device, socket, symbolic link to anything else,
//     or a file with other hard links) is refused untouched: replacing it would break what the
//     name stands for, and writing through it would change files that were never named;
//   - the temporary name is kept within the folder's name length limit by shortening its own
//     part, so every destination name the filesystem accepts works.
//
// Usage:
//   OutputFile out;
//   if (open_output(path, &out) != OutputError::none) ...   // out.stream is open for update
//   ... write through out.stream ...
//   if (commit_output(&out) != OutputError::none) ...      // closed, renamed onto path
// A record that goes out of scope without a successful commit removes its temporary file.
#pragma once

#include <cstdio>
#include <string>

enum class OutputError {
  none,
  not_regular,   // the destination exists and is neither a regular file of one link nor a stream
  cannot_create, // no temporary file can be made beside the destination
  cannot_write,  // writing, closing or renaming failed
};

// A short fixed text for each error, to follow the destination's name in a message.
const char *output_error_text(OutputError error);

// text with the system's reason in brackets when system_error (an errno value, as kept by the
// writers below) is not 0: "cannot be written (No space left on device)".
std::string with_system_reason(const char *text, int system_error);

// A file being written under a temporary name. Not copied; one record per output.
struct OutputFile {
  OutputFile() = default;
  OutputFile(const OutputFile &) = delete;
  OutputFile &operator=(const OutputFile &) = delete;
  ~OutputFile(); // abandon_output, unless committed

  std::string destination;
  std::string temporary;  // empty when there is no temporary file (not opened, committed, removed)
  FILE *stream = nullptr; // open for update ("wb+"); owned by this record until it is closed
  int held = -1; // for a device or FIFO: a second descriptor of the unnamed file behind stream
  int system_error = 0; // errno of the step that failed, 0 when none is known
};

// Checks the destination and makes the temporary file beside it, open as out->stream.
OutputError open_output(const char *destination, OutputFile *out);

// Both steps set out->system_error where a system call failed.
//
// Closes the stream and renames the temporary file onto the destination (or copies the content
// to a device or FIFO, opened for writing only now: a FIFO waits for its reader). close_stream is
// called exactly once on out->stream, must close it on success and may leave it open or closed on
// failure: the stream is never used again either way (a failed close may leak it, never free it
// twice). The default flushes, checks the stream's error flag and closes it with fclose. On any
// failure the temporary file is removed and the destination is untouched.
OutputError commit_output(OutputFile *out, bool (*close_stream)(FILE *) = nullptr);

// Closes the stream if still owned and removes the temporary file. Safe to call more than once.
void abandon_output(OutputFile *out);
