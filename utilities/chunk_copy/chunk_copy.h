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
// cannot seek (a pipe) is read forward instead, never past the chunk's start. The stream's
// descriptor is moved, not the stream, so its buffer stays empty and the copy may go on at either
// level. Returns false when no position is reached: a seek fails, the offset lies beyond any file
// position, or a read fails while reading forward.
bool seek_to_chunk(FILE *in, const ChunkRequest &req);

// True when in and out are the same regular file and the chunk, read from in's position, would
// reach where out's first byte lands (the end of the file when out appends): the copy would then
// read back what it wrote, and with a large size grow the file without end. Writes that land
// before the chunk never catch up with its reads, and are allowed.
bool chunk_feeds_itself(int in, int out, double size);

// What copy_in_kernel did: bytes that out took and how it ended.
struct KernelCopy {
  unsigned long long written;
  enum {
    unsupported, // nothing was moved: these descriptors need the read/write path
    finished,    // all bytes were moved, or the input ended after some were
    failed,      // a call failed after some bytes were moved; errno tells why
  } outcome;
};

// Moves up to count bytes from in to out at their current positions with the kernel's copy calls
// (copy_file_range between regular files, sendfile from a file, splice to or from a pipe), so no
// byte passes through this process. Gives up, having moved nothing, where none of them applies or
// the first call is refused. A pipe on out is widened where the system allows.
KernelCopy copy_in_kernel(int in, int out, unsigned long long count);

// Copies the whole part of size bytes from in to out, or fewer when in ends first: in the kernel
// where the descriptors allow (copy_in_kernel), otherwise reading at most kMaxRead bytes at a
// time. out must be unbuffered (use_copy_buffers) so that the count is what the system took. On
// failure errno describes the failed read or write.
ChunkCopy copy_chunk(FILE *in, FILE *out, double size);
