/*
 * Lays out the panels side by side, writes their pixels straight into an image surface and then
 * letters them with Cairo. draw_scene picks the panels and one common scale, places them, and
 * fills each from a slice or projection of the base, blended with the overlay. The panels are
 * returned with the surface because panel_point and panel_shows need their geometry to place later
 * marks. Drawing failures come out as std::bad_alloc, through finish_drawing for Cairo's status
 * and require_drawn for missing pixels.
 */
#include "scene_picture.h"

#include "label_font.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

constexpr int kSide = 18;             // pixels beside and below a panel, for its letters
constexpr int kTop = 36;              // pixels above a panel, for its name and its top letter
constexpr double kMinLongSide = 256;  // small scenes are enlarged to at least this
constexpr double kMaxLongSide = 1024; // and large ones reduced to at most this
constexpr uint32_t kBackground = 0x303030;
constexpr double kObject[3] = {255, 72, 32}; // the overlay's colour
constexpr double kObjectOpacity = 0.55;      // at the overlay's largest value

// Sets the orientation only; draw_scene fills in the plane and the position. Rows are reversed in
// all three panels, so the highest index, anterior or superior, is at the top.
Panel make_panel(int plane_axis, bool radiological) {
  Panel p;
  if (plane_axis == 2) {
    p = {"axial", 0, 1, 2, radiological, true, -1, 0, 0, 0, 0, {'L', 'R', 'A', 'P'}};
  } else if (plane_axis == 1) {
    p = {"coronal", 0, 2, 1, radiological, true, -1, 0, 0, 0, 0, {'L', 'R', 'S', 'I'}};
  } else {
    // A sagittal panel has no left and right of the patient on screen, so the radiological choice
    // does not touch it.
    p = {"sagittal", 1, 2, 0, true, true, -1, 0, 0, 0, 0, {'A', 'P', 'S', 'I'}};
    return p;
  }
  // Reversing the columns mirrors the picture, so the side letters must change places with it.
  if (radiological)
    std::swap(p.letters[0], p.letters[1]);
  return p;
}

// The values a panel shows, one per (across, down) display index pair, across fastest.
std::vector<uint16_t> panel_values(const DisplayVolume &v, const Panel &panel) {
  const int na = v.size[panel.across], nd = v.size[panel.down];
  std::vector<uint16_t> values(static_cast<size_t>(na) * static_cast<size_t>(nd), 0);
  int t[3];
  for (t[2] = 0; t[2] < v.size[2]; ++t[2])
    for (t[1] = 0; t[1] < v.size[1]; ++t[1])
      for (t[0] = 0; t[0] < v.size[0]; ++t[0]) {
        // A slice puts one voxel in each cell, so the maximum with the initial 0 is that voxel; a
        // projection (plane -1) lets every voxel along the plane axis compete.
        if (panel.plane >= 0 && t[panel.plane_axis] != panel.plane)
          continue;
        uint16_t &cell = values[static_cast<size_t>(t[panel.down]) * static_cast<size_t>(na) +
                                static_cast<size_t>(t[panel.across])];
        cell = std::max(cell, display_value(v, t[0], t[1], t[2]));
      }
  return values;
}

double grey_level(unsigned value, unsigned lowest, unsigned highest) {
  // A volume of one value has no range to divide by: it is white, or black when the value is 0.
  // Otherwise 150 in a range of 100 to 300 gives 255 * 50 / 200 = 63.75. The value must not be
  // below lowest, as the unsigned subtraction would wrap.
  if (highest == lowest)
    return value > 0 ? 255 : 0;
  return 255.0 * (value - lowest) / (highest - lowest);
}

uint32_t pixel_of(double r, double g, double b) {
  const auto byte = [](double c) { return static_cast<uint32_t>(std::lround(c)); };
  return byte(r) << 16 | byte(g) << 8 | byte(b);
}

void fill_panel(cairo_surface_t *surface, const Panel &panel, const DisplayVolume &base,
                const DisplayVolume *overlay) {
  const std::vector<uint16_t> grey = panel_values(base, panel);
  // The overlay's cells are found with the base's sizes below, so both volumes must have the same
  // grid.
  const std::vector<uint16_t> colour =
      overlay != nullptr ? panel_values(*overlay, panel) : std::vector<uint16_t>();
  const int na = base.size[panel.across], nd = base.size[panel.down];
  unsigned char *data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < panel.height; ++y) {
    // Each screen row takes the index it falls in: with 64 indices on 256 pixels, row 100 shows
    // 100 * 64 / 256 = 25, or 63 - 25 = 38 when reversed. Columns work the same way.
    int d = std::min(nd - 1, y * nd / panel.height);
    if (panel.down_reversed)
      d = nd - 1 - d;
    auto *row = reinterpret_cast<uint32_t *>(data + static_cast<size_t>(panel.top + y) *
                                                        static_cast<size_t>(stride));
    for (int x = 0; x < panel.width; ++x) {
      int a = std::min(na - 1, x * na / panel.width);
      if (panel.across_reversed)
        a = na - 1 - a;
      const size_t cell = static_cast<size_t>(d) * static_cast<size_t>(na) + static_cast<size_t>(a);
      const double g = grey_level(grey[cell], base.smallest, base.largest);
      double alpha = 0;
      // Overlay voxels of 0 leave the grey untouched. At the overlay's largest value alpha is
      // 0.55, so grey 100 gets red 100 + 0.55 * 155 = 185.25, stored as 185.
      if (overlay != nullptr && colour[cell] > 0)
        alpha = kObjectOpacity * colour[cell] / std::max(1u, overlay->largest);
      row[panel.left + x] = pixel_of(g + alpha * (kObject[0] - g), g + alpha * (kObject[1] - g),
                                     g + alpha * (kObject[2] - g));
    }
  }
}

// Draws text on the background, starting at x or centred on it; some pixel of its box must
// have changed.
void show_text(cairo_t *cr, const char *text, double x, double baseline, bool centred) {
  cairo_text_extents_t extents;
  cairo_text_extents(cr, text, &extents);
  // The ink starts x_bearing after the origin, so centring has to take off that offset as well as
  // half the width.
  if (centred)
    x -= extents.width / 2 + extents.x_bearing;
  cairo_move_to(cr, x, baseline);
  cairo_show_text(cr, text);
  if (cairo_status(cr) != CAIRO_STATUS_SUCCESS)
    return; // finish_drawing reports it
  cairo_surface_t *surface = cairo_get_target(cr);
  bool drawn = false;
  const int left = static_cast<int>(std::floor(x + extents.x_bearing));
  const int top = static_cast<int>(std::floor(baseline + extents.y_bearing));
  // The search stops at the first changed pixel. It relies on the text being drawn on plain
  // background, which is why labels stay in the margins.
  for (int v = top; v <= top + extents.height && !drawn; ++v)
    for (int u = left; u <= left + extents.width && !drawn; ++u)
      drawn = picture_pixel(surface, u, v) != kBackground;
  require_drawn(drawn);
}

void label_panels(cairo_surface_t *surface, const std::vector<Panel> &panels) {
  cairo_t *cr = cairo_create(surface);
  use_label_font(cr);
  cairo_set_font_size(cr, 12);
  cairo_set_source_rgb(cr, 0.85, 0.85, 1.0);
  for (const Panel &p : panels) {
    const std::string name = p.name + (p.plane < 0 ? " projection" : "");
    show_text(cr, name.c_str(), p.left, p.top - kTop + 14, false);
    // Text is placed by its baseline, so the side letters go 5 pixels below the middle to look
    // centred.
    const double middle_x = p.left + p.width / 2.0, middle_y = p.top + p.height / 2.0 + 5;
    const char letters[4][2] = {
        {p.letters[0], 0}, {p.letters[1], 0}, {p.letters[2], 0}, {p.letters[3], 0}};
    show_text(cr, letters[0], p.left - kSide / 2.0, middle_y, true);
    show_text(cr, letters[1], p.left + p.width + kSide / 2.0, middle_y, true);
    show_text(cr, letters[2], middle_x, p.top - 5, true);
    show_text(cr, letters[3], middle_x, p.top + p.height + 14, true);
  }
  finish_drawing(cr);
}

} // namespace

ScenePicture draw_scene(const DisplayVolume &base, const DisplayVolume *overlay,
                        const PanelChoice &choice) {
  std::vector<Panel> panels;
  // The order gives axial, coronal and sagittal from left to right.
  for (const int plane_axis : {2, 1, 0})
    if (choice.only < 0 || choice.only == plane_axis) {
      panels.push_back(make_panel(plane_axis, choice.radiological));
      panels.back().plane = choice.projections ? -1 : choice.cut[plane_axis];
    }
  double extent[3], longest = 0, ppm = 0;
  for (int w = 0; w < 3; ++w) {
    extent[w] = base.size[w] * base.step[w];
    longest = std::max(longest, extent[w]);
    ppm = std::max(ppm, 1 / base.step[w]);
  }
  // The scale starts at one pixel per finest voxel step and is then limited. Extents of 200, 200
  // and 150 with a finest step of 1 give 1, raised to 256 / 200 = 1.28, so the sides become 256,
  // 256 and 192 pixels. The longest extent is taken over all three axes even for a single panel.
  // Sizes and steps must be positive.
  ppm = std::clamp(ppm, kMinLongSide / longest, kMaxLongSide / longest);

  int left = 0, height = 0;
  for (Panel &p : panels) {
    // Every panel has a margin on both sides: after a first one 256 wide at 18, the next starts at
    // 18 + 256 + 18 + 18 = 310. After the loop left is the width of the whole picture.
    p.left = left + kSide;
    p.top = kTop;
    p.width = std::max(1, static_cast<int>(std::lround(extent[p.across] * ppm)));
    p.height = std::max(1, static_cast<int>(std::lround(extent[p.down] * ppm)));
    left = p.left + p.width + kSide;
    height = std::max(height, kTop + p.height + kSide);
  }
  ScenePicture picture;
  picture.surface.reset(cairo_image_surface_create(CAIRO_FORMAT_RGB24, left, height));
  // Cairo returns an error surface rather than a null pointer, so the status has to be asked
  // before the pixels are touched.
  if (cairo_surface_status(picture.surface.get()) != CAIRO_STATUS_SUCCESS)
    throw std::bad_alloc();
  // Cairo requires a flush before its pixels are accessed directly and mark_dirty afterwards;
  // without the latter, the labels could be drawn over stale contents.
  cairo_surface_flush(picture.surface.get());
  unsigned char *data = cairo_image_surface_get_data(picture.surface.get());
  const int stride = cairo_image_surface_get_stride(picture.surface.get());
  for (int y = 0; y < height; ++y)
    std::fill_n(
        reinterpret_cast<uint32_t *>(data + static_cast<size_t>(y) * static_cast<size_t>(stride)),
        left, kBackground);
  for (const Panel &p : panels)
    fill_panel(picture.surface.get(), p, base, overlay);
  cairo_surface_mark_dirty(picture.surface.get());
  label_panels(picture.surface.get(), panels);
  picture.panels = panels;
  return picture;
}

uint32_t picture_pixel(cairo_surface_t *surface, int x, int y) {
  if (x < 0 || y < 0 || x >= cairo_image_surface_get_width(surface) ||
      y >= cairo_image_surface_get_height(surface))
    return 0;
  // Pending drawing must reach memory before it is read. The mask drops the top byte, which RGB24
  // leaves unused.
  cairo_surface_flush(surface);
  const unsigned char *row =
      cairo_image_surface_get_data(surface) +
      static_cast<size_t>(y) * static_cast<size_t>(cairo_image_surface_get_stride(surface));
  return reinterpret_cast<const uint32_t *>(row)[x] & 0xffffff;
}

void require_drawn(bool drawn) {
  if (!drawn)
    throw std::bad_alloc();
}

void finish_drawing(cairo_t *cr) {
  // The status is read first because cr may be gone after the destroy, which happens on success
  // and failure alike.
  const cairo_status_t status = cairo_status(cr);
  cairo_destroy(cr);
  if (status != CAIRO_STATUS_SUCCESS)
    throw std::bad_alloc();
}

bool panel_point(const Panel &panel, const DisplayVolume &base, const double t[3], double *x,
                 double *y) {
  // Index i stands for the middle of its voxel, hence the added half: with 64 indices on 256
  // pixels from left = 18, index 10 lands at 18 + 10.5 * 4 = 60, or at 18 + 53.5 * 4 = 232 when
  // reversed. Points beyond the panel still get a position, so callers do their own clipping.
  double a = t[panel.across], d = t[panel.down];
  if (!std::isfinite(a) || !std::isfinite(d))
    return false;
  const int na = base.size[panel.across], nd = base.size[panel.down];
  if (panel.across_reversed)
    a = na - 1 - a;
  if (panel.down_reversed)
    d = nd - 1 - d;
  *x = panel.left + (a + 0.5) * panel.width / na;
  *y = panel.top + (d + 0.5) * panel.height / nd;
  return true;
}

bool panel_shows(const Panel &panel, const double t[3]) {
  // Plane 10 shows 9.5 to 10.5 with both ends included, so a point at exactly 10.5 appears on
  // slices 10 and 11.
  return panel.plane < 0 || std::fabs(t[panel.plane_axis] - panel.plane) <= 0.5;
}
