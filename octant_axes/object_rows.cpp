#include "object_rows.h"

#include "moments.h"
#include "row_scan.h"
#include "slice_reads.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

#include <sys/stat.h>

namespace {

// Each part of a scene read at the same time as others has at least this many bytes of slices:
// below that, a stream and a thread cost more than they save. Beyond four parts the kernel's
// copies from the page cache go no faster. Four parts pay even on fewer processors, as a reader
// waiting in the kernel leaves its processor to another; on one they cost nothing measurable.
constexpr std::uint64_t kPartBytes = std::uint64_t{16} << 20;
constexpr std::uint64_t kMostParts = 4;

// The kernel copies a read fastest when the buffer lies at the same offset in a page as the file
// position; a buffer a few bytes past it can make the copy several times slower.
constexpr std::size_t kPage = 4096;

// The slices first <= z < end, read by one thread through its own stream. Their values go to the
// value buffer from index first_value on, which leaves room for every voxel of the slices before,
// so that parts never overlap; runs and first-pass sums stay apart until the parts are joined in
// slice order.
struct SlicePart {
  FILE *fp = nullptr;
  int first = 0;
  int end = 0;
  std::size_t first_value = 0;
  std::size_t value_end = 0;
  std::vector<VoxelRun> runs;
  std::int64_t sx = 0;
  std::int64_t sy = 0;
  std::vector<std::int64_t> slice_weights; // of slices first, first + 1, ...
  Failure failure = Failure::none;
};

// Room for `bytes` bytes read from any file offset, placed at that offset's place in a page
// (rounded down to a multiple of `unit`, the size of the values read).
class SliceRoom {
public:
  SliceRoom(std::size_t bytes, std::size_t unit) : room_(bytes + 2 * kPage), unit_(unit) {}

  unsigned char *for_offset(std::uint64_t offset) {
    const auto base = reinterpret_cast<std::uintptr_t>(room_.data());
    const std::uintptr_t page = (base + kPage - 1) & ~std::uintptr_t{kPage - 1};
    return room_.data() + (page - base) + offset % kPage / unit_ * unit_;
  }

private:
  std::vector<unsigned char> room_;
  std::size_t unit_;
};

// Copies n values of a slice as read_part reads it to `to`, in host order.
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

// Reads the slice at file offset `offset`, where the stream stands, and returns its values, or
// null on a short read: 16-bit values still in file order, to be converted only where kept.
template <typename T>
const T *read_part_slice(FILE *fp, std::uint64_t offset, const SceneGeometry &g, int bits,
                         SliceRoom *packed, SliceRoom *values) {
  if (bits == 1) {
    T *slice = reinterpret_cast<T *>(values->for_offset(0));
    return read_slice(fp, g, bits, packed->for_offset(offset), slice) ? slice : nullptr;
  }
  T *slice = reinterpret_cast<T *>(values->for_offset(offset));
  if constexpr (sizeof(T) == 2)
    return read_slice_in_file_order(fp, g, slice) ? slice : nullptr;
  else
    return read_slice(fp, g, bits, nullptr, slice) ? slice : nullptr;
}

// Reads the slices of part, the first at file offset first_offset where its stream stands;
// values and rows are the scene's buffers.
template <typename T>
void read_part(const SceneGeometry &g, int bits, std::uint64_t first_offset, T *values,
               RowSpan *rows, SlicePart *part) {
  try {
    const std::size_t area = static_cast<std::size_t>(g.columns) * static_cast<std::size_t>(g.rows);
    SliceRoom packed(bits == 1 ? (area + 7) / 8 : 0, 1);
    SliceRoom slice_room(area * sizeof(T), sizeof(T));
    part->slice_weights.assign(static_cast<std::size_t>(part->end - part->first), 0);
    std::size_t at = part->first_value;
    std::uint64_t offset = first_offset;
    for (int z = part->first; z < part->end; ++z, offset += slice_bytes(g, bits)) {
      const T *slice = read_part_slice<T>(part->fp, offset, g, bits, &packed, &slice_room);
      if (slice == nullptr) {
        part->failure = Failure::cannot_read_data;
        return;
      }
      std::int64_t &weight = part->slice_weights[static_cast<std::size_t>(z - part->first)];
      for (int y = 0; y < g.rows; ++y) {
        // Zero is zero in either byte order: the stretch is found before any value is converted.
        const T *row = slice + static_cast<std::size_t>(y) * g.columns;
        const int x0 = first_nonzero(row, 0, g.columns);
        if (x0 == g.columns)
          continue;
        const int x1 = nonzero_end(row, x0, g.columns);
        rows[static_cast<std::size_t>(z) * g.rows + y] = {static_cast<std::int64_t>(at) - x0, x0,
                                                          x1};
        T *kept = values + at;
        to_host_order(row + x0, kept, x1 - x0);
        at += static_cast<std::size_t>(x1 - x0);
        // The object's runs and first pass while the row is at hand.
        for_each_run(kept, x1 - x0, [&](int i0, int i1) {
          part->runs.push_back({z, y, x0 + i0, x0 + i1});
          const StretchSums t = stretch_sums(x0 + i0, kept + i0, i1 - i0);
          part->sx += t.weighted_columns;
          part->sy += t.weight * y;
          weight += t.weight;
        });
      }
    }
    part->value_end = at;
  } catch (const std::bad_alloc &) {
    part->failure = Failure::out_of_memory;
  } catch (const std::length_error &) {
    part->failure = Failure::out_of_memory;
  }
}

// The first pass of the parts' slices in slice order. Each slice's weight enters as one stretch
// on row 0 with no weighted columns, so the slice sums reach mass and sz one slice after another,
// exactly as one reader adding every stretch would have them; sx and sy are integer totals.
Moments join_first_passes(const std::vector<SlicePart> &parts, const SceneGeometry &g) {
  FirstPassSums sums;
  for (const SlicePart &part : parts) {
    for (std::size_t i = 0; i < part.slice_weights.size(); ++i)
      if (part.slice_weights[i] != 0)
        add_stretch_sums(&sums, g, part.first + static_cast<int>(i), 0, {part.slice_weights[i], 0});
    sums.sx += part.sx;
    sums.sy += part.sy;
  }
  return finish_first_pass(&sums, g);
}

// Another stream on the file that fp reads, or null. path may name another file by now, which
// comparing the two files' identities catches.
FILE *open_another_stream(FILE *fp, const char *path) {
  FILE *other = open_regular_file(path);
  if (other == nullptr)
    return nullptr;
  struct stat a, b;
  if (fstat(fileno(fp), &a) != 0 || fstat(fileno(other), &b) != 0 || a.st_dev != b.st_dev ||
      a.st_ino != b.st_ino) {
    std::fclose(other);
    return nullptr;
  }
  return other;
}

// The streams of the parts: fp first, then as many others as the scene is worth and can be
// opened, each for the caller to close but fp.
std::vector<FILE *> part_streams(FILE *fp, const char *path, const SceneGeometry &g, int bits) {
  const std::uint64_t bytes = slice_bytes(g, bits) * static_cast<std::uint64_t>(g.slices);
  const auto wanted = std::min<std::uint64_t>(
      {kMostParts, static_cast<std::uint64_t>(g.slices), 1 + bytes / kPartBytes});
  std::vector<FILE *> streams = {fp};
  streams.reserve(wanted); // so that no stream is left open by a failing push_back
  while (streams.size() < wanted) {
    FILE *other = open_another_stream(fp, path);
    if (other == nullptr)
      break;
    streams.push_back(other);
  }
  return streams;
}

// Reads every part, the first on this thread and each other one on a thread of its own when one
// can be started (else here, after the first).
template <typename T>
void read_parts(const SceneGeometry &g, int bits, std::uint64_t data_start, T *values,
                RowSpan *rows, std::vector<SlicePart> *parts) {
  const auto read = [&, values, rows](SlicePart *part) {
    read_part(g, bits, data_start + slice_bytes(g, bits) * part->first, values, rows, part);
  };
  std::vector<std::thread> helpers;
  std::vector<SlicePart *> left;
  for (std::size_t p = 1; p < parts->size(); ++p) {
    try {
      helpers.emplace_back(read, &(*parts)[p]);
    } catch (const std::system_error &) {
      left.push_back(&(*parts)[p]);
    } catch (const std::bad_alloc &) {
      left.push_back(&(*parts)[p]);
    }
  }
  read(&(*parts)[0]);
  for (SlicePart *part : left)
    read(part);
  for (std::thread &helper : helpers)
    helper.join();
}

template <typename T>
Failure read_rows(const std::vector<FILE *> &streams, int bits, Scene *scene,
                  VoxelBuffer<T> *values) {
  const SceneGeometry &g = scene->geometry;
  const long data_start = std::ftell(streams[0]);
  if (data_start < 0)
    return Failure::cannot_read_data;
  RowSpans &rows = scene->voxels.rows;
  rows = RowSpans(static_cast<std::size_t>(g.rows) * g.slices); // all {0, 0, 0}: no voxel kept
  // Room for every voxel, taken as address space only: values are written only where kept, and
  // pages are used as they are.
  values->clear();
  values->resize(static_cast<std::size_t>(scene_voxel_count(g)));
  // Slices shared out evenly; every stream but the first stands at its part's first slice.
  std::vector<SlicePart> parts(streams.size());
  const int count = static_cast<int>(parts.size());
  for (int p = 0; p < count; ++p) {
    SlicePart &part = parts[static_cast<std::size_t>(p)];
    part.fp = streams[static_cast<std::size_t>(p)];
    part.first = static_cast<int>(static_cast<std::int64_t>(g.slices) * p / count);
    part.end = static_cast<int>(static_cast<std::int64_t>(g.slices) * (p + 1) / count);
    part.first_value = static_cast<std::size_t>(part.first) * g.columns * g.rows;
    if (p > 0 && KSeekData(part.fp, static_cast<long>(slice_bytes(g, bits) * part.first)) != K_OK)
      return Failure::cannot_read_data;
  }
  read_parts(g, bits, static_cast<std::uint64_t>(data_start), values->data(), rows.data(), &parts);
  for (const SlicePart &part : parts)
    if (part.failure != Failure::none)
      return part.failure;
  values->resize(parts.back().value_end);
  std::vector<VoxelRun> &runs = scene->object_runs;
  runs = std::move(parts[0].runs);
  for (std::size_t p = 1; p < parts.size(); ++p)
    runs.insert(runs.end(), parts[p].runs.begin(), parts[p].runs.end());
  scene->object_moments = join_first_passes(parts, g);
  return Failure::none;
}

} // namespace

Failure read_object_rows(FILE *fp, const char *path, int bits, Scene *scene) {
  Failure f = Failure::none;
  std::vector<FILE *> streams;
  try {
    streams = part_streams(fp, path, scene->geometry, bits);
    f = scene->voxels.bytes_per_voxel == 1 ? read_rows(streams, bits, scene, &scene->voxels.bytes)
                                           : read_rows(streams, bits, scene, &scene->voxels.words);
  } catch (const std::bad_alloc &) {
    f = Failure::out_of_memory;
  } catch (const std::length_error &) {
    f = Failure::out_of_memory;
  }
  for (std::size_t p = 1; p < streams.size(); ++p)
    std::fclose(streams[p]);
  return f;
}
