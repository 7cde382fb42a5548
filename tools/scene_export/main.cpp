// scene_export: writes a scene as a NIfTI-1 image, so other tools open it in world coordinates.
#include "imagelib.h"
#include "koralin_version.h"
#include "report_failures.h"
#include "scene_export.h"

#include <cstdio>
#include <string>

namespace {

// Returns the exit status. Read and geometry failures are reported against the scene, write
// failures against the output. The geometry is settled before write_nifti is called, so a scene
// refused for its geometry leaves the destination untouched.
int export_scene(const ExportRequest &req) {
  FileHeader header;
  int header_result = 0;
  VoxelGrid volume{};
  const SceneError read = read_scene(req.scene, &header, &header_result, &volume);
  if (read == SceneError::not_a_scene) {
    std::fprintf(stderr, "scene_export: %s: %s (header result %d)\n", req.scene,
                 scene_error_text(read).c_str(), header_result);
    return 1;
  }
  if (read != SceneError::none) {
    std::fprintf(stderr, "scene_export: %s: %s\n", req.scene, scene_error_text(read).c_str());
    return 1;
  }
  NiftiGeometry geometry;
  std::string why;
  if (!nifti_geometry(header, volume, &geometry, &why)) {
    std::fprintf(stderr, "scene_export: %s: %s\n", req.scene, why.c_str());
    return 1;
  }
  const std::string scene = req.scene;
  int system_error = 0;
  // Without a slash rfind returns npos, and npos + 1 wraps to 0, so the whole name is kept; dir/s
  // gives "scene_export of s".
  const OutputError written =
      write_nifti(req.output, volume, geometry,
                  "scene_export of " + scene.substr(scene.rfind('/') + 1), &system_error);
  if (written != OutputError::none) {
    std::fprintf(stderr, "scene_export: %s: %s\n", req.output,
                 with_system_reason(output_error_text(written), system_error).c_str());
    return 1;
  }
  return 0;
}

} // namespace

int main(int argc, char **argv) {
  KUseInstalledDictionaries(); // an installation finds its own when KORALIN_ENV is unset
  ExportRequest req;
  if (!parse_export_request(argc, argv, &req)) {
    std::fputs(kExportUsage, stderr);
    return 1;
  }
  // req.scene is still null when an information option was given, so this must come before the
  // export.
  if (req.info_option != nullptr)
    return print_program_info("scene_export", kExportUsage, req.info_option);
  return run_reporting_failures("scene_export", req.scene, [&] { return export_scene(req); });
}
