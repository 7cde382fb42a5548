// Header reading on arbitrary bytes: KReadHeader, then the header length scan and the data reads
// that follow it, all on a memory stream.
#include "imagelib.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  setenv("KORALIN_ENV", KORALIN_DICTIONARY_DIR, 0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size == 0)
    return 0; // a memory stream needs at least one byte
  std::vector<std::uint8_t> bytes(data, data + size);
  FILE *fp = fmemopen(bytes.data(), bytes.size(), "rb");
  if (fp == nullptr)
    return 0;
  FileHeader vh{};
  char group[5] = "", element[5] = "";
  KReadHeader(fp, &vh, group, element);
  // The report texts are four hex digits or empty, whatever the header held.
  if (std::strlen(group) > 4 || std::strlen(element) > 4)
    std::abort();
  KFreeHeader(&vh);

  long hdrlen = -1;
  if (KGetHeaderLength(fp, &hdrlen) == K_OK && hdrlen < 20)
    std::abort();
  if (KSeekData(fp, 0) == K_OK) {
    // Whatever follows the header, in items of every size, until the stream runs out.
    unsigned char values[4 * 64];
    int items = 0;
    for (int size_index = 0;; size_index = (size_index + 1) % 3) {
      const int item_size = size_index == 0 ? 1 : size_index == 1 ? 2 : 4;
      if (KReadData(values, item_size, 64, fp, &items) != K_OK)
        break;
    }
  }
  std::fclose(fp);
  return 0;
}
