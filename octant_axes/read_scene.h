// Reading the input scene of octant_axes: header, geometry and every voxel.
#pragma once

#include <cstddef>
#include <cstdint>

#include "failures.h"
#include "imagelib.h"
#include "moments.h"
#include "scene_geometry.h"
#include "scene_voxels.h"
#include "voxel_runs.h"

#include <vector>

struct Scene {
  FileHeader header; // as read; its heap members live until the process ends
  SceneGeometry geometry;
  SceneVoxels voxels;
  // With KeptVoxels::object_rows: the runs of the whole object (as collect_runs finds them) and
  // their first pass, found while the slices were read.
  std::vector<VoxelRun> object_runs;
  Moments object_moments = {0, 0, 0, 0};
  // With KeptVoxels::none: where slice 0 begins in the file (the slices follow one another).
  std::uint64_t data_offset = 0;
};

// Where the slices of a scene stand in its header lists.
struct SliceLayout {
  int slices;         // all slices of all stacks
  int first_location; // index of slice 0's location in loc_of_subscenes
};

// The slice layout of a scene record: dimension 3 has num_of_subscenes[0] slices with their
// locations from loc_of_subscenes[0]; dimension 4 has the sum of the n = num_of_subscenes[0]
// stack sizes after it (none when n < 1), with locations after the n stack values; any other
// dimension has no slices. Returns false when a list that the slices need is missing (or, for
// dimension 4, num_of_subscenes does not hold the count of values it announces), true
// otherwise; slices is then negative for a negative slice count or stack size.
bool slice_layout(const SceneRecord &scn, SliceLayout *layout);

// Writes one byte per voxel for the first `voxels` bits of `packed` into out[0 .. voxels - 1]:
// `clear_value` for a 0 bit, `set_value` for a 1 bit. Bit 7 of packed[0] is voxel 0 (the most
// significant bit comes first). Needs (voxels + 7) / 8 bytes at `packed` and `voxels` bytes at
// `out`; returns the number of set bits. Bits past the last voxel of the last byte are ignored.
size_t unpack_bits(const unsigned char *packed, size_t voxels, unsigned char *out,
                   unsigned char clear_value, unsigned char set_value);

// Which voxels read_scene keeps: the whole scene, the rows of the object only (each from its
// first non-zero voxel to its last), which is all the sectors need and mostly far less, or none,
// for a reader that reads the slices itself once the header and the file's length are checked.
enum class KeptVoxels { whole_scene, object_rows, none };

// Opens path for reading ("rb") when it is a regular file, else returns null; the open does not
// wait on a FIFO, and a folder, device or socket is refused before anything is read. The scene
// layer's open_input does the same for the tools, which octant_axes may not link.
FILE *open_regular_file(const char *path);

// Opens path, reads its header, works out the geometry and reads the voxels into scene->voxels
// (1-bit slices unpacked to bytes 0 and 1, 16-bit values in host order), then closes the file.
// Returns Failure::none or the failure met; prints nothing.
Failure read_scene(const char *path, Scene *scene, KeptVoxels kept = KeptVoxels::whole_scene);
