// The sector loop of octant_axes: every sector's statistics, and its landmark when asked for.
#pragma once

#include "landmark_image.h"
#include "octant_tree.h"
#include "read_scene.h"

// Computes every sector of tree (numbered by number_sectors) from the scene's voxels, in
// preorder, and marks the centre voxel of each non-empty sector in *landmark unless it is null.
// Returns 0, or prints the failure's message on stderr and returns the exit status for it.
int compute_sectors(const Scene &scene, SectorTree *tree, LandmarkImage *landmark);
