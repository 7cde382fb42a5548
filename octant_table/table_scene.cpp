#include "table_scene.h"

#include "input_file.h"
#include "read_at.h"
#include "scene_file.h"

#include "slice_reads.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The octant core's reader refuses a file that cannot be opened and one that is not regular alike;
// asking again tells the two apart.
std::string open_failure_text(const char *path) {
  FILE *fp = nullptr;
  const InputError error = open_input(path, &fp);
  if (fp != nullptr)
    std::fclose(fp);
  return error == InputError::not_regular ? std::string(input_error_text(error))
                                          : scene_error_text(SceneError::cannot_open);
}

std::string read_failure_text(const char *path, Failure f) {
  switch (f) {
  case Failure::cannot_open_input:
    return open_failure_text(path);
  case Failure::bad_header:
    // The reader does not tell a refused header from dictionaries that cannot be loaded, so the
    // scene dictionary's absence is checked here.
    return scene_error_text(scene_dictionary_found() ? SceneError::not_a_scene
                                                     : SceneError::missing_dictionary);
  case Failure::not_image0:
    return scene_error_text(SceneError::not_image0);
  case Failure::bad_scene_size:
    return scene_error_text(SceneError::bad_geometry);
  case Failure::unreadable_depth:
    return scene_error_text(SceneError::unsupported_bits);
  case Failure::cannot_read_data:
    return scene_error_text(SceneError::short_data);
  case Failure::out_of_memory:
    return scene_error_text(SceneError::no_memory);
  default:
    return "cannot be read";
  }
}

// An open file, closed when the last of its readers is gone.
struct OpenFile {
  int fd;
  ~OpenFile() {
    close(fd);
  }
};

// The kernel copies a read fastest when the buffer lies at the same offset in a page as the file
// position: where in room (resized to hold them) `bytes` bytes read from offset go, rounded down
// to a multiple of unit, the size of the values read.
unsigned char *room_for(std::vector<unsigned char> *room, std::uint64_t bytes, std::uint64_t offset,
                        std::size_t unit) {
  constexpr std::size_t kPage = 4096;
  room->resize(static_cast<std::size_t>(bytes) + 2 * kPage);
  const auto base = reinterpret_cast<std::uintptr_t>(room->data());
  const std::uintptr_t page = (base + kPage - 1) & ~std::uintptr_t{kPage - 1};
  return room->data() + (page - base) + offset % kPage / unit * unit;
}

} // namespace

bool open_label_slices(const char *path, const TableScene &scene, LabelSlices *slices,
                       std::string *why) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *why = scene_error_text(SceneError::cannot_open);
    return false;
  }
  const auto file = std::make_shared<OpenFile>(fd);
  const SceneGeometry &g = scene.geometry;
  const int bits = scene.bits;
  const std::uint64_t first = scene.data_offset, bytes = slice_bytes(g, bits);
  const std::size_t area = static_cast<std::size_t>(g.columns) * static_cast<std::size_t>(g.rows);
  slices->bytes_per_voxel = bits == 16 ? 2 : 1;
  slices->read = [file, g, bits, first, bytes, area](int z, std::vector<unsigned char> *room,
                                                     const void **values) {
    const std::uint64_t offset = first + bytes * static_cast<std::uint64_t>(z);
    // A 1-bit slice is unpacked after its packed bytes.
    unsigned char *at =
        room_for(room, bits == 1 ? bytes + area : bytes, offset, bits == 16 ? 2 : 1);
    if (read_at(file->fd, at, bytes, offset) != 0)
      throw std::runtime_error(scene_error_text(SceneError::short_data));
    if (bits == 1) {
      unpack_bits(at, area, at + bytes, 0, 1);
      at += bytes;
    } else if (bits == 16) {
      // The file holds the most significant byte first.
      auto *words = reinterpret_cast<std::uint16_t *>(at);
      for (std::size_t i = 0; i < area; ++i)
        words[i] = static_cast<std::uint16_t>(__builtin_bswap16(words[i]));
    }
    *values = at;
  };
  return true;
}

bool read_table_scene(const char *path, KeptVoxels kept, TableScene *scene, std::string *why) {
  Scene read;
  if (const Failure f = read_scene(path, &read, kept); f != Failure::none) {
    *why = read_failure_text(path, f);
    return false;
  }
  scene->header = read.header;
  scene->geometry = std::move(read.geometry);
  scene->voxels = std::move(read.voxels);
  scene->bits = read.header.scn.num_of_bits;
  scene->frame = report_frame(read.header.scn);
  scene->object_runs = std::move(read.object_runs);
  scene->object_moments = read.object_moments;
  scene->data_offset = read.data_offset;
  return true;
}

bool on_same_grid(const TableScene &a, const TableScene &b) {
  const SceneGeometry &g = a.geometry, &h = b.geometry;
  if (g.columns != h.columns || g.rows != h.rows || g.slices != h.slices ||
      g.pixel_width != h.pixel_width || g.pixel_height != h.pixel_height ||
      g.slice_locations != h.slice_locations)
    return false;
  // The corners of the grid land in the same places of the world.
  for (int corner = 0; corner < 8; ++corner) {
    const double scene[3] = {(corner & 1) * g.pixel_width * std::max(0, g.columns - 1),
                             (corner >> 1 & 1) * g.pixel_height * std::max(0, g.rows - 1),
                             g.slices == 0 ? 0
                                           : g.slice_locations[(corner >> 2 & 1) * (g.slices - 1)]};
    double p[3], q[3];
    KWorldPoint(&a.frame, scene, p);
    KWorldPoint(&b.frame, scene, q);
    for (int j = 0; j < 3; ++j)
      if (!(std::fabs(p[j] - q[j]) <= 1e-6))
        return false;
  }
  return true;
}
