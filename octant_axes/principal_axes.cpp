#include "principal_axes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

bool is_multiple_of_identity(const double a[9]) {
  return a[1] == 0 && a[2] == 0 && a[3] == 0 && a[5] == 0 && a[6] == 0 && a[7] == 0 &&
         a[0] == a[4] && a[0] == a[8];
}

double squared_length(const double v[3]) {
  return v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
}

void cross(const double a[3], const double b[3], double out[3]) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}

void scale_to_unit(double v[3]) {
  const double n = std::sqrt(squared_length(v));
  for (int i = 0; i < 3; ++i)
    v[i] /= n;
}

// Whether a squared length is a normal double, so that its root scales a vector to unit length
// as well as the arithmetic allows. The products of huge rows (pixel sizes near the float limit)
// overflow, those of tiny ones underflow; their factors are then scaled first.
bool in_normal_range(double squared) {
  return squared >= std::numeric_limits<double>::min() &&
         squared <= std::numeric_limits<double>::max();
}

// The exponent, as frexp gives it, of the largest component of n vectors; 0 when that component
// is 0 or not finite.
int largest_exponent(const double *const *vs, int n) {
  double largest = 0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < 3; ++j)
      largest = std::max(largest, std::fabs(vs[i][j]));
  int e = 0;
  if (largest > 0 && std::isfinite(largest))
    std::frexp(largest, &e);
  return e;
}

// v times 2^-e: exact wherever the result is a normal double, so a cross product of scaled
// vectors is the scaled cross product and gives the same unit vector.
void scale_by_power_of_two(const double v[3], int e, double out[3]) {
  for (int j = 0; j < 3; ++j)
    out[j] = std::ldexp(v[j], -e);
}

// Pairs of vectors, each side scaled by one power of two so that their largest components lie
// in [0.5, 1); the cross products of all pairs then share one scale and compare as unscaled.
struct ScaledPairs {
  double a[3][3], b[3][3];
  const double *as[3], *bs[3];
};

void scale_pairs(const double *const *as, const double *const *bs, int pairs, ScaledPairs *out) {
  const int ea = largest_exponent(as, pairs), eb = largest_exponent(bs, pairs);
  for (int i = 0; i < pairs; ++i) {
    scale_by_power_of_two(as[i], ea, out->a[i]);
    scale_by_power_of_two(bs[i], eb, out->b[i]);
    out->as[i] = out->a[i];
    out->bs[i] = out->b[i];
  }
}

// The pair with the longest product and that product; best is its squared length.
double longest_product(const double *const *as, const double *const *bs, int pairs, double out[3]) {
  double best = 0;
  for (int i = 0; i < pairs; ++i) {
    double v[3];
    cross(as[i], bs[i], v);
    if (squared_length(v) > best) {
      best = squared_length(v);
      std::copy(v, v + 3, out);
    }
  }
  return best;
}

// Unit vector along as[i] x bs[i] for the pair with the longest product. Returns false when
// every product is zero.
bool longest_cross(const double *const *as, const double *const *bs, int pairs, double out[3]) {
  double best = longest_product(as, bs, pairs, out);
  if (!in_normal_range(best)) {
    ScaledPairs scaled;
    scale_pairs(as, bs, pairs, &scaled);
    best = longest_product(scaled.as, scaled.bs, pairs, out);
  }
  if (!(best > 0))
    return false;
  scale_to_unit(out);
  return true;
}

// A unit vector orthogonal to the unit vector u: u x the coordinate axis least aligned with u.
void orthogonal_unit(const double u[3], double out[3]) {
  int k = 0;
  for (int i = 1; i < 3; ++i)
    if (std::fabs(u[i]) < std::fabs(u[k]))
      k = i;
  double e[3] = {0, 0, 0};
  e[k] = 1;
  cross_unit(u, e, out);
}

// Axis c when the two rows kept for it were parallel: the longest product of any two rows of
// k - lambda_c I; a null vector of the largest row when all rows are parallel; axis c itself when
// the rows vanish.
void complete_isolated_axis(const double rows[3][3], int c, double out[3]) {
  const double *as[3] = {rows[2], rows[2], rows[0]};
  const double *bs[3] = {rows[1], rows[0], rows[1]};
  if (longest_cross(as, bs, 3, out))
    return;
  int big = 0;
  for (int i = 1; i < 3; ++i)
    if (squared_length(rows[i]) > squared_length(rows[big]))
      big = i;
  if (squared_length(rows[big]) > 0) {
    double r[3] = {rows[big][0], rows[big][1], rows[big][2]};
    scale_to_unit(r);
    orthogonal_unit(r, out);
    return;
  }
  std::fill(out, out + 3, 0.0);
  out[c] = 1;
}

// Axis e when the row chosen for it was parallel to axis c: orthogonal to axis c along the row of
// k - lambda_e I that is least parallel to it, or any unit vector orthogonal to axis c.
void complete_second_axis(const double k[9], double lambda_e, const double axis_c[3],
                          double out[3]) {
  double rows[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      rows[i][j] = k[3 * i + j] - (i == j ? lambda_e : 0);
  const double *as[3] = {axis_c, axis_c, axis_c};
  const double *bs[3] = {rows[0], rows[1], rows[2]};
  if (!longest_cross(as, bs, 3, out))
    orthogonal_unit(axis_c, out);
}

// Relative tolerances: eigenvalues closer than kEqualEigenvalues times the largest in magnitude
// are taken as equal; a cross product shorter than kClearCross times the product of its factors'
// lengths is taken as rounding noise of parallel factors. A unit vector a is an eigenvector when
// k a - rho a (rho = a.k a) stays within kEigenResidual of the eigenvalue scale, and one of
// eigenvalue lambda when rho is within kEigenvalueError of it: the closed-form roots of the
// cubic are only that close where two roots nearly coincide.
constexpr double kEqualEigenvalues = 1e-12;
constexpr double kClearCross = 1e-6;
constexpr double kEigenResidual = 1e-8;
constexpr double kEigenvalueError = 1e-6;

double eigen_scale(const double ev[3]) {
  return std::max(std::fabs(ev[0]), std::fabs(ev[2]));
}

double dot(const double a[3], const double b[3]) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Whether each axis is a unit eigenvector of its eigenvalue, the three orthogonal and the triad
// right-handed. Residuals are compared component by component, so huge matrices do not overflow.
bool is_eigen_triad(const double k[9], const double ev[3], const double axes[9]) {
  const double scale = eigen_scale(ev);
  for (int a = 0; a < 3; ++a) {
    const double *v = axes + 3 * a;
    if (!(std::fabs(dot(v, v) - 1) <= kEigenResidual))
      return false;
    const double kv[3] = {dot(k, v), dot(k + 3, v), dot(k + 6, v)};
    const double rho = dot(v, kv);
    if (!(std::fabs(rho - ev[a]) <= kEigenvalueError * scale))
      return false;
    for (int i = 0; i < 3; ++i)
      if (!(std::fabs(kv[i] - rho * v[i]) <= kEigenResidual * scale))
        return false;
  }
  double third[3];
  cross(axes, axes + 3, third);
  return std::fabs(dot(axes, axes + 3)) <= kEigenResidual &&
         std::fabs(dot(axes, axes + 6)) <= kEigenResidual &&
         std::fabs(dot(axes + 3, axes + 6)) <= kEigenResidual && dot(third, axes + 6) > 0;
}

// Whether a x b is clearly longer than the rounding noise of parallel factors. Each factor is
// scaled by a power of two first, so the squares neither overflow nor underflow.
bool clear_cross(const double a[3], const double b[3]) {
  ScaledPairs scaled;
  scale_pairs(&a, &b, 1, &scaled);
  double v[3];
  cross(scaled.a[0], scaled.b[0], v);
  const double la = squared_length(scaled.a[0]), lb = squared_length(scaled.b[0]);
  return la > 0 && lb > 0 && squared_length(v) > kClearCross * kClearCross * la * lb;
}

// The isolated eigenvalue c and the other two, e and o, a cyclic order of (0, 1, 2).
struct AxisRoles {
  int c, e, o;
};

AxisRoles axis_roles(const double ev[3]) {
  if (ev[0] - ev[1] < ev[1] - ev[2])
    return {2, 0, 1};
  return {0, 1, 2};
}

// Rows of k - lambda I.
void shifted_rows(const double k[9], double lambda, double rows[3][3]) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      rows[i][j] = k[3 * i + j] - (i == j ? lambda : 0);
}

// The row of k - lambda_c I dropped for axis c (the shortest, the first of equals as the steps
// compare them) and the two kept, as rows A and B.
struct KeptRows {
  int dropped, a, b;
};

KeptRows kept_rows(const double rows[3][3]) {
  const double s[3] = {squared_length(rows[0]), squared_length(rows[1]), squared_length(rows[2])};
  int dropped = s[0] < s[1] ? 0 : 1;
  if (s[dropped] > s[2])
    dropped = 2;
  return {dropped, dropped == 2 ? 0 : 2, dropped == 1 ? 0 : 1};
}

// The eigenvector construction from cross products of rows, step by step as the program's
// definition lists it. Returns -1 when a cross product it needs has zero length; the axes are
// then completed from other rows of k - ev I, or orthogonally to the axes already found.
int listed_construction(const double k[9], const double ev[3], double axes[9]) {
  if (ev[2] == ev[0]) {
    for (int i = 0; i < 9; ++i)
      axes[i] = i % 4 == 0 ? 1 : 0;
    return 0;
  }
  const auto [c, e, o] = axis_roles(ev);
  double rows[3][3];
  shifted_rows(k, ev[c], rows);
  const KeptRows kept = kept_rows(rows);
  const double *row_a = rows[kept.a];
  const double *row_b = rows[kept.b];
  double *axis_c = axes + 3 * c;
  double *axis_e = axes + 3 * e;
  double *axis_o = axes + 3 * o;

  bool failed = false;
  if (cross_unit(row_b, row_a, axis_c) != 0) {
    failed = true;
    complete_isolated_axis(rows, c, axis_c);
  }
  const double *toward_e = row_a;
  double rows_e[3][3];
  if (ev[o] != ev[e]) {
    shifted_rows(k, ev[e], rows_e);
    const int r1 = std::min(kept.a, kept.b);
    const int r2 = std::max(kept.a, kept.b);
    toward_e = squared_length(rows_e[r1]) >= squared_length(rows_e[r2]) ? rows_e[r1] : rows_e[r2];
  }
  if (cross_unit(axis_c, toward_e, axis_e) != 0) {
    failed = true;
    complete_second_axis(k, ev[e], axis_c, axis_e);
  }
  cross_unit(axis_c, axis_e, axis_o);
  return failed ? -1 : 0;
}

// The listed construction with two safeguards: eigenvalues within kEqualEigenvalues count as
// equal, and a cross product of rows is taken only when clearly non-zero, else the next row.
// Axis c is B x A, or else the longest cross product of two rows of k - lambda_c I. Axis e is
// axis c x a row: for distinct e and o a row of k - lambda_e I (first the one the listed steps
// take, then the other kept one, then the dropped one), for equal ones a row of k - lambda_c I
// (A, B, then the dropped one); the scene axis least
// aligned with it, crossed with axis c, when no row will do. Axis o = axis c x axis e.
void careful_construction(const double k[9], const double ev[3], double axes[9]) {
  if (ev[0] - ev[2] <= kEqualEigenvalues * eigen_scale(ev)) {
    for (int i = 0; i < 9; ++i)
      axes[i] = i % 4 == 0 ? 1 : 0;
    return;
  }
  const auto [c, e, o] = axis_roles(ev);
  double rows[3][3];
  shifted_rows(k, ev[c], rows);
  const KeptRows kept = kept_rows(rows);
  double *axis_c = axes + 3 * c;
  double *axis_e = axes + 3 * e;
  if (!clear_cross(rows[kept.b], rows[kept.a]) || cross_unit(rows[kept.b], rows[kept.a], axis_c))
    complete_isolated_axis(rows, c, axis_c);

  const double *candidates[3] = {rows[kept.a], rows[kept.b], rows[kept.dropped]};
  double rows_e[3][3];
  if (std::fabs(ev[e] - ev[o]) > kEqualEigenvalues * eigen_scale(ev)) {
    shifted_rows(k, ev[e], rows_e);
    const int r1 = std::min(kept.a, kept.b);
    const int r2 = std::max(kept.a, kept.b);
    const bool first = squared_length(rows_e[r1]) >= squared_length(rows_e[r2]);
    candidates[0] = rows_e[first ? r1 : r2];
    candidates[1] = rows_e[first ? r2 : r1];
    candidates[2] = rows_e[kept.dropped];
  }
  const double *const *chosen = std::find_if(
      candidates, candidates + 3, [&](const double *row) { return clear_cross(axis_c, row); });
  if (chosen == candidates + 3 || cross_unit(axis_c, *chosen, axis_e) != 0)
    orthogonal_unit(axis_c, axis_e);
  cross_unit(axis_c, axis_e, axes + 3 * o);
}

} // namespace

void eigenvalues3(const double a[9], double out[3]) {
  const double k1 = -(a[0] + a[4] + a[8]);
  const double k2 =
      a[0] * a[4] + a[0] * a[8] + a[4] * a[8] - a[1] * a[3] - a[2] * a[6] - a[5] * a[7];
  const double k3 = a[0] * a[4] * a[8] + a[1] * a[5] * a[6] + a[2] * a[3] * a[7] -
                    a[2] * a[4] * a[6] - a[0] * a[5] * a[7] - a[1] * a[3] * a[8];
  const double p = k2 - k1 * k1 / 3;
  const double q = k1 * k1 * k1 / 13.5 - k1 * k2 / 3 - k3;
  const double r = 2 * std::sqrt(p / -3);
  // For a symmetric matrix the roots are real and p <= 0; rounding can leave disc a little above
  // 0 or the cosine's argument a little beyond 1 when two roots coincide (a line, a disc), so the
  // trigonometric solution is taken whenever p < 0, with its argument clamped.
  if (!is_multiple_of_identity(a) && p < 0 && p * r != 0) {
    const double angle = std::acos(std::clamp(3 * q / (p * r), -1.0, 1.0)) / 3;
    out[0] = r * std::cos(angle) - k1 / 3;
    out[1] = r * std::cos(angle + 2.0943951023931953) - k1 / 3;
    out[2] = r * std::cos(angle + 4.1887902047863905) - k1 / 3;
    return;
  }
  // p = 0 means three equal roots; a positive p is rounding of that case.
  out[0] = out[1] = out[2] = -k1 / 3;
}

void sort3_descending(double v[3]) {
  for (int i = 0; i < 2; ++i)
    for (int j = i + 1; j < 3; ++j)
      if (v[j] > v[i])
        std::swap(v[i], v[j]);
}

int cross_unit(const double a[3], const double b[3], double out[3]) {
  cross(a, b, out);
  if (!in_normal_range(squared_length(out))) {
    ScaledPairs scaled;
    scale_pairs(&a, &b, 1, &scaled);
    cross(scaled.a[0], scaled.b[0], out);
  }
  if (!(std::sqrt(squared_length(out)) > 0))
    return -1;
  scale_to_unit(out);
  return 0;
}

int eigen_axes(const double k[9], const double ev[3], double axes[9]) {
  const int listed = listed_construction(k, ev, axes);
  // The listed steps can cross nearly parallel rows, whose product is rounding noise, or treat
  // eigenvalues apart by rounding as distinct; where their axes are not an eigen triad, the
  // careful construction replaces them. Right axes stay as they were, bit for bit.
  if (!is_eigen_triad(k, ev, axes))
    careful_construction(k, ev, axes);
  return listed;
}

int eigenvectors3(const double k[9], const double ev[3], double axes[9]) {
  if (eigen_axes(k, ev, axes) != 0) {
    std::fprintf(stderr, "Cannot compute Eigenvectors\n");
    return -1;
  }
  return 0;
}

double scale_measure(const double ev[3]) {
  return std::sqrt(std::max(0.0, ev[0] + ev[1] + ev[2]));
}
