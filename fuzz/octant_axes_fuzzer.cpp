// The whole read path of octant_axes on an arbitrary scene file, two levels deep: header, slices,
// every sector, the landmark image and the verbose report. The files are memory files of this
// process, reached by path as the program reaches its files, so parallel runs never meet.
#include "landmark_image.h"
#include "octant_codes.h"
#include "octant_tree.h"
#include "read_scene.h"
#include "release_header.h"
#include "report.h"
#include "sector_loop.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

struct MemoryFile {
  int fd;
  char path[64];
};

MemoryFile scene_file, landmark_file;
FILE *report_sink;

MemoryFile make_memory_file(const char *name) {
  MemoryFile f;
  f.fd = memfd_create(name, 0);
  if (f.fd < 0)
    std::abort();
  std::snprintf(f.path, sizeof f.path, "/proc/self/fd/%d", f.fd);
  return f;
}

void write_whole(const MemoryFile &f, const std::uint8_t *data, std::size_t size) {
  if (ftruncate(f.fd, 0) != 0 || pwrite(f.fd, data, size, 0) != static_cast<ssize_t>(size))
    std::abort();
}

// The steps of main after the command line, for "octant_axes scene 2 landmark -v".
void run_octant_axes(Scene *scene, SectorTree *tree) {
  if (read_scene(scene_file.path, scene) != 0)
    return;
  LandmarkImage landmark{};
  if (create_landmark_image(landmark_file.path, scene->header, scene->geometry, &landmark) != 0) {
    if (landmark.fp != nullptr)
      std::fclose(landmark.fp);
    return;
  }
  if (compute_sectors(*scene, tree, &landmark) != 0) {
    std::fclose(landmark.fp);
    return;
  }
  if (finish_landmark_image(&landmark) != 0) {
    std::fclose(landmark.fp);
    return;
  }
  print_report(*tree, report_frame(scene->header.scn), true, report_sink);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  setenv("KORALIN_ENV", KORALIN_DICTIONARY_DIR, 0);
  scene_file = make_memory_file("scene");
  landmark_file = make_memory_file("landmark");
  report_sink = std::fopen("/dev/null", "w");
  if (report_sink == nullptr)
    std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  write_whole(scene_file, data, size);
  SectorTree tree;
  if (number_sectors(2, &tree) != OCTANT_OK)
    std::abort();
  Scene scene{};
  run_octant_axes(&scene, &tree);
  release_file_header(&scene.header);
  return 0;
}
