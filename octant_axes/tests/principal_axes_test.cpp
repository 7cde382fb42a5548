/*
 * Checks the closed-form eigenvalues and eigenvectors of symmetric 3 x 3 matrices against
 * hand-worked answers, a separate Jacobi solver and the defining properties of an eigen triad. The
 * usual path is eigenvalues3, then sort3_descending, then eigenvectors3, since axis i, stored as
 * row i of a nine-entry array, must belong to the i-th largest value. Matrices are written out,
 * drawn at random from fixed seeds, or measured from small voxel objects by covariance_of, which
 * runs the same passes over voxel runs that the last object test repeats for whole sector trees.
 */
#include "eigen_triad_check.h"
#include "moments.h"
#include "principal_axes.h"
#include "test_scene.h"
#include "voxel_runs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

using Vec = std::array<double, 3>;

// Eigenvalues of a symmetric matrix by cyclic Jacobi rotations, largest first: an independent
// check of the closed-form solution.
Vec jacobi_eigenvalues(const double k[9]) {
  // Averaging an entry with its mirror makes the working copy exactly symmetric, which the
  // rotations rely on: i = 5 sets a[1][2] from k[5] and k[7].
  double a[3][3];
  for (int i = 0; i < 9; ++i)
    a[i / 3][i % 3] = 0.5 * (k[i] + k[3 * (i % 3) + i / 3]);
  // Clearing one off-diagonal entry can refill another, so the pairs (0,1), (0,2) and (1,2) are
  // visited again and again. The sweep count is fixed and there is no convergence test; entries
  // that have reached zero are skipped.
  for (int sweep = 0; sweep < 50; ++sweep)
    for (int p = 0; p < 2; ++p)
      for (int q = p + 1; q < 3; ++q) {
        // With a zero entry there is nothing to rotate, and the division below would give NaN when
        // the two diagonal entries are equal.
        if (a[p][q] == 0)
          continue;
        // The tangent t is the smaller root of t^2 + 2 theta t - 1 = 0, so the angle is at most 45
        // degrees. For diagonal entries 2 and 2 with 1 between them, theta = 0 and t = 1, and the
        // diagonal becomes 1 and 3.
        const double theta = (a[q][q] - a[p][p]) / (2 * a[p][q]);
        const double t = (theta >= 0 ? 1 : -1) / (std::fabs(theta) + std::sqrt(theta * theta + 1));
        const double c = 1 / std::sqrt(t * t + 1), s = t * c;
        for (int r = 0; r < 3; ++r) {
          // Both old values are copied first, because the first assignment overwrites one that the
          // second still needs.
          const double arp = a[r][p], arq = a[r][q];
          a[r][p] = c * arp - s * arq;
          a[r][q] = s * arp + c * arq;
        }
        // The columns were rotated above; rotating the rows by the same angle completes a
        // similarity transform. One side alone would change the eigenvalues.
        for (int r = 0; r < 3; ++r) {
          const double apr = a[p][r], aqr = a[q][r];
          a[p][r] = c * apr - s * aqr;
          a[q][r] = s * apr + c * aqr;
        }
      }
  // The off-diagonal entries are now negligible, so the diagonal holds the eigenvalues, in
  // whatever order the rotations left them.
  Vec ev = {a[0][0], a[1][1], a[2][2]};
  std::sort(ev.begin(), ev.end(), [](double x, double y) { return x > y; });
  return ev;
}

// Lets EXPECT_EQ compare whole arrays exactly and print them on failure. Zeros of opposite sign
// still count as equal.
std::vector<double> as_vector(const double *v, int n) {
  return std::vector<double>(v, v + n);
}

TEST(Eigenvectors3, DiagonalMatricesGiveSignedUnitAxes) {
  const struct {
    double diagonal[3];
    double axes[9];
  } cases[] = {
      {{3, 2, 1}, {1, 0, 0, 0, 1, 0, 0, 0, 1}},
      // The first axis points down the third coordinate because of the order of the kept rows.
      {{1, 2, 3}, {0, 0, -1, 0, 1, 0, 1, 0, 0}},
  };
  for (const auto &c : cases) {
    const double k[9] = {c.diagonal[0], 0, 0, 0, c.diagonal[1], 0, 0, 0, c.diagonal[2]};
    double ev[3], axes[9];
    eigenvalues3(k, ev);
    sort3_descending(ev);
    EXPECT_NEAR(ev[0], 3, 1e-12);
    EXPECT_NEAR(ev[1], 2, 1e-12);
    EXPECT_NEAR(ev[2], 1, 1e-12);
    // The expected triads are right-handed: in the second case (0, 0, -1) x (0, 1, 0) = (1, 0, 0),
    // the third axis.
    EXPECT_EQ(eigenvectors3(k, ev, axes), 0);
    for (int i = 0; i < 9; ++i)
      EXPECT_NEAR(axes[i], c.axes[i], 1e-12) << c.diagonal[0] << " first, entry " << i;
  }
}

TEST(Eigenvectors3, IsolatedEigenvalueDecidesTheConstruction) {
  // With exact eigenvalues the choice of the isolated eigenvalue shows in the signs: the other
  // choice would meet a zero row and fail.
  const struct {
    const char *what;
    double diagonal[3];
    double axes[9];
  } cases[] = {
      {"equal largest, c = 2", {2, 2, 1}, {0, -1, 0, -1, 0, 0, 0, 0, -1}},
      {"equal smallest, c = 0", {2, 1, 1}, {1, 0, 0, 0, 1, 0, 0, 0, 1}},
      {"equal gaps, c = 0", {3, 2, 1}, {1, 0, 0, 0, 1, 0, 0, 0, 1}},
  };
  for (const auto &c : cases) {
    const double k[9] = {c.diagonal[0], 0, 0, 0, c.diagonal[1], 0, 0, 0, c.diagonal[2]};
    double axes[9];
    // The diagonal doubles as the eigenvalue list, so it must be in descending order. For {2, 2,
    // 1}, k - 1 I = diag(1, 1, 0) has two rows to cross, while k - 2 I = diag(0, 0, -1) has one
    // nonzero row and its cross products vanish.
    EXPECT_EQ(eigenvectors3(k, c.diagonal, axes), 0) << c.what;
    EXPECT_EQ(as_vector(axes, 9), as_vector(c.axes, 9)) << c.what;
  }
}

TEST(Eigenvectors3, FailedCrossProductsStillGiveAnEigenTriad) {
  const struct {
    const char *what;
    double k[9];
    double ev[3];
  } cases[] = {
      // K - 0.5 I keeps rows 1 and 2, which are parallel although its rank is 2.
      {"parallel rows", {0.25, 0, 0, 0, 0.25, -0.25, 0, -0.25, 0.25}, {0.5, 0.25, 0}},
      // A line: the two zero eigenvalues differ by rounding and K - 0 I has zero rows.
      {"zero rows", {1, 0, 0, 0, 0, 0, 0, 0, 0}, {1, 0, -1e-17}},
  };
  for (const auto &c : cases) {
    double axes[9];
    // An entry that eigenvectors3 left unwritten would stay NaN and could not pass for a number.
    std::fill(axes, axes + 9, std::nan(""));
    testing::internal::CaptureStderr();
    EXPECT_EQ(eigenvectors3(c.k, c.ev, axes), -1) << c.what;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Cannot compute Eigenvectors\n") << c.what;
    expect_eigen_triad(c.k, c.ev, axes, c.what);
  }
}

// A symmetric matrix of entries drawn from [-2, 2).
void random_symmetric(std::mt19937 *rng, double k[9]) {
  // Six draws fill the diagonal and upper triangle and are mirrored below, so k is exactly
  // symmetric. Unlike a covariance, it may have negative eigenvalues.
  std::uniform_real_distribution<double> entry(-2, 2);
  for (int i = 0; i < 3; ++i)
    for (int j = i; j < 3; ++j)
      k[3 * i + j] = k[3 * j + i] = entry(*rng);
}

TEST(Eigenvectors3, RandomSymmetricMatricesGiveEigenTriads) {
  std::mt19937 rng(7);
  for (int n = 0; n < 200; ++n) {
    double k[9];
    random_symmetric(&rng, k);
    double ev[3], axes[9];
    eigenvalues3(k, ev);
    sort3_descending(ev);
    const Vec expected = jacobi_eigenvalues(k);
    for (int i = 0; i < 3; ++i)
      EXPECT_NEAR(ev[i], expected[i], 1e-10) << "matrix " << n;
    // The result code is not checked, since a valid triad is expected even when a cross product
    // fails.
    eigenvectors3(k, ev, axes);
    expect_eigen_triad(k, ev, axes, "matrix " + std::to_string(n));
    // Scaled by 2^+-500 the rows' cross products overflow or underflow when squared; the axes
    // of the scaled matrix must still be exactly those of the matrix itself.
    for (int e : {500, -500}) {
      // Scaling by a power of two is exact and leaves eigenvectors unchanged. Entries near 2^500
      // give cross products near 2^1000, whose squares pass the double limit of about 2^1024; at
      // 2^-500 the squares vanish instead. The eigenvalues are scaled, not computed again, so that
      // both calls start from the same digits.
      double scaled_k[9], scaled_ev[3], scaled_axes[9];
      for (int i = 0; i < 9; ++i)
        scaled_k[i] = std::ldexp(k[i], e);
      for (int i = 0; i < 3; ++i)
        scaled_ev[i] = std::ldexp(ev[i], e);
      eigenvectors3(scaled_k, scaled_ev, scaled_axes);
      EXPECT_EQ(as_vector(scaled_axes, 9), as_vector(axes, 9)) << "matrix " << n << ", " << e;
    }
  }
}

TEST(Eigenvalues3, MultiplesOfTheIdentityGiveEqualValues) {
  for (double c : {0.0, 1.0 / 3, 0.1, 7.0, 1e-5, 12345.678}) {
    const double k[9] = {c, 0, 0, 0, c, 0, 0, 0, c};
    double ev[3], axes[9];
    eigenvalues3(k, ev);
    EXPECT_EQ(ev[0], ev[1]) << c;
    EXPECT_EQ(ev[0], ev[2]) << c;
    // For c = 0 the tolerance is zero too, so the value must be exactly 0.
    EXPECT_NEAR(ev[0], c, 1e-15 * c) << c;
    EXPECT_EQ(eigenvectors3(k, ev, axes), 0);
    EXPECT_EQ(as_vector(axes, 9), std::vector<double>({1, 0, 0, 0, 1, 0, 0, 0, 1})) << c;
  }
}

// Covariance of the voxels (x, y, z) of weight 1 with unit pixels and slice locations 0, 1, ...
std::array<double, 9> covariance_of(const std::vector<std::array<int, 3>> &voxels, int size,
                                    float pixel_width = 1, float pixel_height = 1) {
  // The scene is a cube of size voxels a side, so every coordinate must lie in 0 to size - 1.
  std::vector<float> locations(size);
  for (int z = 0; z < size; ++z)
    locations[z] = static_cast<float>(z);
  TestScene s = make_test_scene(size, size, locations, pixel_width, pixel_height);
  for (const auto &v : voxels)
    set_voxel(&s, v[0], v[1], v[2], 1);
  // The order matters: the runs feed the first pass, its moments give the centre and the mass, and
  // the covariance needs both.
  std::vector<VoxelRun> runs;
  collect_runs(s.voxels, s.geometry, &runs);
  const Moments m = first_pass(runs, s.voxels, s.geometry);
  double centre[3];
  centre_of(m, s.geometry, centre);
  std::array<double, 9> k;
  covariance(runs, s.voxels, s.geometry, centre, m.mass, k.data());
  return k;
}

TEST(Eigenvalues3, DegenerateObjectsGiveRealValues) {
  // Two or three equal eigenvalues, where rounding pushes the cubic's discriminant above zero.
  std::vector<std::pair<std::string, std::vector<std::array<int, 3>>>> objects;
  std::vector<std::array<int, 3>> line, diagonal, square, cross, tilted_disc;
  for (int i = 0; i < 9; ++i) {
    line.push_back({i, 4, 4});
    diagonal.push_back({i, i, 8 - i});
  }
  for (int y = 2; y < 7; ++y)
    for (int x = 2; x < 7; ++x)
      square.push_back({x, y, 4});
  // The cross has 19 voxels, and each coordinate has variance 2 (1 + 4 + 9) / 19 = 28/19 with no
  // mixed terms, hence three equal eigenvalues.
  cross.push_back({4, 4, 4});
  for (int d = 1; d < 4; ++d)
    for (int axis = 0; axis < 3; ++axis)
      for (int sign : {-1, 1}) {
        std::array<int, 3> v = {4, 4, 4};
        v[axis] += sign * d;
        cross.push_back(v);
      }
  // Integer division makes z climb in steps: (4, 4) and (4, 5) both get z = 4, (5, 5) gets 5. The
  // disc is thus near a tilted plane without lying in it.
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 9; ++x)
      if ((x - 4) * (x - 4) + (y - 4) * (y - 4) <= 16)
        tilted_disc.push_back({x, y, (x + y) / 2});
  objects = {{"line", line},
             {"diagonal line", diagonal},
             {"square", square},
             {"cross", cross},
             {"stepped disc", tilted_disc}};
  for (const auto &[name, voxels] : objects) {
    const std::array<double, 9> k = covariance_of(voxels, 9);
    double ev[3], axes[9];
    eigenvalues3(k.data(), ev);
    sort3_descending(ev);
    const Vec expected = jacobi_eigenvalues(k.data());
    for (int i = 0; i < 3; ++i) {
      EXPECT_FALSE(std::isnan(ev[i])) << name;
      // Rounding moves a double root of a cubic by about the square root of the rounding error,
      // near 1e-8, so this bound is looser than for random matrices. The + 1 keeps it above zero
      // for tiny objects.
      EXPECT_NEAR(ev[i], expected[i], 1e-7 * (expected[0] + 1)) << name << " eigenvalue " << i;
    }
    // A line's two zero eigenvalues may differ by rounding, leaving zero rows to cross.
    testing::internal::CaptureStderr();
    eigenvectors3(k.data(), ev, axes);
    testing::internal::GetCapturedStderr();
    for (int i = 0; i < 9; ++i)
      EXPECT_FALSE(std::isnan(axes[i])) << name;
    double third[3];
    // The third axis must be the cross product of the first two, which also fixes the triad as
    // right-handed.
    EXPECT_EQ(cross_unit(axes, axes + 3, third), 0) << name;
    for (int i = 0; i < 3; ++i)
      EXPECT_NEAR(third[i], axes[6 + i], 1e-9) << name;
    EXPECT_FALSE(std::isnan(scale_measure(ev))) << name;
  }
  // The symmetric cross is isotropic: exactly equal values and the unit axes.
  const std::array<double, 9> k = covariance_of(cross, 9);
  double ev[3];
  eigenvalues3(k.data(), ev);
  EXPECT_EQ(ev[0], ev[1]);
  EXPECT_EQ(ev[0], ev[2]);
}

TEST(Eigenvectors3, EachAxisBelongsToItsOwnEigenvalue) {
  // Three voxels in the plane y = 0: the row of k - lambda_1 I first taken for axis 2 is parallel
  // to axis 1, and its cross product gave the axis of eigenvalue 0 instead.
  const std::array<double, 9> k = covariance_of({{1, 0, 0}, {0, 0, 1}, {1, 0, 1}}, 3);
  // The variances of x and z are 2/9 and their covariance is -1/9, so the eigenvalues are 2/9 +
  // 1/9 = 1/3 and 2/9 - 1/9 = 1/9, with 0 along y.
  double ev[3], axes[9];
  eigenvalues3(k.data(), ev);
  sort3_descending(ev);
  EXPECT_NEAR(ev[0], 1.0 / 3, 1e-12);
  EXPECT_NEAR(ev[1], 1.0 / 9, 1e-12);
  EXPECT_NEAR(ev[2], 0, 1e-12);
  EXPECT_EQ(eigenvectors3(k.data(), ev, axes), 0);
  expect_eigen_triad(k.data(), ev, axes, "three voxels in a plane");
  // The sign of an axis is free, hence fabs; a unit vector whose projection on a unit direction
  // has length 1 lies along it.
  EXPECT_NEAR(std::fabs(axes[3] + axes[5]) / std::sqrt(2.0), 1, 1e-12) << "axis 2 is (1, 0, 1)";
  EXPECT_NEAR(std::fabs(axes[7]), 1, 1e-12) << "axis 3 is the plane's normal";
}

// Objects whose covariance has a zero or two nearly equal eigenvalues, in scenes of square and of
// anisotropic voxels: every axis of every sector down four levels must be an eigenvector.
TEST(Eigenvectors3, EverySectorOfFlatAndStraightObjectsHasEigenAxes) {
  std::mt19937 rng(26);
  std::uniform_int_distribution<int> coordinate(0, 11);
  std::bernoulli_distribution half(0.5);
  using Voxels = std::vector<std::array<int, 3>>;
  std::vector<std::pair<std::string, Voxels>> objects;
  for (int n = 0; n < 12; ++n) {
    Voxels flat, stepped, pair, run;
    const int axis = n % 3, at = coordinate(rng);
    for (int a = 0; a < 12; ++a)
      for (int b = 0; b < 12; ++b)
        if (half(rng)) {
          // The rotation moves the placeholder 0 to index axis, where at replaces it: axis 2 gives
          // {a, b, at}, axis 1 {b, at, a} and axis 0 {at, a, b}.
          std::array<int, 3> v = {a, b, 0};
          std::rotate(v.begin(), v.begin() + 2 - axis, v.end());
          v[axis] = at;
          flat.push_back(v);
          // Odd sums are left out so that the halving is exact and the voxels lie in the plane x +
          // y = 2z.
          if ((a + b) % 2 == 0)
            stepped.push_back({a, b, (a + b) / 2});
        }
    // The two voxels may coincide, which leaves a single point with zero covariance.
    pair = {{coordinate(rng), coordinate(rng), coordinate(rng)},
            {coordinate(rng), coordinate(rng), coordinate(rng)}};
    // The steps run along edges and diagonals: n = 7 gives (1, 1, 1), n = 6 gives (0, 1, 0). For n
    // = 0 the step is zero and all twelve entries name the same voxel.
    const std::array<int, 3> step = {n % 2, (n / 2) % 2, n % 3 == 0 ? 0 : 1};
    for (int t = 0; t < 12; ++t)
      run.push_back({t * step[0], t * step[1], t * step[2]});
    objects.push_back({"flat " + std::to_string(n), flat});
    objects.push_back({"stepped plane " + std::to_string(n), stepped});
    objects.push_back({"pair " + std::to_string(n), pair});
    objects.push_back({"run " + std::to_string(n), run});
  }
  const struct {
    const char *what;
    float width, height, spacing;
  } geometries[] = {{"square voxels", 1, 1, 1}, {"anisotropic voxels", 0.4f, 1.7f, 2.5f}};
  int checked = 0;
  for (const auto &geometry : geometries) {
    std::vector<float> locations(12);
    for (int z = 0; z < 12; ++z)
      locations[z] = geometry.spacing * static_cast<float>(z);
    for (const auto &[name, voxels] : objects) {
      TestScene s = make_test_scene(12, 12, locations, geometry.width, geometry.height);
      for (const auto &v : voxels)
        set_voxel(&s, v[0], v[1], v[2], 1);
      std::vector<VoxelRun> runs;
      collect_runs(s.voxels, s.geometry, &runs);
      checked += expect_eigen_triads_in_tree(runs, s.voxels, s.geometry, 4,
                                             name + ", " + geometry.what + ", sector 0");
    }
  }
  // There are 12 x 4 objects in 2 geometries, so checking sector 0 alone would count just 96.
  EXPECT_GT(checked, 2000) << "deep sectors are checked too";
}

TEST(Sort3Descending, ExchangesOnlyStrictlyLargerValues) {
  const struct {
    double in[3];
    double out[3];
  } cases[] = {{{2, 2, 1}, {2, 2, 1}},
               {{1, 3, 2}, {3, 2, 1}},
               {{1, 2, 3}, {3, 2, 1}},
               {{3, 1, 2}, {3, 2, 1}},
               {{-0.0, 0.0, 1}, {1, 0.0, -0.0}}};
  for (const auto &c : cases) {
    double v[3] = {c.in[0], c.in[1], c.in[2]};
    sort3_descending(v);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(v[i], c.out[i]) << c.in[0] << " " << c.in[1] << " " << c.in[2];
      // The comparison above takes 0.0 and -0.0 as equal, so the sign bit is checked too. In the
      // last case exchanging the first and third values is enough; a further exchange of the zeros
      // would show here.
      EXPECT_EQ(std::signbit(v[i]), std::signbit(c.out[i])) << "equal zeros are not exchanged";
    }
  }
}

TEST(CrossUnit, ScalesTheProductOrReportsItsZeroLength) {
  double out[3];
  const double x2[3] = {2, 0, 0}, y3[3] = {0, 3, 0}, x5[3] = {-5, 0, 0};
  EXPECT_EQ(cross_unit(x2, y3, out), 0);
  EXPECT_EQ(as_vector(out, 3), std::vector<double>({0, 0, 1}));
  EXPECT_EQ(cross_unit(y3, x2, out), 0);
  EXPECT_EQ(as_vector(out, 3), std::vector<double>({0, 0, -1}));
  // Parallel inputs have no normal. The result must be overwritten with zeros, not keep the (0, 0,
  // -1) of the call before.
  EXPECT_EQ(cross_unit(x2, x5, out), -1);
  EXPECT_EQ(as_vector(out, 3), std::vector<double>({0, 0, 0}));
}

} // namespace
