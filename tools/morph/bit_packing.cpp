#include "bit_packing.h"

#include <array>
#include <cstring>

namespace {

// The eight voxel bytes of every packed byte, so a full byte unpacks with one copy.
std::array<std::array<uint8_t, 8>, 256> make_unpack_table() {
  std::array<std::array<uint8_t, 8>, 256> table{};
  for (int byte = 0; byte < 256; ++byte)
    for (int bit = 0; bit < 8; ++bit)
      table[byte][bit] = uint8_t((byte >> (7 - bit)) & 1);
  return table;
}

} // namespace

void unpack_bits(const uint8_t *packed, size_t count, uint8_t *voxels) {
  static const auto table = make_unpack_table();
  const size_t whole = count / 8;
  for (size_t i = 0; i < whole; ++i)
    std::memcpy(voxels + 8 * i, table[packed[i]].data(), 8);
  for (size_t i = 8 * whole; i < count; ++i)
    voxels[i] = table[packed[whole]][i % 8];
}

void pack_bits(const uint8_t *voxels, size_t count, uint8_t *packed) {
  // Branch-free: voxel data is often noise, which a branch per voxel would mispredict.
  for (size_t i = 0; i < packed_size(count); ++i) {
    unsigned byte = 0;
    for (size_t bit = 0; bit < 8; ++bit) {
      const size_t v = 8 * i + bit;
      byte |= unsigned(v < count && voxels[v] != 0) << (7 - bit);
    }
    packed[i] = uint8_t(byte);
  }
}
