/*
 * Reads headerless voxels into a scene whose geometry comes from the request alone. The world is
 * built first; then the file is opened and its length compared with what the sizes and depth call
 * for, and only an exact match is read and unpacked into bytes or words. A failure returns false
 * with the reason in *why, and the scene may then be partly filled.
 */
#include "import_voxels.h"

#include "input_file.h"

#include <cstdio>
#include <sys/stat.h>

bool read_raw_scene(const ImportRequest &req, ImportedScene *scene, std::string *why) {
  VoxelGrid &v = scene->volume;
  v = VoxelGrid{req.size[0], req.size[1], req.size[2], req.bits, {}, {}};
  // x, y and z along the world's axes, voxel (0, 0, 0) at the origin.
  const double affine[16] = {req.pixel[0], 0, 0, 0, 0, req.pixel[1], 0, 0,
                             0,            0, req.spacing, 0, 0, 0, 0, 1};
  if (KSceneWorldFromAffine(affine, &req.size[2], 1, 1, &scene->world) != K_OK) {
    *why = "cannot be placed: its pixel sizes and slice spacing must be finite and above 0";
    return false;
  }
  // Each size is widened first, since 32767 cubed is far beyond a 32-bit int.
  const size_t count = size_t(req.size[0]) * size_t(req.size[1]) * size_t(req.size[2]);
  const size_t bytes = count * (req.bits == 16 ? 2 : 1);
  FILE *fp = nullptr;
  const InputError opened = open_input(req.input, &fp);
  struct stat st;
  // fstat runs only on a file that did open.
  if (opened != InputError::none || fstat(fileno(fp), &st) != 0) {
    if (fp != nullptr)
      std::fclose(fp);
    *why = input_error_text(opened == InputError::none ? InputError::cannot_open : opened);
    return false;
  }
  if (size_t(st.st_size) != bytes) {
    std::fclose(fp);
    *why = "holds " + std::to_string(st.st_size) + " bytes, but " + std::to_string(req.size[0]) +
           " x " + std::to_string(req.size[1]) + " x " + std::to_string(req.size[2]) +
           " voxels of " + std::to_string(req.bits) + " bits take " + std::to_string(bytes);
    return false;
  }
  std::vector<uint8_t> raw(bytes);
  const bool complete = std::fread(raw.data(), 1, bytes, fp) == bytes;
  std::fclose(fp);
  if (!complete) {
    *why = "cannot be read";
    return false;
  }
  if (req.bits == 16) {
    v.words.resize(count);
    // Index of the more significant byte within a pair: bytes 01 02 give 0x0201 with high 1 and
    // 0x0102 with high 0.
    const int high = req.big_endian ? 0 : 1;
    for (size_t i = 0; i < count; ++i)
      v.words[i] = uint16_t(raw[2 * i + size_t(high)] << 8 | raw[2 * i + size_t(1 - high)]);
    return true;
  }
  if (req.bits == 1)
    for (size_t i = 0; i < count; ++i)
      if (raw[i] > 1) {
        *why = "is not 1-bit raw data: byte " + std::to_string(i) + " is " +
               std::to_string(raw[i]) + ", where only 0 and 1 may stand";
        return false;
      }
  v.bytes = std::move(raw);
  return true;
}
