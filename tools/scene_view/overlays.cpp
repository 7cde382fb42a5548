#include "overlays.h"

#include <cmath>
#include <map>
#include <tuple>

namespace {

// Inverts the 3 × 3 matrix m (row by row) into out; false when it is singular.
bool invert3(const double m[9], double out[9]) {
  const double c00 = m[4] * m[8] - m[5] * m[7], c01 = m[5] * m[6] - m[3] * m[8],
               c02 = m[3] * m[7] - m[4] * m[6];
  const double det = m[0] * c00 + m[1] * c01 + m[2] * c02;
  if (!std::isfinite(det) || std::fabs(det) < 1e-12)
    return false;
  out[0] = c00 / det;
  out[1] = (m[2] * m[7] - m[1] * m[8]) / det;
  out[2] = (m[1] * m[5] - m[2] * m[4]) / det;
  out[3] = c01 / det;
  out[4] = (m[0] * m[8] - m[2] * m[6]) / det;
  out[5] = (m[2] * m[3] - m[0] * m[5]) / det;
  out[6] = c02 / det;
  out[7] = (m[1] * m[6] - m[0] * m[7]) / det;
  out[8] = (m[0] * m[4] - m[1] * m[3]) / det;
  return true;
}

void apply3(const double m[9], double v[3]) {
  const double r[3] = {m[0] * v[0] + m[1] * v[1] + m[2] * v[2],
                       m[3] * v[0] + m[4] * v[1] + m[5] * v[2],
                       m[6] * v[0] + m[7] * v[1] + m[8] * v[2]};
  v[0] = r[0];
  v[1] = r[1];
  v[2] = r[2];
}

// The voxel that octant_axes marks for a centre in scene coordinates.
std::tuple<long, long, long> centre_voxel(const ViewScene &v, const double c[3]) {
  const double first = v.locations.empty() ? 0 : v.locations.front();
  const double spacing = v.grid.slices > 1 ? v.locations[1] - v.locations[0] : 0;
  const long k = spacing > 0 ? std::lround(std::floor((c[2] - first) / spacing + 0.5)) : 0;
  const long j = std::lround(std::floor(c[1] / v.pixel_height + 0.5));
  const long i = std::lround(std::floor(c[0] / v.pixel_width + 0.5));
  return {i, j, k};
}

} // namespace

bool report_to_scene_coordinates(const ViewScene &volume, std::vector<SectorAxes> *sectors,
                                 std::string *error) {
  if (!volume.has_domain)
    return true;
  // Reported point = origin + x·D0 + y·D1 + z·D2, i.e. the transpose of the direction rows.
  const double *d = volume.domain;
  const double transposed[9] = {d[3], d[6], d[9], d[4], d[7], d[10], d[5], d[8], d[11]};
  double inverse[9];
  if (!invert3(transposed, inverse)) {
    *error = "the report is in the coordinates of the scene's domain, whose directions cannot be "
             "inverted";
    return false;
  }
  for (SectorAxes &s : *sectors) {
    for (int i = 0; i < 3; ++i)
      s.centre[i] -= d[i];
    apply3(inverse, s.centre);
    for (double *axis : s.axes)
      apply3(inverse, axis);
  }
  return true;
}

Rgb level_colour(int level) {
  static const Rgb colours[] = {{255, 40, 40}, {255, 220, 0},  {40, 220, 40},
                                {0, 220, 255}, {230, 60, 230}, {255, 140, 0}};
  return colours[level < 0 ? 5 : level > 5 ? 5 : level];
}

void draw_landmarks(ScenePicture *picture, const ViewScene &scene, const ViewScene &landmarks,
                    const std::vector<SectorAxes> *sectors) {
  std::map<std::tuple<long, long, long>, int> shallowest;
  if (sectors != nullptr)
    for (const SectorAxes &s : *sectors) {
      const auto key = centre_voxel(scene, s.centre);
      const auto found = shallowest.find(key);
      if (found == shallowest.end() || found->second > s.level)
        shallowest[key] = s.level;
    }
  for (int z = 0; z < landmarks.grid.slices; ++z)
    for (int y = 0; y < landmarks.grid.height; ++y)
      for (int x = 0; x < landmarks.grid.width; ++x) {
        if (voxel_at(landmarks, x, y, z) == 0)
          continue;
        int level = 0;
        if (sectors != nullptr) {
          const auto found = shallowest.find({x, y, z});
          level = found == shallowest.end() ? 5 : found->second;
        }
        double p[3];
        voxel_position(scene, x, y, z, p);
        const int radius = sectors == nullptr ? 2 : std::max(1, 4 - level);
        draw_dot(picture, scene, p, radius, level_colour(level));
      }
}

void draw_axes(ScenePicture *picture, const ViewScene &scene,
               const std::vector<SectorAxes> &sectors) {
  static const Rgb axis_colours[2][3] = {{{255, 60, 60}, {60, 255, 60}, {80, 140, 255}},
                                         {{255, 160, 160}, {160, 255, 160}, {170, 200, 255}}};
  for (const SectorAxes &s : sectors) {
    if (s.level > 1)
      continue;
    for (int k = 0; k < 3; ++k) {
      const double half = 2 * std::sqrt(std::max(0.0, s.eigenvalues[k]));
      double a[3], b[3];
      for (int i = 0; i < 3; ++i) {
        a[i] = s.centre[i] - half * s.axes[k][i];
        b[i] = s.centre[i] + half * s.axes[k][i];
      }
      draw_segment(picture, scene, a, b, axis_colours[s.level][k]);
    }
    draw_dot(picture, scene, s.centre, s.level == 0 ? 3 : 2, level_colour(s.level));
  }
}
