/*
 * Turns the arguments of scene_view into a ViewRequest and holds the usage and help texts. A scan
 * for --help and --version comes first and ends the parse at once; otherwise getopt_long walks the
 * options, and checks on the whole line follow the loop. The default values of ViewRequest double
 * as "not given yet" marks, which is how repeated options are caught, so the parser needs a
 * freshly constructed request. Strings are borrowed from argv, not copied.
 */
#include "view_request.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <getopt.h>

// A macro rather than a constant, because only string literals can be joined at compile time; the
// usage line and the help text thus share one wording.
#define VIEW_USAGE                                                                                 \
  "Usage: scene_view <scene> [-u <underlay scene>] [-l <landmark image>] "                         \
  "[-a <report of octant_axes -v>] [-s <slice> | --at X Y Z | --mip] [--radiological] "            \
  "[--labels] [--colors <lookup file>] [--names <lookup file>] [--window LOW HIGH] "               \
  "[--size <width>] [--title <text>] [--write-colors <lookup file>] -o <out.png>\n"

const char kViewUsage[] = VIEW_USAGE;

const char kViewHelp[] = VIEW_USAGE
    "Draws a scene as a PNG picture in anatomical orientation: axial, coronal and sagittal panels,\n"
    "placed by the scene's world geometry, with the patient's left on the left (--radiological:\n"
    "on the right). The panels are slices through the object's centre, or through the world\n"
    "point --at X Y Z (mm), or maximum-intensity projections with --mip; -s shows one slice.\n"
    "A grey image spans its 2nd to 98th percentile of non-zero values; a label map (the scene\n"
    "over an underlay, or with --labels) is drawn in a colour per label, its slices through the\n"
    "centre of its largest label, and a legend lists the labels drawn.\n"
    "  -u  an underlay in grey, with the scene's labels over it in translucent colours\n"
    "  -l  the set voxels of a landmark image as dots\n"
    "  -a  the centres and principal axes of a verbose octant_axes report\n"
    "  --labels  draw the scene as a label map without an underlay\n"
    "  --colors  a lookup file of lines \"<value> <name> <red> <green> <blue>\" (0-255)\n"
    "  --names   a lookup file of lines \"<value> <name>\" for the legend\n"
    "  --window  the values drawn black and white\n"
    "  --size    the picture's width in pixels (200 to 8000); text grows with it\n"
    "  --title   the text above the panels (default: the scene's file name)\n"
    "  --write-colors  also write the colours of the scene's labels, as --colors reads them\n"
    "  -o  the PNG picture to write\n";

namespace {

// Text after the number is ignored, so "1.5mm" reads as 1.5, while "inf" and "nan" are refused by
// the finiteness test.
bool read_number(const char *text, double *value) {
  return std::sscanf(text, "%lf", value) == 1 && std::isfinite(*value);
}

// A null field means the option has not been seen; a second use leaves the first value in place
// and returns false.
bool set_once(const char **field, const char *value) {
  if (*field != nullptr)
    return false;
  *field = value;
  return true;
}

// Width 0 means not given, and no accepted width is 0, so a second --size fails here. %n stores
// how many characters were read: "800px" stops at 3, where 'p' is not the end of the text, and is
// refused.
bool read_width(const char *text, int *width) {
  int consumed = 0;
  return *width == 0 && std::sscanf(text, "%d%n", width, &consumed) == 1 &&
         text[consumed] == '\0' && *width >= kMinWidth && *width <= kMaxWidth;
}

// Any negative value means not given, since 0 is a valid slice. The number is stored before its
// sign is checked, so "-3" is written to *slice and then refused.
bool read_slice(const char *text, int *slice) {
  int consumed = 0;
  return *slice < 0 && std::sscanf(text, "%d%n", slice, &consumed) == 1 && text[consumed] == '\0' &&
         *slice >= 0;
}

} // namespace

bool parse_view_request(int argc, char **argv, ViewRequest *request) {
  enum {
    // Starts above every character code, so that no long option can be mistaken for a short
    // option's letter in the switch.
    at_option = 256,
    mip_option,
    radiological_option,
    labels_option,
    colors_option,
    names_option,
    window_option,
    size_option,
    title_option,
    write_colors_option,
    help_option,
    version_option
  };
  static const option options[] = {
      {"at", required_argument, nullptr, at_option},
      {"mip", no_argument, nullptr, mip_option},
      {"radiological", no_argument, nullptr, radiological_option},
      {"labels", no_argument, nullptr, labels_option},
      {"colors", required_argument, nullptr, colors_option},
      {"names", required_argument, nullptr, names_option},
      {"window", required_argument, nullptr, window_option},
      {"size", required_argument, nullptr, size_option},
      {"title", required_argument, nullptr, title_option},
      {"write-colors", required_argument, nullptr, write_colors_option},
      {"help", no_argument, nullptr, help_option},
      {"version", no_argument, nullptr, version_option},
      {nullptr, 0, nullptr, 0}};
  // Looks at the raw arguments before getopt_long does, so the request for help wins even on an
  // otherwise malformed line. Only the full spellings match; an abbreviation reaches the switch
  // and is refused by its default case.
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "--version") == 0) {
      request->info_option = argv[i];
      return true;
    }
  // Stops getopt_long from printing its own messages, as this function promises to print nothing.
  opterr = 0;
  optind = 0; // also resets getopt's state, so the parser can run more than once
  // Kept apart from request->labels, which --colors and --names also turn on; only a repeated
  // --labels is an error.
  bool ok = true, labels_given = false;
  // Counts -s, --at and --mip together, as they exclude one another.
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
      // Steps over Y and Z so that getopt_long takes them neither for options nor for the scene.
      // Since they are read straight from argv, negative values work: in "--at 1 -2 3", optind
      // stands at "-2" when this case begins. After a failed read the step does no harm, because
      // the loop ends.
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
    case labels_option:
      ok = !labels_given;
      labels_given = true;
      break;
    case colors_option:
      ok = set_once(&request->colors, optarg);
      break;
    case names_option:
      ok = set_once(&request->names, optarg);
      break;
    case window_option:
      // The option's value is LOW; HIGH is the argument after it.
      ok = !request->window_set && optind < argc && read_number(optarg, &request->window[0]) &&
           read_number(argv[optind], &request->window[1]) &&
           request->window[0] < request->window[1];
      // HIGH is stepped over in the same way, so it too may be negative.
      optind += 1;
      request->window_set = true;
      break;
    case size_option:
      ok = read_width(optarg, &request->width);
      break;
    case title_option:
      ok = set_once(&request->title, optarg);
      break;
    case write_colors_option:
      ok = set_once(&request->write_colors, optarg);
      break;
    default:
      ok = false;
    }
  }
  // getopt_long moves operands behind the options, so exactly one argument must be left, the
  // scene. On false the request may be partly filled.
  if (!ok || choices > 1 || optind != argc - 1)
    return false;
  request->scene = argv[optind];
  // Worked out after the loop, so the order of the options does not matter.
  request->labels = labels_given || request->colors != nullptr || request->names != nullptr;
  return request->output != nullptr;
}
