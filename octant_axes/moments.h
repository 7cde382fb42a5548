// The two passes over a sector's voxels: the first sums weight and weighted position (whole, or
// a stretch at a time while the voxels are read or split), the second the covariance about the
// centre. principal_axes.h takes the covariance on from there.
#pragma once

#include "scene_geometry.h"
#include "scene_voxels.h"
#include "voxel_runs.h"

#include <cstdint>
#include <vector>

// The sums of a sector's first pass, each voxel weighted by its value v: mass = sum of v,
// sx = sum of v * column, sy = sum of v * row, sz = sum of v * slice location. Rows and slices are
// summed in 64-bit integers (a 256 x 256 slice of 65535 already exceeds 2^32).
struct Moments {
  double mass;
  double sx;
  double sy;
  double sz;
};

// The running sums of a first pass, exact integers until they are taken as Moments. Voxels are
// added a stretch of a row at a time, with slices in ascending order (as runs in scan order
// bring them); a slice's weight enters sz when the slice is complete, so the sums are those of
// first_pass over the same voxels, bit for bit, however the rows are cut into stretches.
struct FirstPassSums {
  std::int64_t mass = 0;
  std::int64_t sx = 0;
  std::int64_t sy = 0;
  double sz = 0;
  int z = -1; // the slice being summed; -1 before the first
  std::int64_t slice_sum = 0;
};

// Ends the slice being summed.
inline void end_slice(FirstPassSums *s, const SceneGeometry &g) {
  if (s->z >= 0) {
    s->mass += s->slice_sum;
    s->sz += static_cast<double>(s->slice_sum) * g.slice_locations[s->z];
  }
  s->slice_sum = 0;
}

// The weight of a stretch of a row and its sum of weight times column.
struct StretchSums {
  std::int64_t weight;
  std::int64_t weighted_columns;
};

// The sums of voxels x0 <= x < x0 + n of a row, of values values[0 .. n - 1]. The weighted
// columns are, piece by piece, the piece's first column times its weight plus its values times
// their offsets in it: each such product (a value below 2^16 times an offset below 2^16) fits
// 32 bits, so the compiler can form several at a time; every sum is an exact integer.
template <typename T> StretchSums stretch_sums(int x0, const T *values, int n) {
  constexpr int kPiece = 1 << 16;
  StretchSums t = {0, 0};
  for (int first = 0; first < n; first += kPiece) {
    const int end = n - first < kPiece ? n : first + kPiece;
    std::uint64_t weight = 0, weighted_offsets = 0;
    for (int i = first; i < end; ++i) {
      const std::uint32_t v = values[i];
      weight += v;
      weighted_offsets += v * static_cast<std::uint32_t>(i - first);
    }
    t.weight += static_cast<std::int64_t>(weight);
    t.weighted_columns += static_cast<std::int64_t>(
        weighted_offsets + static_cast<std::uint64_t>(x0 + first) * weight);
  }
  return t;
}

// Adds a stretch of row y of slice z, a slice no earlier than the last one added.
inline void add_stretch_sums(FirstPassSums *s, const SceneGeometry &g, int z, int y,
                             const StretchSums &t) {
  if (z != s->z) {
    end_slice(s, g);
    s->z = z;
  }
  s->sx += t.weighted_columns;
  s->slice_sum += t.weight;
  s->sy += t.weight * y;
}

// The Moments of the voxels added to s.
Moments finish_first_pass(FirstPassSums *s, const SceneGeometry &g);

// The first pass over the voxels `runs` of a sector, whose values are in `voxels`.
Moments first_pass(const std::vector<VoxelRun> &runs, const SceneVoxels &voxels,
                   const SceneGeometry &g);

// The weighted mean position (sx * pixel width / mass, sy * pixel height / mass, sz / mass).
// Needs m.mass != 0.
void centre_of(const Moments &m, const SceneGeometry &g, double centre[3]);

// The second pass: the covariance of the voxels `runs` about centre, all nine entries
// accumulated in scan order and divided by mass (which must not be 0), into k row by row.
void covariance(const std::vector<VoxelRun> &runs, const SceneVoxels &voxels,
                const SceneGeometry &g, const double centre[3], double mass, double k[9]);
