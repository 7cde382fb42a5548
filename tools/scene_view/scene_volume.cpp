/*
 * Loads a scene file whole: the header is read and checked first, then the geometry is copied,
 * then the voxels are read slice by slice and widened to 16 bits whatever their stored depth.
 * scene_slices hides the difference between one stack and a series of stacks, so the rest sees a
 * single run of slices with one location each. The volume is filled as reading proceeds, so after
 * a false return it may hold the geometry of a scene whose voxels never arrived.
 */
#include "scene_volume.h"

#include "imagelib.h"

#include <cstdio>
#include <memory>

namespace {

struct FileCloser {
  void operator()(FILE *f) const {
    std::fclose(f);
  }
};

// Slices and their locations; dimension-4 scenes list one value per stack before the slices.
bool scene_slices(const SceneRecord &scn, int *slices, const float **locations) {
  if (!scn.num_of_subscenes_valid || scn.num_of_subscenes == nullptr)
    return false;
  if (scn.dimension == 3) {
    *slices = scn.num_of_subscenes[0];
    *locations = scn.loc_of_subscenes;
    return true;
  }
  // The first entry counts the stacks and the next ones the slices in each: {2, 7, 7} gives 14
  // slices, whose locations start at index 2, after the two stack locations.
  if (scn.dimension == 4) {
    const int stacks = scn.num_of_subscenes[0];
    long total = 0;
    for (int i = 1; i <= stacks; ++i)
      total += scn.num_of_subscenes[i];
    *slices = static_cast<int>(total);
    *locations =
        scn.loc_of_subscenes == nullptr || stacks < 0 ? nullptr : scn.loc_of_subscenes + stacks;
    return true;
  }
  return false;
}

} // namespace

bool read_scene_volume(const std::string &path, SceneVolume *volume, std::string *error) {
  std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    *error = "cannot open " + path;
    return false;
  }
  FileHeader header;
  char group[6], element[6];
  const int rc = KReadHeader(file.get(), &header, group, element);
  // A result above 105 does not stop the read; the checks below then decide whether the header
  // holds what is needed.
  if ((rc >= 1 && rc <= 104) || rc < 0 || rc == 105) {
    *error = path + " is not a readable scene (header result " + std::to_string(rc) + ")";
    return false;
  }
  const SceneRecord &scn = header.scn;
  int slices = 0;
  const float *locations = nullptr;
  if (header.gen.data_type != 0 || !scene_slices(scn, &slices, &locations)) {
    *error = path + " is not a scene of slices";
    return false;
  }
  const int bits = scn.num_of_bits;
  if (bits != 1 && bits != 8 && bits != 16) {
    *error = path + " has " + std::to_string(bits) + " bits per voxel; 1, 8 or 16 are shown";
    return false;
  }
  const long area = static_cast<long>(scn.xysize[0]) * scn.xysize[1];
  if (!scn.xysize_valid || scn.xysize[0] <= 0 || scn.xysize[1] <= 0 || slices <= 0 ||
      (slices > 0 && locations == nullptr)) {
    *error = path + " has no slices of a known size and location";
    return false;
  }
  volume->columns = scn.xysize[0];
  volume->rows = scn.xysize[1];
  volume->slices = slices;
  volume->bits = bits;
  volume->pixel_width = scn.xypixsz_valid ? scn.xypixsz[0] : 1;
  volume->pixel_height = scn.xypixsz_valid ? scn.xypixsz[1] : 1;
  volume->locations.assign(locations, locations + slices);
  volume->has_domain = scn.domain_valid && scn.domain != nullptr;
  if (volume->has_domain) {
    // Origin and the spatial part of the first three direction rows, whatever the dimension.
    const int d = scn.dimension;
    // In a dimension-4 scene the origin and each row take four values, so row 1 starts at 4 + 4 *
    // 1 = 8 and its first three values go to domain[6] to domain[8].
    for (int i = 0; i < 3; ++i) {
      volume->domain[i] = scn.domain[i];
      for (int j = 0; j < 3; ++j)
        volume->domain[3 + 3 * i + j] = scn.domain[d + d * i + j];
    }
  }

  if (KSeekData(file.get(), 0) != K_OK) {
    *error = "cannot find the data of " + path;
    return false;
  }
  volume->voxels.assign(static_cast<size_t>(area) * static_cast<size_t>(slices), 0);
  // Each slice of a 1-bit scene starts on a new byte, so its size is rounded up: 99 voxels take 13
  // bytes.
  std::vector<unsigned char> bytes(static_cast<size_t>(bits == 1 ? (area + 7) / 8 : area));
  std::vector<unsigned short> words(bits == 16 ? static_cast<size_t>(area) : 0);
  for (int z = 0; z < slices; ++z) {
    uint16_t *out = &volume->voxels[static_cast<size_t>(z) * static_cast<size_t>(area)];
    int read = 0;
    bool ok;
    if (bits == 16) {
      ok = KReadData(words.data(), 2, static_cast<int>(area), file.get(), &read) == K_OK;
      for (long i = 0; ok && i < area; ++i)
        out[i] = words[static_cast<size_t>(i)];
    } else {
      ok = KReadData(bytes.data(), 1, static_cast<int>(bytes.size()), file.get(), &read) == K_OK;
      // The first voxel of a packed byte is its highest bit: voxel 10 is bit 5 of byte 1.
      for (long i = 0; ok && i < area; ++i)
        out[i] = bits == 8 ? bytes[static_cast<size_t>(i)]
                           : (bytes[static_cast<size_t>(i / 8)] >> (7 - i % 8)) & 1;
    }
    if (!ok) {
      *error = path + " ends before its last slice";
      return false;
    }
  }
  return true;
}
