// The floor of importing a .nii.gz: decompressing the whole file in memory, its contents already
// read, with each deflate library this build has (ISA-L, libdeflate, zlib), best of a number of
// runs into a buffer already touched.
//
//     inflate_floor <file.gz> [runs]
#include <zlib.h>
#ifdef HAVE_ISAL
#include <isa-l/igzip_lib.h>
#endif
#ifdef HAVE_LIBDEFLATE
#include <libdeflate.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

namespace {

// Best seconds of runs calls of work, which returns false when the file does not decompress.
double best_seconds(int runs, const std::function<bool()> &work) {
  double best = 1e9;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    if (!work())
      return -1;
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
                              .count());
  }
  return best;
}

} // namespace

int main(int argc, char **argv) {
  int runs = 11;
  if (argc < 2 || argc > 3 || (argc == 3 && std::sscanf(argv[2], "%d", &runs) != 1)) {
    std::fprintf(stderr, "Usage: inflate_floor <file.gz> [runs]\n");
    return 1;
  }
  std::ifstream file(argv[1], std::ios::binary);
  std::vector<unsigned char> in((std::istreambuf_iterator<char>(file)), {});
  if (in.size() < 18) {
    std::fprintf(stderr, "inflate_floor: %s is no gzip file\n", argv[1]);
    return 1;
  }
  // A one-member file's length mod 2^32 ends it; the brain volumes are far smaller.
  const std::size_t n = std::size_t(in[in.size() - 4]) | std::size_t(in[in.size() - 3]) << 8 |
                        std::size_t(in[in.size() - 2]) << 16 | std::size_t(in[in.size() - 1]) << 24;
  std::vector<unsigned char> out(n);
  std::printf("%s: %zu bytes, %zu decompressed; best of %d, in memory\n", argv[1], in.size(), n,
              runs);
#ifdef HAVE_ISAL
  std::printf("  ISA-L       %8.1f ms\n", 1e3 * best_seconds(runs, [&] {
                inflate_state s;
                isal_inflate_init(&s);
                s.crc_flag = ISAL_GZIP;
                s.next_in = in.data();
                s.avail_in = unsigned(in.size());
                s.next_out = out.data();
                s.avail_out = unsigned(n);
                return isal_inflate(&s) == ISAL_DECOMP_OK && s.block_state == ISAL_BLOCK_FINISH;
              }));
#endif
#ifdef HAVE_LIBDEFLATE
  libdeflate_decompressor *d = libdeflate_alloc_decompressor();
  std::printf("  libdeflate  %8.1f ms\n", 1e3 * best_seconds(runs, [&] {
                return libdeflate_gzip_decompress(d, in.data(), in.size(), out.data(), n,
                                                  nullptr) == LIBDEFLATE_SUCCESS;
              }));
  libdeflate_free_decompressor(d);
#endif
  std::printf("  zlib        %8.1f ms\n", 1e3 * best_seconds(runs, [&] {
                z_stream z{};
                inflateInit2(&z, 16 + MAX_WBITS);
                z.next_in = in.data();
                z.avail_in = uInt(in.size());
                z.next_out = out.data();
                z.avail_out = uInt(n);
                const int rc = inflate(&z, Z_FINISH);
                inflateEnd(&z);
                return rc == Z_STREAM_END;
              }));
  return 0;
}
