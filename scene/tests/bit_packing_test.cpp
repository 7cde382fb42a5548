/*
 * Checks pack_bits and unpack_bits against bytes worked out by hand, then against a plain
 * bit-by-bit packing of random voxels.
 */
#include "bit_packing.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

TEST(BitPacking, VoxelIIsBitSevenMinusIModEightOfByteIDivEight) {
  // 3 x 3 voxels: voxel 8 is the most significant bit of the second byte.
  const std::vector<uint8_t> voxels = {1, 0, 1, 0, 0, 0, 0, 0, 1};
  std::vector<uint8_t> packed(packed_size(9), 0xEE);
  pack_bits(voxels.data(), 9, packed.data());
  // Voxels 0 and 2 give 0x80 + 0x20 = 0xA0; the 0xEE filler must vanish from the unused bits too.
  EXPECT_EQ(packed, (std::vector<uint8_t>{0xA0, 0x80}));
  std::vector<uint8_t> back(9, 7);
  unpack_bits(packed.data(), 9, back.data());
  EXPECT_EQ(back, voxels);
}

TEST(BitPacking, AnyNonZeroVoxelIsSetAndBitsPastTheEndStayClear) {
  std::mt19937 rng(3);
  // Runs through empty input, whole bytes and every remainder modulo 8.
  for (size_t count = 0; count <= 41; ++count) {
    std::vector<uint8_t> voxels(count);
    for (uint8_t &v : voxels)
      v = rng() % 2 == 0 ? 0 : uint8_t(1u << (rng() % 8)); // every single bit, not only 1
    std::vector<uint8_t> expected(packed_size(count), 0);
    for (size_t i = 0; i < count; ++i)
      if (voxels[i] != 0)
        expected[i / 8] = uint8_t(expected[i / 8] | (0x80 >> (i % 8)));
    std::vector<uint8_t> packed(packed_size(count), 0xFF);
    pack_bits(voxels.data(), count, packed.data());
    EXPECT_EQ(packed, expected) << count;
    std::vector<uint8_t> back(count);
    unpack_bits(packed.data(), count, back.data());
    for (size_t i = 0; i < count; ++i)
      EXPECT_EQ(back[i], voxels[i] != 0) << i;
  }
}
