// chunk_copy: copies a byte range of a file or of standard input to standard output.
#include "chunk_copy.h"

namespace {

// Prints the usage text with the invocation name; returns the status for it.
int print_usage(const char *name) {
  std::fprintf(stderr, "Usage: %s chunk_offset chunk_size [file [-e]]\n", name);
  return 1;
}

} // namespace

int main(int argc, char **argv) {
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
  const ChunkCopy copy = copy_chunk(in, stdout, req.size);
  if (copy.failed)
    std::perror(argv[0]);
  std::fprintf(stderr, "%llu bytes copied\n",
               copy.written); // a 64-bit count: chunks may pass 4 GiB
  return copy.failed ? 1 : 0;
}
