// scene_import: makes a scene of data type 0 from raw voxels or from a NIfTI-1 or NIfTI-2 file.
#include "close_stdout.h"
#include "imagelib.h"
#include "import_voxels.h"
#include "koralin_version.h"
#include "new_scene_header.h"
#include "output_file.h"
#include "report_failures.h"

#include <cstdio>
#include <string>

namespace {

int import_scene(const ImportRequest &req) {
  ImportedScene scene{};
  std::string why, mapping;
  const bool read = req.source == ImportSource::raw
                        ? read_raw_scene(req, &scene, &why)
                        : read_nifti_scene(nifti_request_of(req), &scene, &mapping, &why);
  if (!read) {
    std::fprintf(stderr, "scene_import: %s: %s\n", req.input, why.c_str());
    return 1;
  }
  if (!scene.warning.empty())
    std::fprintf(stderr, "scene_import: %s: %s\n", req.input, scene.warning.c_str());
  // The mapping is reported and standard output closed first, so a report that cannot be written
  // leaves no scene.
  if (!mapping.empty()) {
    std::printf("%s\n", mapping.c_str());
    if (close_stdout() != 0) {
      std::fprintf(stderr, "scene_import: the value mapping cannot be written\n");
      return 1;
    }
  }
  SceneHeaderStore store;
  const FileHeader header = make_scene_header(import_layout(scene, req.input), &store);
  int system_error = 0;
  const SceneError error = write_scene(req.output, header, scene.volume, &system_error);
  if (error != SceneError::none) {
    std::fprintf(stderr, "scene_import: %s: %s\n", req.output,
                 with_system_reason(scene_error_text(error).c_str(), system_error).c_str());
    return 1;
  }
  return 0;
}

} // namespace

int main(int argc, char **argv) {
  KUseInstalledDictionaries(); // an installation finds its own when KORALIN_ENV is unset
  ImportRequest req;
  if (!parse_import_request(argc, argv, &req)) {
    std::fputs(kImportUsage, stderr);
    return 1;
  }
  if (req.info_option != nullptr)
    return print_program_info("scene_import", kImportUsage, req.info_option);
  return run_reporting_failures("scene_import", req.input, [&] { return import_scene(req); });
}
