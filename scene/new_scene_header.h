// The header of a new scene of data type 0, made from its geometry: the one header maker of the
// tools, their tests and the synthetic scenes.
#pragma once

#include "imagelib.h"
#include "scene_world.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

// What a new scene's header records. The first ten fields are the ones every caller gives; the
// rest have the values of a plain stack of slices.
struct SceneLayout {
  int width;            // voxels in a row, 1 to 32767
  int height;           // rows in a slice, 1 to 32767
  int slices;           // 1 to 32767
  int bits;             // 1, 8 or 16
  float pixel_width;    // pixel size along x
  float pixel_height;   // pixel size along y
  float slice_spacing;  // slice z lies at first_location + z * slice_spacing
  float smallest_value; // the range of the voxel values
  float largest_value;
  std::string description; // empty for none
  float first_location = 0;
  std::vector<float> locations{};       // one per slice; when given, used in place of the two above
  std::array<float, 3> origin{0, 0, 0}; // the domain: where voxel (0, 0, 0) lies, then the unit
  std::array<float, 9> directions{1, 0, 0, 0, 1, 0, 0, 0, 1}; // directions of x, y and z
  std::string date{},
      time{}; // "YYYY.MM.DD" and "HH:MM:SS"; empty for the moment the header is made
  std::optional<short> density_unit{}; // the density value's unit, absent when not given
  // The whole geometry, 4-D included, in place of the pixel sizes, locations, origin and
  // directions above; slices must then be the world's slice count over all stacks.
  std::optional<SceneWorld> world{};
};

// The lists a made header points into, named after the header fields that point to them. It
// must outlive every use of the header and not be copied (moving keeps the lists in place); a
// caller may change a list and point the header at it again.
struct SceneHeaderStore {
  std::vector<float> domain, smallest_density_value, largest_density_value, loc_of_subscenes;
  std::vector<short> measurement_unit, density_measurement_unit, signed_bits, bit_fileds,
      num_of_subscenes;
  std::string description;
};

// A header for layout: recognition code, date and time, data type 0, and the scene fields a
// stack of slices needs (dimension 3, or 4 for a world of stacks, the domain, millimetres, one unsigned density value of the
// layout's range and depth, slice size, pixel size and slice locations). The fields it has no
// value for stay absent, so KWriteHeader and KReadHeader report 107 for it. Its lists live in
// *store.
FileHeader make_scene_header(const SceneLayout &layout, SceneHeaderStore *store);
