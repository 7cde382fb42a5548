// Dilation and erosion of a voxel grid over the small neighbourhoods morph offers.
#pragma once

#include <cstddef>
#include <cstdint>

// One morphological step: the neighbourhood maximum (dilation) or minimum (erosion). On 0/1
// voxels these are the binary operations: set when any neighbour is set, kept when all are.
struct MorphOperation {
  bool dilate;       // "+" dilates, "-" erodes
  int neighbourhood; // 5 or 9: in-slice 4- or 8-neighbours with the centre; 7, 19 or 27: the
                     // 3-D 6-, 18- or 26-neighbours with the centre
};

// Reads "+5", "-27" and the like: a sign followed by 5, 7, 9, 19 or 27 and nothing else. Returns
// false, leaving *op alone, for any other text.
bool parse_morph_operation(const char *text, MorphOperation *op);

// The voxel grid's extent: x runs fastest, then rows (y), then slices (z).
struct GridSize {
  int width;
  int height;
  int slices;
};

// Writes to dst the operation applied to src, both width * height * slices voxels that must not
// overlap; op is one that parse_morph_operation accepts. Only neighbours inside the grid take part,
// which is the same as counting outside voxels as clear for dilation and as set for erosion:
// dilation does not spread in from outside and erosion does not eat the border. The grid is one
// stack: its first and last slices have one neighbouring slice each. Time is linear in the voxel
// count, and scratch is a few slices.
void morph_voxels(const uint8_t *src, uint8_t *dst, GridSize size, MorphOperation op);
void morph_voxels(const uint16_t *src, uint16_t *dst, GridSize size, MorphOperation op);

// The same on a 1-bit grid in the packed form of the file: slice after slice, each of
// (width * height + 7) / 8 bytes, voxel i of a slice at bit 7 - i % 8 of its byte i / 8. The voxels
// are those that morph_voxels gives on the unpacked grid.
void morph_packed_voxels(const uint8_t *src, uint8_t *dst, GridSize size, MorphOperation op);
