// Test fixtures: raw big-endian items and whole headers made without the library's writers, so
// that a test of the library reads bytes produced by independent code.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

using Bytes = std::vector<unsigned char>;

void put_u16(Bytes &out, std::uint16_t value);
void put_u32(Bytes &out, std::uint32_t value);

// Appends one item: tag, the 32-bit length of value, value.
void put_item(Bytes &out, std::uint16_t group, std::uint16_t element, const Bytes &value);

// Appends a tag, a claimed length that need not match the value, and the value.
void put_item_claiming(Bytes &out, std::uint16_t group, std::uint16_t element, std::uint32_t length,
                       const Bytes &value);

// Item values in their file encodings.
Bytes text_value(const std::string &text); // padded with one space to an even length
Bytes raw_text(const std::string &text);   // exactly these characters
Bytes short_value(int value);              // one 16-bit value
Bytes shorts_value(const std::vector<int> &values);
Bytes ints_value(const std::vector<std::int32_t> &values);
Bytes reals_value(const std::vector<double> &values); // "%e" joined by '\\', padded to even
Bytes u32_value(std::uint32_t value);

// One field item of a fixture header.
struct FixtureItem {
  std::uint16_t group;
  std::uint16_t element;
  Bytes value;
};

// A whole header as the library lays it out: group 0000, group 0008 opened by (0008,0001), then
// the given items with a group-length item before each run of one group, then the data group's
// length item (value 0) and the data item's head (length 0). Items must come in file order.
Bytes header_bytes(const std::vector<FixtureItem> &items, std::uint16_t data_group = 0x7FE0);

// A temporary file holding bytes, positioned at offset 0; closed by the caller.
FILE *stream_of(const Bytes &bytes);

// Everything fp holds, read from offset 0.
Bytes bytes_of(FILE *fp);

// The big-endian 32-bit value at offset of bytes.
std::uint32_t u32_at(const Bytes &bytes, std::size_t offset);
