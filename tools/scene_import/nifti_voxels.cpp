#include "import_voxels.h"

#include <nifti1_io.h>

#include <cmath>
#include <cstdint>
#include <cstring>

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

double positive_or_one(float size) {
  return std::isfinite(size) && size > 0 ? double(size) : 1.0;
}

std::string voxel_name(size_t i, int nx, int ny) {
  const size_t area = size_t(nx) * size_t(ny);
  return "voxel (" + std::to_string(i % size_t(nx)) + ", " +
         std::to_string(i / size_t(nx) % size_t(ny)) + ", " + std::to_string(i / area) + ")";
}

// Fills the volume from the image's values; false with *why at the first value the conversion
// cannot take.
bool convert(const nifti_image &nim, const ImportRequest &req, double (*read)(const void *, size_t),
             SceneVolume *v, std::string *why) {
  const bool scaled = nim.scl_slope != 0 && !(nim.scl_slope == 1 && nim.scl_inter == 0);
  const double largest = req.bits == 16 ? 65535 : req.bits == 8 ? 255 : 1;
  if (req.bits == 16)
    v->words.resize(nim.nvox);
  else
    v->bytes.resize(nim.nvox);
  for (size_t i = 0; i < nim.nvox; ++i) {
    double value = read(nim.data, i);
    if (scaled)
      value = double(nim.scl_slope) * value + double(nim.scl_inter);
    if (req.conversion == ImportConversion::label) {
      v->bytes[i] = value == req.level;
      continue;
    }
    if (req.conversion == ImportConversion::threshold) {
      v->bytes[i] = value >= req.level;
      continue;
    }
    if (!(value >= 0 && value <= largest && value == std::floor(value))) {
      char text[64];
      std::snprintf(text, sizeof text, "%g", value);
      *why = voxel_name(i, nim.nx, nim.ny) + " holds " + text + ", which a " +
             std::to_string(req.bits) + "-bit scene cannot hold";
      return false;
    }
    if (req.bits == 16)
      v->words[i] = uint16_t(value);
    else
      v->bytes[i] = uint8_t(value);
  }
  return true;
}

} // namespace

bool read_nifti_scene(const ImportRequest &req, ImportedScene *scene, std::string *why) {
  nifti_set_debug_level(0); // our own message says what went wrong
  nifti_image *nim = nifti_image_read(req.input, 1);
  if (nim == nullptr || nim->data == nullptr) {
    if (nim != nullptr)
      nifti_image_free(nim);
    *why = "cannot be read as a NIfTI-1 file";
    return false;
  }
  double (*read)(const void *, size_t) = nullptr;
  bool ok = false;
  if (nim->nx > 32767 || nim->ny > 32767 || nim->nz > 32767 || nim->nx < 1 || nim->ny < 1 ||
      nim->nz < 1)
    *why = "has a size along i, j or k outside 1 to 32767";
  else if (nim->nvox != size_t(nim->nx) * size_t(nim->ny) * size_t(nim->nz))
    *why = "has more than three dimensions";
  else if (!value_reader(nim->datatype, &read))
    *why = "holds voxels of a type without a single value (" +
           std::string(nifti_datatype_string(nim->datatype)) + ")";
  else {
    scene->volume = SceneVolume{nim->nx, nim->ny, nim->nz, req.bits, {}, {}};
    scene->pixel[0] = positive_or_one(nim->dx);
    scene->pixel[1] = positive_or_one(nim->dy);
    scene->spacing = positive_or_one(nim->dz);
    ok = convert(*nim, req, read, &scene->volume, why);
  }
  nifti_image_free(nim);
  return ok;
}
