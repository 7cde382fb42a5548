// Arbitrary text as the verbose report that `scene_view -a REPORT` reads: every block handed over
// comes in the order of the sector tree, and every refusal says why.
#include "axes_report.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size == 0)
    return 0; // fmemopen takes no empty buffer
  FILE *in = fmemopen(const_cast<std::uint8_t *>(data), size, "rb");
  if (in == nullptr)
    std::abort();
  std::string error;
  // Blocks come in the order of the sector tree, from its root, at most 11 levels deep.
  bool first = true;
  const bool ok = read_axes_report(
      in,
      [&](const SectorAxes &sector) {
        if ((first && (sector.level != 0 || sector.child != 0)) || sector.level < 0 ||
            sector.level > 10 || sector.child < 0 || sector.child > 7)
          std::abort();
        first = false;
      },
      &error);
  std::fclose(in);
  if (!ok && error.empty())
    std::abort(); // every refusal says why
  return 0;
}
