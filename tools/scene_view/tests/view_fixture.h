// Small volumes given in world order and written as scenes in any storage order, and the
// pictures scene_view makes of them.
#pragma once

#include "scene_picture.h"
#include "view_request.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Voxels on a grid whose index 0 rises toward the right, 1 toward anterior, 2 toward superior.
struct WorldVolume {
  int size[3] = {9, 11, 7};
  double step[3] = {1, 1.5, 2};      // millimetres along each
  double origin[3] = {-4, -7.5, -6}; // world position of voxel (0, 0, 0)
  int bits = 8;
  std::vector<uint16_t> values; // index 0 fastest
  uint16_t &at(int i, int j, int k) {
    return values[(static_cast<size_t>(k) * size[1] + j) * size[0] + i];
  }
};

WorldVolume empty_volume(int bits = 8);

// How a scene stores the world's axes: scene axis a runs along world axis world_axis[a],
// against it when reversed[a].
struct StorageOrder {
  int world_axis[3] = {0, 1, 2};
  bool reversed[3] = {false, false, false};
};

// The 48 orders: every permutation of the axes with every combination of reversals.
std::vector<StorageOrder> all_storage_orders();

// Writes the volume as a scene in that order through the scene layer, with a domain placing every
// voxel at its world position. With rotation_degrees, the directions are turned about the superior
// axis by that angle (an oblique scene).
void write_scene_in_order(const std::string &path, const WorldVolume &volume,
                          const StorageOrder &order, double rotation_degrees = 0);

// A picture's pixel as 0xRRGGBB.
uint32_t pixel(const ScenePicture &picture, int x, int y);

// The mean position of the pixels of a panel for which keep(colour) holds; false when none does.
template <typename Keep>
bool mean_position(const ScenePicture &picture, const Panel &panel, Keep keep, double *x,
                   double *y) {
  double sx = 0, sy = 0, n = 0;
  for (int v = panel.top; v < panel.top + panel.height; ++v)
    for (int u = panel.left; u < panel.left + panel.width; ++u)
      if (keep(pixel(picture, u, v))) {
        sx += u;
        sy += v;
        ++n;
      }
  if (n == 0)
    return false;
  *x = sx / n;
  *y = sy / n;
  return true;
}

// The picture make_view draws for request, failing the test when it cannot.
ScenePicture view_of(const ViewRequest &request);

// A request for the picture of scene; it keeps a pointer to scene: the caller holds the string.
ViewRequest request_for(const std::string &scene);

// The picture's panel of that name; the first, with a test failure, when there is none.
const Panel &panel_named(const ScenePicture &picture, const std::string &name);
