/*
 * Turns one volume held in world order into scene files with any axis order, and draws pictures
 * from them. The intended path is to fill a volume, write it under one StorageOrder, wrap the file
 * name in a request and draw that, then look up panels and pixels in the result. Failures are
 * reported through GoogleTest, so the helpers belong inside a running test.
 */
#include "view_fixture.h"

#include "new_scene_header.h"
#include "scene_file.h"
#include "scene_view.h"

#include <cmath>
#include <gtest/gtest.h>

WorldVolume empty_volume(int bits) {
  WorldVolume v;
  v.bits = bits;
  v.values.assign(static_cast<size_t>(v.size[0] * v.size[1] * v.size[2]), 0);
  return v;
}

std::vector<StorageOrder> all_storage_orders() {
  static const int permutations[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2},
                                         {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
  std::vector<StorageOrder> orders;
  for (const auto &p : permutations)
    for (int flips = 0; flips < 8; ++flips) {
      // Bit a of flips reverses scene axis a: flips = 5 (binary 101) reverses axes 0 and 2.
      StorageOrder o;
      for (int a = 0; a < 3; ++a) {
        o.world_axis[a] = p[a];
        o.reversed[a] = (flips >> a & 1) != 0;
      }
      orders.push_back(o);
    }
  return orders;
}

void write_scene_in_order(const std::string &path, const WorldVolume &volume,
                          const StorageOrder &order, double rotation_degrees) {
  int n[3];
  // Sizes in scene order: world_axis {2, 0, 1} on the default 9 x 11 x 7 volume gives n = {7, 9,
  // 11}.
  for (int a = 0; a < 3; ++a)
    n[a] = volume.size[order.world_axis[a]];
  VoxelGrid scene{n[0], n[1], n[2], volume.bits, {}, {}};
  const size_t count = static_cast<size_t>(n[0]) * n[1] * n[2];
  std::vector<uint16_t> values(count);
  size_t i = 0;
  for (int z = 0; z < n[2]; ++z)
    for (int y = 0; y < n[1]; ++y)
      for (int x = 0; x < n[0]; ++x) {
        const int s[3] = {x, y, z};
        // The world voxel that scene voxel s shows. A reversed axis counts down from its end, so
        // with n[a] = 9 scene index 0 takes world index 8.
        int w[3];
        for (int a = 0; a < 3; ++a)
          w[order.world_axis[a]] = order.reversed[a] ? n[a] - 1 - s[a] : s[a];
        values[i++] =
            volume.values[(static_cast<size_t>(w[2]) * volume.size[1] + w[1]) * volume.size[0] +
                          w[0]];
      }
  if (volume.bits == 16)
    scene.words = values;
  else
    scene.bytes.assign(values.begin(), values.end());

  SceneLayout layout{n[0],
                     n[1],
                     n[2],
                     volume.bits,
                     float(volume.step[order.world_axis[0]]),
                     float(volume.step[order.world_axis[1]]),
                     float(volume.step[order.world_axis[2]]),
                     0,
                     volume.bits == 1 ? 1.0f : 65535.0f,
                     ""};
  // Direction of each scene axis (a signed unit vector), then turned about the superior axis.
  const double angle = rotation_degrees * M_PI / 180, c = std::cos(angle), s = std::sin(angle);
  // Turns x and y and leaves z alone: at 90 degrees (1, 0, 0) becomes (0, 1, 0).
  const auto turn = [&](const double v[3], float *out) {
    out[0] = float(c * v[0] - s * v[1]);
    out[1] = float(s * v[0] + c * v[1]);
    out[2] = float(v[2]);
  };
  // The origin belongs to scene voxel (0, 0, 0), which lies at the far end of each reversed axis:
  // on default axis 1 that is -7.5 + 10 * 1.5 = 7.5. It is shifted before the turn because the
  // steps run along the unturned world axes.
  double origin[3] = {volume.origin[0], volume.origin[1], volume.origin[2]};
  for (int a = 0; a < 3; ++a)
    if (order.reversed[a])
      origin[order.world_axis[a]] += (n[a] - 1) * volume.step[order.world_axis[a]];
  turn(origin, layout.origin.data());
  for (int a = 0; a < 3; ++a) {
    double direction[3] = {0, 0, 0};
    direction[order.world_axis[a]] = order.reversed[a] ? -1 : 1;
    turn(direction, &layout.directions[3 * static_cast<size_t>(a)]);
  }
  SceneHeaderStore store;
  const FileHeader header = make_scene_header(layout, &store);
  // ASSERT_EQ returns from this helper only; the calling test runs on after a failed write.
  ASSERT_EQ(write_scene(path.c_str(), header, scene), SceneError::none) << path;
}

uint32_t pixel(const ScenePicture &picture, int x, int y) {
  return picture_pixel(picture.surface.get(), x, y);
}

ScenePicture view_of(const ViewRequest &request) {
  ScenePicture picture;
  std::string error;
  EXPECT_TRUE(make_view(request, &picture, &error)) << error;
  return picture;
}

ViewRequest request_for(const std::string &scene) {
  ViewRequest r;
  r.scene = scene.c_str();
  r.output = "unused.png";
  return r;
}

// The reference points into picture.panels, so the picture must outlive it; do not keep the result
// of a call on a temporary picture.
const Panel &panel_named(const ScenePicture &picture, const std::string &name) {
  for (const Panel &p : picture.panels)
    if (p.name == name)
      return p;
  ADD_FAILURE() << "no " << name << " panel";
  return picture.panels.front();
}
