// What scene_view draws over the panels: landmark dots and principal axes from a report.
#pragma once

#include "axes_report.h"
#include "scene_picture.h"

#include <map>
#include <tuple>
#include <vector>

// Scene voxel of the object that a world point falls in; false when it falls in none (points far
// outside are refused before any conversion to an integer).
bool object_voxel(const DisplayVolume &object, const double world[3], int voxel[3]);

// The shallowest level of the sectors whose centre falls in each voxel of the object.
using CentreLevels = std::map<std::tuple<int, int, int>, int>;
void note_centre(const DisplayVolume &object, const SectorAxes &sector, CentreLevels *levels);

// The colour of a level's marks: red, yellow, green, cyan, magenta, then orange for all deeper.
uint32_t level_colour(int level);

// Draws every set voxel of the landmark image (on the object's grid) as a dot on the panels that
// show it. With levels, each dot takes the colour of the shallowest sector centred in its voxel,
// and shallower levels get larger dots. base is the volume the panels show (the object itself, or
// the underlay it lies on).
void draw_landmarks(ScenePicture *picture, const DisplayVolume &base, const DisplayVolume &object,
                    const ViewScene &landmarks, const CentreLevels *levels);

// Draws the three axes of each sector (levels 0 and 1 only) through its centre, projected on every
// panel, each reaching two standard deviations (2 · sqrt of its eigenvalue) to either side, and
// a dot at the centre on the panels that show it.
void draw_axes(ScenePicture *picture, const DisplayVolume &base,
               const std::vector<SectorAxes> &sectors);
