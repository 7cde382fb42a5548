#include "nifti_scene.h"

#include "gzip_range.h"
#include "input_file.h"
#include "nifti_world.h"
#include "output_file.h"
#include "quiet_stderr.h"
#include "read_at.h"

#include <nifti2_io.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Voxel i of the image's data as a double, for the integer and real types; false for the others
// (complex, RGB), which have no single value.
bool value_reader(int datatype, double (**read)(const void *, size_t)) {
  switch (datatype) {
  case DT_UINT8:
    *read = [](const void *d, size_t i) { return double(static_cast<const uint8_t *>(d)[i]); };
    return true;
  case DT_INT8:
    *read = [](const void *d, size_t i) { return double(static_cast<const int8_t *>(d)[i]); };
    return true;
  case DT_UINT16:
    *read = [](const void *d, size_t i) { return double(static_cast<const uint16_t *>(d)[i]); };
    return true;
  case DT_INT16:
    *read = [](const void *d, size_t i) { return double(static_cast<const int16_t *>(d)[i]); };
    return true;
  case DT_UINT32:
    *read = [](const void *d, size_t i) { return double(static_cast<const uint32_t *>(d)[i]); };
    return true;
  case DT_INT32:
    *read = [](const void *d, size_t i) { return double(static_cast<const int32_t *>(d)[i]); };
    return true;
  case DT_UINT64:
    *read = [](const void *d, size_t i) { return double(static_cast<const uint64_t *>(d)[i]); };
    return true;
  case DT_INT64:
    *read = [](const void *d, size_t i) { return double(static_cast<const int64_t *>(d)[i]); };
    return true;
  case DT_FLOAT32:
    *read = [](const void *d, size_t i) { return double(static_cast<const float *>(d)[i]); };
    return true;
  case DT_FLOAT64:
    *read = [](const void *d, size_t i) { return static_cast<const double *>(d)[i]; };
    return true;
  default:
    return false;
  }
}

// Whether the header asks for its values to be scaled.
bool scaled(const nifti_image &nim) {
  return nim.scl_slope != 0 && !(nim.scl_slope == 1 && nim.scl_inter == 0);
}

// Whether the file's values are the scene's voxels as they stand, so that they can be read
// straight into the volume: unscaled 8 or 16-bit unsigned values at the depth of their type.
bool values_are_voxels(const nifti_image &nim, const NiftiRequest &req) {
  return req.conversion == ImportConversion::depth && !req.rescale && !scaled(nim) &&
         ((nim.datatype == DT_UINT8 && req.bits == 8) ||
          (nim.datatype == DT_UINT16 && req.bits == 16));
}

// Where the file's voxel bytes are read to: the volume's voxels themselves when they are its
// values as they stand, else *bytes, for the conversion.
unsigned char *room_for_values(const nifti_image &nim, bool direct, VoxelGrid *volume,
                               std::vector<unsigned char> *bytes) {
  const size_t count = size_t(nim.nvox);
  if (!direct) {
    bytes->resize(count * size_t(nim.nbyper));
    return bytes->data();
  }
  if (volume->bits == 16) {
    volume->words.resize(count);
    return reinterpret_cast<unsigned char *>(volume->words.data());
  }
  volume->bytes.resize(count);
  return volume->bytes.data();
}

std::string cut_short(uint64_t wanted, uint64_t held) {
  return "is cut short: its header describes " + std::to_string(wanted) +
         " bytes of voxels, the file holds " + std::to_string(held);
}

// Reads the nbyper * nvox bytes of voxel data of the image file into the buffer that room()
// gives, once the file is known to be able to hold them: a gzip file is decompressed and checked
// to its end, other files are read as they are. The NIfTI library's own data reader fills what a
// short file lacks with zeros, so every byte is counted here.
template <typename Room>
bool read_voxel_bytes(const nifti_image &nim, const Room &room, std::string *why) {
  const uint64_t wanted = uint64_t(nim.nvox) * uint64_t(nim.nbyper);
  const uint64_t offset = uint64_t(nim.iname_offset);
  // The voxels of a header and image pair are a file of their own, refused as the header would be.
  FILE *voxels = nullptr;
  int system_error = 0;
  const InputError opened = open_input(nim.iname, &voxels, &system_error);
  struct stat st;
  if (opened != InputError::none || fstat(fileno(voxels), &st) != 0) {
    *why = std::string("its voxels ") + nim.iname + " " +
           with_system_reason(
               input_error_text(opened == InputError::none ? InputError::cannot_open : opened),
               opened == InputError::none ? errno : system_error);
    if (voxels != nullptr)
      std::fclose(voxels);
    return false;
  }
  const int fd = fileno(voxels);
  const uint64_t size = uint64_t(st.st_size);
  const bool gzipped = looks_gzipped(fd);
  bool ok = false;
  if (gzipped && offset + wanted > most_inflated_bytes(size))
    *why = "is cut short: its header describes " + std::to_string(wanted) +
           " bytes of voxels, more than its " + std::to_string(size) + " compressed bytes can hold";
  else if (!gzipped && size < offset + wanted)
    *why = cut_short(wanted, size > offset ? size - offset : 0);
  else if (gzipped)
    ok = read_gzip_range(fd, offset, wanted, room(), why);
  else if (uint64_t held = 0; const int rc = read_at(fd, room(), wanted, offset, &held))
    *why = rc < 0 ? cut_short(wanted, held) : std::string("cannot be read: ") + std::strerror(rc);
  else
    ok = true;
  std::fclose(voxels);
  return ok;
}

std::string voxel_name(size_t i, int64_t nx, int64_t ny) {
  const size_t area = size_t(nx) * size_t(ny);
  return "voxel (" + std::to_string(i % size_t(nx)) + ", " +
         std::to_string(i / size_t(nx) % size_t(ny)) + ", " + std::to_string(i / area) + ")";
}

std::string number(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// Fills the volume from the image's values; false with *why at the first value the conversion
// cannot take.
bool convert(const nifti_image &nim, const void *data, const NiftiRequest &req,
             double (*read)(const void *, size_t), VoxelGrid *v, std::string *why) {
  const bool scale = scaled(nim);
  const double largest = req.bits == 16 ? 65535 : req.bits == 8 ? 255 : 1;
  const double step = largest / (req.range[1] - req.range[0]);
  const size_t count = size_t(nim.nvox);
  if (req.bits == 16)
    v->words.resize(count);
  else
    v->bytes.resize(count);
  for (size_t i = 0; i < count; ++i) {
    double value = read(data, i);
    if (scale)
      value = nim.scl_slope * value + nim.scl_inter;
    if (req.conversion == ImportConversion::label) {
      v->bytes[i] = value == req.level;
      continue;
    }
    if (req.conversion == ImportConversion::threshold) {
      v->bytes[i] = value >= req.level;
      continue;
    }
    if (req.rescale && !std::isnan(value))
      value = std::floor(std::clamp((value - req.range[0]) * step, 0.0, largest) + 0.5);
    if (!(value >= 0 && value <= largest && value == std::floor(value))) {
      *why = voxel_name(i, nim.nx, nim.ny) + " holds " + number(value) + ", which a " +
             std::to_string(req.bits) + "-bit scene cannot hold" +
             (req.rescale ? "" : " (--rescale LOW HIGH maps a range onto it)");
      return false;
    }
    if (req.bits == 16)
      v->words[i] = uint16_t(value);
    else
      v->bytes[i] = uint8_t(value);
  }
  if (req.conversion != ImportConversion::depth &&
      std::find(v->bytes.begin(), v->bytes.end(), 1) == v->bytes.end()) {
    *why = req.conversion == ImportConversion::label
               ? "no voxel holds the label " + number(req.level)
               : "no voxel is at or above the threshold " + number(req.level);
    return false;
  }
  return true;
}

// The checks of a header before any voxel is read; false with *why.
bool header_usable(const nifti_image &nim, double (**read)(const void *, size_t),
                   std::string *why) {
  const int64_t volumes = nim.nt > 1 ? nim.nt : 1;
  if (nim.nx > 32767 || nim.ny > 32767 || nim.nz > 32767 || nim.nx < 1 || nim.ny < 1 || nim.nz < 1)
    *why = "has a size along i, j or k outside 1 to 32767";
  else if (nim.nvox != nim.nx * nim.ny * nim.nz * volumes)
    *why = "has more than four dimensions";
  else if (nim.nz * volumes > 32767)
    *why = "has more than 32767 slices in all its volumes";
  else if (!value_reader(nim.datatype, read) || nim.nbyper < 1 || nim.nbyper > 8)
    *why = "holds voxels of a type without a single value (" +
           std::string(nifti_datatype_string(nim.datatype)) + ")";
  else if (nim.iname == nullptr)
    *why = "names no file for its voxels";
  else
    return true;
  return false;
}

// Keeps only volume of a scene read with all its volumes as stacks: its slices and their world.
void keep_volume(int volume, ImportedScene *scene) {
  VoxelGrid &v = scene->volume;
  SceneWorld &w = scene->world;
  const int per_volume = w.stack_slices[0];
  const size_t area = size_t(v.width) * size_t(v.height) * size_t(per_volume);
  const size_t first = area * size_t(volume);
  if (v.bits == 16)
    v.words = std::vector<uint16_t>(v.words.begin() + first, v.words.begin() + first + area);
  else
    v.bytes = std::vector<uint8_t>(v.bytes.begin() + first, v.bytes.begin() + first + area);
  v.slices = per_volume;
  keep_volume_world(volume, &w);
}

} // namespace

bool read_nifti_scene(const NiftiRequest &asked, ImportedScene *scene, std::string *mapping,
                      std::string *why) {
  NiftiRequest req = asked;
  // The NIfTI library opens the file again itself; this refuses what it must not be given.
  FILE *probe = nullptr;
  if (const InputError opened = open_input(req.path, &probe); opened != InputError::none) {
    *why = input_error_text(opened);
    return false;
  }
  std::fclose(probe);
  nifti_image *nim;
  {
    const QuietStderr quiet; // the tool's message says what went wrong
    nifti_set_debug_level(0);
    nim = nifti_image_read(req.path, 0);
  }
  if (nim == nullptr) {
    *why = "cannot be read as a NIfTI-1 or NIfTI-2 file";
    return false;
  }
  double (*read)(const void *, size_t) = nullptr;
  std::vector<unsigned char> bytes;
  bool ok = header_usable(*nim, &read, why);
  const int64_t volumes = nim->nt > 1 ? nim->nt : 1;
  ok = ok && volume_exists(volumes, req.volume, why);
  if (req.conversion == ImportConversion::depth && req.bits == 0)
    req.bits = nim->datatype == DT_UINT8 && !scaled(*nim) ? 8 : 16;
  NiftiWorld world;
  ok = ok && nifti_world(*nim, &world, why);
  if (ok) {
    scene->world = std::move(world.world);
    scene->space = world.space > 0 ? space_text(world.space) : "";
    scene->warning = world.space > 0 ? "" : kNoOrientationWarning;
  }
  if (ok) {
    VoxelGrid &volume = scene->volume;
    const int slices = int(nim->nz * (nim->nt > 1 ? nim->nt : 1));
    volume = VoxelGrid{int(nim->nx), int(nim->ny), slices, req.bits, {}, {}};
    const bool direct = values_are_voxels(*nim, req);
    // Sized once the file is known to hold the voxels: a header may claim any size.
    unsigned char *values = nullptr;
    ok = read_voxel_bytes(
        *nim, [&] { return values = room_for_values(*nim, direct, &volume, &bytes); }, why);
    if (ok && nim->byteorder != nifti_short_order() && nim->swapsize > 1)
      nifti_swap_Nbytes(nim->nvox, nim->swapsize, values);
    if (ok && !direct)
      ok = convert(*nim, bytes.data(), req, read, &volume, why);
  }
  if (ok && req.volume >= 0 && volumes > 1)
    keep_volume(req.volume, scene);
  if (ok && req.rescale)
    *mapping = "values " + number(req.range[0]) + " to " + number(req.range[1]) +
               " mapped linearly onto 0 to " + (req.bits == 16 ? "65535" : "255") +
               ", rounded, the values outside clipped";
  nifti_image_free(nim);
  return ok;
}
