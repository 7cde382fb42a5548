// The command line of scene_view.
#pragma once

struct ViewRequest {
  const char *scene = nullptr;
  const char *landmarks = nullptr;    // -l
  const char *report = nullptr;       // -a
  const char *underlay = nullptr;     // -u
  const char *output = nullptr;       // -o
  int slice = -1;                     // -s, -1 for the three panels
  bool at_point = false;              // --at X Y Z given
  double at[3] = {0, 0, 0};           // world millimetres
  bool projections = false;           // --mip
  bool radiological = false;          // --radiological
  bool labels = false;                // --labels, or implied by --colors or --names
  const char *colors = nullptr;       // --colors, a colour lookup file
  const char *names = nullptr;        // --names, a lookup file of label names
  bool window_set = false;            // --window LOW HIGH given
  double window[2] = {0, 0};          // the values drawn black and white
  int width = 0;                      // --size, 0 for the natural size
  const char *title = nullptr;        // --title; the scene's file name when not given
  const char *write_colors = nullptr; // --write-colors, the colour lookup of the scene's labels
  const char *info_option = nullptr;  // "--help" or "--version", anywhere among the arguments
};

inline constexpr int kMinWidth = 200, kMaxWidth = 8000; // of --size, in pixels

// The usage line, printed on a bad command line.
extern const char kViewUsage[];

// The usage line and what the program does, for --help.
extern const char kViewHelp[];

// Fills *request from the arguments; false for anything but one scene, an -o and the optional
// -l, -a, -u, -s (a whole number >= 0), --at with three numbers, --mip, --radiological, --labels,
// --colors, --names, --write-colors, --window with two numbers (LOW below HIGH), --size (a whole
// number from kMinWidth to kMaxWidth) and --title, each at most once; -s, --at and --mip choose
// what the panels show, so at most one of them. With
// --help or --version anywhere, only info_option is set and the rest is not checked. Prints
// nothing.
bool parse_view_request(int argc, char **argv, ViewRequest *request);
