// The command line of morph and the operation applied to a scene file, one slice at a time.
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

// How a run ended: SceneError::none, or the error and which file it concerns.
struct MorphOutcome {
  SceneError error;
  bool at_destination; // the error is the destination's, not the source's
  int header_result;   // KReadHeader's result for the source, which names why it is not a scene
};

// Reads the scene req.source slice by slice, applies the operation to each stack on its own (in a
// 4-D scene no neighbourhood reaches from one stack into the next) and writes the result with the
// source's header under req.destination, whole or not at all by the rules of output_file.h.
// Memory stays at a few slices whatever the scene's size; 1-bit slices stay packed, 64 voxels to a
// machine word.
MorphOutcome morph_file(const MorphRequest &req);
