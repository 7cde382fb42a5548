// Reads the data of a 512 x 512 x 512 scene of 16-bit voxels slice by slice with KReadData, with
// a bare fread and with a bare fread and byte swap, from a file made in /tmp when the benchmark
// starts. The bare fread is the bound: KReadData's time is read as a ratio to it.
#include "imagelib.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int side = 512;
constexpr int slice_voxels = side * side;
constexpr long header_length = 3 * 12 + 8; // three group-length items and the data item head

void put_u16(std::vector<unsigned char> &out, unsigned value) {
  out.push_back(static_cast<unsigned char>(value >> 8));
  out.push_back(static_cast<unsigned char>(value & 0xFF));
}

void put_length_item(std::vector<unsigned char> &out, unsigned group, std::uint32_t value) {
  put_u16(out, group);
  put_u16(out, 0);
  put_u16(out, 0);
  put_u16(out, 4);
  put_u16(out, value >> 16);
  put_u16(out, value & 0xFFFF);
}

// Groups 0000 and 0008 without fields, then the data group and the voxels, big-endian.
std::string make_scene_file() {
  std::string path = "/tmp/koralin-read-bench-XXXXXX";
  const int fd = mkstemp(path.data());
  FILE *fp = fdopen(fd, "wb");
  std::vector<unsigned char> header;
  put_length_item(header, 0x0000, 0);
  put_length_item(header, 0x0008, 0);
  put_length_item(header, 0x7FE0, 8 + 2u * slice_voxels * side);
  put_u16(header, 0x7FE0);
  put_u16(header, 0x0010);
  put_u16(header, 0);
  put_u16(header, 0);
  std::fwrite(header.data(), 1, header.size(), fp);
  std::vector<unsigned char> slice;
  slice.reserve(2 * slice_voxels);
  for (int z = 0; z < side; ++z) {
    slice.clear();
    for (int i = 0; i < slice_voxels; ++i)
      put_u16(slice, static_cast<unsigned>((i + z) & 0xFFF));
    std::fwrite(slice.data(), 1, slice.size(), fp);
  }
  std::fclose(fp);
  return path;
}

const std::string &scene_path() {
  static const std::string path = make_scene_file();
  return path;
}

void BM_KReadDataSlices(benchmark::State &state) {
  std::vector<std::uint16_t> slice(slice_voxels);
  FILE *fp = std::fopen(scene_path().c_str(), "rb");
  for (auto _ : state) {
    if (KSeekData(fp, 0) != K_OK)
      state.SkipWithError("KSeekData failed");
    for (int z = 0; z < side; ++z) {
      int read = 0;
      if (KReadData(slice.data(), 2, slice_voxels, fp, &read) != K_OK)
        state.SkipWithError("KReadData failed");
      benchmark::DoNotOptimize(slice.data());
    }
    benchmark::ClobberMemory();
  }
  std::fclose(fp);
  state.SetBytesProcessed(state.iterations() * 2LL * slice_voxels * side);
}

// The same bytes read with a bare fread, and with swap a separate byte-swap pass over each slice
// after its read.
void fread_slices(benchmark::State &state, bool swap) {
  std::vector<std::uint16_t> slice(slice_voxels);
  FILE *fp = std::fopen(scene_path().c_str(), "rb");
  for (auto _ : state) {
    std::fseek(fp, header_length, SEEK_SET);
    for (int z = 0; z < side; ++z) {
      if (std::fread(slice.data(), 2, slice_voxels, fp) != slice_voxels)
        state.SkipWithError("fread failed");
      if (swap)
        for (std::uint16_t &v : slice)
          v = __builtin_bswap16(v);
      benchmark::DoNotOptimize(slice.data());
    }
    benchmark::ClobberMemory();
  }
  std::fclose(fp);
  state.SetBytesProcessed(state.iterations() * 2LL * slice_voxels * side);
}

// The bound KReadData is held to: the same bytes read with no conversion at all.
void BM_FreadSlices(benchmark::State &state) {
  fread_slices(state, false);
}

void BM_FreadAndSwapSlices(benchmark::State &state) {
  fread_slices(state, true);
}

BENCHMARK(BM_FreadSlices)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreadAndSwapSlices)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KReadDataSlices)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  scene_path();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::remove(scene_path().c_str());
  return 0;
}
