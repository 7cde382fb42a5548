/*
 * Reads a NIfTI file into a scene: its voxel values, its placement in the world and a text on the
 * value mapping. read_nifti_scene takes only the header through the NIfTI library; header_usable
 * then bounds the sizes and picks a reader for the voxel type, nifti_world supplies the geometry,
 * and read_voxel_bytes fetches the data through zlib. The bytes are brought to the machine's byte
 * order before convert turns them into depth values or a mask. The later steps rely on the sizes
 * and type checked first, and a failure skips the steps after it.
 */
#include "import_voxels.h"
#include "nifti_world.h"
#include "quiet_stderr.h"

#include <nifti2_io.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// Voxel i of the image's data as a double, for the integer and real types; false for the others
// (complex, RGB), which have no single value.
bool value_reader(int datatype, double (**read)(const void *, size_t)) {
  // The lambdas capture nothing and so convert to plain function pointers. The data must already
  // be in the machine's byte order, and 64-bit integers beyond 2^53 may be rounded on becoming a
  // double.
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

// zlib's message without the file name it starts with (the tool's message names the file).
std::string zlib_reason(gzFile gz, const char *path) {
  int code = Z_OK;
  const char *text = gzerror(gz, &code);
  // For Z_ERRNO the cause lies in errno, so this has to run before gzclose_r or another call
  // changes it; zlib's own text belongs to gz as well.
  if (code == Z_ERRNO)
    return std::strerror(errno);
  std::string reason = text != nullptr && *text != '\0' ? text : "unknown error";
  const std::string prefix = std::string(path) + ": ";
  return reason.compare(0, prefix.size(), prefix) == 0 ? reason.substr(prefix.size()) : reason;
}

// Reads the nbyper * nvox bytes of voxel data from the image file through zlib, which reads plain
// files as they are. The NIfTI library's own data reader fills what a short file lacks with
// zeros, so every byte is counted here; memory grows only with bytes that really arrive.
bool read_voxel_bytes(const nifti_image &nim, std::vector<unsigned char> *bytes, std::string *why) {
  const uint64_t wanted = uint64_t(nim.nvox) * uint64_t(nim.nbyper);
  // Cleared so that a failed gzopen which leaves it at 0 can be told apart as a lack of memory.
  errno = 0;
  gzFile gz = gzopen(nim.iname, "rb");
  if (gz == nullptr) {
    *why = std::string("its voxels cannot be opened (") + nim.iname + ": " +
           (errno != 0 ? std::strerror(errno) : "out of memory") + ")";
    return false;
  }
  const auto cut_short = [&](uint64_t held) {
    *why = "is cut short: its header describes " + std::to_string(wanted) +
           " bytes of voxels, the file holds " + std::to_string(held);
    gzclose_r(gz);
    return false;
  };
  if (gzseek(gz, z_off_t(nim.iname_offset), SEEK_SET) != z_off_t(nim.iname_offset))
    return cut_short(0);
  struct stat st;
  // A plain file's length is known, so a short one is refused before the buffer grows: with offset
  // 352, 24 bytes wanted and a file of 360 bytes, 8 are held. The size of a compressed file does
  // not tell how much it unpacks to, so there the loop below decides.
  if (gzdirect(gz) && stat(nim.iname, &st) == 0 &&
      uint64_t(st.st_size) < uint64_t(nim.iname_offset) + wanted)
    return cut_short(uint64_t(st.st_size) > uint64_t(nim.iname_offset)
                         ? uint64_t(st.st_size) - uint64_t(nim.iname_offset)
                         : 0);
  uint64_t held = 0;
  while (held < wanted) {
    // At most 4 MiB a turn, which fits gzread's unsigned length and int result. The buffer never
    // grows past wanted and has exactly that size once all bytes are in.
    const uint64_t chunk = std::min<uint64_t>(wanted - held, uint64_t(1) << 22);
    bytes->resize(size_t(held + chunk));
    const int got = gzread(gz, bytes->data() + held, unsigned(chunk));
    if (got < 0) {
      *why = "cannot be read: " + zlib_reason(gz, nim.iname);
      gzclose_r(gz);
      return false;
    }
    if (got == 0)
      break;
    held += uint64_t(got);
  }
  if (held < wanted) {
    // gzread also ends at an error it only records; name that rather than a short file.
    int code = Z_OK;
    gzerror(gz, &code);
    // Z_BUF_ERROR stands for a compressed stream that ends too early, so it is reported as a short
    // file.
    if (code != Z_OK && code != Z_BUF_ERROR) {
      *why = "cannot be read: " + zlib_reason(gz, nim.iname);
      gzclose_r(gz);
      return false;
    }
    return cut_short(held);
  }
  if (gzclose_r(gz) != Z_OK) {
    *why = "cannot be read: closing it failed";
    return false;
  }
  return true;
}

// Undoes i = x + nx * (y + ny * z): with nx 3 and ny 2, index 3 is voxel (0, 1, 0). In a 4-D file
// the third number counts on through the volumes.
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
bool convert(const nifti_image &nim, const void *data, const ImportRequest &req,
             double (*read)(const void *, size_t), SceneVolume *v, std::string *why) {
  // In NIfTI a slope of 0 means unscaled, and slope 1 with intercept 0 changes nothing.
  const bool scaled = nim.scl_slope != 0 && !(nim.scl_slope == 1 && nim.scl_inter == 0);
  const double largest = req.bits == 16 ? 65535 : req.bits == 8 ? 255 : 1;
  const double step = largest / (req.range[1] - req.range[0]);
  const size_t count = size_t(nim.nvox);
  if (req.bits == 16)
    v->words.resize(count);
  else
    v->bytes.resize(count);
  for (size_t i = 0; i < count; ++i) {
    double value = read(data, i);
    if (scaled)
      value = nim.scl_slope * value + nim.scl_inter;
    // Label and threshold are compared with the value after scaling. NaN equals no label and
    // reaches no threshold, so it becomes 0.
    if (req.conversion == ImportConversion::label) {
      v->bytes[i] = value == req.level;
      continue;
    }
    if (req.conversion == ImportConversion::threshold) {
      v->bytes[i] = value >= req.level;
      continue;
    }
    // Clipping comes before rounding, so the result stays within the depth: for 0 to 510 onto 8
    // bits step is 0.5, 101 gives 50.5 and then 51, and 600 gives 255. NaN is left as it is for
    // the next check.
    if (req.rescale && !std::isnan(value))
      value = std::floor(std::clamp((value - req.range[0]) * step, 0.0, largest) + 0.5);
    // Written as a negation so that NaN fails too. Past this check the value is whole and in
    // range, so the casts below lose nothing.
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
  // The sizes are bounded before they are multiplied below. The slice limit covers all volumes
  // together, which lets read_nifti_scene narrow the total to int.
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

} // namespace

bool read_nifti_scene(const ImportRequest &req, ImportedScene *scene, std::string *mapping,
                      std::string *why) {
  struct stat st;
  if (stat(req.input, &st) != 0 || access(req.input, R_OK) != 0) {
    *why = "cannot be opened";
    return false;
  }
  if (!S_ISREG(st.st_mode)) { // a FIFO would block and a device may never end
    *why = "is not a regular file";
    return false;
  }
  nifti_image *nim;
  {
    const QuietStderr quiet; // the tool's message says what went wrong
    nifti_set_debug_level(0);
    // The 0 asks for the header alone; read_voxel_bytes reads the voxels later and counts their
    // bytes.
    nim = nifti_image_read(req.input, 0);
  }
  if (nim == nullptr) {
    *why = "cannot be read as a NIfTI-1 or NIfTI-2 file";
    return false;
  }
  double (*read)(const void *, size_t) = nullptr;
  std::vector<unsigned char> bytes;
  // From here on a failure only clears ok instead of returning, so that nifti_image_free below is
  // still reached.
  bool ok = header_usable(*nim, &read, why);
  NiftiWorld world;
  ok = ok && nifti_world(*nim, &world, why);
  if (ok) {
    scene->world = std::move(world.world);
    scene->space = world.space > 0 ? space_text(world.space) : "";
    scene->warning = world.space > 0 ? "" : kNoOrientationWarning;
  }
  ok = ok && read_voxel_bytes(*nim, &bytes, why);
  if (ok) {
    // read_voxel_bytes delivers the file's own byte order, as the library's loader, which would
    // have swapped it, is not used. One-byte types need no swap.
    if (nim->byteorder != nifti_short_order() && nim->swapsize > 1)
      nifti_swap_Nbytes(nim->nvox, nim->swapsize, bytes.data());
    // Volumes follow one another as further slices: 3 volumes of 40 slices give 120.
    const int slices = int(nim->nz * (nim->nt > 1 ? nim->nt : 1));
    scene->volume = SceneVolume{int(nim->nx), int(nim->ny), slices, req.bits, {}, {}};
    ok = convert(*nim, bytes.data(), req, read, &scene->volume, why);
  }
  if (ok && req.rescale)
    *mapping = "values " + number(req.range[0]) + " to " + number(req.range[1]) +
               " mapped linearly onto 0 to " + (req.bits == 16 ? "65535" : "255") +
               ", rounded, the values outside clipped";
  nifti_image_free(nim);
  return ok;
}
