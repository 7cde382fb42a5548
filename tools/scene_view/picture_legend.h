// The legend below a picture's panels: the labels drawn with their colours and names, and the
// grey window of an image.
#pragma once

#include "display_volume.h"
#include "label_colours.h"

#include <cairo.h>
#include <map>
#include <string>
#include <vector>

struct LegendEntry {
  int label = 0;
  uint32_t colour = 0;
  std::string text; // "37 Hippocampus_L", or the number alone
};

struct Legend {
  std::vector<LegendEntry> entries; // in ascending order of label
  size_t unlisted = 0;              // labels drawn but left out of the list
  bool grey_bar = false;            // a bar from black to white over the window's values
  GreyWindow window;
  double scale = 1; // of text and margins
  int top = 0, left = 0, row_height = 0, column_width = 0, columns = 1, bottom = 0;
  int swatch = 0; // the side of a label's colour square
};

// Lays out the legend from top down, within width: up to max_entries labels, those covering the
// most cells (the smaller label on a tie), in columns wide enough for every entry. With grey, a
// first row of the grey bar. Bottom is top when there is nothing to show.
Legend plan_legend(const std::map<int, size_t> &cells, const LabelLook *look,
                   const GreyWindow *grey, int width, int top, double scale, size_t max_entries);

// The first pixel row below the legend: the height of the whole picture.
inline int legend_bottom(const Legend &legend) {
  return legend.bottom;
}

// Draws the planned legend on surface.
void draw_legend(cairo_surface_t *surface, const Legend &legend);
