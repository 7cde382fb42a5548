/*
 * Plans and draws the legend under the panels. plan_legend picks the labels, measures their text
 * and fixes rows, columns and the bottom edge without touching the picture, because the picture's
 * height depends on that result. draw_legend later follows the stored plan on the finished
 * surface. Both have to use the same font, scale and row order, or text would outgrow its column
 * or land in the wrong row.
 */
#include "picture_legend.h"

#include "label_font.h"
#include "scene_picture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

namespace {

constexpr double kFont = 12;   // pixels of text, as on the panels
constexpr double kRow = 18;    // pixels a row
constexpr double kSwatch = 11; // pixels a colour square
constexpr double kGap = 6;     // pixels between a square and its text, and after an entry
constexpr double kBar = 128;   // pixels of the grey bar
constexpr double kMargin = 18; // pixels to the picture's left edge

std::string window_text(const GreyWindow &w) {
  char text[96];
  std::snprintf(text, sizeof text, "grey from %g (black) to %g (white)", w.low, w.high);
  return text;
}

void set_pixels(cairo_surface_t *surface, int left, int top, int width, int height,
                uint32_t (*colour)(int x, int width, uint32_t fixed), uint32_t fixed) {
  // Pixels are written behind Cairo's back: the flush completes its pending drawing first, and the
  // mark afterwards makes it take notice of the new bytes. The stride is in bytes, so the row
  // address is worked out before the cast.
  cairo_surface_flush(surface);
  unsigned char *data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = top; y < top + height; ++y) {
    auto *row =
        reinterpret_cast<uint32_t *>(data + static_cast<size_t>(y) * static_cast<size_t>(stride));
    for (int x = 0; x < width; ++x)
      row[left + x] = colour(x, width, fixed);
  }
  cairo_surface_mark_dirty(surface);
}

uint32_t flat(int, int, uint32_t fixed) {
  return fixed;
}

uint32_t ramp(int x, int width, uint32_t) {
  // The first column is black and the last white: in a bar of 128 pixels, x = 64 gives 255 * 64 /
  // 127 = 128. A single column would divide by zero, so it is white.
  const uint32_t g = width > 1 ? static_cast<uint32_t>(255 * x / (width - 1)) : 255;
  return g << 16 | g << 8 | g;
}

} // namespace

Legend plan_legend(const std::map<int, size_t> &cells, const LabelLook *look,
                   const GreyWindow *grey, int width, int top, double scale, size_t max_entries) {
  Legend legend;
  legend.scale = scale;
  legend.top = top;
  legend.left = static_cast<int>(std::lround(kMargin * scale));
  legend.row_height = static_cast<int>(std::lround(kRow * scale));
  legend.swatch = static_cast<int>(std::lround(kSwatch * scale));
  std::vector<std::pair<size_t, int>> by_area;
  for (const auto &[label, n] : cells)
    by_area.emplace_back(n, label);
  // cells runs in ascending order of label and the sort is stable, so on a tie the smaller label
  // stays ahead. With cells 3:50, 7:90, 9:50 and room for two, 7 and 3 are kept, then listed as 3,
  // 7.
  std::stable_sort(by_area.begin(), by_area.end(),
                   [](const auto &a, const auto &b) { return a.first > b.first; });
  if (by_area.size() > max_entries) {
    legend.unlisted = by_area.size() - max_entries;
    by_area.resize(max_entries);
  }
  std::vector<int> listed;
  for (const auto &entry : by_area)
    listed.push_back(entry.second);
  std::sort(listed.begin(), listed.end());

  // Text is measured in the font it is drawn in.
  cairo_surface_t *scratch = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
  cairo_t *cr = cairo_create(scratch);
  use_label_font(cr);
  cairo_set_font_size(cr, kFont * scale);
  double widest = 0;
  for (const int label : listed) {
    LegendEntry e{label, look != nullptr ? label_colour(*look, label) : table_colour(label),
                  std::to_string(label)};
    if (look != nullptr) {
      const auto name = look->names.find(label);
      if (name != look->names.end() && !name->second.empty())
        e.text += " " + name->second;
    }
    cairo_text_extents_t extents;
    cairo_text_extents(cr, e.text.c_str(), &extents);
    widest = std::max(widest, extents.x_advance);
    legend.entries.push_back(e);
  }
  // A Cairo context keeps its first error, so one check after the loop covers every measurement.
  // It is read before the context is destroyed.
  const cairo_status_t status = cairo_status(cr);
  cairo_destroy(cr);
  cairo_surface_destroy(scratch);
  if (status != CAIRO_STATUS_SUCCESS)
    throw std::bad_alloc();
  // At scale 1 a widest text of 100 pixels gives 100 + 11 + 18 = 129. A picture 600 wide then
  // holds (600 - 36) / 129 = 4 columns, and 10 entries take 3 rows. At least one column is kept
  // however narrow the picture.
  legend.column_width = static_cast<int>(std::ceil(widest + legend.swatch + 3 * kGap * scale));
  legend.columns = std::max(1, (width - 2 * legend.left) / std::max(1, legend.column_width));
  const size_t entry_rows =
      (legend.entries.size() + static_cast<size_t>(legend.columns) - 1) / legend.columns;
  int rows = static_cast<int>(entry_rows) + (legend.unlisted > 0 ? 1 : 0);
  if (grey != nullptr) {
    legend.grey_bar = true;
    legend.window = *grey;
    ++rows;
  }
  legend.bottom = rows > 0 ? top + rows * legend.row_height + legend.left / 2 : top;
  return legend;
}

void draw_legend(cairo_surface_t *surface, const Legend &legend) {
  // An equal top and bottom is how the plan says there is nothing to show.
  if (legend.bottom == legend.top)
    return;
  cairo_t *cr = cairo_create(surface);
  use_label_font(cr);
  cairo_set_font_size(cr, kFont * legend.scale);
  cairo_set_source_rgb(cr, 0.85, 0.85, 0.85);
  const double gap = kGap * legend.scale;
  int row_top = legend.top;
  // Text sits on the baseline that centres it on the square.
  const auto baseline = [&](int top) { return top + (legend.row_height + legend.swatch) / 2.0; };
  // With rows of 18 and squares of 11 the offset is 3, so a square covers pixel rows 3 to 13 and
  // the text baseline falls at 13.5.
  const int square_top_offset = (legend.row_height - legend.swatch) / 2;
  if (legend.grey_bar) {
    const int bar = static_cast<int>(std::lround(kBar * legend.scale));
    set_pixels(surface, legend.left, row_top + square_top_offset, bar, legend.swatch, ramp, 0);
    show_text(cr, window_text(legend.window).c_str(), legend.left + bar + gap,
              baseline(row_top) - 1, false);
    row_top += legend.row_height;
  }
  for (size_t i = 0; i < legend.entries.size(); ++i) {
    const LegendEntry &e = legend.entries[i];
    // Entries run along a row before the next one starts: with 4 columns, entry 5 is in column 1
    // of row 1.
    const int column = static_cast<int>(i % static_cast<size_t>(legend.columns));
    const int top =
        row_top + static_cast<int>(i / static_cast<size_t>(legend.columns)) * legend.row_height;
    const int x = legend.left + column * legend.column_width;
    set_pixels(surface, x, top + square_top_offset, legend.swatch, legend.swatch, flat, e.colour);
    show_text(cr, e.text.c_str(), x + legend.swatch + gap, baseline(top) - 1, false);
  }
  if (legend.unlisted > 0) {
    // Rounded up as in plan_legend, so the note falls in the extra row reserved for it there.
    const size_t rows = (legend.entries.size() + legend.columns - 1) / legend.columns;
    const std::string more =
        "and " + std::to_string(legend.unlisted) + " more labels with fewer voxels shown";
    show_text(cr, more.c_str(), legend.left,
              baseline(row_top + static_cast<int>(rows) * legend.row_height) - 1, false);
  }
  finish_drawing(cr);
}
