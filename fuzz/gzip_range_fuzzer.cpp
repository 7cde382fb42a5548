// Arbitrary bytes as a .nii.gz file's compressed contents for scene_import's decompressor: every
// member inflated and checked to its end, a stretch of 4 KiB after a 352-byte header kept. Its
// result must be a whole stretch or a reason.
#include "gzip_range.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const int fd = memfd_create("gzip_range_fuzz", 0);
  if (fd < 0 || write(fd, data, size) != static_cast<ssize_t>(size))
    std::abort();
  std::vector<unsigned char> out(4096);
  std::string why;
  const bool read = read_gzip_range(fd, 352, out.size(), out.data(), &why);
  close(fd);
  if (read == !why.empty()) // a reason exactly when the stretch was not read
    std::abort();
  return 0;
}
