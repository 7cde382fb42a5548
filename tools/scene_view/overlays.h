// What scene_view draws over the scene: landmark dots and principal axes from a report.
#pragma once

#include "axes_report.h"
#include "scene_picture.h"

#include <string>
#include <vector>

// Converts report values made in the scene's domain coordinates back to scene coordinates.
// Returns false with a message when the domain's directions cannot be inverted. Scenes without
// a domain are left as they are.
bool report_to_scene_coordinates(const ViewScene &volume, std::vector<SectorAxes> *sectors,
                                 std::string *error);

// The colour of a level's marks: red, yellow, green, cyan, magenta, then orange for all deeper.
Rgb level_colour(int level);

// Draws every set voxel of the landmark image as a dot. With sectors, each dot takes the colour
// of the shallowest sector whose centre falls in that voxel, and shallower levels get larger dots.
void draw_landmarks(ScenePicture *picture, const ViewScene &scene, const ViewScene &landmarks,
                    const std::vector<SectorAxes> *sectors);

// Draws the three axes of every sector of levels 0 and 1 through its centre, each reaching two
// standard deviations (2 · sqrt of its eigenvalue) to either side.
void draw_axes(ScenePicture *picture, const ViewScene &scene,
               const std::vector<SectorAxes> &sectors);
