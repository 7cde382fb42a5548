// The inflater on Intel's ISA-L, the fastest of the deflate libraries measured on brain volumes.
#include "inflater.h"

#include <isa-l/igzip_lib.h>

#include <new>

struct Inflater {
  inflate_state state;
};

Inflater *begin_inflate() {
  auto *inflater = new (std::nothrow) Inflater;
  if (inflater != nullptr)
    restart_inflate(inflater);
  return inflater;
}

void restart_inflate(Inflater *inflater) {
  isal_inflate_init(&inflater->state);
  inflater->state.crc_flag = ISAL_GZIP; // parses the header, checks the trailer's CRC and length
}

InflateStep inflate_some(Inflater *inflater, const unsigned char *in, std::size_t in_size,
                         unsigned char *room, std::size_t room_size) {
  inflate_state &s = inflater->state;
  s.next_in = const_cast<unsigned char *>(in); // read only
  s.avail_in = static_cast<uint32_t>(in_size);
  s.next_out = room;
  s.avail_out = static_cast<uint32_t>(room_size);
  const int rc = isal_inflate(&s);
  InflateStep step = {in_size - s.avail_in, room_size - s.avail_out, InflateStatus::more};
  if (rc == ISAL_INCORRECT_CHECKSUM)
    step.status = InflateStatus::bad_check;
  else if (rc < 0)
    step.status = InflateStatus::damaged;
  else if (s.block_state == ISAL_BLOCK_FINISH)
    step.status = InflateStatus::member_end;
  return step;
}

void end_inflate(Inflater *inflater) {
  delete inflater;
}
