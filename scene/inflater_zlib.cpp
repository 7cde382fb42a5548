// The inflater on zlib, for builds without a faster deflate library.
#include "inflater.h"

#include <zlib.h>

#include <cstring>
#include <new>

struct Inflater {
  z_stream stream;
};

Inflater *begin_inflate() {
  auto *inflater = new (std::nothrow) Inflater;
  if (inflater == nullptr)
    return nullptr;
  // zlib reads the allocator and input fields during init; null allocators make it use its own.
  std::memset(&inflater->stream, 0, sizeof inflater->stream);
  if (inflateInit2(&inflater->stream, 16 + MAX_WBITS) != Z_OK) { // 16: a gzip wrapper
    // A failed init leaves nothing for inflateEnd to free, so only the struct goes.
    delete inflater;
    return nullptr;
  }
  return inflater;
}

void restart_inflate(Inflater *inflater) {
  // Keeps the allocated state and the gzip setting, so another member can be decoded without a new
  // inflateInit2.
  inflateReset(&inflater->stream);
}

InflateStep inflate_some(Inflater *inflater, const unsigned char *in, std::size_t in_size,
                         unsigned char *room, std::size_t room_size) {
  z_stream &z = inflater->stream;
  z.next_in = const_cast<unsigned char *>(in); // read only
  z.avail_in = static_cast<uInt>(in_size);
  z.next_out = room;
  z.avail_out = static_cast<uInt>(room_size);
  const int rc = inflate(&z, Z_NO_FLUSH);
  // zlib counts avail_in and avail_out down, so the differences are what this call used and made:
  // 100 bytes given and 30 left means 70 consumed. Z_OK and Z_BUF_ERROR (no progress without more
  // input or room) keep the status more.
  InflateStep step = {in_size - z.avail_in, room_size - z.avail_out, InflateStatus::more};
  if (rc == Z_STREAM_END)
    step.status = InflateStatus::member_end;
  else if (rc == Z_DATA_ERROR)
    step.status = z.msg != nullptr && std::strstr(z.msg, "check") != nullptr
                      ? InflateStatus::bad_check // "incorrect data check", "incorrect length check"
                      : InflateStatus::damaged;
  else if (rc == Z_MEM_ERROR)
    step.status = InflateStatus::no_memory;
  else if (rc == Z_NEED_DICT || rc == Z_STREAM_ERROR)
    step.status = InflateStatus::damaged;
  return step;
}

void end_inflate(Inflater *inflater) {
  inflateEnd(&inflater->stream);
  delete inflater;
}
