// The picture of a scene: three panels in anatomical orientation, or one, with their labels.
#pragma once

#include "display_volume.h"
#include "label_colours.h"
#include "picture_legend.h"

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

inline constexpr uint32_t kBackground = 0x303030; // around the panels

// One panel: two display axes across and down the screen, placed at (left, top) in pixels.
struct Panel {
  std::string name;             // "axial", "coronal" or "sagittal"
  int across = 0;               // display axis shown from left to right
  int down = 1;                 // display axis shown from top to bottom
  int plane_axis = 2;           // the third display axis
  bool across_reversed = false; // the leftmost column shows the highest index
  bool down_reversed = false;   // the top row shows the highest index
  int plane = -1;               // display index of the slice shown, -1 for a projection
  double plane_mm = 0;          // the slice's world coordinate along plane_axis, at the cut point
  int left = 0, top = 0, width = 0, height = 0;
  char letters[4] = {}; // the patient's side at the left, right, top and bottom edges
};

struct ScenePicture {
  Surface surface; // RGB24
  std::vector<Panel> panels;
  Legend legend;
  std::string colour_lookup; // of every label of the scene, when asked for
  double text_scale = 1;     // the size of text and margins against the natural picture's
};

// What the panels show.
struct PanelChoice {
  bool projections = false; // maximum-intensity projections instead of slices
  int only = -1;            // the plane axis of the single panel, -1 for all three
  int cut[3] = {0, 0, 0};   // display index of the slices shown along each axis
  bool radiological = false;
};

// How the values are drawn, and the text around the panels.
struct PictureStyle {
  GreyWindow window;               // the base's values drawn black and white, when it is grey
  bool base_labels = false;        // the base is a label map, drawn in its labels' colours
  const LabelLook *look = nullptr; // the labels' colours and names; null for the fixed table
  int width = 0;                   // the picture's width in pixels; 0 for the natural size
  std::string title;               // above the panels; none when empty
  bool oblique = false;            // says that the panels follow the scan's nearest world axes
};

// At most this many labels are listed in the legend: those covering the most pixels.
inline constexpr size_t kLegendLabels = 60;

// Draws the panels, each with the physical aspect ratio, named with the world coordinate of
// their slice and lettered with the patient's sides, under the title, over a legend. Naturally
// the longest side is between 256 and 1024 pixels and text 12 pixels high; with a width, the
// panels fill it and text and margins grow with it (never shrink). Axial panels are seen from
// above with anterior up, coronal ones from behind and sagittal ones from the patient's left,
// both with superior up; the patient's left is on the screen's left, or its right when
// radiological. Base is drawn in grey over the window (a 1-bit object is white) with a grey bar
// in the legend, or in label colours with the labels listed; overlay, on base's grid, over it in
// translucent label colours, its labels listed.
ScenePicture draw_scene(const DisplayVolume &base, const DisplayVolume *overlay,
                        const PanelChoice &choice, const PictureStyle &style);

// The pixel at (x, y) as 0xRRGGBB, after what was drawn so far; 0 outside the surface.
uint32_t picture_pixel(cairo_surface_t *surface, int x, int y);

// Cairo 1.16 can lose a mark to a failed allocation and still report success. Drawing code checks
// a pixel that its mark must have covered and calls this with the result: a mark that is not
// there is an out-of-memory failure (std::bad_alloc), never a picture reported whole without it.
void require_drawn(bool drawn);

// Draws text on the background, starting at x or centred on it; some pixel of its box must
// have changed.
void show_text(cairo_t *cr, const char *text, double x, double baseline, bool centred);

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
