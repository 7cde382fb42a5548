// Headers of synthetic scenes: a stack of slices of one density value, ready for KWriteHeader.
#pragma once

#include <vector>

#include "imagelib.h"

struct SceneLayout {
  int columns; // voxels per row
  int rows;    // rows per slice
  int slices;
  int bits; // 1, 8 or 16
  float pixel_width;
  float pixel_height;
  float first_location; // location of slice 0
  float slice_spacing;  // slice z lies at first_location + z * slice_spacing
  float origin[3];      // the domain's origin; its directions are the identity
  float largest_value;  // the largest density value announced
};

// The heap lists a scene header points to. The header stays usable while this record lives and
// is not copied; moving it keeps the lists where they are.
struct SceneLists {
  std::vector<float> domain;
  std::vector<short> measurement_unit;
  std::vector<short> density_measurement_unit;
  std::vector<float> smallest_density_value;
  std::vector<float> largest_density_value;
  std::vector<short> signed_bits;
  std::vector<short> bit_fileds;
  std::vector<short> num_of_subscenes;
  std::vector<float> loc_of_subscenes;
};

// A complete header of data type 0 for a three-dimensional scene of geometry g, every field used
// by a scene reader marked valid. The lists live in *lists, which the caller keeps alive as long
// as it uses the header; the caller may change any field before writing.
FileHeader scene_header(const SceneLayout &g, SceneLists *lists);
