// Copying one byte range (a chunk) of a file or of standard input to standard output.
#pragma once

#include <cstddef>
#include <cstdio>

// No read asks for more than this many bytes.
constexpr std::size_t kMaxRead = 1024;
// Size of the input stream's static buffer and of the output block, so system reads and writes
// stay large although each read is small. 64 KiB is a pipe's usual capacity: each write fits a pipe
// whole, and both buffers stay in cache (measured faster through a pipe than 1 MiB).
constexpr std::size_t kStreamBuffer = std::size_t{1} << 16;

// The command line: chunk_offset chunk_size [file [-e]].
struct ChunkRequest {
  double offset;    // bytes before the chunk, from the start or with from_end back from the end
  double size;      // bytes to copy; its whole part counts
  const char *path; // the file to read, or nullptr for standard input
  bool from_end;    // -e was given
};

// What the copy did: bytes that out took, and whether a read or a write failed (errno then tells
// why).
struct ChunkCopy {
  unsigned long long written;
  bool failed;
};

// Fills *req from argv when the command line is well formed: 2 to 4 arguments, both numbers
// readable as "%lf" reads them and finite, a fourth argument exactly "-e". Prints nothing;
// returns false for every malformed command line. *req borrows the strings of argv.
bool parse_chunk_request(int argc, char **argv, ChunkRequest *req);

// Gives in a large static buffer and makes out unbuffered, because copy_chunk hands out whole
// blocks. Must come before any other operation on either stream, and only once per process.
void use_copy_buffers(FILE *in, FILE *out);

// Moves in, a stream not yet read, to the start of the chunk: from its current position by the
// whole part of req.offset, or with req.from_end back from the end of the file. An input that
// cannot seek (a pipe) is read forward instead. Returns false when no position is reached: a seek
// fails, the offset lies beyond any file position, or a read fails while reading forward.
bool seek_to_chunk(FILE *in, const ChunkRequest &req);

// Copies the whole part of size bytes from in to out, or fewer when in ends first, reading at
// most kMaxRead bytes at a time; out must be unbuffered (use_copy_buffers) so that the count is
// what the system took. On failure errno describes the failed read or write.
ChunkCopy copy_chunk(FILE *in, FILE *out, double size);
