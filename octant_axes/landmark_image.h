// The landmark image: a 1-bit scene of the input's size in which the voxel nearest to the centre
// of every non-empty sector is set.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "failures.h"
#include "imagelib.h"
#include "scene_geometry.h"

// The lists the landmark header points to where it differs from the input header's.
struct LandmarkLists {
  short bit_fileds[2];
  float smallest_density_value[1];
  float largest_density_value[1];
};

// The image is written to a temporary file beside its destination, which it replaces only when
// complete, keeping the destination's mode bits. A character device or FIFO (/dev/null, a named
// pipe, also behind a symbolic link) takes the complete image straight through, held until then
// in an unnamed file. Any other destination that exists and is not a regular file of one link (a
// folder, block device, socket, symbolic link to a file, hard link) is refused untouched.
struct LandmarkImage {
  FILE *fp;                // the temporary file, open for update from create to finish
  int held = -1;           // for a device or FIFO: a second descriptor of the unnamed file
  std::string destination; // the path given
  std::string temporary;   // the file being written; empty once renamed or removed
  int columns;
  int rows;
  int slices;
  std::size_t slice_bytes; // (columns * rows + 7) / 8: every slice starts on a new byte
  double first_location;   // location of slice 0
  double slice_spacing;    // location of slice 1 minus that of slice 0, signed; 0 for one slice
  std::vector<unsigned char> bits; // the packed slices, slice after slice
};

// The header of the landmark image: a copy of input (sharing its lists and texts) with
// private_text_1 left out, one density value of 1 bit, bit_fileds {input's first bit position,
// 0}, and the density range 0 to 1. The changed lists are *lists; the input's are not changed.
FileHeader landmark_header(const FileHeader &input, LandmarkLists *lists);

// Checks the destination path, makes the temporary file beside it (open for update), allocates
// the zeroed bitmap for the scene g and writes the landmark header made from input. Returns
// Failure::none, Failure::cannot_create_output, Failure::no_landmark_memory or
// Failure::cannot_write_header; after a failure call abandon_landmark_image.
Failure create_landmark_image(const char *path, const FileHeader &input, const SceneGeometry &g,
                              LandmarkImage *image);

// Sets the voxel nearest to the mean position of a sector with the given mass and first-pass
// sums (weighted column, row and slice-location sums): column sx / mass and row sy / mass
// rounded, and the slice whose location is nearest to sz / mass counted in steps of the first
// slice spacing from the first slice (a negative spacing counts down the locations). A scene of
// one slice marks slice 0. Marks nothing for an empty sector, a spacing of 0 or one that is not
// finite, or a voxel outside the scene.
void mark_landmark(LandmarkImage *image, double mass, const double sums[3]);

// Writes the bitmap, fills in the file's length fields, which also closes it, and renames the
// file onto the destination. Returns Failure::none, or Failure::cannot_write_data after removing
// the temporary file; either way nothing is left to abandon.
Failure finish_landmark_image(LandmarkImage *image);

// Ends an image that will not be finished: closes its file and removes it, or with keep_header
// (the object turned out empty) puts what was written, the header alone, under the destination.
void abandon_landmark_image(LandmarkImage *image, bool keep_header);
