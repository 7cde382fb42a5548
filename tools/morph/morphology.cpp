/*
 * Parses the operation text and applies the operation to voxel grids held in memory. The grid
 * functions wrap their arrays in a reader and a writer and leave the neighbourhood work to
 * morph_stack or morph_packed_stack. Both callbacks advance their pointer by one slice a call, so
 * slices must be asked for and delivered in order.
 */
#include "morphology.h"

#include "packed_rows.h"
#include "slice_stream.h"

#include <cstring>

bool parse_morph_operation(const char *text, MorphOperation *op) {
  if (text == nullptr || (text[0] != '+' && text[0] != '-'))
    return false;
  static const struct {
    const char *text;
    int voxels;
  } sizes[] = {{"5", 5}, {"7", 7}, {"9", 9}, {"19", 19}, {"27", 27}};
  // The whole remainder must match, so "+50" is refused, and *op is written only on a match: "-19"
  // gives erosion over 19 voxels.
  for (const auto &size : sizes)
    if (std::strcmp(text + 1, size.text) == 0) {
      op->dilate = text[0] == '+';
      op->neighbourhood = size.voxels;
      return true;
    }
  return false;
}

namespace {

bool grid_is_empty(GridSize size) {
  return size.width <= 0 || size.height <= 0 || size.slices <= 0;
}

template <typename T> void morph_grid(const T *src, T *dst, GridSize size, MorphOperation op) {
  if (grid_is_empty(size))
    return;
  const SliceShape shape{size.width, size.height, size_t(size.width)};
  const size_t count = shape.elements();
  morph_stack<T>(
      shape, size.slices, op,
      [&](T *slice) {
        std::memcpy(slice, src, count * sizeof(T));
        src += count;
        // A memory copy cannot fail, so neither callback ever stops the stack early.
        return true;
      },
      [&](const T *slice) {
        std::memcpy(dst, slice, count * sizeof(T));
        dst += count;
        return true;
      });
}

} // namespace

void morph_voxels(const uint8_t *src, uint8_t *dst, GridSize size, MorphOperation op) {
  morph_grid(src, dst, size, op);
}

void morph_voxels(const uint16_t *src, uint16_t *dst, GridSize size, MorphOperation op) {
  morph_grid(src, dst, size, op);
}

void morph_packed_voxels(const uint8_t *src, uint8_t *dst, GridSize size, MorphOperation op) {
  if (grid_is_empty(size))
    return;
  // Each slice rounds up to whole bytes: 10 by 3 voxels are 30 bits and take 4 bytes.
  const size_t bytes = (size_t(size.width) * size_t(size.height) + 7) / 8;
  morph_packed_stack(
      size.width, size.height, size.slices, op,
      [&](uint8_t *packed) {
        std::memcpy(packed, src, bytes);
        src += bytes;
        return true;
      },
      [&](const uint8_t *packed) {
        std::memcpy(dst, packed, bytes);
        dst += bytes;
        return true;
      });
}
