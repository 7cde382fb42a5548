#pragma once

// Eigen-analysis of a sector's 3x3 covariance matrix. Matrices are nine doubles row by row; axes
// are nine doubles axis by axis, axis k belonging to eigenvalue k of the sorted eigenvalues.

// Writes the three eigenvalues of matrix a to out, in the order the cubic solution yields them
// (not sorted). They are always real and finite for a finite, symmetric or nearly symmetric a
// (rounding may leave a covariance slightly unsymmetric), and exactly equal for a multiple of the
// identity.
void eigenvalues3(const double a[9], double out[3]);

// Sorts v into descending order by exchanges; equal values are never exchanged.
void sort3_descending(double v[3]);

// out = a x b scaled to unit length; returns 0. Returns -1, out holding the product (scaled by a
// power of two when its squares would overflow or underflow), when it has no positive length.
int cross_unit(const double a[3], const double b[3], double out[3]);

// Writes the unit eigenvectors of matrix k for the eigenvalues ev (sorted by sort3_descending) to
// axes: a right-handed orthonormal triad (axis 2 = axis 0 x axis 1), each axis an eigenvector of
// its eigenvalue to within 1e-8 of the largest eigenvalue in magnitude. They are those of the
// construction from cross products of rows of k - ev I wherever that construction gives such a
// triad; where it crosses nearly parallel rows or takes eigenvalues apart by rounding as distinct,
// the same construction with eigenvalues within 1e-12 taken as equal and only clearly non-parallel
// rows crossed. Returns 0, or -1 when a cross product the construction needs has zero length (the
// axes are then complete all the same). Prints nothing.
int eigen_axes(const double k[9], const double ev[3], double axes[9]);

// eigen_axes, printing "Cannot compute Eigenvectors\n" on stderr where it returns -1.
int eigenvectors3(const double k[9], const double ev[3], double axes[9]);

// sqrt(ev[0] + ev[1] + ev[2]), the root mean square distance of a sector's weight from its
// centre; 0 when rounding leaves that sum below 0.
double scale_measure(const double ev[3]);
