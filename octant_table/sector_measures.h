// What the table measures of a sector besides the octant core's figures: its size in the world
// and, with a second image on the same grid, the statistics of that image over its voxels.
#pragma once

#include "scene_geometry.h"
#include "scene_voxels.h"
#include "scene_world.h"
#include "voxel_runs.h"

#include <cstdint>
#include <vector>

// The volume of one voxel in cubic millimetres, as ITK's physical size counts it: pixel width x
// pixel height x slice spacing, the spacing that of the scene's grid of mean slice spacing
// (KMeanSpacingAffine: 1 for a single slice).
double voxel_volume(const SceneGeometry &g, const SceneWorld &frame);

// The world bounding box of the voxel centres `runs` (not empty): minimum and maximum of the
// world x, y and z, in the order xmin, xmax, ymin, ymax, zmin, zmax.
void world_box(const std::vector<VoxelRun> &runs, const SceneGeometry &g, const SceneWorld &frame,
               double box[6]);

// The values of an image over a sector's voxels.
struct ImageFigures {
  double mean;
  double sd; // the population standard deviation, as numpy's std gives it
  double min;
  double max;
  double median;    // the middle value, or the mean of the two middle ones
  bool weighted;    // false where every value is 0: then no weighted centre
  double centre[3]; // the world centre of the voxels weighted by the image's values
};

// The figures of the image's values `image` (a whole scene on grid g) at the voxels `runs` (not
// empty). values is scratch space, reused between calls. May throw std::bad_alloc.
ImageFigures image_figures(const std::vector<VoxelRun> &runs, const SceneVoxels &image,
                           const SceneGeometry &g, const SceneWorld &frame,
                           std::vector<std::uint16_t> *values);
