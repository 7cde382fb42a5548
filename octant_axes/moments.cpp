#include "moments.h"

#include <cstddef>
#include <cstdint>

Moments finish_first_pass(FirstPassSums *s, const SceneGeometry &g) {
  end_slice(s, g);
  s->z = -1;
  return {static_cast<double>(s->mass), static_cast<double>(s->sx), static_cast<double>(s->sy),
          s->sz};
}

Moments first_pass(const std::vector<VoxelRun> &runs, const SceneVoxels &voxels,
                   const SceneGeometry &g) {
  FirstPassSums sums;
  with_voxel_values(voxels, [&](const auto *values) {
    for (const VoxelRun &run : runs)
      add_stretch_sums(&sums, g, run.z, run.y,
                       stretch_sums(run.x0, values + value_index(voxels, g, run.z, run.y, run.x0),
                                    run.x1 - run.x0));
  });
  return finish_first_pass(&sums, g);
}

void centre_of(const Moments &m, const SceneGeometry &g, double centre[3]) {
  centre[0] = m.sx * g.pixel_width / m.mass;
  centre[1] = m.sy * g.pixel_height / m.mass;
  centre[2] = m.sz / m.mass;
}

// Every function taking or giving four doubles below is inlined into covariance_sums, so no call
// passes them in registers whose use would differ between the two builds.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace {

// Four doubles that every arithmetic operator works on side by side, each exactly as on a lone
// double; one register in the AVX2 build, two SSE2 halves in the default one.
typedef double Quad __attribute__((vector_size(4 * sizeof(double))));

// The nine covariance sums: entries 0-3 in a, 4-7 in b and entry 8 in lane 2 of c (its other
// lanes gather products of 0 and are never read).
struct CovarianceSums {
  Quad a, b, c;
};

// The offsets of one row from the centre in y and z, in the lanes where each voxel needs them.
struct RowOffsets {
  Quad d1_last;   // {-, -, -, d1}: with d0 in lanes 0-2, the first factors of entries 0-3
  Quad d1_d2_mid; // {-, d1, d2, -}: with d0 in lanes 0 and 3, the second factors of entries 0-3
  Quad d1_d2_b;   // {d1, d1, d2, d2}: the first factors of entries 4-7
  Quad d2_d0_b;   // {d1, d2, -, d1}: with d0 in lane 2, the second factors of entries 4-7
  Quad d2_c;      // {0, 0, d2, 0}: the second factor of entry 8
};

RowOffsets row_offsets(double d1, double d2) {
  return {Quad{0, 0, 0, d1}, Quad{0, d1, d2, 0}, Quad{d1, d1, d2, d2}, Quad{d1, d2, 0, d1},
          Quad{0, 0, d2, 0}};
}

// Adds the voxel of value v at offset (d0, d1, d2) from the centre: (v * d_i) * d_j to entry
// (i, j), one entry to a lane.
__attribute__((always_inline)) inline void add_voxel(CovarianceSums &s, double v, double d0,
                                                     const RowOffsets &o) {
  const Quad vv = {v, v, v, v}, dd = {d0, d0, d0, d0};
  // Lanes 4-7 of a shuffle are those of its second vector.
  const Quad first_a = __builtin_shufflevector(dd, o.d1_last, 0, 1, 2, 7);    // d0 d0 d0 d1
  const Quad second_a = __builtin_shufflevector(dd, o.d1_d2_mid, 0, 5, 6, 3); // d0 d1 d2 d0
  const Quad second_b = __builtin_shufflevector(dd, o.d2_d0_b, 4, 5, 2, 7);   // d1 d2 d0 d1
  const Quad p_b = vv * o.d1_d2_b;                                            // p1 p1 p2 p2
  s.a += (vv * first_a) * second_a;
  s.b += p_b * second_b;
  s.c += p_b * o.d2_c;
}

// Adds the voxels x0 <= x < x1 of a row whose offsets from the centre in y and z are those of o;
// run_values[x - x0] is the value of voxel x. The column is counted in a double, which holds every
// int exactly.
template <typename T>
__attribute__((always_inline)) inline void add_row(CovarianceSums &s, const T *run_values, int x0,
                                                   int x1, double pixel_width, double centre_x,
                                                   const RowOffsets &o) {
  double column = x0;
  for (int i = 0; i < x1 - x0; ++i, column += 1)
    add_voxel(s, run_values[i], column * pixel_width - centre_x, o);
}

// The sums are kept in locals for the whole loop, so that they can stay in registers.
template <typename T>
__attribute__((always_inline)) inline void
add_runs(CovarianceSums *sums, const std::vector<VoxelRun> &runs, const T *values,
         const SceneVoxels &voxels, const SceneGeometry &g, const double centre[3]) {
  CovarianceSums s = *sums;
  for (const VoxelRun &run : runs)
    add_row(s, values + value_index(voxels, g, run.z, run.y, run.x0), run.x0, run.x1, g.pixel_width,
            centre[0],
            row_offsets(run.y * g.pixel_height - centre[1], g.slice_locations[run.z] - centre[2]));
  *sums = s;
}

// No fused multiply-add in either build: every product and sum is rounded on its own, as the
// report has always been computed.
__attribute__((target_clones("avx2", "default"))) void
covariance_sums(const std::vector<VoxelRun> &runs, const SceneVoxels &voxels,
                const SceneGeometry &g, const double centre[3], CovarianceSums *s) {
  if (voxels.bytes_per_voxel == 1)
    add_runs(s, runs, voxels.bytes.data(), voxels, g, centre);
  else
    add_runs(s, runs, voxels.words.data(), voxels, g, centre);
}

} // namespace

void covariance(const std::vector<VoxelRun> &runs, const SceneVoxels &voxels,
                const SceneGeometry &g, const double centre[3], double mass, double k[9]) {
  CovarianceSums s = {};
  covariance_sums(runs, voxels, g, centre, &s);
  const double sums[9] = {s.a[0], s.a[1], s.a[2], s.a[3], s.b[0], s.b[1], s.b[2], s.b[3], s.c[2]};
  for (int i = 0; i < 9; ++i)
    k[i] = sums[i] / mass;
}
