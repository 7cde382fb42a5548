// Arbitrary bytes as the lookup file of `octant_table --labels --names FILE` (and of scene_view's
// --names): the reader takes the file by path, as the programs give it, from a memory file of
// this process.
#include "label_names.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

namespace {

int names_fd = -1;
char names_path[64];

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  names_fd = memfd_create("names", 0);
  if (names_fd < 0)
    std::abort();
  std::snprintf(names_path, sizeof names_path, "/proc/self/fd/%d", names_fd);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (ftruncate(names_fd, 0) != 0 || pwrite(names_fd, data, size, 0) != static_cast<ssize_t>(size))
    std::abort();
  std::map<int, std::string> names;
  std::string why;
  if (!read_label_names(names_path, &names, &why)) {
    if (why.empty())
      std::abort(); // every refusal says why
    return 0;
  }
  // Every value is one a 16-bit voxel holds, and every name one field: no blank, never empty.
  for (const auto &[value, name] : names)
    if (value < 0 || value > 65535 || name.empty() ||
        name.find_first_of(" \t\r\f\v\n") != std::string::npos)
      std::abort();
  return 0;
}
