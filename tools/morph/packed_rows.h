// 1-bit slices between the packed form of the file (the slice's voxels as one run of bits, rows
// not aligned to bytes) and rows of whole words that the morphology shifts 64 voxels at a time.
#pragma once

#include "slice_stream.h"

#include <cstddef>
#include <cstdint>

// The word layout of a slice of width x height voxels: ceil(width / 64) words a row.
SliceShape packed_slice_shape(int width, int height);

// Spreads the slice in packed (packed_size(width * height) bytes, voxel i at bit 7 - i % 8 of byte
// i / 8) over rows of words; every row's padding bits get padding's bits.
void unpack_slice_words(const uint8_t *packed, const SliceShape &shape, uint64_t padding,
                        PackedWord *rows);

// The inverse: packed gets packed_size(width * height) bytes, the bits of its last byte past the
// slice clear. Padding bits of rows are ignored.
void pack_slice_words(const PackedWord *rows, const SliceShape &shape, uint8_t *packed);

// morph_stack on one stack of 1-bit slices in the packed form: read(uint8_t *packed) fills the
// next slice, write(const uint8_t *packed) takes the next result; each returns false to stop.
template <typename Read, typename Write>
bool morph_packed_stack(int width, int height, int slices, MorphOperation op, Read &&read,
                        Write &&write) {
  const SliceShape shape = packed_slice_shape(width, height);
  std::vector<uint8_t> packed((size_t(width) * size_t(height) + 7) / 8);
  const uint64_t padding = op.dilate ? outside_bits<true>() : outside_bits<false>();
  return morph_stack<PackedWord>(
      shape, slices, op,
      [&](PackedWord *rows) {
        if (!read(packed.data()))
          return false;
        unpack_slice_words(packed.data(), shape, padding, rows);
        return true;
      },
      [&](const PackedWord *rows) {
        pack_slice_words(rows, shape, packed.data());
        return write(static_cast<const uint8_t *>(packed.data()));
      });
}
