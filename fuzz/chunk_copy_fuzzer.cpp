// The command line of chunk_copy on arbitrary arguments (the input split at zero bytes), then the
// positioning and the copy that its two numbers drive, on a file of 3000 bytes (a real file, as the
// program has: positioning and the kernel's copy work on its descriptor).
#include "chunk_copy.h"
#include "fuzz_arguments.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

FILE *copy_sink;
unsigned char source_bytes[3000];
char source_path[64]; // the unnamed source file, opened afresh for each input

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  copy_sink = std::fopen("/dev/null", "w");
  if (copy_sink == nullptr)
    std::abort();
  std::setvbuf(copy_sink, nullptr, _IONBF, 0); // copy_chunk counts what the system took
  for (std::size_t k = 0; k < sizeof source_bytes; ++k)
    source_bytes[k] = static_cast<unsigned char>(k);
  FILE *source = std::tmpfile();
  if (source == nullptr ||
      std::fwrite(source_bytes, 1, sizeof source_bytes, source) != sizeof source_bytes ||
      std::fflush(source) != 0)
    std::abort();
  std::snprintf(source_path, sizeof source_path, "/proc/self/fd/%d", fileno(source));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  FuzzArguments args;
  split_arguments("chunk_copy", data, size, 6, &args);
  ChunkRequest req;
  if (!parse_chunk_request(static_cast<int>(args.texts.size()), args.argv.data(), &req))
    return 0;
  FILE *in = std::fopen(source_path, "rb");
  if (in == nullptr)
    return 0;
  if (seek_to_chunk(in, req)) {
    const long start = std::ftell(in);
    const ChunkCopy copy = copy_chunk(in, copy_sink, req.size);
    // Never more than the chunk, nor more than the stream held after its start.
    const bool too_many = copy.written > 0 && static_cast<double>(copy.written) > req.size;
    if (!copy.failed &&
        (start < 0 || copy.written > sizeof source_bytes - static_cast<std::size_t>(start) ||
         too_many))
      std::abort();
  }
  std::fclose(in);
  return 0;
}
