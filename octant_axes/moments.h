#pragma once

#include "scene_geometry.h"
#include "scene_voxels.h"
#include "voxel_runs.h"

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
