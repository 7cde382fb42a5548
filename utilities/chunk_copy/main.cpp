// chunk_copy: copies a byte range of a file or of standard input to standard output.
#include "chunk_copy.h"
#include "close_stdout.h"
#include "koralin_version.h"

#include <cerrno>

namespace {

// Prints the usage text with the invocation name; returns the status for it.
int print_usage(const char *name) {
  std::fprintf(stderr, "Usage: %s chunk_offset chunk_size [file [-e]]\n", name);
  return 1;
}

} // namespace

constexpr const char *help =
    "Usage: chunk_copy chunk_offset chunk_size [file [-e]]\n"
    "Copies chunk_size bytes that start chunk_offset bytes into file (standard input when no file\n"
    "is named) to standard output and reports the count on standard error; with -e the offset\n"
    "counts back from the end of the file.\n";

int main(int argc, char **argv) {
  if (is_sole_info_request(argc, argv))
    return print_program_info("chunk_copy", help, argv[1]);
  ChunkRequest req;
  if (!parse_chunk_request(argc, argv, &req))
    return print_usage(argv[0]);
  FILE *in = req.path != nullptr ? std::fopen(req.path, "rb") : stdin;
  if (in == nullptr) {
    std::fprintf(stderr, "Can't open %s\n", req.path);
    return 1;
  }
  use_copy_buffers(in, stdout);
  if (!seek_to_chunk(in, req)) {
    std::fprintf(stderr, "seek error\n");
    return 1;
  }
  if (chunk_feeds_itself(fileno(in), fileno(stdout), req.size)) {
    std::fprintf(stderr, "%s: the input is also the output: the copy would read what it writes\n",
                 req.path != nullptr ? req.path : "standard input");
    return 1;
  }
  ChunkCopy copy = copy_chunk(in, stdout, req.size);
  // Standard output is unbuffered here, but a file system may report a lost write only at close.
  if (const int error = copy.failed ? 0 : close_stdout(); error != 0) {
    errno = error;
    copy.failed = true;
  }
  if (copy.failed)
    std::perror(argv[0]);
  std::fprintf(stderr, "%llu bytes copied\n",
               copy.written); // a 64-bit count: chunks may pass 4 GiB
  return copy.failed ? 1 : 0;
}
