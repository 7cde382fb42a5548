// The command line of scene_phantom.
#pragma once

#include <string>

#include "phantom.h"

struct PhantomRequest {
  const char *info_option; // "--help" or "--version" when one was given anywhere, else nullptr
  const char *out_path;
  const char *raw_path; // "raw:<file>": voxels come from this file, one byte each
  PhantomObject phantom;
  SceneLayout geometry;
};

// Fills *req from argv, printing nothing: "<shape> <out_file> [options]", options with one dash
// or two, anywhere. Returns false when the command line is wrong; *error then says why, or is
// empty when only the usage text fits (too few arguments). With --help or --version (or -h) only
// req->info_option counts.
bool parse_phantom_request(int argc, char **argv, PhantomRequest *req, std::string *error);

// The usage text, for standard error.
const char *phantom_usage();
