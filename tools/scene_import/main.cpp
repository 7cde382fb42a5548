// scene_import: makes a scene of data type 0 from raw voxels or from a NIfTI-1 file.
#include "import_voxels.h"
#include "new_scene_header.h"

#include <cstdio>
#include <new>
#include <string>

int main(int argc, char **argv) {
  ImportRequest req;
  if (!parse_import_request(argc, argv, &req)) {
    std::fputs(kImportUsage, stderr);
    return 1;
  }
  ImportedScene scene{};
  std::string why;
  try {
    const bool read = req.source == ImportSource::raw ? read_raw_scene(req, &scene, &why)
                                                      : read_nifti_scene(req, &scene, &why);
    if (!read) {
      std::fprintf(stderr, "scene_import: %s: %s\n", req.input, why.c_str());
      return 1;
    }
  } catch (const std::bad_alloc &) {
    std::fprintf(stderr, "scene_import: %s: %s\n", req.input,
                 scene_error_text(SceneError::no_memory));
    return 1;
  }
  const SceneVolume &v = scene.volume;
  const VoxelStats stats = voxel_stats(v);
  const std::string source = req.input;
  const SceneLayout layout{v.width,
                           v.height,
                           v.slices,
                           v.bits,
                           float(scene.pixel[0]),
                           float(scene.pixel[1]),
                           float(scene.spacing),
                           float(stats.smallest),
                           float(stats.largest),
                           "imported from " + source.substr(source.rfind('/') + 1)};
  SceneHeaderStore store;
  const FileHeader header = make_scene_header(layout, &store);
  const SceneError error = write_scene(req.output, header, v);
  if (error != SceneError::none) {
    std::fprintf(stderr, "scene_import: %s: %s\n", req.output, scene_error_text(error));
    return 1;
  }
  return 0;
}
