/*
 * Lays out and paints a scene: up to three panels of a volume, an optional overlay, their texts
 * and the legend. draw_scene first settles panel sizes, then gathers each panel's values, whose
 * label counts shape the legend, whose bottom edge in turn sets the surface's height. Only then
 * are pixels filled and text drawn over them. The remaining public functions let other drawing
 * code place marks on the panels, read pixels back and turn failed drawing into std::bad_alloc.
 */
#include "scene_picture.h"

#include "label_font.h"
#include "picture_legend.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <new>

namespace {

constexpr int kSide = 18;             // pixels beside and below a panel, for its letters
constexpr int kTop = 36;              // pixels above a panel, for its name and its top letter
constexpr int kTitle = 26;            // pixels above the panels' names, for the title
constexpr double kFont = 12;          // pixels of text
constexpr double kMinLongSide = 256;  // small scenes are enlarged to at least this
constexpr double kMaxLongSide = 1024; // and large ones reduced to at most this
constexpr double kLabelOpacity = 0.6; // of an overlay's label colour over the grey
constexpr const char kObliqueNote[] = "oblique, drawn along the nearest axes";

// Letters are in the order left, right, top, bottom. A radiological view mirrors the across axis
// of the axial and coronal panels, so their first two letters swap with it; the sagittal panel is
// the same in both views and returns before the swap. The plane of -1 stands for a projection
// until draw_scene sets a cut.
Panel make_panel(int plane_axis, bool radiological) {
  Panel p;
  if (plane_axis == 2) {
    p = {"axial", 0, 1, 2, radiological, true, -1, 0, 0, 0, 0, 0, {'L', 'R', 'A', 'P'}};
  } else if (plane_axis == 1) {
    p = {"coronal", 0, 2, 1, radiological, true, -1, 0, 0, 0, 0, 0, {'L', 'R', 'S', 'I'}};
  } else {
    p = {"sagittal", 1, 2, 0, true, true, -1, 0, 0, 0, 0, 0, {'A', 'P', 'S', 'I'}};
    return p;
  }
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
        // With a cut, one voxel reaches each cell. In a projection the whole line of voxels does,
        // and the maximum below keeps the largest value, which for labels is the highest number.
        if (panel.plane >= 0 && t[panel.plane_axis] != panel.plane)
          continue;
        uint16_t &cell = values[static_cast<size_t>(t[panel.down]) * static_cast<size_t>(na) +
                                static_cast<size_t>(t[panel.across])];
        cell = std::max(cell, display_value(v, t[0], t[1], t[2]));
      }
  return values;
}

// The cell of a panel's values that pixel (x, y) of the panel shows.
size_t panel_cell(const Panel &panel, int na, int nd, int x, int y) {
  // Each pixel takes the value of one cell, with no blending between neighbours. With 100 cells
  // across 256 pixels, x = 128 falls in cell 50, or 49 when the axis is reversed.
  int d = std::min(nd - 1, y * nd / panel.height);
  if (panel.down_reversed)
    d = nd - 1 - d;
  int a = std::min(na - 1, x * na / panel.width);
  if (panel.across_reversed)
    a = na - 1 - a;
  return static_cast<size_t>(d) * static_cast<size_t>(na) + static_cast<size_t>(a);
}

double grey_level(unsigned value, const GreyWindow &window) {
  // Written as a negation so that a window holding NaN also lands here. Without a usable range the
  // image is shown as a mask, anything above 0 in white.
  if (!(window.high > window.low))
    return value > 0 ? 255 : 0;
  // In a window from 100 to 300, a value of 150 gives 63.75, which pixel_of rounds to 64; values
  // outside the window are held at 0 or 255.
  return std::clamp(255.0 * (value - window.low) / (window.high - window.low), 0.0, 255.0);
}

// Each component must be within 0 to 255, or its bits would spill into the others. grey_level
// clamps, and the overlay's mix lies between two bytes.
uint32_t pixel_of(double r, double g, double b) {
  const auto byte = [](double c) { return static_cast<uint32_t>(std::lround(c)); };
  return byte(r) << 16 | byte(g) << 8 | byte(b);
}

double channel(uint32_t colour, int shift) {
  return colour >> shift & 0xff;
}

// The labels' colours, looked up once for the panels' pixels.
struct LabelPalette {
  // The key is the label alone, so one palette serves only one look; draw_scene makes a new one
  // for each picture.
  std::map<int, uint32_t> colours;
  uint32_t operator()(const LabelLook *look, int label) {
    const auto found = colours.find(label);
    if (found != colours.end())
      return found->second;
    return colours[label] = look != nullptr ? label_colour(*look, label) : table_colour(label);
  }
};

// What a panel shows of the base and of the overlay, as panel_values gives them.
struct PanelValues {
  std::vector<uint16_t> under, over;
};

// Adds to the counts already there, so one map can gather all panels. Cells are counted rather
// than pixels, so enlarging a panel does not change a label's weight.
void count_labels(const std::vector<uint16_t> &values, std::map<int, size_t> *cells) {
  for (const uint16_t v : values)
    if (v > 0)
      ++(*cells)[v];
}

// Writes straight into the surface's memory, so the caller flushes before and marks the surface
// dirty after. Overlay values are looked up with cells worked out from base's size, so the overlay
// must have the same grid.
void fill_panel(cairo_surface_t *surface, const Panel &panel, const DisplayVolume &base,
                bool has_overlay, const PanelValues &values, const PictureStyle &style,
                LabelPalette *palette) {
  const int na = base.size[panel.across], nd = base.size[panel.down];
  unsigned char *data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < panel.height; ++y) {
    auto *row = reinterpret_cast<uint32_t *>(data + static_cast<size_t>(panel.top + y) *
                                                        static_cast<size_t>(stride));
    for (int x = 0; x < panel.width; ++x) {
      const size_t cell = panel_cell(panel, na, nd, x, y);
      const uint16_t under = values.under[cell];
      uint32_t colour = 0;
      if (!style.base_labels) {
        const double g = grey_level(under, style.window);
        colour = pixel_of(g, g, g);
      } else if (under > 0) {
        colour = (*palette)(style.look, under);
      }
      if (has_overlay && values.over[cell] > 0) {
        const uint32_t tint = (*palette)(style.look, values.over[cell]);
        double mixed[3];
        for (int c = 0; c < 3; ++c) {
          // The shifts are 16, 8 and 0 for red, green and blue. A grey of 100 under a component of
          // 255 becomes 100 + 0.6 * 155 = 193.
          const double below = channel(colour, 16 - 8 * c);
          mixed[c] = below + kLabelOpacity * (channel(tint, 16 - 8 * c) - below);
        }
        colour = pixel_of(mixed[0], mixed[1], mixed[2]);
      }
      row[panel.left + x] = colour;
    }
  }
}

// The world coordinate of a slice as a panel shows it: "z = 12 mm", "x = -25.5 mm".
std::string plane_text(const Panel &p) {
  if (p.plane < 0)
    return p.name + " projection";
  // Rounding comes first so that -0.04 becomes a zero, and the test below swaps a negative zero
  // for a plain one; otherwise the text would read "-0".
  const double tenths = std::round(p.plane_mm * 10) / 10;
  char number[64];
  std::snprintf(number, sizeof number, "%.1f", tenths == 0 ? 0.0 : tenths);
  std::string text = number;
  if (text.size() > 2 && text.compare(text.size() - 2, 2, ".0") == 0)
    text.resize(text.size() - 2);
  static const char axis_names[3] = {'x', 'y', 'z'};
  return p.name + "  " + axis_names[p.plane_axis] + " = " + text + " mm";
}

// There must be at least one panel, since the title starts at the left edge of the first.
void label_panels(cairo_surface_t *surface, const std::vector<Panel> &panels, double scale,
                  const PictureStyle &style) {
  cairo_t *cr = cairo_create(surface);
  use_label_font(cr);
  cairo_set_font_size(cr, kFont * scale);
  cairo_set_source_rgb(cr, 0.85, 0.85, 1.0);
  const double side = kSide * scale;
  for (const Panel &p : panels) {
    show_text(cr, plane_text(p).c_str(), p.left, p.top - kTop * scale + 14 * scale, false);
    const double middle_x = p.left + p.width / 2.0, middle_y = p.top + p.height / 2.0 + 5 * scale;
    const char letters[4][2] = {
        {p.letters[0], 0}, {p.letters[1], 0}, {p.letters[2], 0}, {p.letters[3], 0}};
    show_text(cr, letters[0], p.left - side / 2.0, middle_y, true);
    show_text(cr, letters[1], p.left + p.width + side / 2.0, middle_y, true);
    show_text(cr, letters[2], middle_x, p.top - 5 * scale, true);
    show_text(cr, letters[3], middle_x, p.top + p.height + 14 * scale, true);
  }
  const double baseline = 18 * scale, left = panels.front().left;
  cairo_set_source_rgb(cr, 1, 1, 1);
  if (!style.title.empty())
    show_text(cr, style.title.c_str(), left, baseline, false);
  if (style.oblique) {
    // The title is measured so that the note can follow it on the same baseline.
    cairo_text_extents_t title;
    cairo_text_extents(cr, style.title.c_str(), &title);
    cairo_set_source_rgb(cr, 1.0, 0.8, 0.3);
    show_text(cr, kObliqueNote, left + (style.title.empty() ? 0 : title.x_advance + 2 * side),
              baseline, false);
  }
  finish_drawing(cr);
}

// draw_scene reserves the band by this test and label_panels writes into it under the same
// conditions, so they have to change together.
bool has_title_band(const PictureStyle &style) {
  return !style.title.empty() || style.oblique;
}

} // namespace

// Draws text and then checks that it left a mark, since glyphs can fail to appear without an error
// status. The text must have visible ink and stand on plain background: a blank string would count
// as a failure, which is why an empty title is skipped by the caller.
void show_text(cairo_t *cr, const char *text, double x, double baseline, bool centred) {
  cairo_text_extents_t extents;
  cairo_text_extents(cr, text, &extents);
  // Centres the ink rather than the advance: with a bearing of 1 and a width of 8, x moves back by
  // 5 and the ink spans x - 4 to x + 4.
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
  for (int v = top; v <= top + extents.height && !drawn; ++v)
    for (int u = left; u <= left + extents.width && !drawn; ++u)
      drawn = picture_pixel(surface, u, v) != kBackground;
  require_drawn(drawn);
}

ScenePicture draw_scene(const DisplayVolume &base, const DisplayVolume *overlay,
                        const PanelChoice &choice, const PictureStyle &style) {
  std::vector<Panel> panels;
  for (const int plane_axis : {2, 1, 0})
    if (choice.only < 0 || choice.only == plane_axis) {
      Panel p = make_panel(plane_axis, choice.radiological);
      p.plane = choice.projections ? -1 : choice.cut[plane_axis];
      const double cut[3] = {double(choice.cut[0]), double(choice.cut[1]), double(choice.cut[2])};
      double world[3];
      // The cut is one point shared by the panels, and each takes from it the world coordinate
      // along its own plane axis.
      world_from_display(base, cut, world);
      p.plane_mm = world[plane_axis];
      panels.push_back(p);
    }
  double extent[3], longest = 0, ppm = 0;
  for (int w = 0; w < 3; ++w) {
    extent[w] = base.size[w] * base.step[w];
    longest = std::max(longest, extent[w]);
    ppm = std::max(ppm, 1 / base.step[w]);
  }
  // The starting scale is one pixel for the finest voxel step. A longest side of 180 mm in 1 mm
  // steps would get 180 pixels, so it is raised to 256. The longest side of the whole volume
  // counts, even if a single panel is shown.
  ppm = std::clamp(ppm, kMinLongSide / longest, kMaxLongSide / longest);
  double across = 0; // millimetres side by side
  for (const Panel &p : panels)
    across += extent[p.across];
  const double margins = 2.0 * kSide * static_cast<double>(panels.size());
  double scale = 1;
  // A width asked for enlarges text and panels together but never shrinks the text. Three panels
  // of 700 pixels in all need 808 with margins: a width of 1600 scales both by about 1.98, while
  // 508 keeps the margins and leaves 400 for the panels.
  if (style.width > 0) {
    scale = std::max(1.0, style.width / (across * ppm + margins));
    ppm = std::max(1e-9, (style.width - margins * scale) / across);
  }

  ScenePicture picture;
  picture.text_scale = scale;
  const int side = static_cast<int>(std::lround(kSide * scale));
  const int top =
      static_cast<int>(std::lround((kTop + (has_title_band(style) ? kTitle : 0)) * scale));
  int left = 0, height = 0;
  for (Panel &p : panels) {
    p.left = left + side;
    p.top = top;
    p.width = std::max(1, static_cast<int>(std::lround(extent[p.across] * ppm)));
    p.height = std::max(1, static_cast<int>(std::lround(extent[p.down] * ppm)));
    left = p.left + p.width + side;
    height = std::max(height, top + p.height + side);
  }
  if (style.width > 0) { // rounding leaves the last panel a pixel or two off the width asked
    // The last panel absorbs the difference: if the panels end at 1601 and 1600 was asked, it
    // loses one pixel.
    Panel &last = panels.back();
    last.width = std::max(1, last.width + style.width - left);
    left = style.width;
  }
  const int width = left;
  std::vector<PanelValues> values;
  std::map<int, size_t> cells; // of each label, for the legend
  // Values are gathered before the surface exists because the legend needs the counts and the
  // surface needs the legend's height.
  for (const Panel &p : panels) {
    values.push_back({panel_values(base, p),
                      overlay != nullptr ? panel_values(*overlay, p) : std::vector<uint16_t>()});
    if (style.base_labels)
      count_labels(values.back().under, &cells);
    count_labels(values.back().over, &cells);
  }
  // A base with no value above 1 is a plain mask, for which a grey scale would say nothing.
  const bool grey_bar = !style.base_labels && base.largest > 1;
  picture.legend = plan_legend(cells, style.look, grey_bar ? &style.window : nullptr, width, height,
                               scale, kLegendLabels);

  picture.surface.reset(
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, legend_bottom(picture.legend)));
  if (cairo_surface_status(picture.surface.get()) != CAIRO_STATUS_SUCCESS)
    throw std::bad_alloc();
  cairo_surface_flush(picture.surface.get());
  unsigned char *data = cairo_image_surface_get_data(picture.surface.get());
  const int stride = cairo_image_surface_get_stride(picture.surface.get());
  // The background has to be laid before any text, because show_text recognises its own marks by
  // pixels that differ from it.
  for (int y = 0; y < cairo_image_surface_get_height(picture.surface.get()); ++y)
    std::fill_n(
        reinterpret_cast<uint32_t *>(data + static_cast<size_t>(y) * static_cast<size_t>(stride)),
        width, kBackground);
  LabelPalette palette;
  for (size_t i = 0; i < panels.size(); ++i)
    fill_panel(picture.surface.get(), panels[i], base, overlay != nullptr, values[i], style,
               &palette);
  cairo_surface_mark_dirty(picture.surface.get());
  label_panels(picture.surface.get(), panels, scale, style);
  draw_legend(picture.surface.get(), picture.legend);
  picture.panels = panels;
  return picture;
}

uint32_t picture_pixel(cairo_surface_t *surface, int x, int y) {
  if (x < 0 || y < 0 || x >= cairo_image_surface_get_width(surface) ||
      y >= cairo_image_surface_get_height(surface))
    return 0;
  // Pending drawing must reach memory before it is read. The mask below drops the top byte, which
  // this pixel format leaves unused.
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

// Takes over cr and frees it whether or not drawing failed. The status is read first, and as it
// keeps the first error it speaks for all calls made on cr.
void finish_drawing(cairo_t *cr) {
  const cairo_status_t status = cairo_status(cr);
  cairo_destroy(cr);
  if (status != CAIRO_STATUS_SUCCESS)
    throw std::bad_alloc();
}

bool panel_point(const Panel &panel, const DisplayVolume &base, const double t[3], double *x,
                 double *y) {
  // t is in display indices, where a whole number is a voxel's centre, hence the half added below.
  // With 100 cells over 256 pixels from left 18, index 0 gives 19.28, or 272.72 when reversed.
  // Points beyond the panel still get a position; only a non-finite one is refused, leaving x and
  // y unset.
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
  // A projection shows every point. A cut shows those within half a voxel, ends included, so 12.5
  // appears on both plane 12 and plane 13.
  return panel.plane < 0 || std::fabs(t[panel.plane_axis] - panel.plane) <= 0.5;
}
