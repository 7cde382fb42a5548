// The report of octant_axes: one block per sector, in preorder, in the scene's domain coordinates.
#pragma once

#include <cstdio>

#include "imagelib.h"
#include "sector_tree.h"

// The spatial part of a scene's domain: where voxel coordinates (x, y, z) land in the report.
struct ReportFrame {
  bool convert;         // false: report scene coordinates unchanged
  double origin[3];     // origin of the domain
  double directions[9]; // directions of the scene's x, y and z axes, three values each
};

// The frame of a scene record: its domain when domain_valid is 1, for dimension 3 (origin, then
// rows of three) and dimension 4 (the first three values of the origin and of the first three
// rows of four); no conversion otherwise.
ReportFrame report_frame(const SceneRecord &scn);

// centre' = origin + centre.x * dir0 + centre.y * dir1 + centre.z * dir2, and each axis
// a' = a.x * dir0 + a.y * dir1 + a.z * dir2, in place; unchanged when f.convert is false.
void convert_to_frame(const ReportFrame &f, double centre[3], double axes[9]);

// Prints every sector of tree (all computed) to out in preorder: the level line and the centre,
// and with verbose also the scale measure, the eigenvalues and the three axes.
void print_report(const SectorTree &tree, const ReportFrame &f, bool verbose, FILE *out);
