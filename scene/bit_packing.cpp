#include "bit_packing.h"

#include <array>
#include <bit>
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
  const size_t whole = count / 8;
  size_t i = 0;
  if constexpr (std::endian::native == std::endian::little)
    for (; i < whole; ++i) {
      // Eight voxels at once, voxel k in byte k: fold each byte's bits into its lowest bit, then
      // one multiplication moves byte k's bit to bit 63 - k, and the top byte is the packed one.
      uint64_t x;
      std::memcpy(&x, voxels + 8 * i, 8);
      x |= (x >> 4) & 0x0F0F0F0F0F0F0F0Full;
      x |= (x >> 2) & 0x3333333333333333ull;
      x |= (x >> 1) & 0x5555555555555555ull;
      x &= 0x0101010101010101ull;
      packed[i] = uint8_t((x * 0x8040201008040201ull) >> 56);
    }
  for (; i < packed_size(count); ++i) {
    unsigned byte = 0;
    for (size_t bit = 0; bit < 8 && 8 * i + bit < count; ++bit)
      byte |= unsigned(voxels[8 * i + bit] != 0) << (7 - bit);
    packed[i] = uint8_t(byte);
  }
}
