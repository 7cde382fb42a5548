/*
 * Takes an origin and three axis directions out of a scene record, then walks the sector tree and
 * maps each sector through such a frame just before formatting it.
 */
#include "report.h"

#include "principal_axes.h"

ReportFrame report_frame(const SceneRecord &scn) {
  ReportFrame f{};
  const int d = scn.dimension;
  if (!scn.domain_valid || scn.domain == nullptr || (d != 3 && d != 4))
    return f;
  f.convert = true;
  for (int i = 0; i < 3; ++i) {
    f.origin[i] = scn.domain[i];
    // Direction rows start at index d, d values apart: with d = 4, i = 1, j = 2 this reads
    // domain[10], and each row's fourth value is skipped.
    for (int j = 0; j < 3; ++j)
      f.directions[3 * i + j] = scn.domain[d + d * i + j];
  }
  return f;
}

void convert_to_frame(const ReportFrame &f, double centre[3], double axes[9]) {
  if (!f.convert)
    return;
  const double *d = f.directions;
  // Copied first, because the loop overwrites centre while later components still need the old
  // values.
  const double c[3] = {centre[0], centre[1], centre[2]};
  for (int j = 0; j < 3; ++j)
    centre[j] = f.origin[j] + c[0] * d[j] + c[1] * d[3 + j] + c[2] * d[6 + j];
  // Axes are directions, so the origin is not added.
  for (int k = 0; k < 3; ++k) {
    double *a = axes + 3 * k;
    const double v[3] = {a[0], a[1], a[2]};
    for (int j = 0; j < 3; ++j)
      a[j] = v[0] * d[j] + v[1] * d[3 + j] + v[2] * d[6 + j];
  }
}

void print_report(const SectorTree &tree, const ReportFrame &f, bool verbose, FILE *out) {
  walk_sectors(tree.nlevels, [&](const SectorVisit &v) {
    // A copy, so the tree keeps scene coordinates and a second print does not convert twice.
    Sector s = tree.sectors[v.number];
    convert_to_frame(f, s.centre, s.axes);
    std::fprintf(out, "Level %d sector %d\n", v.level, v.child_index);
    std::fprintf(out, "Center                  -> (%f, %f, %f)\n", s.centre[0], s.centre[1],
                 s.centre[2]);
    if (verbose) {
      const double *e = s.eigenvalues, *a = s.axes;
      std::fprintf(out, "Scale Measure           -> %f\n", scale_measure(e));
      std::fprintf(out, "Eigenvalues             -> {%f, %f, %f}\n", e[0], e[1], e[2]);
      std::fprintf(out, "Eigenvector 1           -> (%f, %f, %f)\n", a[0], a[1], a[2]);
      std::fprintf(out, "Eigenvector 2           -> (%f, %f, %f)\n", a[3], a[4], a[5]);
      std::fprintf(out, "Eigenvector 3           -> (%f, %f, %f)\n", a[6], a[7], a[8]);
    }
    return Failure::none;
  });
}
