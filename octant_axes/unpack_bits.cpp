/*
 * Expands packed bits into bytes in one pass, counting set bits.
 */
#include "unpack_bits.h"

size_t unpack_bits(const unsigned char *packed, size_t voxels, unsigned char *out,
                   unsigned char clear_value, unsigned char set_value) {
  size_t set = 0;
  for (size_t i = 0; i < voxels; ++i) {
    // Voxel 10 is bit 5 of packed[1].
    const bool bit = (packed[i / 8] >> (7 - i % 8)) & 1;
    out[i] = bit ? set_value : clear_value;
    set += bit;
  }
  return set;
}
