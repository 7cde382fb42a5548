// The header of a new scene of data type 0, made from its geometry.
#pragma once

#include "imagelib.h"

#include <string>
#include <vector>

// What a new scene's header records.
struct SceneLayout {
  int width;            // voxels in a row, 1 to 32767
  int height;           // rows in a slice, 1 to 32767
  int slices;           // 1 to 32767
  int bits;             // 1, 8 or 16
  float pixel_width;    // pixel size along x
  float pixel_height;   // pixel size along y
  float slice_spacing;  // slice z lies at z * slice_spacing
  float smallest_value; // the range of the voxel values
  float largest_value;
  std::string description; // empty for none
};

// The lists a made header points into. It must outlive every use of the header.
struct SceneHeaderStore {
  std::vector<float> domain, smallest, largest, locations;
  std::vector<short> units, signed_bits, bit_fields, subscenes;
  std::string description;
};

// A header for layout: recognition code, today's date and time, data type 0, and the scene
// fields a stack of slices needs (dimension 3, identity domain, one density value of the layout's
// range and depth, slice size, pixel size and slice locations). The fields it has no value for
// stay absent, so KWriteHeader and KReadHeader report 107 for it. Its lists live in *store.
FileHeader make_scene_header(const SceneLayout &layout, SceneHeaderStore *store);
