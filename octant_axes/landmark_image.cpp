#include "landmark_image.h"

#include <cmath>
#include <cstdint>
#include <new>

#include "memory_limit.h"

namespace {

// Whether KWriteHeader would end the process over vh, or read past one of its lists: it cannot be
// written, like any header that the writer refuses. A header read from a file can be so in three
// ways. After a foreign recognition code it is all zero. A lookup list is counted by its
// descriptor's first value even when the descriptor item was absent or of the wrong size, so it can
// be valid without its descriptor, which the writer takes for a caller's mistake.
// Past dimension 4 the reader keeps one subscene value, while the writer counts the list over
// dimension - 3 levels from it: with a first value above 0 it would read beyond the list.
bool writer_refuses(const FileHeader &vh) {
  const GeneralRecord &g = vh.gen;
  const bool lookup_without_descriptor = (g.gray_lookup_data_valid && !g.gray_descriptor_valid) ||
                                         (g.red_lookup_data_valid && !g.red_descriptor_valid) ||
                                         (g.green_lookup_data_valid && !g.green_descriptor_valid) ||
                                         (g.blue_lookup_data_valid && !g.blue_descriptor_valid);
  const SceneRecord &scn = vh.scn;
  const bool uncountable_subscenes = scn.dimension > 4 && scn.num_of_subscenes_valid &&
                                     scn.num_of_subscenes != nullptr && scn.num_of_subscenes[0] > 0;
  return !g.recognition_code_valid || lookup_without_descriptor || uncountable_subscenes;
}

} // namespace

FileHeader landmark_header(const FileHeader &input, LandmarkLists *lists) {
  FileHeader out = input;
  out.gen.private_text_1_valid = 0;
  SceneRecord &scn = out.scn;
  scn.num_of_bits = 1;
  scn.num_of_bits_valid = 1;
  // A scene of several density values would announce more values than these lists hold.
  scn.num_of_density_values = 1;
  scn.num_of_density_values_valid = 1;
  lists->bit_fileds[0] = input.scn.bit_fileds != nullptr ? input.scn.bit_fileds[0] : 0;
  lists->bit_fileds[1] = 0;
  scn.bit_fileds = lists->bit_fileds;
  scn.bit_fileds_valid = 1;
  lists->smallest_density_value[0] = 0.0f;
  lists->largest_density_value[0] = 1.0f;
  scn.smallest_density_value = lists->smallest_density_value;
  scn.largest_density_value = lists->largest_density_value;
  scn.smallest_density_value_valid = 1;
  scn.largest_density_value_valid = 1;
  return out;
}

Failure create_landmark_image(const char *path, const FileHeader &input, const SceneGeometry &g,
                              LandmarkImage *image) {
  image->fp = std::fopen(path, "wb+");
  if (image->fp == nullptr)
    return Failure::cannot_create_output;
  image->columns = g.columns;
  image->rows = g.rows;
  image->slices = g.slices;
  image->slice_bytes = (static_cast<std::size_t>(g.columns) * g.rows + 7) / 8;
  image->first_location = g.slices > 0 ? g.slice_locations[0] : 0.0;
  // The difference of the two single-precision locations, as the header holds them.
  image->slice_spacing =
      g.slices > 1 ? static_cast<float>(g.slice_locations[1] - g.slice_locations[0]) : 0.0;
  const std::uint64_t size = static_cast<std::uint64_t>(image->slice_bytes) * g.slices;
  try {
    if (!fits_in_memory(size))
      throw std::bad_alloc();
    image->bits.assign(size, 0);
  } catch (const std::bad_alloc &) {
    return Failure::no_landmark_memory;
  }
  LandmarkLists lists;
  const FileHeader vh = landmark_header(input, &lists);
  if (writer_refuses(vh))
    return Failure::cannot_write_header;
  char group[6], element[6];
  const int rc = KWriteHeader(image->fp, &vh, group, element);
  if ((rc >= K_NO_MEMORY && rc <= K_MISSING_TYPE1) || rc < 0)
    return Failure::cannot_write_header;
  KSeekData(image->fp, 0);
  return Failure::none;
}

void mark_landmark(LandmarkImage *image, double mass, const double sums[3]) {
  if (mass == 0)
    return;
  double slice = 0;
  if (image->slices > 1) {
    if (!(image->slice_spacing > 0))
      return;
    // Counted from the first slice, so scenes whose locations do not start at 0 mark the right
    // slice; for those that do, this is the plain quotient.
    slice = std::floor((sums[2] / mass - image->first_location) / image->slice_spacing + 0.5);
  }
  const double row = std::floor(sums[1] / mass + 0.5);
  const double column = std::floor(sums[0] / mass + 0.5);
  if (!(slice >= 0 && slice < image->slices && row >= 0 && row < image->rows && column >= 0 &&
        column < image->columns))
    return;
  const std::size_t p =
      static_cast<std::size_t>(row) * image->columns + static_cast<std::size_t>(column);
  image->bits[static_cast<std::size_t>(slice) * image->slice_bytes + p / 8] |=
      static_cast<unsigned char>(0x80 >> (p % 8));
}

Failure finish_landmark_image(LandmarkImage *image) {
  // Slice by slice: a whole scene's byte count may not fit the int item count of KWriteData.
  for (int z = 0; z < image->slices && image->slice_bytes > 0; ++z) {
    int written = 0;
    if (KWriteData(image->bits.data() + z * image->slice_bytes, 1,
                   static_cast<int>(image->slice_bytes), image->fp, &written) != K_OK)
      return Failure::cannot_write_data;
  }
  KCloseData(image->fp);
  return Failure::none;
}
