// The command line of morph and the operation applied to a whole scene.
#pragma once

#include "morphology.h"
#include "scene_file.h"

// The command line, in its order. The pointers point into argv.
struct MorphRequest {
  const char *source;      // the scene to read
  const char *destination; // the scene to write; may name the source
  MorphOperation operation;
};

// Fills *req when there are exactly four arguments, the third a valid operation and the fourth
// the mode "2", the only one there is (the argument is kept for other modes to come). Returns
// false otherwise and prints nothing.
bool parse_morph_request(int argc, char **argv, MorphRequest *req);

// The usage text, printed on standard error after a bad command line.
extern const char *const kMorphUsage;

// A volume of source's geometry holding the operation applied to source's voxels.
SceneVolume morph_scene(const SceneVolume &source, MorphOperation op);
