// One gzip member decompressed a piece at a time, by whichever deflate library the build has.
#pragma once

#include <cstddef>

enum class InflateStatus {
  more,       // needs more input or more room, or both
  member_end, // the member's data ended and its CRC and length matched them
  damaged,    // a damaged header or deflate block
  bad_check,  // the member's CRC or length does not match its data
  no_memory,  // the library could not have the memory it needed
};

struct InflateStep {
  std::size_t consumed; // input bytes used
  std::size_t produced; // bytes written to the room
  InflateStatus status;
};

struct Inflater;

// A new inflater at the start of a gzip member (header included), or null without memory.
// Release it with end_inflate.
Inflater *begin_inflate();

// Puts the inflater back at the start of a member, for the next member of a file.
void restart_inflate(Inflater *inflater);

// Decompresses from in[0 .. in_size) into room[0 .. room_size), both at most 2^30 bytes, until
// either is used up or the member ends. A step with input and room left always makes progress.
InflateStep inflate_some(Inflater *inflater, const unsigned char *in, std::size_t in_size,
                         unsigned char *room, std::size_t room_size);

void end_inflate(Inflater *inflater);
