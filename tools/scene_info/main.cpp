// scene_info: a summary of an image file, or its whole header field by field and, for scenes, the
// voxel statistics.
#include "close_stdout.h"
#include "info_report.h"
#include "info_request.h"
#include "input_file.h"
#include "koralin_version.h"
#include "nifti_name.h"
#include "nifti_scene.h"
#include "report_failures.h"
#include "scene_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

int main(int argc, char **argv) {
  KUseInstalledDictionaries(); // an installation finds its own when KORALIN_ENV is unset
  InfoRequest req;
  if (!parse_info_request(argc, argv, &req)) {
    std::fputs(kInfoUsage, stderr);
    return 1;
  }
  if (req.info_option != nullptr)
    return print_program_info("scene_info", kInfoUsage, req.info_option);
  // A NIfTI file is described as the scene scene_import makes of it; messages name the file.
  SceneOfNifti nifti;
  const bool imported = has_nifti_name(req.path);
  if (std::string warning, why;
      imported && !scene_of_nifti(voxels_as_stored(req.path), &nifti, &warning, &why)) {
    std::fprintf(stderr, "scene_info: %s: %s\n", req.path, why.c_str());
    return 1;
  } else if (!warning.empty()) {
    std::fprintf(stderr, "scene_info: %s: %s\n", req.path, warning.c_str());
  }
  FILE *fp = nullptr;
  const InputError opened = open_input(imported ? nifti.path.c_str() : req.path, &fp);
  struct stat st;
  if (opened != InputError::none || fstat(fileno(fp), &st) != 0) {
    std::fprintf(stderr, "scene_info: %s: %s\n", req.path,
                 input_error_text(opened == InputError::none ? InputError::cannot_open : opened));
    if (fp != nullptr)
      std::fclose(fp);
    return 1;
  }
  FileHeader header;
  char group[8] = "", element[8] = "";
  const int rc = KReadHeader(fp, &header, group, element);
  if (rc == K_NO_ENVIRONMENT || rc == K_NO_DICTIONARY) {
    std::fprintf(stderr, "scene_info: %s: cannot be read: it %s (KReadHeader result %d)\n",
                 req.path, missing_dictionaries_text().c_str(), rc);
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
  const bool scene = header.gen.data_type == K_DATA_IMAGE0 || header.gen.data_type == K_DATA_IMAGE1;
  VoxelGrid volume{};
  SceneError voxels = SceneError::none;
  bool geometry = false;
  if (scene) {
    voxels = scene_geometry(header, &volume);
    geometry = voxels == SceneError::none;
    if (geometry)
      voxels = read_scene_data(fp, &volume);
  }
  // A file cut short is described as such; a read that failed, or voxels that do not fit in
  // memory, leave the report incomplete, which is a failure of the run.
  const int read_errno = std::ferror(fp) ? errno : 0;
  std::fclose(fp);

  const ReportSubject subject{
      req.path, imported, &header, rc, {group, element}, geometry ? &volume : nullptr, voxels};
  const int printed = run_reporting_failures("scene_info", req.path, [&] {
    if (req.full_header)
      print_full_header(stdout, subject, HeaderExtent{length_result, header_length, st.st_size});
    else
      print_summary(stdout, subject);
    return 0;
  });
  KFreeHeader(&header);
  if (printed != 0)
    return 1;
  if (close_stdout() != 0) {
    std::fprintf(stderr, "scene_info: the report cannot be written\n");
    return 1;
  }
  if (read_errno != 0) {
    std::fprintf(stderr, "scene_info: %s: a read failed (%s): the report is incomplete\n", req.path,
                 std::strerror(read_errno));
    return 1;
  }
  if (voxels == SceneError::no_memory) {
    std::fprintf(stderr, "scene_info: %s: %s: no voxel statistics\n", req.path,
                 scene_error_text(voxels).c_str());
    return 1;
  }
  return 0;
}
