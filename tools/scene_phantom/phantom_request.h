// The command line of scene_phantom.
#pragma once

#include <string>

#include "phantom.h"

struct PhantomRequest {
  const char *out_path;
  const char *raw_path; // "raw:<file>": voxels come from this file, one byte each
  PhantomObject phantom;
  SceneLayout geometry;
};

// Fills *req from argv, printing nothing. Returns false when the command line is wrong; *error
// then says why, or is empty when only the usage text fits (too few arguments).
bool parse_phantom_request(int argc, char **argv, PhantomRequest *req, std::string *error);

// The usage text, for standard error.
const char *phantom_usage();
