// The command line of octant_axes: in_file nlevels [out_BIM] [-v].
#pragma once

struct OctantRequest {
  const char *in_path;  // the scene to read
  int nlevels;          // levels of the sector tree, at least 1
  const char *out_path; // the landmark image to write, or null
  bool verbose;         // "-v" given last: print scale, eigenvalues and axes too
};

// Fills *req from argv, printing nothing. A trailing "-v" counts only when more than two other
// arguments follow the program name; nlevels is the number at the start of its argument, as "%d"
// reads it. Returns false for a wrong argument count, an nlevels without a number, or an nlevels
// below 1 (a tree without a root). The pointers in *req point into argv.
bool parse_octant_request(int argc, char **argv, OctantRequest *req);
