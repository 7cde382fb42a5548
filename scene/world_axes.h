// The world axes nearest to a scene's voxel axes, and the orientation code they spell.
#pragma once

#include <string>

// The world axis (0: toward the patient's right, 1: anterior, 2: superior) each voxel axis is
// taken along, given the voxel axes' world vectors (columns[a] for axis a): the permutation with
// the largest sum of |cosines|, the first such in a fixed order, so equal scenes always get the
// same one. An oblique scene gets the axis-aligned orientation nearest to it.
void nearest_world_axes(const double columns[3][3], int world_of_axis[3]);

// The orientation code of the voxel axes as nibabel's axis codes spell it: for each axis the
// letter of the world direction it runs toward, R or L, A or P, S or I ("RAS" for voxels stored
// along the world's own axes, "LAS" for the usual radiological storage).
std::string orientation_code(const double columns[3][3]);
