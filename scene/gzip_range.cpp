/*
 * Streams a gzip file through the inflater and keeps one range of its output. Input refills a
 * buffer from the descriptor, and each pass of the main loop hands the unread part to one inflate
 * step. The running output count decides whether that step writes to a scratch buffer or to the
 * caller's memory. Success is reported only after the last member's check has passed, so out may
 * already be written when a call fails.
 */
#include "gzip_range.h"

#include "inflater.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include <unistd.h>

namespace {

constexpr std::size_t kInputBytes = std::size_t{1} << 20;
// Matches the limit inflate_some sets on its room, so a longer range takes several steps: 2.5 GiB
// needs at least three.
constexpr std::uint64_t kMostRoom = std::uint64_t{1} << 30; // what one step may be given

struct InflaterDeleter {
  void operator()(Inflater *inflater) const {
    end_inflate(inflater);
  }
};

// The file's bytes, a buffer at a time.
struct Input {
  int fd;
  std::vector<unsigned char> buffer = std::vector<unsigned char>(kInputBytes);
  // The unread bytes are buffer[at .. size); the caller advances at by what the inflater consumed.
  std::size_t at = 0, size = 0;
  bool ended = false;
  int error = 0;

  // Makes input available unless the file has ended; false at its end or on an error.
  bool fill() {
    if (at < size)
      return true;
    // Reached only when every buffered byte is used, so the next read overwrites nothing unread.
    at = size = 0;
    while (!ended) {
      const ssize_t got = read(fd, buffer.data(), buffer.size());
      if (got > 0) {
        size = static_cast<std::size_t>(got);
        return true;
      }
      if (got < 0 && errno == EINTR)
        continue;
      if (got < 0)
        error = errno;
      // Set after an error too, so a false result means end of file only while error is 0.
      ended = true;
    }
    return false;
  }
};

std::string cut_short(std::uint64_t wanted, std::uint64_t held) {
  return "is cut short: its header describes " + std::to_string(wanted) +
         " bytes of voxels, the file holds " + std::to_string(held);
}

} // namespace

// pread leaves the file offset alone; a file shorter than two bytes gives false.
bool looks_gzipped(int fd) {
  unsigned char magic[2];
  return pread(fd, magic, sizeof magic, 0) == 2 && magic[0] == 0x1f && magic[1] == 0x8b;
}

bool read_gzip_range(int fd, std::uint64_t skip, std::uint64_t wanted, unsigned char *out,
                     std::string *why) {
  // Input reads from the current offset, so the descriptor must be seekable and is rewound first.
  if (lseek(fd, 0, SEEK_SET) != 0) {
    *why = std::string("cannot be read: ") + std::strerror(errno);
    return false;
  }
  const std::unique_ptr<Inflater, InflaterDeleter> inflater(begin_inflate());
  if (inflater == nullptr) {
    *why = "cannot be read: out of memory";
    return false;
  }
  Input in{fd};
  // Bytes before and after the wanted ones land here and are dropped.
  std::vector<unsigned char> spill(std::size_t{1} << 16);
  std::uint64_t produced = 0; // of the whole decompressed contents
  const std::uint64_t end = skip + wanted;
  while (true) {
    // Once the file has ended the inflater may still hold input that it has not decompressed.
    const bool more_input = in.fill();
    if (in.error != 0) {
      *why = std::string("cannot be read: ") + std::strerror(in.error);
      return false;
    }
    // Room is cut at the edges of the range so that no step straddles them. With skip 352 the
    // first step gets 352 bytes of spill rather than 65536, and the next one starts exactly at
    // out. The room is never empty in any phase.
    unsigned char *room = spill.data();
    std::uint64_t room_size = spill.size();
    if (produced < skip) {
      room_size = std::min(room_size, skip - produced);
    } else if (produced < end) {
      room = out + (produced - skip);
      room_size = std::min(end - produced, kMostRoom);
    }
    const InflateStep step =
        inflate_some(inflater.get(), in.buffer.data() + in.at, more_input ? in.size - in.at : 0,
                     room, static_cast<std::size_t>(room_size));
    in.at += step.consumed;
    produced += step.produced;
    switch (step.status) {
    // With room always given, a step that has no input left and produces nothing can never
    // advance, so the file ended inside a member.
    case InflateStatus::more:
      if (more_input || step.produced > 0)
        break;
      *why = produced >= end ? "is cut short: its compressed data end before their CRC and length"
                             : cut_short(wanted, produced > skip ? produced - skip : 0);
      return false;
    case InflateStatus::damaged:
      *why = "cannot be read: its compressed data are damaged";
      return false;
    case InflateStatus::bad_check:
      *why = "cannot be read: incorrect data check (the CRC or length of its compressed data)";
      return false;
    case InflateStatus::no_memory:
      *why = "cannot be read: out of memory";
      return false;
    case InflateStatus::member_end:
      // Another member follows only where its magic bytes do.
      if (!in.fill() || in.buffer[in.at] != 0x1f ||
          (in.at + 1 < in.size && in.buffer[in.at + 1] != 0x8b)) {
        // fill also returns false on a read error, which must not pass for the end of the file.
        if (in.error != 0) {
          *why = std::string("cannot be read: ") + std::strerror(in.error);
          return false;
        }
        if (produced >= end)
          return true;
        *why = cut_short(wanted, produced > skip ? produced - skip : 0);
        return false;
      }
      // Only the inflater starts over; produced and the input position carry on, so skip and
      // wanted count across members.
      restart_inflate(inflater.get());
      break;
    }
  }
}
