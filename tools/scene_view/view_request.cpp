/*
 * Turns the command line into a ViewRequest and holds the usage and help texts. A first pass looks
 * for --help or --version, then getopt_long walks the options while small helpers check their
 * values, and the last lines check what is left over. The request keeps pointers into argv, not
 * copies, so those strings must outlive it. After a false return it may be partly filled.
 */
#include "view_request.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <getopt.h>

// A macro because only adjacent string literals are joined, which lets the help text begin with
// this same usage line.
#define VIEW_USAGE                                                                                 \
  "Usage: scene_view <scene> [-u <underlay scene>] [-l <landmark image>] "                         \
  "[-a <report of octant_axes -v>] [-s <slice> | --at X Y Z | --mip] [--radiological] "            \
  "-o <out.png>\n"

const char kViewUsage[] = VIEW_USAGE;

const char kViewHelp[] = VIEW_USAGE
    "Draws a scene as a PNG picture in anatomical orientation: axial, coronal and sagittal panels,\n"
    "placed by the scene's world geometry, with the patient's left on the left (--radiological:\n"
    "on the right). The panels are slices through the object's centre, or through the world\n"
    "point --at X Y Z (mm), or maximum-intensity projections with --mip; -s shows one slice.\n"
    "  -u  an underlay in grey, with the scene over it in translucent colour\n"
    "  -l  the set voxels of a landmark image as dots\n"
    "  -a  the centres and principal axes of a verbose octant_axes report\n"
    "  -o  the PNG picture to write\n";

namespace {

// sscanf also accepts "nan" and "inf"; isfinite turns them away.
bool read_number(const char *text, double *value) {
  return std::sscanf(text, "%lf", value) == 1 && std::isfinite(*value);
}

// Null means not given yet, so a second use of an option fails even with the same value.
bool set_once(const char **field, const char *value) {
  if (*field != nullptr)
    return false;
  *field = value;
  return true;
}

// A slice below 0 means that -s has not been seen. %n does not count in sscanf's result, hence 1;
// for "3x" it stores 1, and the 'x' found there refuses the text.
bool read_slice(const char *text, int *slice) {
  int consumed = 0;
  return *slice < 0 && std::sscanf(text, "%d%n", slice, &consumed) == 1 && text[consumed] == '\0' &&
         *slice >= 0;
}

} // namespace

bool parse_view_request(int argc, char **argv, ViewRequest *request) {
  // Values from 256 up cannot collide with the character codes returned for the short options.
  enum { at_option = 256, mip_option, radiological_option, help_option, version_option };
  static const option options[] = {{"at", required_argument, nullptr, at_option},
                                   {"mip", no_argument, nullptr, mip_option},
                                   {"radiological", no_argument, nullptr, radiological_option},
                                   {"help", no_argument, nullptr, help_option},
                                   {"version", no_argument, nullptr, version_option},
                                   {nullptr, 0, nullptr, 0}};
  // Runs before any other check, so a request for help succeeds even among bad arguments.
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "--version") == 0) {
      request->info_option = argv[i];
      return true;
    }
  // Keeps getopt from printing its own messages.
  opterr = 0;
  optind = 0; // also resets getopt's state, so the parser can run more than once
  bool ok = true;
  // Counts -s, --at and --mip together, since each chooses what the panels show.
  int choices = 0;
  for (int c; ok && (c = getopt_long(argc, argv, "l:a:u:o:s:", options, nullptr)) != -1;) {
    switch (c) {
    case 'l':
      ok = set_once(&request->landmarks, optarg);
      break;
    case 'a':
      ok = set_once(&request->report, optarg);
      break;
    case 'u':
      ok = set_once(&request->underlay, optarg);
      break;
    case 'o':
      ok = set_once(&request->output, optarg);
      break;
    case 's':
      ok = read_slice(optarg, &request->slice);
      ++choices;
      break;
    case at_option:
      // The option's value is X; Y and Z are the two arguments after it.
      ok = !request->at_point && optind + 1 < argc && read_number(optarg, &request->at[0]) &&
           read_number(argv[optind], &request->at[1]) &&
           read_number(argv[optind + 1], &request->at[2]);
      // Steps over Y and Z, which getopt would otherwise take for operands, or for options when
      // negative, such as -7.5. If they were absent, ok is false and the loop ends before optind
      // is used again.
      optind += 2;
      request->at_point = true;
      ++choices;
      break;
    case mip_option:
      ok = !request->projections;
      request->projections = true;
      ++choices;
      break;
    case radiological_option:
      ok = !request->radiological;
      request->radiological = true;
      break;
    // Unknown options and absent values arrive here, as do shortened forms such as --hel, which
    // the first pass does not match.
    default:
      ok = false;
    }
  }
  // GNU getopt_long moves operands behind the options, so exactly one scene means that optind
  // stops at the last argument.
  if (!ok || choices > 1 || optind != argc - 1)
    return false;
  request->scene = argv[optind];
  return request->output != nullptr;
}
