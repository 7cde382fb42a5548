// The picture of a scene: three panels in anatomical orientation, or one, with their labels.
#pragma once

#include "display_volume.h"

#include <cairo.h>
#include <memory>
#include <string>
#include <vector>

struct SurfaceRelease {
  void operator()(cairo_surface_t *surface) const {
    cairo_surface_destroy(surface);
  }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceRelease>;

// One panel: two display axes across and down the screen, placed at (left, top) in pixels.
struct Panel {
  std::string name;             // "axial", "coronal" or "sagittal"
  int across = 0;               // display axis shown from left to right
  int down = 1;                 // display axis shown from top to bottom
  int plane_axis = 2;           // the third display axis
  bool across_reversed = false; // the leftmost column shows the highest index
  bool down_reversed = false;   // the top row shows the highest index
  int plane = -1;               // display index of the slice shown, -1 for a projection
  int left = 0, top = 0, width = 0, height = 0;
  char letters[4] = {}; // the patient's side at the left, right, top and bottom edges
};

struct ScenePicture {
  Surface surface; // RGB24
  std::vector<Panel> panels;
};

// What the panels show.
struct PanelChoice {
  bool projections = false; // maximum-intensity projections instead of slices
  int only = -1;            // the plane axis of the single panel, -1 for all three
  int cut[3] = {0, 0, 0};   // display index of the slices shown along each axis
  bool radiological = false;
};

// Draws the panels, each with the physical aspect ratio (the longest side between 256 and 1024
// pixels), named and lettered with the patient's sides. Axial panels are seen from above with
// anterior up, coronal ones from behind and sagittal ones from the patient's left, both with
// superior up; the patient's left is on the screen's left, or its right when radiological. Base
// is drawn in grey over its value range (a 1-bit object is white); overlay, on base's grid, over
// it in translucent colour.
ScenePicture draw_scene(const DisplayVolume &base, const DisplayVolume *overlay,
                        const PanelChoice &choice);

// The pixel at (x, y) as 0xRRGGBB, after what was drawn so far; 0 outside the surface.
uint32_t picture_pixel(cairo_surface_t *surface, int x, int y);

// Cairo 1.16 can lose a mark to a failed allocation and still report success. Drawing code checks
// a pixel that its mark must have covered and calls this with the result: a mark that is not
// there is an out-of-memory failure (std::bad_alloc), never a picture reported whole without it.
void require_drawn(bool drawn);

// Destroys a drawing context; throws std::bad_alloc when anything drawn through it failed (Cairo
// fails only for want of memory here), so a picture never silently lacks a mark.
void finish_drawing(cairo_t *cr);

// Pixel position in the picture of display index t (of the base volume) on a panel; false when t
// is not a finite point.
bool panel_point(const Panel &panel, const DisplayVolume &base, const double t[3], double *x,
                 double *y);

// True when the panel shows display index t: every point for a projection, points within half a
// voxel of its plane for a slice.
bool panel_shows(const Panel &panel, const double t[3]);
