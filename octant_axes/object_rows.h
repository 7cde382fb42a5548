// Reading only the rows of a scene's object: of each row the stretch from its first non-zero
// voxel to its last, with the object's runs and their first pass found on the way. A large scene
// is read in two halves at once, each through its own stream on its own thread.
#pragma once

#include "failures.h"
#include "read_scene.h"

#include <cstdio>

// Reads the slices of scene->geometry, bits deep, that follow the position of fp (a stream on the
// file at path, which the caller closes) into scene->voxels.rows and the value buffer of its
// depth, scene->object_runs and scene->object_moments: the same values, runs and sums, bit for
// bit, however the slices are shared out. Returns Failure::none, Failure::cannot_read_data on a
// short read or Failure::out_of_memory.
Failure read_object_rows(FILE *fp, const char *path, int bits, Scene *scene);
