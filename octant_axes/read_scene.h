// Reading the input scene of octant_axes: header, geometry and every voxel into level image 0.
#pragma once

#include "imagelib.h"
#include "level_image.h"
#include "scene_geometry.h"

struct Scene {
  FileHeader header; // as read; its heap members live until the process ends
  SceneGeometry geometry;
  LevelImage image; // the whole scene, level image 0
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

// Opens path, reads its header, works out the geometry and reads all voxels into scene->image
// (1-bit slices unpacked to bytes 0 and 1, 16-bit values in host order), then closes the file.
// Returns 0, or prints the failure's message on stderr and returns the exit status for it.
int read_scene(const char *path, Scene *scene);
