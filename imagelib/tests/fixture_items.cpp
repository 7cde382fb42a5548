/*
 * Encodes values as big-endian bytes, wraps them into items and joins items into headers, with
 * temporary files to carry the bytes to and from the library. Everything appends to a Bytes vector
 * through put_u16, so the byte order is decided in that one place. A group's items are collected
 * in a separate buffer first, because the length that precedes them is known only afterwards.
 */
#include "fixture_items.h"

void put_u16(Bytes &out, std::uint16_t value) {
  out.push_back(static_cast<unsigned char>(value >> 8));
  out.push_back(static_cast<unsigned char>(value & 0xFF));
}

void put_u32(Bytes &out, std::uint32_t value) {
  // High half first: 70000 is 0x00011170 and becomes 00 01 11 70.
  put_u16(out, static_cast<std::uint16_t>(value >> 16));
  put_u16(out, static_cast<std::uint16_t>(value & 0xFFFF));
}

// The length is written unchecked, which lets a test claim more bytes than the stream holds.
void put_item_claiming(Bytes &out, std::uint16_t group, std::uint16_t element, std::uint32_t length,
                       const Bytes &value) {
  put_u16(out, group);
  put_u16(out, element);
  put_u32(out, length);
  out.insert(out.end(), value.begin(), value.end());
}

void put_item(Bytes &out, std::uint16_t group, std::uint16_t element, const Bytes &value) {
  put_item_claiming(out, group, element, static_cast<std::uint32_t>(value.size()), value);
}

Bytes raw_text(const std::string &text) {
  return Bytes(text.begin(), text.end());
}

Bytes text_value(const std::string &text) {
  Bytes value = raw_text(text);
  if (value.size() % 2 != 0)
    value.push_back(' ');
  return value;
}

Bytes short_value(int value) {
  return shorts_value({value});
}

Bytes shorts_value(const std::vector<int> &values) {
  Bytes out;
  // The cast keeps the low 16 bits, so -2 is stored as FF FE.
  for (int v : values)
    put_u16(out, static_cast<std::uint16_t>(v));
  return out;
}

Bytes ints_value(const std::vector<std::int32_t> &values) {
  Bytes out;
  for (std::int32_t v : values)
    put_u32(out, static_cast<std::uint32_t>(v));
  return out;
}

Bytes u32_value(std::uint32_t value) {
  Bytes out;
  put_u32(out, value);
  return out;
}

Bytes reals_value(const std::vector<double> &values) {
  std::string text;
  for (std::size_t i = 0; i < values.size(); ++i) {
    char number[64];
    // "%e" keeps six decimals: 1.5 becomes 1.500000e+00, 12 characters. Two such numbers and a
    // backslash make 25, padded to 26.
    std::snprintf(number, sizeof number, "%e", values[i]);
    if (i > 0)
      text += '\\';
    text += number;
  }
  return text_value(text);
}

Bytes header_bytes(const std::vector<FixtureItem> &items, std::uint16_t data_group) {
  Bytes out;
  // The value 12 is the size of the one item that follows in group 0000: 4 bytes of tag, 4 of
  // length and 4 of value.
  put_item(out, 0x0000, 0x0000, u32_value(12));
  put_item(out, 0x0000, 0x0001, u32_value(0));
  std::size_t i = 0;
  Bytes general;
  put_item(general, 0x0008, 0x0001, u32_value(0));
  // Only the leading run of group 0008 is taken here. Its length item is written even if there are
  // no such items, and then counts just the 12 bytes of (0008,0001).
  for (; i < items.size() && items[i].group == 0x0008; ++i)
    put_item(general, 0x0008, items[i].element, items[i].value);
  put_item(out, 0x0008, 0x0000, u32_value(static_cast<std::uint32_t>(general.size())));
  out.insert(out.end(), general.begin(), general.end());
  while (i < items.size()) {
    const std::uint16_t group = items[i].group;
    Bytes body;
    // The first item of the run always matches its own group, so the outer loop advances on each
    // pass.
    for (; i < items.size() && items[i].group == group; ++i)
      put_item(body, group, items[i].element, items[i].value);
    put_item(out, group, 0x0000, u32_value(static_cast<std::uint32_t>(body.size())));
    out.insert(out.end(), body.begin(), body.end());
  }
  put_item(out, data_group, 0x0000, u32_value(0));
  put_item(out, data_group, data_group == 0x7FE0 ? 0x0010 : 0x8000, {});
  return out;
}

FILE *stream_of(const Bytes &bytes) {
  FILE *fp = std::tmpfile();
  if (fp == nullptr)
    return nullptr;
  // An empty vector may have a null data pointer, which fwrite should not be given.
  if (!bytes.empty())
    std::fwrite(bytes.data(), 1, bytes.size(), fp);
  std::rewind(fp);
  return fp;
}

Bytes bytes_of(FILE *fp) {
  Bytes out;
  // Between writing and reading the same stream C requires a flush or a repositioning. The stream
  // is left at its end, not where it was before.
  std::fflush(fp);
  std::rewind(fp);
  unsigned char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, fp)) > 0)
    out.insert(out.end(), buffer, buffer + n);
  return out;
}

std::uint32_t u32_at(const Bytes &bytes, std::size_t offset) {
  std::uint32_t value = 0;
  for (std::size_t k = 0; k < 4; ++k)
    value = (value << 8) | bytes.at(offset + k);
  return value;
}
