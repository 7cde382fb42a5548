// Dilation and erosion of one stack, slice by slice: each slice is read once, combined with its
// neighbours over a ring of three slices, and handed on before the next one is read, so memory
// stays at a few slices whatever the stack's length.
#pragma once

#include "morphology.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

// 64 voxels of a row of a 1-bit slice; voxel x of a row is bit 63 - x % 64 of its word x / 64, the
// order of the packed file. A row takes whole words; the bits past its end are padding.
struct PackedWord {
  uint64_t bits;
};

// The bits that voxels outside the grid have: clear for dilation, set for erosion, so that
// dilation does not spread in from outside and erosion does not eat the border.
template <bool Dilate> constexpr uint64_t outside_bits() {
  return Dilate ? uint64_t{0} : ~uint64_t{0};
}

// The maximum (dilation) or minimum (erosion) of two values, or of 64 pairs of voxels at once.
template <bool Dilate, typename T> T pick(T a, T b) {
  if constexpr (std::is_same_v<T, PackedWord>)
    return PackedWord{Dilate ? a.bits | b.bits : a.bits & b.bits};
  else if constexpr (Dilate)
    return a > b ? a : b;
  else
    return a < b ? a : b;
}

// acc[i] = pick(acc[i], other[i]) for i < count. Plain array passes that the compiler vectorises.
template <bool Dilate, typename T> void pick_into(T *acc, const T *other, size_t count) {
  for (size_t i = 0; i < count; ++i)
    acc[i] = pick<Dilate>(acc[i], other[i]);
}

// A slice's layout: its extent in voxels and the elements (values or words) that one row takes.
struct SliceShape {
  int width;
  int height;
  size_t row_elements;
  size_t elements() const {
    return row_elements * size_t(height);
  }
};

// out gets each voxel picked with its left and right neighbours in the row. For words, in's
// padding bits must hold the outside value, so the last voxel of a row sees outside on its right.
template <bool Dilate, typename T>
void pick_along_rows(const T *in, T *out, const SliceShape &shape) {
  const size_t n = shape.row_elements;
  for (size_t y = 0; y < size_t(shape.height); ++y) {
    const T *row = in + y * n;
    T *dst = out + y * n;
    if constexpr (std::is_same_v<T, PackedWord>) {
      uint64_t before = outside_bits<Dilate>();
      for (size_t j = 0; j < n; ++j) {
        const uint64_t w = row[j].bits;
        const uint64_t after = j + 1 < n ? row[j + 1].bits : outside_bits<Dilate>();
        const uint64_t left = (w >> 1) | (before << 63);
        const uint64_t right = (w << 1) | (after >> 63);
        dst[j] = pick<Dilate>(pick<Dilate>(PackedWord{w}, PackedWord{left}), PackedWord{right});
        before = w;
      }
    } else {
      std::copy(row, row + n, dst);
      if (n >= 2) {
        pick_into<Dilate>(dst + 1, row, n - 1);
        pick_into<Dilate>(dst, row + 1, n - 1);
      }
    }
  }
}

// out = the pick of centre with before and after, either of which may be missing (nullptr); out
// may be centre itself.
template <bool Dilate, typename T>
void pick_with_neighbours(const T *centre, const T *before, const T *after, T *out, size_t count) {
  if (before != nullptr && after != nullptr)
    for (size_t i = 0; i < count; ++i)
      out[i] = pick<Dilate>(pick<Dilate>(centre[i], before[i]), after[i]);
  else if (before != nullptr || after != nullptr)
    for (size_t i = 0; i < count; ++i)
      out[i] = pick<Dilate>(centre[i], (before != nullptr ? before : after)[i]);
  else if (centre != out)
    std::copy(centre, centre + count, out);
}

// The same along an axis of `blocks` blocks of `stride` elements each: block b of centre is
// picked with blocks b - 1 and b + 1 of beside, where they exist.
template <bool Dilate, typename T>
void pick_with_neighbouring_blocks(const T *centre, const T *beside, T *out, size_t stride,
                                   size_t blocks) {
  for (size_t b = 0; b < blocks; ++b)
    pick_with_neighbours<Dilate>(centre + b * stride, b > 0 ? beside + (b - 1) * stride : nullptr,
                                 b + 1 < blocks ? beside + (b + 1) * stride : nullptr,
                                 out + b * stride, stride);
}

// The in-slice neighbourhoods: the voxel alone, with its 4 neighbours, or with its 8.
enum class Plane { centre, cross, square };

// Writes to out the in-slice operation on in; rows is scratch of one slice.
template <bool Dilate, typename T>
void morph_plane(const T *in, T *out, T *rows, const SliceShape &shape, Plane plane) {
  const size_t count = shape.elements();
  if (plane == Plane::centre) {
    std::copy(in, in + count, out);
    return;
  }
  pick_along_rows<Dilate>(in, rows, shape);
  // The square takes the neighbouring rows' 3-wide windows; the cross only their centre voxels.
  pick_with_neighbouring_blocks<Dilate>(rows, plane == Plane::square ? rows : in, out,
                                        shape.row_elements, size_t(shape.height));
}

// The parts of a neighbourhood: the in-slice one of the slice itself and that of the slices beside
// it, if any (5 and 9 are in-slice only).
struct NeighbourhoodParts {
  Plane centre;
  Plane beside;
  bool three_d;
};

inline NeighbourhoodParts neighbourhood_parts(int neighbourhood) {
  switch (neighbourhood) {
  case 5:
    return {Plane::cross, Plane::centre, false};
  case 9:
    return {Plane::square, Plane::centre, false};
  case 7: // the slices beside add their centre voxels
    return {Plane::cross, Plane::centre, true};
  case 19: // a slice's square with the crosses of the slices beside it
    return {Plane::square, Plane::cross, true};
  default: // 27: three squares
    return {Plane::square, Plane::square, true};
  }
}

// Applies the operation to one stack of `slices` slices: read(T *slice) fills the next slice of
// the stack, write(const T *slice) takes the next result slice; each returns false to stop the
// run. Slices of other stacks never take part. Returns false when read or write did.
template <bool Dilate, typename T, typename Read, typename Write>
bool morph_stack(const SliceShape &shape, int slices, int neighbourhood, Read &&read,
                 Write &&write) {
  const NeighbourhoodParts parts = neighbourhood_parts(neighbourhood);
  const size_t count = shape.elements();
  // Slot z % 3 holds slice z as read and its beside form.
  std::vector<T> raw(3 * count), beside(parts.beside == Plane::centre ? 0 : 3 * count);
  std::vector<T> rows(count), out(count);
  auto raw_slot = [&](int z) { return raw.data() + size_t(z % 3) * count; };
  auto beside_slot = [&](int z) {
    return parts.beside == Plane::centre ? raw_slot(z) : beside.data() + size_t(z % 3) * count;
  };
  auto load = [&](int z) {
    if (!read(raw_slot(z)))
      return false;
    if (parts.three_d && parts.beside != Plane::centre)
      morph_plane<Dilate>(raw_slot(z), beside_slot(z), rows.data(), shape, parts.beside);
    return true;
  };
  if (slices <= 0)
    return true;
  if (!load(0))
    return false;
  for (int z = 0; z < slices; ++z) {
    if (z + 1 < slices && !load(z + 1))
      return false;
    const T *centre = raw_slot(z);
    if (parts.centre != Plane::centre && parts.centre != parts.beside) {
      morph_plane<Dilate>(raw_slot(z), out.data(), rows.data(), shape, parts.centre);
      centre = out.data();
    } else if (parts.centre == parts.beside) {
      centre = beside_slot(z);
    }
    if (parts.three_d) {
      // This slice and the ones beside it within the stack, as three blocks of one axis.
      const T *before = z > 0 ? beside_slot(z - 1) : nullptr;
      const T *after = z + 1 < slices ? beside_slot(z + 1) : nullptr;
      pick_with_neighbours<Dilate>(centre, before, after, out.data(), count);
    } else {
      pick_with_neighbours<Dilate, T>(centre, nullptr, nullptr, out.data(), count);
    }
    if (!write(static_cast<const T *>(out.data())))
      return false;
  }
  return true;
}

// morph_stack with the sign of op chosen at run time.
template <typename T, typename Read, typename Write>
bool morph_stack(const SliceShape &shape, int slices, MorphOperation op, Read &&read,
                 Write &&write) {
  if (op.dilate)
    return morph_stack<true, T>(shape, slices, op.neighbourhood, read, write);
  return morph_stack<false, T>(shape, slices, op.neighbourhood, read, write);
}
