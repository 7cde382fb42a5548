// Reading one slice of a scene's data at the stream's position, as octant_axes' readers need it.
#pragma once

#include "imagelib.h"
#include "read_scene.h"
#include "scene_geometry.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>

// Reads a slice at the stream's position into slice (area values of T; 1-bit slices through
// packed, room for (area + 7) / 8 bytes); false on a short read.
template <typename T>
bool read_slice(FILE *fp, const SceneGeometry &g, int bits, unsigned char *packed, T *slice) {
  const int area = g.columns * g.rows;
  int items = 0;
  if (bits != 1)
    return KReadData(slice, static_cast<int>(sizeof(T)), area, fp, &items) == K_OK;
  if (KReadData(packed, 1, (area + 7) / 8, fp, &items) != K_OK)
    return false;
  unpack_bits(packed, area, reinterpret_cast<unsigned char *>(slice), 0, 1);
  return true;
}

// Reads a slice of 16-bit values as the file stores them, most significant byte first, for a
// reader that converts only the values it keeps; false on a short read.
inline bool read_slice_in_file_order(FILE *fp, const SceneGeometry &g, std::uint16_t *slice) {
  auto *bytes = reinterpret_cast<unsigned char *>(slice);
  std::size_t left = 2 * static_cast<std::size_t>(g.columns) * static_cast<std::size_t>(g.rows);
  while (left > 0) {
    const int chunk = static_cast<int>(std::min<std::size_t>(left, std::size_t{1} << 30));
    int items = 0;
    if (KReadData(bytes, 1, chunk, fp, &items) != K_OK)
      return false;
    bytes += chunk;
    left -= static_cast<std::size_t>(chunk);
  }
  return true;
}

// Bytes that one slice of g takes in the file at depth bits (1, 8 or 16): a 1-bit slice starts on
// a new byte.
inline std::uint64_t slice_bytes(const SceneGeometry &g, int bits) {
  const std::uint64_t area = static_cast<std::uint64_t>(g.columns) * g.rows;
  return bits == 1 ? (area + 7) / 8 : area * (bits == 8 ? 1 : 2);
}
