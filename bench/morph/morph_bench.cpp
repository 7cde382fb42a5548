// One morph step on a 512^3 grid for every neighbourhood and depth, on packed 1-bit grids as the
// program works, and the 1-bit (un)packing that other tools do.
#include "bit_packing.h"
#include "morphology.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

// BM_Packed packs the whole grid in one call, so the square of the side must stay a multiple of 8:
// 512 * 512 bits fill exactly 32,768 bytes.
constexpr int kSide = 512;
constexpr size_t kVoxels = size_t(kSide) * kSide * kSide;

template <typename T> const std::vector<T> &noise(unsigned top) {
  // One grid is kept per element type, not per top: the first call's top fills it, and a later
  // call with the same T but another top would get that same grid back. The uint8_t callers
  // therefore all pass 2. The fixed seed repeats the voxels from run to run.
  static const std::vector<T> voxels = [top] {
    std::vector<T> v(kVoxels);
    std::mt19937 rng(1);
    for (T &x : v)
      x = T(rng() % top);
    return v;
  }();
  return voxels;
}

template <typename T> void morph_step(benchmark::State &state, unsigned top) {
  const std::vector<T> &src = noise<T>(top);
  std::vector<T> dst(kVoxels);
  // The arguments arrive as {n, dilate} but the operation takes the flag first, so Args({27, 1})
  // becomes {true, 27}.
  const MorphOperation op{state.range(1) != 0, int(state.range(0))};
  for (auto _ : state) {
    morph_voxels(src.data(), dst.data(), GridSize{kSide, kSide, kSide}, op);
    benchmark::DoNotOptimize(dst.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kVoxels));
}

void BM_Binary(benchmark::State &state) {
  morph_step<uint8_t>(state, 2);
}
void BM_Grey16(benchmark::State &state) {
  morph_step<uint16_t>(state, 65536);
}

// Registers 5 x 2 = 10 runs per benchmark. The order inside Args must match the range(0) and
// range(1) reads in the benchmark bodies.
void neighbourhoods(benchmark::internal::Benchmark *b) {
  for (int n : {5, 7, 9, 19, 27})
    for (int dilate : {1, 0})
      b->Args({n, dilate});
  b->ArgNames({"n", "dilate"})->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Binary)->Apply(neighbourhoods);

// The 1-bit grid as morph handles it: packed slices, 64 voxels a word.
void BM_Packed(benchmark::State &state) {
  const std::vector<uint8_t> &voxels = noise<uint8_t>(2);
  std::vector<uint8_t> src(packed_size(kVoxels)), dst(packed_size(kVoxels));
  pack_bits(voxels.data(), kVoxels, src.data()); // 512^2 slices end on whole bytes
  const MorphOperation op{state.range(1) != 0, int(state.range(0))};
  // Packing is done before the loop, so only the morph step is timed.
  for (auto _ : state) {
    morph_packed_voxels(src.data(), dst.data(), GridSize{kSide, kSide, kSide}, op);
    benchmark::DoNotOptimize(dst.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kVoxels));
}
BENCHMARK(BM_Packed)->Apply(neighbourhoods);
BENCHMARK(BM_Grey16)
    ->Args({27, 1})
    ->Args({5, 0})
    ->ArgNames({"n", "dilate"})
    ->Unit(benchmark::kMillisecond);

// Times both conversions together, yet counts each voxel once per iteration, so the rate is for a
// full round trip.
void BM_UnpackAndPack(benchmark::State &state) {
  const std::vector<uint8_t> &voxels = noise<uint8_t>(2);
  std::vector<uint8_t> packed(packed_size(kVoxels)), back(kVoxels);
  for (auto _ : state) {
    pack_bits(voxels.data(), kVoxels, packed.data());
    unpack_bits(packed.data(), kVoxels, back.data());
    benchmark::DoNotOptimize(back.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kVoxels));
}
BENCHMARK(BM_UnpackAndPack)->Unit(benchmark::kMillisecond);

} // namespace
