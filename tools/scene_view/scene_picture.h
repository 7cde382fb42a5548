// The picture of a scene: maximum-intensity projections or one slice, with overlays.
#pragma once

#include "png_image.h"
#include "view_scene.h"

#include <vector>

// One view of the scene drawn into the picture: a panel whose horizontal and vertical directions
// are two of the scene's axes (0 = x, 1 = y, 2 = z), placed at (left, top) in pixels.
struct Panel {
  int horizontal_axis = 0;
  int vertical_axis = 1;
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  int only_slice = -1; // a single-slice panel shows this slice, -1 for a projection
};

struct ScenePicture {
  RgbImage image;
  std::vector<Panel> panels;
  double pixels_per_mm = 1;
};

// Lays out and fills the panels: three projections along z, y and x side by side, or, when
// slice >= 0, that one slice. Each panel has the scene's physical aspect ratio; grey levels span
// the scene's value range (a 1-bit object is white).
ScenePicture draw_scene(const ViewScene &volume, int slice);

// The scene's physical coordinates of the centre of voxel (x, y, z), as octant_axes measures them.
void voxel_position(const ViewScene &volume, double x, double y, double z, double out[3]);

// Draws a dot of the given radius at physical point p on every panel that shows it (a slice panel
// shows points within half a slice spacing of its slice).
void draw_dot(ScenePicture *picture, const ViewScene &volume, const double p[3], int radius,
              Rgb colour);

// Draws the segment from a to b (physical points) projected on every projection panel, and on a
// slice panel clipped to nothing but its projection as well, so the axes stay visible.
void draw_segment(ScenePicture *picture, const ViewScene &volume, const double a[3],
                  const double b[3], Rgb colour);
