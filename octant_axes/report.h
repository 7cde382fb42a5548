// The report of octant_axes: one block per sector, in preorder, in the scene's domain coordinates.
#pragma once

#include <cstdio>

#include "imagelib.h"
#include "scene_world.h"
#include "sector_tree.h"

// The frame of a scene record, where scene coordinates (x, y, z) land in the report: its domain
// when domain_valid is 1, for dimension 3 (origin, then rows of three) and dimension 4 (the first
// three values of the origin and of the first three rows of four); unplaced otherwise
// (KGetSceneFrame). Its slice lists stay empty: the sectors' centres hold the locations.
SceneWorld report_frame(const SceneRecord &scn);

// The centre and the three axes of a sector, in place, from scene coordinates to the frame's
// world (KWorldPoint and KWorldVector); unchanged when the frame is not placed.
void convert_to_frame(const SceneWorld &f, double centre[3], double axes[9]);

// Prints every sector of tree (all computed) to out in preorder: the level line and the centre,
// and with verbose also the scale measure, the eigenvalues and the three axes.
void print_report(const SectorTree &tree, const SceneWorld &f, bool verbose, FILE *out);
