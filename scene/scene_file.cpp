/*
 * Moves whole scenes between files and VoxelGrid, one slice at a time. Reading goes from the
 * opened file through the header to scene_geometry, which sets the shape that read_scene_data then
 * uses to check the file's length and to size the vectors. Writing checks the volume against its
 * shape, puts header and slices into a temporary output, and lets commit_output finish and rename
 * it. 1-bit voxels are packed and unpacked on the way, so the grid holds one byte for each of
 * them. Library results travel as ints up to read_scene and write_scene_file, where they become
 * SceneError values.
 */
#include "scene_file.h"

#include "bit_packing.h"
#include "input_file.h"
#include "output_file.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <sys/stat.h>

// A KORALIN_ENV that is set decides the folder named here, whether or not that folder exists; the
// library is asked for its installed folder only when the variable is unset.
std::string missing_dictionaries_text() {
  std::string text = "needs the data dictionaries, which are not found in ";
  if (const char *env = std::getenv("KORALIN_ENV"); env != nullptr)
    return text + env + "/FILES (named by KORALIN_ENV)";
  char installed[PATH_MAX];
  if (KInstalledDictionaryFolder(installed, sizeof installed) != K_OK)
    return "needs the data dictionaries: set KORALIN_ENV to the folder that holds FILES";
  return text + installed + "/FILES (set KORALIN_ENV to the folder that holds FILES)";
}

// Looks only under KORALIN_ENV: with the variable unset the answer is false, whatever the
// installed folder holds.
bool scene_dictionary_found() {
  const char *env = std::getenv("KORALIN_ENV");
  if (env == nullptr)
    return false;
  // As the library loads it: a FIFO or device there is no dictionary either.
  const std::string path = std::string(env) + "/FILES/SCENE_V1.0.SPC";
  FILE *fp = nullptr;
  if (open_input(path.c_str(), &fp) != InputError::none)
    return false;
  std::fclose(fp);
  return true;
}

// The switch has no default label, so a compiler that checks enum switches can point out a new
// error without a text. The return after it serves values outside the enum.
std::string scene_error_text(SceneError error) {
  switch (error) {
  case SceneError::none:
    return "no error";
  case SceneError::cannot_open:
    return "cannot be opened";
  case SceneError::not_a_scene:
    return "is not a readable file of the image format";
  case SceneError::missing_dictionary:
    return missing_dictionaries_text();
  case SceneError::not_image0:
    return "is not a scene of data type 0";
  case SceneError::unsupported_bits:
    return "has a voxel depth other than 1, 8 or 16 bits";
  case SceneError::bad_geometry:
    return "has no usable slice size or slice count";
  case SceneError::short_data:
    return "holds less data than its header describes";
  case SceneError::no_memory:
    return "is too large to hold in memory";
  case SceneError::cannot_create:
    return "cannot be created";
  case SceneError::cannot_write:
    return "cannot be written";
  case SceneError::not_a_file:
    return input_error_text(InputError::not_regular);
  case SceneError::not_regular:
    return output_error_text(OutputError::not_regular);
  }
  return "unknown error";
}

// K_MISSING_TYPE1 is not in this list, so read_scene and write_scene refuse a header that lacks
// such items, although write_scene_content carries on past that result and writes the voxels.
bool header_result_usable(int result) {
  return result == K_OK || result == K_MISSING_TYPE1D || result == K_MISSING_TYPE2;
}

// Every check comes before the first assignment, so on an error *volume keeps the shape it had.
// The voxel vectors are not touched in either case.
SceneError scene_geometry(const FileHeader &header, VoxelGrid *volume) {
  const SceneRecord &scn = header.scn;
  if (header.gen.data_type != K_DATA_IMAGE0)
    return SceneError::not_image0;
  if (!scn.num_of_bits_valid ||
      (scn.num_of_bits != 1 && scn.num_of_bits != 8 && scn.num_of_bits != 16))
    return SceneError::unsupported_bits;
  long slices = 0;
  if (scn.num_of_subscenes == nullptr)
    return SceneError::bad_geometry;
  // For dimension 4, element 0 is the number of stacks and the elements after it are their slice
  // counts: {2, 20, 30} gives 50 slices. For dimension 3, element 0 is itself the slice count.
  if (scn.dimension == 3)
    slices = scn.num_of_subscenes[0];
  else if (scn.dimension == 4)
    for (int stack = 1; stack <= scn.num_of_subscenes[0]; ++stack)
      slices += scn.num_of_subscenes[stack];
  else
    return SceneError::bad_geometry;
  // xysize and the counts are shorts, so the voxel count stays far below the range of size_t.
  if (scn.xysize[0] <= 0 || scn.xysize[1] <= 0 || slices <= 0 || slices > INT_MAX)
    return SceneError::bad_geometry;
  volume->width = scn.xysize[0];
  volume->height = scn.xysize[1];
  // The comparison with INT_MAX above keeps this narrowing exact.
  volume->slices = int(slices);
  volume->bits = scn.num_of_bits;
  return SceneError::none;
}

namespace {

size_t slice_area(const VoxelGrid &v) {
  return size_t(v.width) * size_t(v.height);
}

// Bytes the voxels take in the data part: 1-bit slices each start on a new byte.
size_t data_bytes(const VoxelGrid &v) {
  const size_t area = slice_area(v), slices = size_t(v.slices);
  // Packing rounds up per slice, not over the whole volume: two 1-bit slices of 3 x 3 voxels take
  // 2 bytes each, 4 in all, where 18 bits run together would take 3.
  if (v.bits == 1)
    return packed_size(area) * slices;
  return area * slices * (v.bits == 16 ? 2 : 1);
}

// KReadData and KWriteData count items in an int; one slice of at most 32767 x 32767 voxels fits.
SceneError read_slices(FILE *fp, VoxelGrid *v) {
  // The shape in *v must be set already. Slice z starts at element z * area of the vector, which
  // gets its full size before the first read, so a read that fails midway leaves a full-sized
  // vector with only the earlier slices filled in.
  const size_t area = slice_area(*v);
  int got = 0;
  if (v->bits == 1) {
    // One buffer of a single packed slice serves all slices, since each is unpacked before the
    // next is read.
    std::vector<uint8_t> packed(packed_size(area));
    v->bytes.resize(area * size_t(v->slices));
    for (int z = 0; z < v->slices; ++z) {
      if (KReadData(packed.data(), 1, int(packed.size()), fp, &got) != K_OK)
        return SceneError::short_data;
      unpack_bits(packed.data(), area, v->bytes.data() + size_t(z) * area);
    }
  } else if (v->bits == 8) {
    v->bytes.resize(area * size_t(v->slices));
    for (int z = 0; z < v->slices; ++z)
      if (KReadData(v->bytes.data() + size_t(z) * area, 1, int(area), fp, &got) != K_OK)
        return SceneError::short_data;
  } else {
    // The item size is 2 here and area counts voxels, not bytes.
    v->words.resize(area * size_t(v->slices));
    for (int z = 0; z < v->slices; ++z)
      if (KReadData(v->words.data() + size_t(z) * area, 2, int(area), fp, &got) != K_OK)
        return SceneError::short_data;
  }
  return SceneError::none;
}

// The library's result of the first write that fails, else 0.
int write_slices(FILE *fp, const VoxelGrid &v) {
  // Mirrors read_slices. The vectors are indexed by the shape alone, so the caller must make sure
  // they hold width * height * slices voxels; with 0 slices nothing is written and the result is
  // K_OK.
  const size_t area = slice_area(v);
  int put = 0;
  std::vector<uint8_t> packed(v.bits == 1 ? packed_size(area) : 0);
  for (int z = 0; z < v.slices; ++z) {
    const size_t first = size_t(z) * area;
    int rc;
    if (v.bits == 1) {
      pack_bits(v.bytes.data() + first, area, packed.data());
      rc = KWriteData(packed.data(), 1, int(packed.size()), fp, &put);
    } else if (v.bits == 8) {
      rc = KWriteData(v.bytes.data() + first, 1, int(area), fp, &put);
    } else {
      rc = KWriteData(v.words.data() + first, 2, int(area), fp, &put);
    }
    if (rc != K_OK)
      return rc;
  }
  return K_OK;
}

// Guards write_slices, which does not check vector lengths itself: a 16-bit volume of 4 x 3 x 2
// must hold exactly 24 words. The SHRT_MAX limits match the short xysize of the header and keep a
// slice's voxel count within int. Callers of write_scene_content do not pass through this check.
bool volume_is_consistent(const VoxelGrid &v) {
  if (v.width <= 0 || v.height <= 0 || v.slices <= 0 || v.width > SHRT_MAX || v.height > SHRT_MAX)
    return false;
  const size_t count = slice_area(v) * size_t(v.slices);
  if (v.bits == 1 || v.bits == 8)
    return v.bytes.size() == count;
  return v.bits == 16 && v.words.size() == count;
}

} // namespace

SceneError read_scene_data(FILE *fp, VoxelGrid *volume) {
  if (KSeekData(fp, 0) != K_OK)
    return SceneError::short_data;
  // A header that claims more voxels than the file holds is refused before memory of that size
  // is asked for.
  const long start = std::ftell(fp);
  struct stat st;
  // The tests of start and st_size come first because a negative difference would turn into a huge
  // size_t and pass as enough data. Bytes beyond the voxels are accepted.
  if (start < 0 || fstat(fileno(fp), &st) != 0 || st.st_size < start ||
      size_t(st.st_size - start) < data_bytes(*volume))
    return SceneError::short_data;
  // 1-bit voxels take up to eight times their file size once unpacked, so a file that passes the
  // length check can still ask for too much memory. Turning the exception into a result here also
  // lets read_scene reach its fclose.
  try {
    return read_slices(fp, volume);
  } catch (const std::bad_alloc &) {
    return SceneError::no_memory;
  }
}

// When the file cannot be opened, *header and *header_result are left as they were. Once it is
// open, the header, shape and voxel steps record their error instead of returning, so that they
// share the one fclose.
SceneError read_scene(const char *path, FileHeader *header, int *header_result, VoxelGrid *volume) {
  FILE *fp = nullptr;
  if (const InputError opened = open_input(path, &fp); opened != InputError::none)
    return opened == InputError::not_regular ? SceneError::not_a_file : SceneError::cannot_open;
  char group[8] = "", element[8] = "";
  *header_result = KReadHeader(fp, header, group, element);
  SceneError error = SceneError::none;
  // Tested before header_result_usable, which is false for these two results as well and would
  // have them reported as not_a_scene.
  if (*header_result == K_NO_ENVIRONMENT || *header_result == K_NO_DICTIONARY)
    error = SceneError::missing_dictionary;
  else if (!header_result_usable(*header_result))
    error = SceneError::not_a_scene;
  else
    error = scene_geometry(*header, volume);
  if (error == SceneError::none)
    error = read_scene_data(fp, volume);
  std::fclose(fp);
  return error;
}

int write_scene_header(FILE *fp, const FileHeader &header) {
  char group[8] = "", element[8] = "";
  const int rc = KWriteHeader(fp, &header, group, element);
  // Other results below K_MISSING_TYPE1 end the work here. From K_MISSING_TYPE1 up the stream is
  // still moved to the voxels and rc is handed on for the caller to judge.
  if (rc != K_OK && rc < K_MISSING_TYPE1)
    return rc;
  const int seek = KSeekData(fp, 0);
  return seek != K_OK ? seek : rc;
}

int write_scene_content(FILE *fp, const FileHeader &header, const VoxelGrid &volume) {
  const int rc = write_scene_header(fp, header);
  if (rc != K_OK && rc < K_MISSING_TYPE1)
    return rc;
  const int slices = write_slices(fp, volume);
  // A failed voxel write outranks the header's result, which would otherwise hide it behind a mere
  // absent item.
  return slices != K_OK ? slices : rc;
}

bool finish_scene_stream(FILE *fp) {
  // A failed data write shows here first, while the stream is surely still open.
  if (std::fflush(fp) != 0 || std::ferror(fp)) {
    // KCloseData is not reached on this path, so the lengths are not filled in and the file must
    // be discarded.
    std::fclose(fp);
    return false;
  }
  const int rc = KCloseData(fp);
  if (rc == K_OK)
    return true;
  // KCloseData leaves the stream open on failure, except that a 3 may also come from its own
  // fclose; that stream is left alone rather than risk freeing it twice.
  if (rc != K_SHORT_WRITE)
    std::fclose(fp);
  return false;
}

namespace {

// The OutputFile belongs to write_scene, so its system_error can still be read after this function
// has returned an error.
SceneError write_scene_file(const char *path, const FileHeader &header, const VoxelGrid &volume,
                            OutputFile *out) {
  if (const SceneError opened = scene_error_of(open_output(path, out)); opened != SceneError::none)
    return opened;
  int rc;
  try {
    rc = write_scene_content(out->stream, header, volume);
  } catch (const std::bad_alloc &) {
    return SceneError::no_memory; // out removes its temporary file
  }
  if (rc == K_NO_ENVIRONMENT || rc == K_NO_DICTIONARY)
    return SceneError::missing_dictionary;
  if (!header_result_usable(rc)) {
    // errno is kept only when the stream itself reports an error; a header refused by the library
    // for its contents would otherwise be blamed on some unrelated system call.
    if (std::ferror(out->stream))
      out->system_error = errno;
    return SceneError::cannot_write;
  }
  // finish_scene_stream takes the place of a plain close, and its false result becomes the
  // commit's failure.
  return scene_error_of(commit_output(out, finish_scene_stream));
}

} // namespace

SceneError scene_error_of(OutputError error) {
  switch (error) {
  case OutputError::none:
    return SceneError::none;
  case OutputError::not_regular:
    return SceneError::not_regular;
  case OutputError::cannot_create:
    return SceneError::cannot_create;
  case OutputError::cannot_write:
    // Shares the last return with values outside the enum.
    break;
  }
  return SceneError::cannot_write;
}

SceneError write_scene(const char *path, const FileHeader &header, const VoxelGrid &volume,
                       int *system_error) {
  // Refused before open_output, so no file is created for a volume whose voxels do not match its
  // shape.
  if (!volume_is_consistent(volume))
    return SceneError::cannot_write;
  OutputFile out;
  const SceneError error = write_scene_file(path, header, volume, &out);
  if (system_error != nullptr)
    *system_error = error == SceneError::none ? 0 : out.system_error;
  return error;
}

namespace {

// Blocks of a fixed length with narrow counters of their own, which the compiler turns into
// vector instructions: a volume of bytes is counted three times faster than one at a time.
template <typename T> VoxelStats stats_of(const std::vector<T> &voxels) {
  VoxelStats s{voxels.size(), 0, 0, 0};
  if (voxels.empty())
    return s;
  // A block has at most 4096 zeros, which fits the uint16_t counter below; a block longer than
  // 65535 voxels could wrap it.
  constexpr size_t kBlock = 4096;
  const T *v = voxels.data();
  const size_t n = voxels.size();
  // Starting from the first voxel instead of 0 keeps the minimum right for a volume without zeros:
  // voxels 5, 9, 7 give 5 and 9.
  T smallest = v[0], largest = v[0];
  size_t zeros = 0, start = 0;
  for (; start + kBlock <= n; start += kBlock) {
    const T *block = v + start;
    uint16_t block_zeros = 0; // the narrowest counter that holds a block's count
    T low = smallest, high = largest;
    for (size_t i = 0; i < kBlock; ++i) {
      block_zeros = uint16_t(block_zeros + (block[i] == 0));
      low = block[i] < low ? block[i] : low;
      high = block[i] > high ? block[i] : high;
    }
    zeros += block_zeros;
    smallest = low;
    largest = high;
  }
  // Takes the voxels after the last full block: of 10000, two blocks cover 8192 and this loop the
  // other 1808. A volume shorter than one block is counted here entirely.
  for (size_t i = start; i < n; ++i) {
    zeros += v[i] == 0;
    smallest = std::min(smallest, v[i]);
    largest = std::max(largest, v[i]);
  }
  s.nonzero = n - zeros;
  s.smallest = smallest;
  s.largest = largest;
  return s;
}

} // namespace

// 1-bit voxels are held unpacked in bytes, so they share the 8-bit path.
VoxelStats voxel_stats(const VoxelGrid &volume) {
  return volume.bits == 16 ? stats_of(volume.words) : stats_of(volume.bytes);
}
