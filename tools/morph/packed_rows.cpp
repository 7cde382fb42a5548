#include "packed_rows.h"

#include <bit>
#include <cstring>

namespace {

uint64_t from_big_endian(uint64_t v) {
  if constexpr (std::endian::native == std::endian::little)
    return __builtin_bswap64(v);
  else
    return v;
}

// The 64 bits of the stream that start at bit `first`, the first in the top bit; bits past size
// bytes read as clear.
uint64_t bits_at(const uint8_t *packed, size_t size, size_t first) {
  const size_t byte = first / 8;
  const unsigned shift = unsigned(first % 8);
  uint64_t high = 0;
  unsigned next = 0;
  if (byte + 9 <= size) {
    std::memcpy(&high, packed + byte, 8);
    high = from_big_endian(high);
    next = packed[byte + 8];
  } else {
    for (size_t i = byte; i < byte + 8; ++i)
      high = (high << 8) | (i < size ? packed[i] : 0u);
    next = byte + 8 < size ? packed[byte + 8] : 0u;
  }
  return shift == 0 ? high : (high << shift) | (next >> (8 - shift));
}

// The top `valid` bits of a word, 1 to 64.
uint64_t top_bits(unsigned valid) {
  return valid >= 64 ? ~uint64_t{0} : ~(~uint64_t{0} >> valid);
}

// Appends bits to a packed stream, the top ones of each word first.
struct BitWriter {
  uint8_t *out;
  uint64_t pending; // the bits not yet stored, from the top
  unsigned filled;  // how many of them, below 64
};

// Appends the top count bits of word, whose lower bits must be clear.
void put_bits(BitWriter &w, uint64_t word, unsigned count) {
  w.pending |= word >> w.filled;
  if (w.filled + count < 64) {
    w.filled += count;
    return;
  }
  const uint64_t full = from_big_endian(w.pending);
  std::memcpy(w.out, &full, 8);
  w.out += 8;
  const unsigned taken = 64 - w.filled;
  w.pending = taken < 64 ? word << taken : 0;
  w.filled = w.filled + count - 64;
}

void flush_bits(BitWriter &w) {
  for (unsigned i = 0; i < w.filled; i += 8)
    *w.out++ = uint8_t(w.pending >> (56 - i));
}

} // namespace

SliceShape packed_slice_shape(int width, int height) {
  return {width, height, (size_t(width) + 63) / 64};
}

namespace {

// Rows of whole words are the packed stream itself, each word's bytes in file order.
bool rows_fill_words(const SliceShape &shape) {
  return shape.width % 64 == 0;
}

} // namespace

void unpack_slice_words(const uint8_t *packed, const SliceShape &shape, uint64_t padding,
                        PackedWord *rows) {
  const size_t width = size_t(shape.width), n = shape.row_elements;
  if (rows_fill_words(shape)) {
    for (size_t k = 0; k < n * size_t(shape.height); ++k) {
      uint64_t word;
      std::memcpy(&word, packed + 8 * k, 8);
      rows[k].bits = from_big_endian(word);
    }
    return;
  }
  const size_t size = (width * size_t(shape.height) + 7) / 8;
  const uint64_t last_mask = top_bits(unsigned(width - 64 * (n - 1)));
  for (size_t y = 0; y < size_t(shape.height); ++y) {
    PackedWord *row = rows + y * n;
    for (size_t j = 0; j < n; ++j)
      row[j].bits = bits_at(packed, size, y * width + 64 * j);
    row[n - 1].bits = (row[n - 1].bits & last_mask) | (padding & ~last_mask);
  }
}

void pack_slice_words(const PackedWord *rows, const SliceShape &shape, uint8_t *packed) {
  const size_t width = size_t(shape.width), n = shape.row_elements;
  if (rows_fill_words(shape)) {
    for (size_t k = 0; k < n * size_t(shape.height); ++k) {
      const uint64_t word = from_big_endian(rows[k].bits);
      std::memcpy(packed + 8 * k, &word, 8);
    }
    return;
  }
  const unsigned last_bits = unsigned(width - 64 * (n - 1));
  const uint64_t last_mask = top_bits(last_bits);
  BitWriter writer{packed, 0, 0};
  for (size_t y = 0; y < size_t(shape.height); ++y) {
    const PackedWord *row = rows + y * n;
    for (size_t j = 0; j + 1 < n; ++j)
      put_bits(writer, row[j].bits, 64);
    put_bits(writer, row[n - 1].bits & last_mask, last_bits);
  }
  flush_bits(writer);
}
