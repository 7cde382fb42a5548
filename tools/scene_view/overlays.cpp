/*
 * Draws marks over finished panels and checks that they arrived. Points go from scene or world
 * coordinates to display indices of the base volume, panel_point turns those into pixels, and each
 * mark is drawn through its own clipped context. One pixel the mark must cover is then compared
 * with its exact colour, which works only because antialiasing is off. note_centre fills the level
 * map that draw_landmarks reads, so the sectors have to be noted before the landmarks are drawn.
 */
#include "overlays.h"

#include <algorithm>
#include <cmath>

namespace {

void set_colour(cairo_t *cr, uint32_t colour) {
  cairo_set_source_rgb(cr, (colour >> 16 & 0xff) / 255.0, (colour >> 8 & 0xff) / 255.0,
                       (colour & 0xff) / 255.0);
}

bool inside_panel(const Panel &panel, double x, double y) {
  return x >= panel.left && x < panel.left + panel.width && y >= panel.top &&
         y < panel.top + panel.height;
}

// A drawing context clipped to the panel, with crisp edges so marks keep their exact colours.
cairo_t *panel_context(const ScenePicture &picture, const Panel &panel) {
  cairo_t *cr = cairo_create(picture.surface.get());
  cairo_rectangle(cr, panel.left, panel.top, panel.width, panel.height);
  cairo_clip(cr);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  return cr;
}

void draw_dot(const ScenePicture &picture, const Panel &panel, const DisplayVolume &base,
              const double t[3], int radius, uint32_t colour) {
  double x, y;
  // A dot whose centre lies up to radius pixels outside the panel is kept, since its rim can still
  // show; anything farther is dropped before a context is made.
  if (!panel_shows(panel, t) || !panel_point(panel, base, t, &x, &y) || x < panel.left - radius ||
      x > panel.left + panel.width + radius || y < panel.top - radius ||
      y > panel.top + panel.height + radius)
    return;
  cairo_t *cr = panel_context(picture, panel);
  set_colour(cr, colour);
  // The centre moves to the middle of its pixel, so x = 60.3 gives 60.5. With the extra half in
  // the radius, the dot reaches equally far on both sides and surely covers its centre pixel.
  const double cx = std::floor(x) + 0.5, cy = std::floor(y) + 0.5;
  cairo_arc(cr, cx, cy, radius + 0.5, 0, 2 * M_PI);
  cairo_fill(cr);
  finish_drawing(cr);
  // The clip hides a centre outside the panel, so only one inside can be checked.
  if (inside_panel(panel, cx, cy))
    require_drawn(picture_pixel(picture.surface.get(), int(cx), int(cy)) == colour);
}

// Cuts the segment (x0, y0)-(x1, y1) to the rectangle; false when nothing of it is inside.
bool clip_segment(double box[4], double *x0, double *y0, double *x1, double *y1) {
  // The part kept runs from fraction t0 to t1 of the segment, and each side of the box narrows it:
  // p < 0 means the segment enters across that side, p > 0 that it leaves. For a box from x = 0 to
  // 10 and a level segment inside its height from x = -5 to 15, the left side gives t0 = 5/20 =
  // 0.25 and the right side t1 = 15/20 = 0.75, so the ends become 0 and 10.
  double t0 = 0, t1 = 1;
  const double dx = *x1 - *x0, dy = *y1 - *y0;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {*x0 - box[0], box[2] - *x0, *y0 - box[1], box[3] - *y0};
  for (int i = 0; i < 4; ++i) {
    // Parallel to this side: there is nothing to divide by, and the segment is either wholly
    // beyond the side or not limited by it.
    if (p[i] == 0) {
      if (q[i] < 0)
        return false;
      continue;
    }
    const double r = q[i] / p[i];
    if (p[i] < 0)
      t0 = std::max(t0, r);
    else
      t1 = std::min(t1, r);
  }
  if (t0 > t1)
    return false;
  // Both new ends are computed from the old start, which the first assignments overwrite.
  const double ax = *x0, ay = *y0;
  *x0 = ax + t0 * dx;
  *y0 = ay + t0 * dy;
  *x1 = ax + t1 * dx;
  *y1 = ay + t1 * dy;
  return true;
}

void draw_segment(const ScenePicture &picture, const Panel &panel, const DisplayVolume &base,
                  const double a[3], const double b[3], uint32_t colour) {
  double x0, y0, x1, y1;
  if (!panel_point(panel, base, a, &x0, &y0) || !panel_point(panel, base, b, &x1, &y1))
    return;
  // Ends are cut one pixel outside the panel, which keeps far-off coordinates within the range of
  // Cairo's fixed-point numbers; the context's clip hides the extra pixel.
  double box[4] = {panel.left - 1.0, panel.top - 1.0, panel.left + panel.width + 1.0,
                   panel.top + panel.height + 1.0};
  if (!clip_segment(box, &x0, &y0, &x1, &y1))
    return;
  cairo_t *cr = panel_context(picture, panel);
  set_colour(cr, colour);
  cairo_set_line_width(cr, 2);
  cairo_move_to(cr, x0, y0);
  cairo_line_to(cr, x1, y1);
  cairo_stroke(cr);
  finish_drawing(cr);
  // A 2-pixel line covers the pixel around its middle, unless it is too short to have a middle.
  const double mx = (x0 + x1) / 2, my = (y0 + y1) / 2;
  if (std::hypot(x1 - x0, y1 - y0) >= 2 && inside_panel(panel, mx, my))
    require_drawn(picture_pixel(picture.surface.get(), int(std::floor(mx)), int(std::floor(my))) ==
                  colour);
}

} // namespace

bool object_voxel(const DisplayVolume &object, const double world[3], int voxel[3]) {
  double t[3], scene[3];
  display_from_world(object, world, t);
  if (!inside_display(object, t))
    return false;
  // Rounds on the display axes to the voxel whose centre is nearest: index 3.6 gives floor(4.1) =
  // 4.
  const double whole[3] = {std::floor(t[0] + 0.5), std::floor(t[1] + 0.5), std::floor(t[2] + 0.5)};
  scene_from_display(object, whole, scene);
  for (int i = 0; i < 3; ++i)
    voxel[i] = static_cast<int>(scene[i]);
  return true;
}

void note_centre(const DisplayVolume &object, const SectorAxes &sector, CentreLevels *levels) {
  int v[3];
  if (!object_voxel(object, sector.centre, v))
    return;
  const auto key = std::make_tuple(v[0], v[1], v[2]);
  // The lowest level wins whatever the order of the sectors: levels 3, 1, 2 in one voxel leave 1.
  const auto found = levels->find(key);
  if (found == levels->end() || found->second > sector.level)
    (*levels)[key] = sector.level;
}

uint32_t level_colour(int level) {
  static const uint32_t colours[] = {0xff2828, 0xffdc00, 0x28dc28, 0x00dcff, 0xe63ce6, 0xff8c00};
  return colours[std::clamp(level, 0, 5)];
}

void draw_landmarks(ScenePicture *picture, const DisplayVolume &base, const DisplayVolume &object,
                    const ViewScene &landmarks, const CentreLevels *levels) {
  // Compared by address: when the object is its own base, the detour through world coordinates is
  // skipped.
  const bool same_grid = &base == &object;
  for (int z = 0; z < landmarks.grid.slices; ++z)
    for (int y = 0; y < landmarks.grid.height; ++y)
      for (int x = 0; x < landmarks.grid.width; ++x) {
        if (voxel_at(landmarks, x, y, z) == 0)
          continue;
        int level = 0;
        if (levels != nullptr) {
          const auto found = levels->find({x, y, z});
          // A landmark with no sector centred in it counts as level 5, so it is drawn orange and
          // smallest.
          level = found == levels->end() ? 5 : found->second;
        }
        const double scene[3] = {double(x), double(y), double(z)};
        double t[3];
        display_from_scene(object, scene, t);
        if (!same_grid) {
          double world[3];
          world_from_display(object, t, world);
          display_from_world(base, world, t);
        }
        // Levels 0, 1 and 2 give radii 4, 3 and 2, and deeper ones 1. Without levels the dots are
        // red with radius 2.
        const int radius = levels == nullptr ? 2 : std::max(1, 4 - level);
        for (const Panel &panel : picture->panels)
          draw_dot(*picture, panel, base, t, radius, level_colour(level));
      }
}

void draw_axes(ScenePicture *picture, const DisplayVolume &base,
               const std::vector<SectorAxes> &sectors) {
  static const uint32_t axis_colours[2][3] = {{0xff3c3c, 0x3cff3c, 0x508cff},
                                              {0xffa0a0, 0xa0ffa0, 0xaac8ff}};
  for (const SectorAxes &s : sectors) {
    // axis_colours has rows for levels 0 and 1 only, so deeper sectors must be skipped before it
    // is indexed.
    if (s.level > 1)
      continue;
    double centre[3];
    display_from_world(base, s.centre, centre);
    for (int k = 0; k < 3; ++k) {
      // An eigenvalue of 9 gives 6 to either side. One that rounding left slightly negative counts
      // as 0, which keeps sqrt from returning NaN.
      const double half = 2 * std::sqrt(std::max(0.0, s.eigenvalues[k]));
      double a[3], b[3], ta[3], tb[3];
      for (int i = 0; i < 3; ++i) {
        a[i] = s.centre[i] - half * s.axes[k][i];
        b[i] = s.centre[i] + half * s.axes[k][i];
      }
      display_from_world(base, a, ta);
      display_from_world(base, b, tb);
      for (const Panel &panel : picture->panels)
        draw_segment(*picture, panel, base, ta, tb, axis_colours[s.level][k]);
    }
    // The dot comes after the sector's own axes, so they do not cross over it.
    for (const Panel &panel : picture->panels)
      draw_dot(*picture, panel, base, centre, s.level == 0 ? 3 : 2, level_colour(s.level));
  }
}
