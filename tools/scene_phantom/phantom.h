// Synthetic objects for test, benchmark and demo scenes.
#pragma once

#include <cstdint>

#include "new_scene_header.h"

enum class PhantomShape { ellipsoid, torus, blobs };

// All lengths in the scene's units (pixel sizes and slice spacing); the object is centred in the
// scene. Radii: ellipsoid, the three semi-axes along x, y and z before the tilt; torus, the ring
// radius and the tube radius (ring in the x-y plane); blobs, the radii of two balls whose centres
// lie a quarter of the scene's width either side of the centre along x.
struct PhantomObject {
  PhantomShape shape;
  double radii[3];
  double tilt[2]; // degrees: first about the slice normal (z), then about the row direction (x)
  unsigned value; // weight of an object voxel
  bool ramp;      // weights rise along x from 1 at column 0 to value at the last column
};

// Writes the values of slice z (g.width * g.height of them, row after row) into out: the weight
// for voxels whose position (x * pixel_width, y * pixel_height, location of z) lies in the
// object, 0 elsewhere.
void phantom_slice(const PhantomObject &p, const SceneLayout &g, int z, uint16_t *out);
