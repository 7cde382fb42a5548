// A scene's voxels and geometry, read whole through the image library.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SceneVolume {
  int columns = 0; // voxels in a row (x)
  int rows = 0;    // rows in a slice (y)
  int slices = 0;  // z
  int bits = 0;    // 1, 8 or 16
  double pixel_width = 1;
  double pixel_height = 1;
  std::vector<double> locations; // one per slice
  std::vector<uint16_t> voxels;  // x fastest, then rows, then slices; 1-bit scenes hold 0 and 1
  bool has_domain = false;       // when set, octant_axes reports in these coordinates
  double domain[12] = {};        // origin, then the directions of the scene's x, y and z axes
};

// Reads a scene (data type 0, 1-, 8- or 16-bit) from path. Returns false with a message in *error
// for a file that cannot be read or is not such a scene.
bool read_scene_volume(const std::string &path, SceneVolume *volume, std::string *error);

// The value of the voxel at column x, row y, slice z.
inline uint16_t voxel_at(const SceneVolume &v, int x, int y, int z) {
  return v.voxels[(static_cast<size_t>(z) * static_cast<size_t>(v.rows) + static_cast<size_t>(y)) *
                      static_cast<size_t>(v.columns) +
                  static_cast<size_t>(x)];
}
