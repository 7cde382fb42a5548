#include "moments.h"

#include <array>
#include <cstddef>
#include <cstdint>

Moments first_pass(const std::vector<VoxelRun> &runs, const SceneVoxels &voxels,
                   const SceneGeometry &g) {
  std::int64_t mass = 0, sx = 0, sy = 0;
  double sz = 0;
  with_voxel_values(voxels, [&](const auto *values) {
    std::size_t i = 0;
    while (i < runs.size()) {
      const int z = runs[i].z;
      std::int64_t slice_sum = 0;
      for (; i < runs.size() && runs[i].z == z; ++i) {
        const VoxelRun &run = runs[i];
        const auto *row = values + row_start(g, z, run.y);
        std::int64_t row_sum = 0;
        for (int x = run.x0; x < run.x1; ++x) {
          row_sum += row[x];
          sx += static_cast<std::int64_t>(row[x]) * x;
        }
        slice_sum += row_sum;
        sy += row_sum * run.y;
      }
      mass += slice_sum;
      sz += static_cast<double>(slice_sum) * g.slice_locations[z];
    }
  });
  return {static_cast<double>(mass), static_cast<double>(sx), static_cast<double>(sy), sz};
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

DoublePair values_at(const std::uint8_t *row, int x) {
  return DoublePair{kByteValues[row[x]], kByteValues[row[x + 1]]};
}

DoublePair values_at(const std::uint16_t *row, int x) {
  return DoublePair{static_cast<double>(row[x]), static_cast<double>(row[x + 1])};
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

// Adds the voxels x0 <= x < x1 of a row whose offsets from the centre in y and z are d1 and d2.
// Two voxels at a time: their products are formed side by side, one voxel to a lane, then
// regrouped by entry and added first voxel first, as add_voxel would add them. The column is
// counted in a double, which holds every int exactly.
template <typename T>
void add_row(CovarianceSums *s, const T *row, int x0, int x1, double pixel_width, double centre_x,
             double d1, double d2) {
  const DoublePair w = both(pixel_width), c = both(centre_x), e1 = both(d1), e2 = both(d2);
  DoublePair xs = {static_cast<double>(x0), static_cast<double>(x0) + 1};
  int x = x0;
  for (; x + 1 < x1; x += 2, xs += 2) {
    const DoublePair d0 = xs * w - c;
    const DoublePair v = values_at(row, x);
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
    add_voxel(s, row[x], x * pixel_width - centre_x, d1, d2);
}

} // namespace

void covariance(const std::vector<VoxelRun> &runs, const SceneVoxels &voxels,
                const SceneGeometry &g, const double centre[3], double mass, double k[9]) {
  CovarianceSums s = {{0, 0}, {0, 0}, {0, 0}, {0, 0}, 0};
  with_voxel_values(voxels, [&](const auto *values) {
    for (const VoxelRun &run : runs)
      add_row(&s, values + row_start(g, run.z, run.y), run.x0, run.x1, g.pixel_width, centre[0],
              run.y * g.pixel_height - centre[1], g.slice_locations[run.z] - centre[2]);
  });
  const double sums[9] = {s.s01[0], s.s01[1], s.s23[0], s.s23[1], s.s45[0],
                          s.s45[1], s.s67[0], s.s67[1], s.s8};
  for (int i = 0; i < 9; ++i)
    k[i] = sums[i] / mass;
}
