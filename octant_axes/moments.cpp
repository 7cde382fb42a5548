#include "moments.h"

#include <array>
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

namespace {

// Two doubles that every arithmetic operator works on side by side, each exactly as on a lone
// double; the compiler maps it to one SIMD register where the target has one.
typedef double DoublePair __attribute__((vector_size(2 * sizeof(double))));

DoublePair both(double v) {
  return DoublePair{v, v};
}

// Byte values as doubles: a look-up costs less than a conversion instruction.
constexpr std::array<double, 256> kByteValues = [] {
  std::array<double, 256> values{};
  for (int i = 0; i < 256; ++i)
    values[i] = i;
  return values;
}();

DoublePair values_at(const std::uint8_t *values, int i) {
  return DoublePair{kByteValues[values[i]], kByteValues[values[i + 1]]};
}

DoublePair values_at(const std::uint16_t *values, int i) {
  return DoublePair{static_cast<double>(values[i]), static_cast<double>(values[i + 1])};
}

// The nine covariance sums in pairs of entries 0-1, 2-3, 4-5 and 6-7, and entry 8 alone.
struct CovarianceSums {
  DoublePair s01, s23, s45, s67;
  double s8;
};

// Adds the voxel of value v at offset (d0, d1, d2) from the centre: (v * d_i) * d_j to entry
// (i, j).
void add_voxel(CovarianceSums *s, double v, double d0, double d1, double d2) {
  const double p0 = v * d0, p1 = v * d1, p2 = v * d2;
  s->s01 += DoublePair{p0, p0} * DoublePair{d0, d1};
  s->s23 += DoublePair{p0, p1} * DoublePair{d2, d0};
  s->s45 += DoublePair{p1, p1} * DoublePair{d1, d2};
  s->s67 += DoublePair{p2, p2} * DoublePair{d0, d1};
  s->s8 += p2 * d2;
}

// Adds the voxels x0 <= x < x1 of a row whose offsets from the centre in y and z are d1 and d2;
// run_values[x - x0] is the value of voxel x. Two voxels at a time: their products are formed
// side by side, one voxel to a lane, then regrouped by entry and added first voxel first, as
// add_voxel would add them. The column is counted in a double, which holds every int exactly.
template <typename T>
void add_row(CovarianceSums *s, const T *run_values, int x0, int x1, double pixel_width,
             double centre_x, double d1, double d2) {
  const DoublePair w = both(pixel_width), c = both(centre_x), e1 = both(d1), e2 = both(d2);
  DoublePair xs = {static_cast<double>(x0), static_cast<double>(x0) + 1};
  int x = x0;
  for (; x + 1 < x1; x += 2, xs += 2) {
    const DoublePair d0 = xs * w - c;
    const DoublePair v = values_at(run_values, x - x0);
    const DoublePair p0 = v * d0;
    const DoublePair t00 = p0 * d0, t01 = p0 * e1;
    s->s01 += DoublePair{t00[0], t01[0]};
    s->s01 += DoublePair{t00[1], t01[1]};
    const DoublePair p1 = v * e1;
    const DoublePair t02 = p0 * e2, t10 = p1 * d0;
    s->s23 += DoublePair{t02[0], t10[0]};
    s->s23 += DoublePair{t02[1], t10[1]};
    const DoublePair t11 = p1 * e1, t12 = p1 * e2;
    s->s45 += DoublePair{t11[0], t12[0]};
    s->s45 += DoublePair{t11[1], t12[1]};
    const DoublePair p2 = v * e2;
    const DoublePair t20 = p2 * d0, t21 = p2 * e1;
    s->s67 += DoublePair{t20[0], t21[0]};
    s->s67 += DoublePair{t20[1], t21[1]};
    const DoublePair t22 = p2 * e2;
    s->s8 += t22[0];
    s->s8 += t22[1];
  }
  if (x < x1)
    add_voxel(s, run_values[x - x0], x * pixel_width - centre_x, d1, d2);
}

} // namespace

void covariance(const std::vector<VoxelRun> &runs, const SceneVoxels &voxels,
                const SceneGeometry &g, const double centre[3], double mass, double k[9]) {
  CovarianceSums s = {{0, 0}, {0, 0}, {0, 0}, {0, 0}, 0};
  with_voxel_values(voxels, [&](const auto *values) {
    for (const VoxelRun &run : runs)
      add_row(&s, values + value_index(voxels, g, run.z, run.y, run.x0), run.x0, run.x1,
              g.pixel_width, centre[0], run.y * g.pixel_height - centre[1],
              g.slice_locations[run.z] - centre[2]);
  });
  const double sums[9] = {s.s01[0], s.s01[1], s.s23[0], s.s23[1], s.s45[0],
                          s.s45[1], s.s67[0], s.s67[1], s.s8};
  for (int i = 0; i < 9; ++i)
    k[i] = sums[i] / mass;
}
