#include "phantom.h"

#include <cmath>

namespace {

double sq(double v) {
  return v * v;
}

// q is a position in the object's own frame; blob_offset the distance of each ball from the
// centre.
bool inside(const PhantomObject &p, const double q[3], double blob_offset) {
  switch (p.shape) {
  case PhantomShape::ellipsoid:
    return sq(q[0] / p.radii[0]) + sq(q[1] / p.radii[1]) + sq(q[2] / p.radii[2]) <= 1.0;
  case PhantomShape::torus:
    return sq(std::sqrt(sq(q[0]) + sq(q[1])) - p.radii[0]) + sq(q[2]) <= sq(p.radii[1]);
  case PhantomShape::blobs:
    return sq(q[0] + blob_offset) + sq(q[1]) + sq(q[2]) <= sq(p.radii[0]) ||
           sq(q[0] - blob_offset) + sq(q[1]) + sq(q[2]) <= sq(p.radii[1]);
  }
  return false;
}

} // namespace

void phantom_slice(const PhantomObject &p, const SceneLayout &g, int z, uint16_t *out) {
  const double deg = 3.14159265358979323846 / 180.0;
  const double ca = std::cos(p.tilt[0] * deg), sa = std::sin(p.tilt[0] * deg);
  const double cb = std::cos(p.tilt[1] * deg), sb = std::sin(p.tilt[1] * deg);
  // Rows are the object's axes in scene coordinates: the inverse of "turn by tilt[0] about z,
  // then by tilt[1] about x".
  const double r[3][3] = {{ca, cb * sa, sb * sa}, {-sa, cb * ca, sb * ca}, {0, -sb, cb}};
  const double centre[3] = {(g.width - 1) * g.pixel_width / 2.0,
                            (g.height - 1) * g.pixel_height / 2.0,
                            g.first_location + (g.slices - 1) * g.slice_spacing / 2.0};
  const double blob_offset = g.width * g.pixel_width / 4.0;
  const double dz = g.first_location + z * g.slice_spacing - centre[2];
  for (int y = 0; y < g.height; ++y) {
    const double dy = y * g.pixel_height - centre[1];
    for (int x = 0; x < g.width; ++x) {
      const double d[3] = {x * g.pixel_width - centre[0], dy, dz};
      double q[3];
      for (int i = 0; i < 3; ++i)
        q[i] = r[i][0] * d[0] + r[i][1] * d[1] + r[i][2] * d[2];
      unsigned weight = p.value;
      if (p.ramp && g.width > 1)
        weight = 1 + static_cast<unsigned>((p.value - 1) * static_cast<double>(x) / (g.width - 1));
      out[y * g.width + x] = inside(p, q, blob_offset) ? static_cast<uint16_t>(weight) : 0;
    }
  }
}
