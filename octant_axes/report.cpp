/*
 * Prints a computed sector tree as text, converting each sector's centre and axes to world
 * coordinates just before its lines are written.
 */
#include "report.h"

#include "principal_axes.h"

SceneWorld report_frame(const SceneRecord &scn) {
  SceneWorld f{};
  KGetSceneFrame(&scn, &f);
  return f;
}

void convert_to_frame(const SceneWorld &f, double centre[3], double axes[9]) {
  KWorldPoint(&f, centre, centre);
  // Axes are directions, so they take the vector conversion; axis 1, for example, is axes[3] to
  // axes[5].
  for (int k = 0; k < 3; ++k)
    KWorldVector(&f, axes + 3 * k, axes + 3 * k);
}

void print_report(const SectorTree &tree, const SceneWorld &f, bool verbose, FILE *out) {
  walk_sectors(tree.nlevels, [&](const SectorVisit &v) {
    // A copy, because the conversion works in place and the tree must keep its scene coordinates.
    Sector s = tree.sectors[v.number];
    convert_to_frame(f, s.centre, s.axes);
    std::fprintf(out, "Level %d sector %d\n", v.level, v.child_index);
    std::fprintf(out, "Center                  -> (%f, %f, %f)\n", s.centre[0], s.centre[1],
                 s.centre[2]);
    if (verbose) {
      // The eigenvalues, and the scale measure made from them, are printed as computed; only the
      // axes were converted.
      const double *e = s.eigenvalues, *a = s.axes;
      std::fprintf(out, "Scale Measure           -> %f\n", scale_measure(e));
      std::fprintf(out, "Eigenvalues             -> {%f, %f, %f}\n", e[0], e[1], e[2]);
      std::fprintf(out, "Eigenvector 1           -> (%f, %f, %f)\n", a[0], a[1], a[2]);
      std::fprintf(out, "Eigenvector 2           -> (%f, %f, %f)\n", a[3], a[4], a[5]);
      std::fprintf(out, "Eigenvector 3           -> (%f, %f, %f)\n", a[6], a[7], a[8]);
    }
    // Any other value would end the walk at this sector.
    return Failure::none;
  });
}
