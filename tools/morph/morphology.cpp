#include "morphology.h"

#include <algorithm>
#include <cstring>
#include <vector>

bool parse_morph_operation(const char *text, MorphOperation *op) {
  if (text == nullptr || (text[0] != '+' && text[0] != '-'))
    return false;
  static const struct {
    const char *text;
    int voxels;
  } sizes[] = {{"5", 5}, {"7", 7}, {"9", 9}, {"19", 19}, {"27", 27}};
  for (const auto &size : sizes)
    if (std::strcmp(text + 1, size.text) == 0) {
      op->dilate = text[0] == '+';
      op->neighbourhood = size.voxels;
      return true;
    }
  return false;
}

namespace {

// The grid is combined with whole-array passes of a two-value pick, which the compiler turns into
// vector maxima and minima; a neighbour that lies outside the grid is simply never picked.
template <typename T, bool Dilate> T pick(T a, T b) {
  if constexpr (Dilate)
    return a > b ? a : b;
  else
    return a < b ? a : b;
}

// acc[i] = pick(acc[i], other[i]) for i < count.
template <typename T, bool Dilate> void pick_into(T *acc, const T *other, size_t count) {
  for (size_t i = 0; i < count; ++i)
    acc[i] = pick<T, Dilate>(acc[i], other[i]);
}

// Neighbours one block away along an axis of `blocks` blocks of `stride` values each: every block
// but the first picks its predecessor, every block but the last its successor.
template <typename T, bool Dilate>
void pick_shifted(T *acc, const T *other, size_t stride, size_t blocks) {
  if (blocks < 2)
    return;
  pick_into<T, Dilate>(acc + stride, other, (blocks - 1) * stride);
  pick_into<T, Dilate>(acc, other + stride, (blocks - 1) * stride);
}

enum class Plane { cross, square }; // in-slice 4- or 8-neighbours with the centre

// Writes to out the in-slice operation on the slice in; rows is scratch of one slice.
template <typename T, bool Dilate>
void morph_slice(const T *in, T *out, T *rows, GridSize size, Plane plane) {
  const size_t width = size_t(size.width), area = width * size_t(size.height);
  std::copy(in, in + area, rows);
  if (width >= 2)
    for (size_t y = 0; y < size_t(size.height); ++y) {
      pick_into<T, Dilate>(rows + y * width + 1, in + y * width, width - 1);
      pick_into<T, Dilate>(rows + y * width, in + y * width + 1, width - 1);
    }
  std::copy(rows, rows + area, out);
  // The square takes the neighbouring rows' 3-wide windows; the cross only their centre voxels.
  pick_shifted<T, Dilate>(out, plane == Plane::square ? rows : in, width, size_t(size.height));
}

template <typename T, bool Dilate>
void morph_grid(const T *src, T *dst, GridSize size, int neighbourhood) {
  const size_t area = size_t(size.width) * size_t(size.height);
  const size_t slices = size_t(size.slices);
  std::vector<T> rows(area);
  const Plane plane = (neighbourhood == 5 || neighbourhood == 7) ? Plane::cross : Plane::square;
  if (neighbourhood == 5 || neighbourhood == 9 || neighbourhood == 7) {
    for (size_t z = 0; z < slices; ++z)
      morph_slice<T, Dilate>(src + z * area, dst + z * area, rows.data(), size, plane);
    if (neighbourhood == 7) // the slices above and below add their centre voxels
      pick_shifted<T, Dilate>(dst, src, area, slices);
    return;
  }
  // 19 joins a slice's square with the crosses of the slices beside it, 27 with their squares.
  // Those are kept for three slices at a time, slot z % 3 holding slice z's.
  const Plane beside = neighbourhood == 19 ? Plane::cross : Plane::square;
  std::vector<T> ring(3 * area);
  auto slot = [&](size_t z) { return ring.data() + (z % 3) * area; };
  morph_slice<T, Dilate>(src, slot(0), rows.data(), size, beside);
  for (size_t z = 0; z < slices; ++z) {
    if (z + 1 < slices)
      morph_slice<T, Dilate>(src + (z + 1) * area, slot(z + 1), rows.data(), size, beside);
    T *out = dst + z * area;
    if (beside == Plane::square)
      std::copy(slot(z), slot(z) + area, out);
    else
      morph_slice<T, Dilate>(src + z * area, out, rows.data(), size, Plane::square);
    if (z > 0)
      pick_into<T, Dilate>(out, slot(z - 1), area);
    if (z + 1 < slices)
      pick_into<T, Dilate>(out, slot(z + 1), area);
  }
}

template <typename T> void morph_any(const T *src, T *dst, GridSize size, MorphOperation op) {
  if (size.width <= 0 || size.height <= 0 || size.slices <= 0)
    return;
  if (op.dilate)
    morph_grid<T, true>(src, dst, size, op.neighbourhood);
  else
    morph_grid<T, false>(src, dst, size, op.neighbourhood);
}

} // namespace

void morph_voxels(const uint8_t *src, uint8_t *dst, GridSize size, MorphOperation op) {
  morph_any(src, dst, size, op);
}

void morph_voxels(const uint16_t *src, uint16_t *dst, GridSize size, MorphOperation op) {
  morph_any(src, dst, size, op);
}
