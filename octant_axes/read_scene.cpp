#include "read_scene.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "memory_limit.h"
#include "object_rows.h"
#include "slice_reads.h"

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

// Reads every slice at the stream's position into the whole scene's values; false on a short
// read. May throw std::bad_alloc.
template <typename T> bool read_whole_scene(FILE *fp, Scene *scene, VoxelBuffer<T> *values) {
  const SceneGeometry &g = scene->geometry;
  const int bits = scene->header.scn.num_of_bits;
  std::vector<unsigned char> packed(bits == 1 ? (g.columns * g.rows + 7) / 8 : 0);
  for (int z = 0; z < g.slices; ++z)
    if (!read_slice(fp, g, bits, packed.data(), values->data() + row_start(g, z, 0)))
      return false;
  return true;
}

// Bytes that the slices of g take in the file at depth bits (1, 8 or 16).
std::uint64_t slice_data_bytes(const SceneGeometry &g, int bits) {
  return slice_bytes(g, bits) * static_cast<std::uint64_t>(g.slices);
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
Failure read_open_scene(FILE *fp, const char *path, KeptVoxels kept, Scene *scene) {
  char group[6], element[6];
  const int rc = KReadHeader(fp, &scene->header, group, element);
  if ((rc >= K_NO_MEMORY && rc <= K_MISSING_TYPE1) || rc < 0)
    return Failure::bad_header;
  const SceneRecord &scn = scene->header.scn;
  if (scene->header.gen.data_type != K_DATA_IMAGE0)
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
  const std::uint64_t voxels = static_cast<std::uint64_t>(scene_voxel_count(scene->geometry));
  if (!fits_in_memory(voxels * (bits <= 8 ? 1 : 2)))
    return Failure::out_of_memory;
  // A header whose groups cannot be scanned leaves the stream anywhere: reading on would
  // describe whatever bytes happen to follow. Slices that the file cannot hold fail here, before
  // memory of the size the header claims is taken for them.
  if (KSeekData(fp, 0) != K_OK || !holds_bytes(fp, slice_data_bytes(scene->geometry, bits)))
    return Failure::cannot_read_data;
  SceneVoxels &v = scene->voxels;
  if (kept == KeptVoxels::none) {
    v.bytes_per_voxel = bits <= 8 ? 1 : 2;
    scene->data_offset = static_cast<std::uint64_t>(std::ftell(fp)); // holds_bytes checked it
    return Failure::none;
  }
  if (kept == KeptVoxels::object_rows) {
    v.bytes_per_voxel = bits <= 8 ? 1 : 2;
    const std::uint64_t rows = static_cast<std::uint64_t>(scene->geometry.rows) *
                               static_cast<std::uint64_t>(scene->geometry.slices);
    if (!fits_in_memory(rows * sizeof(RowSpan)))
      return Failure::out_of_memory;
    return read_object_rows(fp, path, bits, scene);
  }
  if (const Failure f = allocate_scene_voxels(scene->geometry, bits, &v); f != Failure::none)
    return f;
  try {
    const bool read = v.bytes_per_voxel == 1 ? read_whole_scene(fp, scene, &v.bytes)
                                             : read_whole_scene(fp, scene, &v.words);
    return read ? Failure::none : Failure::cannot_read_data;
  } catch (const std::bad_alloc &) {
    return Failure::out_of_memory;
  } catch (const std::length_error &) {
    return Failure::out_of_memory;
  }
}

} // namespace

FILE *open_regular_file(const char *path) {
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0)
    return nullptr;
  struct stat st;
  const int flags = fcntl(fd, F_GETFL);
  FILE *fp = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && flags >= 0 &&
                     fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0
                 ? fdopen(fd, "rb")
                 : nullptr;
  if (fp == nullptr)
    close(fd);
  return fp;
}

Failure read_scene(const char *path, Scene *scene, KeptVoxels kept) {
  // A scene is a file of known length: an endless stream (/dev/zero), a FIFO or a folder is none.
  FILE *fp = open_regular_file(path);
  if (fp == nullptr)
    return Failure::cannot_open_input;
  const Failure f = read_open_scene(fp, path, kept, scene);
  std::fclose(fp);
  return f;
}
