#include "scene_picture.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kGap = 8;               // pixels between panels
constexpr double kMinLongSide = 256;  // small scenes are enlarged to at least this
constexpr double kMaxLongSide = 1024; // and large ones reduced to at most this
constexpr Rgb kBackground{48, 48, 48};

// The spacing of the slices for display: the mean of the whole stack, so one odd gap does not
// stretch the picture; a single slice or a degenerate stack gets the pixel width.
double slice_spacing(const ViewScene &v) {
  if (v.grid.slices > 1) {
    const double mean = (v.locations.back() - v.locations.front()) / (v.grid.slices - 1);
    if (std::isfinite(mean) && mean != 0)
      return mean;
  }
  return v.pixel_width > 0 ? v.pixel_width : 1;
}

int axis_length(const ViewScene &v, int axis) {
  return axis == 0 ? v.grid.width : axis == 1 ? v.grid.height : v.grid.slices;
}

double axis_step(const ViewScene &v, int axis) {
  const double step = axis == 0 ? v.pixel_width : axis == 1 ? v.pixel_height : slice_spacing(v);
  return std::fabs(step) > 0 && std::isfinite(step) ? std::fabs(step) : 1;
}

// Voxel-index coordinate of a physical point along one axis (voxel centres at whole numbers).
double index_coordinate(const ViewScene &v, const double p[3], int axis) {
  if (axis == 0)
    return p[0] / axis_step(v, 0);
  if (axis == 1)
    return p[1] / axis_step(v, 1);
  return (p[2] - (v.locations.empty() ? 0 : v.locations.front())) / slice_spacing(v);
}

// Pixel position of a voxel-index coordinate t along an axis shown with the given panel extent.
double panel_pixel(const ViewScene &v, int axis, int extent, double t) {
  return (t + 0.5) * extent / axis_length(v, axis);
}

uint8_t grey_level(uint16_t value, uint16_t lowest, uint16_t highest) {
  if (highest == lowest)
    return value > 0 ? 255 : 0;
  return static_cast<uint8_t>(std::lround(255.0 * (value - lowest) / (highest - lowest)));
}

// Maximum over the axis not shown by the panel, or the panel's slice, as a grid of the two
// shown axes (horizontal index fastest).
std::vector<uint16_t> panel_values(const ViewScene &v, const Panel &panel) {
  const int nh = axis_length(v, panel.horizontal_axis);
  const int nv = axis_length(v, panel.vertical_axis);
  std::vector<uint16_t> values(static_cast<size_t>(nh) * static_cast<size_t>(nv), 0);
  for (int z = 0; z < v.grid.slices; ++z) {
    if (panel.only_slice >= 0 && z != panel.only_slice)
      continue;
    for (int y = 0; y < v.grid.height; ++y)
      for (int x = 0; x < v.grid.width; ++x) {
        const int coords[3] = {x, y, z};
        uint16_t &cell =
            values[static_cast<size_t>(coords[panel.vertical_axis]) * static_cast<size_t>(nh) +
                   static_cast<size_t>(coords[panel.horizontal_axis])];
        cell = std::max(cell, voxel_at(v, x, y, z));
      }
  }
  return values;
}

void fill_panel(RgbImage *image, const ViewScene &v, const Panel &panel, uint16_t lowest,
                uint16_t highest) {
  const std::vector<uint16_t> values = panel_values(v, panel);
  const int nh = axis_length(v, panel.horizontal_axis);
  const int nv = axis_length(v, panel.vertical_axis);
  for (int py = 0; py < panel.height; ++py) {
    const int iv = std::min(nv - 1, py * nv / panel.height);
    for (int px = 0; px < panel.width; ++px) {
      const int ih = std::min(nh - 1, px * nh / panel.width);
      const uint8_t g = grey_level(
          values[static_cast<size_t>(iv) * static_cast<size_t>(nh) + static_cast<size_t>(ih)],
          lowest, highest);
      put_pixel(image, panel.left + px, panel.top + py, Rgb{g, g, g});
    }
  }
}

bool panel_shows(const ViewScene &v, const Panel &panel, const double p[3]) {
  return panel.only_slice < 0 || std::fabs(index_coordinate(v, p, 2) - panel.only_slice) <= 0.5;
}

void panel_point(const ViewScene &v, const Panel &panel, const double p[3], double *u, double *w) {
  *u = panel.left + panel_pixel(v, panel.horizontal_axis, panel.width,
                                index_coordinate(v, p, panel.horizontal_axis));
  *w = panel.top + panel_pixel(v, panel.vertical_axis, panel.height,
                               index_coordinate(v, p, panel.vertical_axis));
}

} // namespace

void voxel_position(const ViewScene &volume, double x, double y, double z, double out[3]) {
  out[0] = x * volume.pixel_width;
  out[1] = y * volume.pixel_height;
  const double first = volume.locations.empty() ? 0 : volume.locations.front();
  out[2] = first + z * slice_spacing(volume);
  const double whole = std::floor(z);
  if (whole == z && whole >= 0 && whole < static_cast<double>(volume.locations.size()))
    out[2] = volume.locations[static_cast<size_t>(whole)];
}

ScenePicture draw_scene(const ViewScene &volume, int slice) {
  ScenePicture picture;
  std::vector<Panel> panels;
  if (slice >= 0) {
    Panel p;
    p.only_slice = slice;
    panels.push_back(p);
  } else {
    panels.resize(3);
    panels[1].vertical_axis = 2;
    panels[2].horizontal_axis = 1;
    panels[2].vertical_axis = 2;
  }
  double extent[3];
  double longest = 0;
  for (int axis = 0; axis < 3; ++axis) {
    extent[axis] = axis_length(volume, axis) * axis_step(volume, axis);
    longest = std::max(longest, extent[axis]);
  }
  double ppm = 0;
  for (int axis = 0; axis < 3; ++axis)
    ppm = std::max(ppm, 1 / axis_step(volume, axis));
  ppm = std::clamp(ppm, kMinLongSide / longest, kMaxLongSide / longest);
  picture.pixels_per_mm = ppm;

  int left = 0;
  int height = 0;
  for (Panel &p : panels) {
    p.left = left;
    p.width = std::max(1, static_cast<int>(std::lround(extent[p.horizontal_axis] * ppm)));
    p.height = std::max(1, static_cast<int>(std::lround(extent[p.vertical_axis] * ppm)));
    left += p.width + kGap;
    height = std::max(height, p.height);
  }
  picture.image = make_rgb_image(left - kGap, height, kBackground);
  const VoxelStats stats = voxel_stats(volume.grid);
  const auto lowest = static_cast<uint16_t>(stats.smallest);
  const auto highest = static_cast<uint16_t>(stats.largest);
  for (const Panel &p : panels)
    fill_panel(&picture.image, volume, p, lowest, highest);
  picture.panels = panels;
  return picture;
}

void draw_dot(ScenePicture *picture, const ViewScene &volume, const double p[3], int radius,
              Rgb colour) {
  for (const Panel &panel : picture->panels) {
    if (!panel_shows(volume, panel, p))
      continue;
    double u, w;
    panel_point(volume, panel, p, &u, &w);
    const int cu = static_cast<int>(std::floor(u)), cw = static_cast<int>(std::floor(w));
    for (int dy = -radius; dy <= radius; ++dy)
      for (int dx = -radius; dx <= radius; ++dx)
        if (dx * dx + dy * dy <= radius * radius && cu + dx >= panel.left &&
            cu + dx < panel.left + panel.width && cw + dy >= panel.top &&
            cw + dy < panel.top + panel.height)
          put_pixel(&picture->image, cu + dx, cw + dy, colour);
  }
}

void draw_segment(ScenePicture *picture, const ViewScene &volume, const double a[3],
                  const double b[3], Rgb colour) {
  for (const Panel &panel : picture->panels) {
    double ua, wa, ub, wb;
    panel_point(volume, panel, a, &ua, &wa);
    panel_point(volume, panel, b, &ub, &wb);
    const double length = std::max(std::fabs(ub - ua), std::fabs(wb - wa));
    if (!std::isfinite(length))
      continue;
    const int steps = static_cast<int>(std::min(length, 4.0 * kMaxLongSide)) + 1;
    for (int s = 0; s <= steps; ++s) {
      const double t = static_cast<double>(s) / steps;
      const int u = static_cast<int>(std::floor(ua + t * (ub - ua)));
      const int w = static_cast<int>(std::floor(wa + t * (wb - wa)));
      if (u >= panel.left && u < panel.left + panel.width && w >= panel.top &&
          w < panel.top + panel.height)
        put_pixel(&picture->image, u, w, colour);
    }
  }
}
