// Checks that principal axes are what they claim: a right-handed orthonormal triad of eigenvectors
// of the covariance, each of its own eigenvalue, sector by sector down a tree.
#pragma once

#include "moments.h"
#include "principal_axes.h"
#include "scene_geometry.h"
#include "scene_voxels.h"
#include "voxel_runs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

inline double dot3(const double *a, const double *b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Each axis a is a unit vector with k a = rho a to within 1e-8 of the eigenvalue scale (the
// cubic's roots, and so the plane of two nearly equal ones, are no more accurate than that), rho
// = a.k a is its own eigenvalue ev[i] to within 1e-6, and the triad is orthonormal and
// right-handed. Returns whether all holds, adding a failure naming what otherwise.
inline bool expect_eigen_triad(const double k[9], const double ev[3], const double axes[9],
                               const std::string &what) {
  const double scale = std::max(std::fabs(ev[0]), std::fabs(ev[2]));
  bool ok = true;
  for (int a = 0; a < 3; ++a) {
    const double *v = axes + 3 * a;
    const double kv[3] = {dot3(k, v), dot3(k + 3, v), dot3(k + 6, v)};
    const double rho = dot3(v, kv);
    ok &= std::fabs(dot3(v, v) - 1) <= 1e-12;
    ok &= std::fabs(rho - ev[a]) <= 1e-6 * scale;
    for (int i = 0; i < 3; ++i)
      ok &= std::fabs(kv[i] - rho * v[i]) <= 1e-8 * scale;
  }
  const double third[3] = {axes[1] * axes[5] - axes[2] * axes[4],
                           axes[2] * axes[3] - axes[0] * axes[5],
                           axes[0] * axes[4] - axes[1] * axes[3]};
  ok &= std::fabs(dot3(axes, axes + 3)) <= 1e-8;
  for (int i = 0; i < 3; ++i)
    ok &= std::fabs(third[i] - axes[6 + i]) <= 1e-8;
  EXPECT_TRUE(ok) << what << ": eigenvalues " << ev[0] << " " << ev[1] << " " << ev[2] << ", axes ("
                  << axes[0] << " " << axes[1] << " " << axes[2] << ") (" << axes[3] << " "
                  << axes[4] << " " << axes[5] << ") (" << axes[6] << " " << axes[7] << " "
                  << axes[8] << ")";
  return ok;
}

// Computes the sectors of the object `runs` down to nlevels levels as the octant core does, and
// checks the axes of every non-empty one. Returns the number of sectors checked.
inline int expect_eigen_triads_in_tree(const std::vector<VoxelRun> &runs, const SceneVoxels &v,
                                       const SceneGeometry &g, int nlevels,
                                       const std::string &what) {
  const Moments m = first_pass(runs, v, g);
  if (m.mass == 0)
    return 0;
  double centre[3], k[9], ev[3], axes[9];
  centre_of(m, g, centre);
  covariance(runs, v, g, centre, m.mass, k);
  eigenvalues3(k, ev);
  sort3_descending(ev);
  testing::internal::CaptureStderr(); // the construction may say it needed other rows
  eigenvectors3(k, ev, axes);
  testing::internal::GetCapturedStderr();
  if (!expect_eigen_triad(k, ev, axes, what) || nlevels == 1)
    return 1;
  std::array<std::vector<VoxelRun>, 8> children;
  split_into_children(runs, g, centre, axes, &children);
  int checked = 1;
  for (int c = 0; c < 8; ++c)
    checked +=
        expect_eigen_triads_in_tree(children[c], v, g, nlevels - 1, what + "." + std::to_string(c));
  return checked;
}
