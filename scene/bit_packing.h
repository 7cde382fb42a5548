// The packed form of 1-bit slices: 8 voxels a byte, the most significant bit first.
#pragma once

#include <cstddef>
#include <cstdint>

// Bytes that count voxels take packed: (count + 7) / 8.
constexpr size_t packed_size(size_t count) {
  return (count + 7) / 8;
}

// Writes one byte per voxel, 0 or 1, for the first count voxels of packed: voxel i is bit
// 7 - i % 8 of byte i / 8.
void unpack_bits(const uint8_t *packed, size_t count, uint8_t *voxels);

// The inverse: every non-zero voxel becomes a set bit, and the bits of the last byte past count
// stay clear. packed must hold packed_size(count) bytes.
void pack_bits(const uint8_t *voxels, size_t count, uint8_t *packed);
