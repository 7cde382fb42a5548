/*
 * Turns a header and voxels that the caller has already read into one of two text reports. The
 * summary prints the kind of file, then the geometry if there is a volume, then the value range
 * and label count if the voxels were read. The full report prints the reader's result, the sizes
 * and every header field, and ends with voxel statistics for a scene. Both depend on the volume
 * pointer and the voxels error agreeing: statistics are taken just when the error is none.
 */
#include "info_report.h"

#include "field_printer.h"
#include "info_request.h"

#include "scene_world.h"
#include "world_axes.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

// Any type other than the two image types and K_DATA_DISPLAY_200 is called a structure set, so a
// newly supported type needs its own case here.
const char *kind_of(short data_type) {
  if (data_type == K_DATA_IMAGE0 || data_type == K_DATA_IMAGE1)
    return "scene";
  return data_type == K_DATA_DISPLAY_200 ? "display set" : "structure set";
}

// "mm" when the first three axes are in millimetres (unit code 3), as imported scans are.
const char *length_unit(const SceneRecord &scn) {
  // These tests must precede the loop, which reads three units through the pointer. The result
  // carries its own leading space, so an unknown unit leaves no gap in the printed line.
  if (!scn.measurement_unit_valid || scn.measurement_unit == nullptr || scn.dimension < 3)
    return "";
  for (int axis = 0; axis < 3; ++axis)
    if (scn.measurement_unit[axis] != 3)
      return "";
  return " mm";
}

void print_geometry(FILE *out, const SceneRecord &scn, const VoxelGrid &volume) {
  SceneWorld world;
  // Without a world there is no spacing, orientation or affine to give, so just the grid's own
  // size is reported and the rest is left out.
  if (KGetSceneWorld(&scn, &world) != K_OK) {
    std::fprintf(out, "dimensions: %d x %d, %d slices (no slice locations: no world)\n",
                 volume.width, volume.height, volume.slices);
    return;
  }
  const char *unit = length_unit(scn);
  if (world.stack_slices.size() > 1)
    std::fprintf(out, "dimensions: %d x %d x %d x %zu (slices x stacks)\n", volume.width,
                 volume.height, world.stack_slices[0], world.stack_slices.size());
  else
    std::fprintf(out, "dimensions: %d x %d x %d\n", volume.width, volume.height, volume.slices);
  const bool even = world.uneven == K_WORLD_EVEN;
  double affine[16];
  KMeanSpacingAffine(&world, affine);
  // The spacing can carry a direction as its sign; a size is printed without it, so -1.5 appears
  // as 1.5.
  if (even)
    std::fprintf(out, "voxel size: %g x %g x %g%s\n", world.pixel_size[0], world.pixel_size[1],
                 std::fabs(world.spacing), unit);
  else
    std::fprintf(out, "voxel size: %g x %g%s, slices not evenly spaced\n", world.pixel_size[0],
                 world.pixel_size[1], unit);
  // The affine is stored row by row, four numbers to a row, while orientation_code takes one
  // vector per voxel axis. Entry columns[1][2], for example, comes from affine[2 * 4 + 1], which
  // is affine[9]. The translation in the fourth column is not copied.
  double columns[3][3];
  for (int axis = 0; axis < 3; ++axis)
    for (int row = 0; row < 3; ++row)
      columns[axis][row] = affine[row * 4 + axis];
  std::fprintf(out, "bits: %d\norientation: %s%s\n", volume.bits, orientation_code(columns).c_str(),
               world.placed ? "" : " (no domain: the scene's own axes)");
  // One matrix can hold just one step from slice to slice, so for uneven slices the heading says
  // that the mean was used.
  std::fprintf(out, "affine%s:\n", even ? "" : " (of the slices' mean spacing)");
  for (int row = 0; row < 4; ++row)
    std::fprintf(out, "  %12.6g %12.6g %12.6g %12.6g\n", affine[row * 4], affine[row * 4 + 1],
                 affine[row * 4 + 2], affine[row * 4 + 3]);
}

} // namespace

std::size_t label_count(const VoxelGrid &volume) {
  // One flag for each value the depth can hold, so a voxel value is a valid index without a range
  // check. 1-bit volumes keep their voxels in bytes too and use the smaller table.
  std::vector<bool> seen(volume.bits == 16 ? 65536 : 256, false);
  std::size_t count = 0;
  auto see = [&](unsigned value) {
    // Zero is background and is not counted. Voxels 0, 5, 5, 7 give 2.
    if (value != 0 && !seen[value]) {
      seen[value] = true;
      ++count;
    }
  };
  if (volume.bits == 16)
    for (const uint16_t value : volume.words)
      see(value);
  else
    for (const uint8_t value : volume.bytes)
      see(value);
  return count;
}

void print_summary(FILE *out, const ReportSubject &s) {
  const FileHeader &header = *s.header;
  std::fprintf(out, "file: %s (%s%s of data type %d; -a shows the whole header)\n", s.path,
               s.imported ? "NIfTI, as scene_import imports it: " : "",
               kind_of(header.gen.data_type), header.gen.data_type);
  // Optional items are absent from most headers and change nothing here; a required one is news.
  if (s.header_result == K_MISSING_TYPE1)
    std::fprintf(out, "header: a required item is absent (group %s element %s)\n", s.missing[0],
                 s.missing[1]);
  if (s.volume != nullptr)
    print_geometry(out, header.scn, *s.volume);
  if (header.gen.data_type == K_DATA_IMAGE0 || header.gen.data_type == K_DATA_IMAGE1) {
    // When the geometry is good but the voxels could not be read, the volume is not null yet holds
    // no complete data; hence both tests.
    if (s.volume != nullptr && s.voxels == SceneError::none) {
      const VoxelStats stats = voxel_stats(*s.volume);
      std::fprintf(out, "value range: %u to %u (%zu of %zu voxels non-zero)\nlabels: %zu\n",
                   stats.smallest, stats.largest, stats.nonzero, stats.voxels,
                   label_count(*s.volume));
    } else {
      std::fprintf(out, "voxels: unavailable: the file %s\n", scene_error_text(s.voxels).c_str());
    }
  }
}

void print_full_header(FILE *out, const ReportSubject &s, const HeaderExtent &extent) {
  std::fprintf(out, "file: %s\n", s.path);
  std::fprintf(out, "KReadHeader result: %d (%s)\n", s.header_result,
               header_result_meaning(s.header_result));
  if (s.header_result != K_OK) // the report texts may name an item of no requirement type even then
    std::fprintf(out, "missing item: group %s element %s\n", s.missing[0], s.missing[1]);
  else
    std::fprintf(out, "missing item: none\n");
  if (extent.length_result == K_OK)
    std::fprintf(out, "header length: %ld bytes\ndata size: %lld bytes\n", extent.header_length,
                 extent.file_size - extent.header_length);
  else
    std::fprintf(out, "header length: unknown (KGetHeaderLength result %d)\ndata size: unknown\n",
                 extent.length_result);
  print_header_fields(FieldPrinter{out}, *s.header);
  const short data_type = s.header->gen.data_type;
  if (data_type != K_DATA_IMAGE0 && data_type != K_DATA_IMAGE1)
    return;
  // This return also protects the dereference of the volume below, which is null when the geometry
  // failed; the caller then passes that error in voxels.
  if (s.voxels != SceneError::none) {
    std::fprintf(out, "voxel statistics: unavailable: the file %s\n",
                 scene_error_text(s.voxels).c_str());
    return;
  }
  const VoxelStats stats = voxel_stats(*s.volume);
  std::fprintf(out, "voxels: %zu\nnon-zero voxels: %zu\nvalue range: %u to %u\n", stats.voxels,
               stats.nonzero, stats.smallest, stats.largest);
}
