// Unpacking of 1-bit slices, whose voxels are packed most significant bit first.
#pragma once

#include <cstddef>

// Writes one byte per voxel for the first `voxels` bits of `packed` into out[0 .. voxels - 1]:
// `clear_value` for a 0 bit, `set_value` for a 1 bit. Bit 7 of packed[0] is voxel 0.
// Needs (voxels + 7) / 8 bytes at `packed` and `voxels` bytes at `out`; returns the number of set
// bits. Bits past the last voxel of the last byte are ignored.
size_t unpack_bits(const unsigned char *packed, size_t voxels, unsigned char *out,
                   unsigned char clear_value, unsigned char set_value);
