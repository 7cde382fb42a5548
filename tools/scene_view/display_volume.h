// A scene turned to the world's axes for drawing: index 0 rises toward the patient's right,
// index 1 toward anterior and index 2 toward superior.
#pragma once

#include "view_scene.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

// An oblique scene is shown in the axis-aligned orientation nearest to it: each scene axis is
// taken as the world axis its direction lies closest to (the assignment with the largest sum of
// direction cosines), keeping the voxel grid as it is, unresampled.
struct DisplayVolume {
  int size[3] = {0, 0, 0};      // voxels along right, anterior and superior
  double step[3] = {1, 1, 1};   // millimetres between neighbouring voxels along each
  std::vector<uint16_t> values; // index 0 fastest, then 1, then 2
  unsigned smallest = 0, largest = 0;
  int scene_axis[3] = {0, 1, 2};            // the scene axis shown along each display axis
  bool reversed[3] = {false, false, false}; // that scene axis runs against the world axis
  bool oblique = false;                     // some scene axis lies off its world axis
  VoxelFrame frame;                         // scene voxel to world
  double world_to_scene[12] = {};           // the inverse: 3 x 3 matrix row by row, then offset
};

// Turns scene into a display volume. False with a message when its geometry is not finite or its
// directions are singular, so no world position can be mapped back to a voxel.
bool make_display_volume(const ViewScene &scene, DisplayVolume *volume, std::string *error);

// Display index of a scene voxel index (fractions allowed), and the other way.
void display_from_scene(const DisplayVolume &v, const double scene[3], double display[3]);
void scene_from_display(const DisplayVolume &v, const double display[3], double scene[3]);

// Display index of a world point, and the world point of a display index.
void display_from_world(const DisplayVolume &v, const double world[3], double display[3]);
void world_from_display(const DisplayVolume &v, const double display[3], double world[3]);

inline uint16_t display_value(const DisplayVolume &v, int i, int j, int k) {
  return v
      .values[(static_cast<size_t>(k) * static_cast<size_t>(v.size[1]) + static_cast<size_t>(j)) *
                  static_cast<size_t>(v.size[0]) +
              static_cast<size_t>(i)];
}

// True when display index t names a voxel of the volume, [-0.5, size - 0.5) along each axis.
bool inside_display(const DisplayVolume &v, const double t[3]);

// The voxel of a display index inside the volume (halves round up, as [-0.5, 0.5) is voxel 0).
inline int nearest_index(double t) {
  return static_cast<int>(std::floor(t + 0.5));
}

// The values of object at the voxel centres of base (nearest voxel, 0 outside object), as a
// volume on base's grid.
DisplayVolume resample_onto(const DisplayVolume &base, const DisplayVolume &object);

// The value-weighted centre of the non-zero voxels in display indices; the middle of the volume
// when every voxel is zero.
void weighted_centre(const DisplayVolume &v, double centre[3]);

// The centre (mean display index) of the largest face-connected part of the label with the most
// voxels (the smallest such label, and the first such part in storage order, on a tie); the
// middle of the volume when every voxel is zero. A bilateral atlas's weighted centre is its
// midline, and so is the centre of a label that spans both hemispheres; this centre lies in one
// region on one side.
void largest_label_centre(const DisplayVolume &v, double centre[3]);

// The non-zero values of the volume, ascending.
std::vector<int> volume_labels(const DisplayVolume &v);

// The grey window of an image: the values drawn black and white.
struct GreyWindow {
  double low = 0, high = 0;
};

// The 2nd and 98th percentiles of the non-zero values, so that a few bright voxels do not darken
// the picture and the zero background does not decide it; the whole value range when those
// percentiles coincide (a mask, a flat image).
GreyWindow robust_window(const DisplayVolume &v);
