// Reading the input scene of octant_table: the octant core's reader, so that the table describes
// exactly the voxels that octant_axes describes, with messages in the words of the tools.
#pragma once

#include "failures.h"

// Why read_scene (read_scene.h) failed with f, as a text to follow the file name in a message.
const char *read_failure_text(Failure f);
