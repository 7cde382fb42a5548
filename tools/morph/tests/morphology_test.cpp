/*
 * Checks the voxel operations in process against a brute-force reference built from the definition
 * of each neighbourhood. Random grids go through apply and reference and must agree for all
 * operations, both unpacked and in the packed bit form. Single voxels, corners and uniform grids
 * then pin down the shape of the neighbourhoods and the treatment of the border, where a random
 * comparison would say less about what went wrong.
 */
#include "morphology.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

struct Offset {
  int dx, dy, dz;
};

// The neighbourhoods by their definition: in-slice offsets for 5 and 9, 3-D for the rest, within
// city-block distance 1 (5, 7), 2 (19) or any (9, 27) of a 3x3(x3) block.
std::vector<Offset> neighbourhood_offsets(int n) {
  std::vector<Offset> offsets;
  const int reach_z = (n == 5 || n == 9) ? 0 : 1;
  // In a single slice the distance never exceeds 2, so the limit of 3 takes the whole square for
  // 9. In 3-D, 19 is the block of 27 without its 8 corners, which lie at distance 3.
  const int max_l1 = (n == 5 || n == 7) ? 1 : n == 19 ? 2 : 3;
  for (int dz = -reach_z; dz <= reach_z; ++dz)
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (std::abs(dx) + std::abs(dy) + std::abs(dz) <= max_l1)
          offsets.push_back({dx, dy, dz});
  return offsets;
}

// Brute force: the maximum or minimum over the neighbours that lie inside the grid.
template <typename T>
std::vector<T> reference(const std::vector<T> &src, GridSize s, MorphOperation op) {
  const auto offsets = neighbourhood_offsets(op.neighbourhood);
  std::vector<T> out(src.size());
  for (int z = 0; z < s.slices; ++z)
    for (int y = 0; y < s.height; ++y)
      for (int x = 0; x < s.width; ++x) {
        T best = src[(size_t(z) * s.height + y) * s.width + x];
        for (const Offset &o : offsets) {
          const int nx = x + o.dx, ny = y + o.dy, nz = z + o.dz;
          // Neighbours outside the grid are skipped, which gives the same result as an outside
          // that is clear for dilation and set for erosion.
          if (nx < 0 || ny < 0 || nz < 0 || nx >= s.width || ny >= s.height || nz >= s.slices)
            continue;
          const T v = src[(size_t(nz) * s.height + ny) * s.width + nx];
          best = op.dilate ? std::max(best, v) : std::min(best, v);
        }
        out[(size_t(z) * s.height + y) * s.width + x] = best;
      }
  return out;
}

template <typename T>
std::vector<T> apply(const std::vector<T> &src, GridSize s, MorphOperation op) {
  // The fill value makes a voxel that was not written stand out: in a grid of 0 and 1 it can never
  // equal the expected result.
  std::vector<T> dst(src.size(), T(0x5A));
  morph_voxels(src.data(), dst.data(), s, op);
  return dst;
}

// Writes an operation back in the form that parse_morph_operation accepts, which lets the parser
// test check sign and size by a round trip.
std::string name(MorphOperation op) {
  std::string text(op.dilate ? "+"
                             : "-"); // appended, not added: GCC 12 misreads const char* + string
  return text.append(std::to_string(op.neighbourhood));
}

const int kNeighbourhoods[] = {5, 7, 9, 19, 27};

std::vector<MorphOperation> all_operations() {
  std::vector<MorphOperation> ops;
  for (bool dilate : {true, false})
    for (int n : kNeighbourhoods)
      ops.push_back({dilate, n});
  return ops;
}

size_t count_set(const std::vector<uint8_t> &v) {
  size_t n = 0;
  for (uint8_t b : v)
    n += b != 0;
  return n;
}

} // namespace

// Besides unknown sizes, the refused texts have a missing or doubled sign, trailing characters or
// a leading zero.
TEST(ParseMorphOperation, AcceptsOnlyASignAndAKnownSize) {
  const std::vector<std::pair<const char *, bool>> cases = {
      {"+5", true},   {"-5", true},    {"+7", true}, {"-9", true},   {"+19", true},
      {"-27", true},  {"5", false},    {"+", false}, {"*5", false},  {"+6", false},
      {"+5 ", false}, {"+27x", false}, {"", false},  {"++5", false}, {"-019", false}};
  for (const auto &[text, ok] : cases) {
    MorphOperation op{false, 0};
    EXPECT_EQ(parse_morph_operation(text, &op), ok) << text;
    if (ok) {
      EXPECT_EQ(name(op), text);
    }
  }
}

TEST(MorphVoxels, EqualsTheNeighbourhoodDefinitionOnRandomGrids) {
  // The fixed seed gives the same grids on every run, so a failure can be repeated.
  std::mt19937 rng(7);
  // Extents of 1 leave an axis with no neighbours at all, and 1x1x1 leaves the voxel alone.
  const GridSize sizes[] = {{1, 1, 1}, {1, 5, 3}, {6, 1, 2}, {4, 3, 5}, {7, 6, 4}, {9, 2, 1}};
  for (const GridSize s : sizes) {
    const size_t n = size_t(s.width) * s.height * s.slices;
    std::vector<uint8_t> bits(n), grey(n);
    std::vector<uint16_t> words(n);
    for (size_t i = 0; i < n; ++i) {
      bits[i] = rng() % 3 == 0; // sparse enough that erosion and dilation both change voxels
      grey[i] = uint8_t(rng());
      words[i] = uint16_t(rng());
    }
    for (const MorphOperation op : all_operations()) {
      const std::string where = name(op) + " on " + std::to_string(s.width) + "x" +
                                std::to_string(s.height) + "x" + std::to_string(s.slices);
      EXPECT_EQ(apply(bits, s, op), reference(bits, s, op)) << where;
      EXPECT_EQ(apply(grey, s, op), reference(grey, s, op)) << where;
      EXPECT_EQ(apply(words, s, op), reference(words, s, op)) << where;
    }
  }
}

TEST(MorphVoxels, OneVoxelDilatesToItsNeighbourhoodAndOneHoleErodesToIt) {
  const GridSize s{5, 5, 5};
  // Index 62, voxel (2, 2, 2), whose 3x3x3 block lies wholly inside the grid.
  const size_t centre = (2 * 5 + 2) * 5 + 2;
  for (int n : kNeighbourhoods) {
    std::vector<uint8_t> dot(125, 0), hole(125, 1);
    dot[centre] = 1;
    hole[centre] = 0;
    const auto grown = apply(dot, s, {true, n});
    // The count together with the loop below proves the exact shape: n voxels are set, and each of
    // the n offsets is among them.
    EXPECT_EQ(count_set(grown), size_t(n)) << n;
    for (const Offset &o : neighbourhood_offsets(n))
      EXPECT_EQ(grown[((2 + o.dz) * 5 + 2 + o.dy) * 5 + 2 + o.dx], 1) << n;
    EXPECT_EQ(125 - count_set(apply(hole, s, {false, n})), size_t(n)) << n;
  }
}

TEST(MorphVoxels, OutsideCountsAsClearForDilationAndSetForErosion) {
  const GridSize s{4, 3, 2};
  const std::vector<uint8_t> full(24, 1), empty(24, 0);
  const std::vector<uint16_t> bright(24, 40000);
  // A corner voxel reaches only the neighbours inside the grid: 2 x 2 (x 2) of the block.
  const std::vector<std::pair<int, size_t>> corner = {{5, 3}, {9, 4}, {7, 4}, {19, 7}, {27, 8}};
  // A uniform grid must come back unchanged, since a wrong outside value would first show at its
  // border. From the corner, 7 reaches the voxel and 3 face neighbours, 4 in all, and 19 reaches
  // the 8 voxels of the 2x2x2 block less the one diagonal in all three axes, 7.
  for (const auto &[n, reach] : corner) {
    EXPECT_EQ(apply(full, s, {false, n}), full) << n;
    EXPECT_EQ(apply(empty, s, {true, n}), empty) << n;
    EXPECT_EQ(apply(bright, s, {false, n}), bright) << n;
    std::vector<uint8_t> dot(24, 0), hole(24, 1);
    dot[0] = 1;
    hole[0] = 0;
    EXPECT_EQ(count_set(apply(dot, s, {true, n})), reach) << n;
    EXPECT_EQ(24 - count_set(apply(hole, s, {false, n})), reach) << n;
  }
}

// The packed form of the file: each slice's voxels as one run of bits, most significant first,
// the slice padded to a whole byte.
std::vector<uint8_t> packed_slices(const std::vector<uint8_t> &voxels, GridSize s) {
  // Rows are not padded, only slices: a 3x5 slice has 15 voxels and takes 2 bytes with 1 bit
  // spare, and its second row starts at bit 3 of the first byte.
  const size_t area = size_t(s.width) * s.height, bytes = (area + 7) / 8;
  std::vector<uint8_t> packed(bytes * s.slices, 0);
  for (size_t z = 0; z < size_t(s.slices); ++z)
    for (size_t i = 0; i < area; ++i)
      if (voxels[z * area + i])
        packed[z * bytes + i / 8] |= uint8_t(0x80 >> (i % 8));
  return packed;
}

TEST(MorphPackedVoxels, EqualsTheUnpackedOperationForRowsOfAnyWidth) {
  std::mt19937 rng(11);
  // Rows shorter than a byte, not a whole number of bytes, just below, at and above a word.
  const GridSize sizes[] = {{1, 1, 1}, {3, 5, 4}, {13, 11, 6}, {63, 3, 3},
                            {64, 4, 3}, {65, 3, 4}, {130, 5, 3}, {200, 2, 2}};
  for (const GridSize s : sizes) {
    const size_t n = size_t(s.width) * s.height * s.slices;
    for (const int density : {2, 5}) { // roughly half set, and four in five set
      std::vector<uint8_t> bits(n);
      for (uint8_t &b : bits)
        b = rng() % density != 0;
      for (const MorphOperation op : all_operations()) {
        const std::vector<uint8_t> src = packed_slices(bits, s);
        // Whole bytes are compared, and packed_slices leaves the padding clear, so the operation
        // must also clear the spare bits at the end of each slice rather than keep those of 0xA5.
        std::vector<uint8_t> dst(src.size(), 0xA5);
        morph_packed_voxels(src.data(), dst.data(), s, op);
        EXPECT_EQ(dst, packed_slices(reference(bits, s, op), s))
            << name(op) << " on " << s.width << "x" << s.height << "x" << s.slices;
      }
    }
  }
}
