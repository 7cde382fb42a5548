#include "read_scene.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>
#include <vector>

#include <sys/stat.h>

#include "memory_limit.h"
#include "row_scan.h"

size_t unpack_bits(const unsigned char *packed, size_t voxels, unsigned char *out,
                   unsigned char clear_value, unsigned char set_value) {
  size_t set = 0;
  for (size_t i = 0; i < voxels; ++i) {
    const bool bit = (packed[i / 8] >> (7 - i % 8)) & 1;
    out[i] = bit ? set_value : clear_value;
    set += bit;
  }
  return set;
}

bool slice_layout(const SceneRecord &scn, SliceLayout *layout) {
  layout->slices = 0;
  layout->first_location = 0;
  if (scn.dimension != 3 && scn.dimension != 4)
    return true;
  // For dimension 4 only a valid list is known to hold the stack count and every stack size.
  if (scn.num_of_subscenes == nullptr || (scn.dimension == 4 && !scn.num_of_subscenes_valid))
    return false;
  if (scn.dimension == 3) {
    layout->slices = scn.num_of_subscenes[0];
  } else if (scn.num_of_subscenes[0] > 0) {
    // The location list begins with one value per stack; the slice locations follow.
    layout->first_location = scn.num_of_subscenes[0];
    for (int s = 1; s <= scn.num_of_subscenes[0]; ++s) {
      if (scn.num_of_subscenes[s] < 0) {
        layout->slices = -1; // no count of slices holds a negative stack
        break;
      }
      layout->slices += scn.num_of_subscenes[s];
    }
  }
  return layout->slices <= 0 || scn.loc_of_subscenes != nullptr;
}

namespace {

// Reads slice z at the stream's position into slice (area values of T; 1-bit slices through
// packed); false on a short read.
template <typename T>
bool read_slice(FILE *fp, const SceneGeometry &g, int bits, std::vector<unsigned char> *packed,
                T *slice) {
  const int area = g.columns * g.rows;
  int items = 0;
  if (bits != 1)
    return KReadData(slice, static_cast<int>(sizeof(T)), area, fp, &items) == K_OK;
  if (KReadData(packed->data(), 1, static_cast<int>(packed->size()), fp, &items) != K_OK)
    return false;
  unpack_bits(packed->data(), area, reinterpret_cast<unsigned char *>(slice), 0, 1);
  return true;
}

// Reads a slice of 16-bit values as the file stores them, most significant byte first, for a
// reader that converts only the values it keeps; false on a short read.
bool read_slice_in_file_order(FILE *fp, const SceneGeometry &g, std::uint16_t *slice) {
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

// A row's slice values as read, for the rows of the object: 16-bit ones still in file order.
template <typename T>
bool read_object_slice(FILE *fp, const SceneGeometry &g, int bits,
                       std::vector<unsigned char> *packed, T *slice) {
  if constexpr (sizeof(T) == 2)
    return read_slice_in_file_order(fp, g, slice);
  else
    return read_slice(fp, g, bits, packed, slice);
}

// Copies n values of a slice read by read_object_slice to `to`, in host order.
void to_host_order(const std::uint8_t *from, std::uint8_t *to, int n) {
  std::memcpy(to, from, static_cast<std::size_t>(n));
}

void to_host_order(const std::uint16_t *from, std::uint16_t *to, int n) {
  if constexpr (std::endian::native == std::endian::big) {
    std::memcpy(to, from, 2 * static_cast<std::size_t>(n));
  } else {
    for (int i = 0; i < n; ++i)
      to[i] = static_cast<std::uint16_t>(from[i] << 8 | from[i] >> 8);
  }
}

// Reads every slice at the stream's position into the whole scene's values; false on a short
// read.
template <typename T>
bool read_whole_scene(FILE *fp, Scene *scene, std::vector<unsigned char> *packed,
                      VoxelBuffer<T> *values) {
  const SceneGeometry &g = scene->geometry;
  for (int z = 0; z < g.slices; ++z)
    if (!read_slice(fp, g, scene->header.scn.num_of_bits, packed,
                    values->data() + row_start(g, z, 0)))
      return false;
  return true;
}

// Reads every slice at the stream's position through one slice buffer and keeps of each row the
// stretch from its first non-zero voxel to its last; false on a short read. The values' room is
// the whole scene's, taken as address space only: pages are used as the values are written.
template <typename T>
bool read_object_rows(FILE *fp, Scene *scene, std::vector<unsigned char> *packed,
                      VoxelBuffer<T> *values) {
  const SceneGeometry &g = scene->geometry;
  RowSpans &rows = scene->voxels.rows;
  rows = RowSpans(static_cast<std::size_t>(g.rows) * g.slices); // all {0, 0, 0}: no voxel kept
  std::vector<T> slice(static_cast<std::size_t>(g.columns) * g.rows);
  values->clear();
  values->reserve(static_cast<std::size_t>(scene_voxel_count(g)));
  std::vector<VoxelRun> &runs = scene->object_runs;
  runs.clear();
  FirstPassSums sums;
  for (int z = 0; z < g.slices; ++z) {
    if (!read_object_slice(fp, g, scene->header.scn.num_of_bits, packed, slice.data()))
      return false;
    for (int y = 0; y < g.rows; ++y) {
      // Zero is zero in either byte order: the stretch is found before any value is converted.
      const T *row = slice.data() + static_cast<std::size_t>(y) * g.columns;
      const int x0 = first_nonzero(row, 0, g.columns);
      if (x0 == g.columns)
        continue;
      const int x1 = nonzero_end(row, x0, g.columns);
      const std::size_t at = values->size();
      rows[static_cast<std::size_t>(z) * g.rows + y] = {static_cast<std::int64_t>(at) - x0, x0, x1};
      values->resize(at + static_cast<std::size_t>(x1 - x0)); // within the room: no copy, no fill
      T *kept = values->data() + at;
      to_host_order(row + x0, kept, x1 - x0);
      // The object's runs and first pass while the row is at hand.
      for_each_run(kept, x1 - x0, [&](int i0, int i1) {
        runs.push_back({z, y, x0 + i0, x0 + i1});
        add_stretch_sums(&sums, g, z, y, stretch_sums(x0 + i0, kept + i0, i1 - i0));
      });
    }
  }
  scene->object_moments = finish_first_pass(&sums, g);
  return true;
}

template <typename T>
bool read_slices(FILE *fp, Scene *scene, KeptVoxels kept, std::vector<unsigned char> *packed,
                 VoxelBuffer<T> *values) {
  return kept == KeptVoxels::whole_scene ? read_whole_scene(fp, scene, packed, values)
                                         : read_object_rows(fp, scene, packed, values);
}

// Bytes that the slices of g take in the file at depth bits (1, 8 or 16): a 1-bit slice starts on
// a new byte.
std::uint64_t slice_data_bytes(const SceneGeometry &g, int bits) {
  const std::uint64_t area = static_cast<std::uint64_t>(g.columns) * g.rows;
  const std::uint64_t slice = bits == 1 ? (area + 7) / 8 : area * (bits == 8 ? 1 : 2);
  return slice * static_cast<std::uint64_t>(g.slices);
}

// Whether at least bytes remain after the current position of fp, which is left where it was.
bool holds_bytes(FILE *fp, std::uint64_t bytes) {
  const long here = std::ftell(fp);
  if (here < 0 || std::fseek(fp, 0, SEEK_END) != 0)
    return false;
  const long end = std::ftell(fp);
  return std::fseek(fp, here, SEEK_SET) == 0 && end >= here &&
         static_cast<std::uint64_t>(end - here) >= bytes;
}

// Everything after the file is open; the caller closes it.
Failure read_open_scene(FILE *fp, KeptVoxels kept, Scene *scene) {
  char group[6], element[6];
  const int rc = KReadHeader(fp, &scene->header, group, element);
  if ((rc >= K_NO_MEMORY && rc <= K_MISSING_TYPE1) || rc < 0)
    return Failure::bad_header;
  const SceneRecord &scn = scene->header.scn;
  if (scene->header.gen.data_type != 0)
    return Failure::not_image0;
  SliceLayout layout;
  if (!slice_layout(scn, &layout))
    return Failure::bad_header;
  const float *locations =
      layout.slices > 0 ? scn.loc_of_subscenes + layout.first_location : nullptr;
  if (const Failure f =
          make_scene_geometry(scn.xysize[0], scn.xysize[1], layout.slices, scn.xypixsz[0],
                              scn.xypixsz[1], locations, &scene->geometry);
      f != Failure::none)
    return f;
  if (scene_voxel_count(scene->geometry) == 0) {
    scene->voxels.bytes_per_voxel = 1; // nothing to read, whatever the depth: the object is empty
    return Failure::none;
  }
  const int bits = scn.num_of_bits;
  if (bits != 1 && bits != 8 && bits != 16)
    return Failure::unreadable_depth;
  std::vector<unsigned char> packed;
  try {
    packed.resize(bits == 1 ? (scene->geometry.columns * scene->geometry.rows + 7) / 8 : 0);
  } catch (const std::bad_alloc &) {
    return Failure::out_of_memory;
  }
  const std::uint64_t voxels = static_cast<std::uint64_t>(scene_voxel_count(scene->geometry));
  if (!fits_in_memory(voxels * (bits <= 8 ? 1 : 2)))
    return Failure::out_of_memory;
  // A header whose groups cannot be scanned leaves the stream anywhere: reading on would
  // describe whatever bytes happen to follow. Slices that the file cannot hold fail here, before
  // memory of the size the header claims is taken for them.
  if (KSeekData(fp, 0) != K_OK || !holds_bytes(fp, slice_data_bytes(scene->geometry, bits)))
    return Failure::cannot_read_data;
  SceneVoxels &v = scene->voxels;
  if (kept == KeptVoxels::whole_scene) {
    if (const Failure f = allocate_scene_voxels(scene->geometry, bits, &v); f != Failure::none)
      return f;
  } else {
    v.bytes_per_voxel = bits <= 8 ? 1 : 2;
    const std::uint64_t rows = static_cast<std::uint64_t>(scene->geometry.rows) *
                               static_cast<std::uint64_t>(scene->geometry.slices);
    if (!fits_in_memory(rows * sizeof(RowSpan)))
      return Failure::out_of_memory;
  }
  try {
    const bool read = v.bytes_per_voxel == 1 ? read_slices(fp, scene, kept, &packed, &v.bytes)
                                             : read_slices(fp, scene, kept, &packed, &v.words);
    return read ? Failure::none : Failure::cannot_read_data;
  } catch (const std::bad_alloc &) {
    return Failure::out_of_memory;
  } catch (const std::length_error &) {
    return Failure::out_of_memory;
  }
}

} // namespace

Failure read_scene(const char *path, Scene *scene, KeptVoxels kept) {
  FILE *fp = std::fopen(path, "rb");
  if (fp == nullptr)
    return Failure::cannot_open_input;
  // A scene is a file of known length: an endless stream (/dev/zero) or a folder is none.
  struct stat st;
  if (fstat(fileno(fp), &st) != 0 || !S_ISREG(st.st_mode)) {
    std::fclose(fp);
    return Failure::cannot_open_input;
  }
  const Failure f = read_open_scene(fp, kept, scene);
  std::fclose(fp);
  return f;
}
