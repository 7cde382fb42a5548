// Writing a scene file slice by slice: header, voxel data in 1, 8 or 16 bits, length fields.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "imagelib.h"

struct SceneOutput {
  FILE *fp;                          // open for update; closed by finish_scene_output
  int area;                          // voxels per slice
  int bits;                          // 1, 8 or 16
  std::vector<unsigned char> packed; // one slice in file form, for 1 and 8 bits
};

// Writes *vh at the start of fp (open with "wb+") and positions the stream at the data; *out
// then writes slices of vh->scn.xysize[0] * xysize[1] voxels in vh->scn.num_of_bits bits.
// Returns the result of KWriteHeader when it is 1 to 103 or negative, that of KSeekData when the
// seek fails, else that of KWriteHeader again: 0, or 104, 106 or 107 for a complete header with
// absent fields.
int begin_scene_output(FILE *fp, const FileHeader *vh, SceneOutput *out);

// Appends one slice of out->area values (one per voxel, row after row). 1-bit slices store
// "value != 0", packed most significant bit first with the slice starting on a new byte; 8-bit
// slices keep the low byte. Returns the result of KWriteData.
int write_scene_slice(SceneOutput *out, const uint16_t *voxels);

// Fills in the length fields and closes the stream: the result of KCloseData.
int finish_scene_output(SceneOutput *out);

// Writes a whole scene file at path from *vh and voxels (all slices, slice after slice). Returns
// the failing library result, -2 when path cannot be created, or else the header's result (0,
// 104, 106 or 107).
int write_scene_file(const char *path, const FileHeader *vh, const std::vector<uint16_t> &voxels);
