// The command line of scene_view.
#pragma once

struct ViewRequest {
  const char *scene = nullptr;
  const char *landmarks = nullptr; // -l
  const char *report = nullptr;    // -a
  const char *output = nullptr;    // -o
  int slice = -1;                  // -s, -1 for the three projections
};

// Fills *request from the arguments; false for anything but one scene, an -o and the optional
// -l, -a and -s (a slice is a whole number >= 0). Prints nothing.
bool parse_view_request(int argc, char **argv, ViewRequest *request);
