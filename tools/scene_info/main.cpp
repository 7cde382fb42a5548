// scene_info: the header of an image file field by field, and for scenes the voxel statistics.
#include "field_printer.h"
#include "info_request.h"
#include "scene_file.h"

#include <cstdio>
#include <sys/stat.h>

namespace {

enum class PartKind { scene, structure, display };

PartKind part_of(short data_type) {
  if (data_type == 0 || data_type == 1)
    return PartKind::scene;
  return data_type == 200 ? PartKind::display : PartKind::structure; // the reader knows no other
}

} // namespace

int main(int argc, char **argv) {
  InfoRequest req;
  if (!parse_info_request(argc, argv, &req)) {
    std::fputs(kInfoUsage, stderr);
    return 1;
  }
  FILE *fp = std::fopen(req.path, "rb");
  struct stat st;
  if (fp == nullptr || fstat(fileno(fp), &st) != 0) {
    std::fprintf(stderr, "scene_info: %s: cannot be opened\n", req.path);
    return 1;
  }
  FileHeader header;
  char group[8] = "", element[8] = "";
  const int rc = KReadHeader(fp, &header, group, element);
  if (rc == K_NO_ENVIRONMENT || rc == K_NO_DICTIONARY) {
    std::fprintf(
        stderr,
        "scene_info: %s: cannot be read: the data dictionaries are not found (KReadHeader result %d: %s)\n",
        req.path, rc, header_result_meaning(rc));
    return 1;
  }
  if (rc != K_OK && rc != K_MISSING_TYPE1 && rc != K_MISSING_TYPE1D && rc != K_MISSING_TYPE2) {
    std::fprintf(
        stderr,
        "scene_info: %s: is not a readable file of the image format (KReadHeader result %d: %s)\n",
        req.path, rc, header_result_meaning(rc));
    return 1;
  }
  long header_length = 0;
  const int length_result = KGetHeaderLength(fp, &header_length);
  const PartKind part = part_of(header.gen.data_type);
  SceneVolume volume{};
  SceneError voxels = SceneError::none;
  if (part == PartKind::scene) {
    voxels = scene_geometry(header, &volume);
    if (voxels == SceneError::none)
      voxels = read_scene_data(fp, &volume);
  }
  std::fclose(fp);

  std::printf("file: %s\n", req.path);
  std::printf("KReadHeader result: %d (%s)\n", rc, header_result_meaning(rc));
  if (group[0] != '\0')
    std::printf("missing item: group %s element %s\n", group, element);
  else
    std::printf("missing item: none\n");
  if (length_result == K_OK)
    std::printf("header length: %ld bytes\ndata size: %lld bytes\n", header_length,
                (long long)st.st_size - header_length);
  else
    std::printf("header length: unknown (KGetHeaderLength result %d)\ndata size: unknown\n",
                length_result);
  const FieldPrinter printer{stdout, req.all_values ? -1 : kShownValues};
  print_general_record(printer, header.gen);
  if (part == PartKind::scene)
    print_scene_record(printer, header.scn);
  else if (part == PartKind::structure)
    print_structure_record(printer, header.str);
  else
    print_display_record(printer, header.dsp);
  if (part == PartKind::scene && voxels != SceneError::none)
    std::printf("voxel statistics: unavailable: the scene %s\n", scene_error_text(voxels));
  if (part == PartKind::scene && voxels == SceneError::none) {
    const VoxelStats stats = voxel_stats(volume);
    std::printf("voxels: %zu\nnon-zero voxels: %zu\nvalue range: %u to %u\n", stats.voxels,
                stats.nonzero, stats.smallest, stats.largest);
  }
  return 0;
}
