// The run of "octant_axes scene 2 landmark -v" on an arbitrary scene file: header, slices, every
// sector, the landmark image and the verbose report, through the program's own run step. The
// scene is a memory file of this process and the landmark image lives in a folder of its own,
// both reached by path as the program reaches its files, so parallel runs never meet.
#include "octant_axes.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct MemoryFile {
  int fd;
  char path[64];
};

MemoryFile scene_file;
// The landmark image is written beside its destination and renamed, so it needs a folder: one of
// this process's own, removed at exit.
char landmark_folder[] = "/tmp/octant_axes_fuzz.XXXXXX";
std::string landmark_path;
FILE *report_sink;

void remove_landmark_folder() {
  unlink(landmark_path.c_str());
  rmdir(landmark_folder);
}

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

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  setenv("KORALIN_ENV", KORALIN_DICTIONARY_DIR, 0);
  scene_file = make_memory_file("scene");
  if (mkdtemp(landmark_folder) == nullptr)
    std::abort();
  landmark_path = std::string(landmark_folder) + "/landmark";
  std::atexit(remove_landmark_folder);
  report_sink = std::fopen("/dev/null", "w");
  if (report_sink == nullptr)
    std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  write_whole(scene_file, data, size);
  const OctantAxesRequest req = {scene_file.path, 2, landmark_path.c_str(), true};
  Scene scene{};
  run_octant_axes(req, &scene, report_sink);
  KFreeHeader(&scene.header);
  return 0;
}
