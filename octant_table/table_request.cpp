/*
 * Turns the argument vector into a TableRequest and holds the usage and help texts. The parser
 * loops over getopt_long, storing each value as it is met and refusing a second use of any option
 * but --help and --version. The count of scenes and the tie between names and labels are checked
 * after the loop, since options may come in any order. A plain false is the only sign of a bad
 * command line; the caller does the printing.
 */
#include "table_request.h"

#include "label_runs.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <getopt.h>

const char *const kTableUsage =
    "Usage: octant_table <scene> [--levels N] [--labels [L,L,...]] [--names FILE] [--json]\n"
    "                    [--orient | --orient-like TABLE] [--image SCENE] [-o OUT]\n";

// The first two lines repeat kTableUsage word for word, so a change to the synopsis has to be made
// in both.
const char *const kTableHelp =
    "Usage: octant_table <scene> [--levels N] [--labels [L,L,...]] [--names FILE] [--json]\n"
    "                    [--orient | --orient-like TABLE] [--image SCENE] [-o OUT]\n"
    "Describes the object of a scene (its non-zero voxels, weighted by their values) and its\n"
    "octant sectors down to N levels (default 1) as a table, one row per sector: voxels, mass,\n"
    "centre, scale, eigenvalues, principal axes, axis lengths, elongation and flatness.\n"
    "The scene may be a NIfTI file (.nii, .nii.gz), read as scene_import imports it.\n"
    "  --labels      every distinct non-zero value is its own unweighted object (or only L,...)\n"
    "  --names FILE  label names from lines \"<value> <name> ...\"\n"
    "  --json        one JSON list of row objects instead of CSV\n"
    "  --orient      signs for every sector's axes before it is split: axis 1 toward anterior\n"
    "                (+y), axis 3 toward superior (+z), axis 2 making a right-handed triad\n"
    "  --orient-like TABLE  signs toward the same label's same sector of TABLE (a CSV table\n"
    "                made with --orient), level by level\n"
    "  --image SCENE the mean, sd, min, max and median of SCENE's values (a scene on the same\n"
    "                grid) over every sector's voxels, and the centre they weigh\n"
    "  -o OUT        write OUT (complete or not at all) instead of standard output\n";

namespace {

// "L,L,...": whole numbers from 1 to 65535, nothing else; sorted and without repeats.
bool parse_label_list(const char *text, std::vector<int> *labels) {
  const char *p = text;
  while (true) {
    // strtol by itself would accept leading blanks or a sign, so every number must begin with a
    // digit. This also refuses an empty list, "3,,5" and a trailing comma as in "3,".
    if (*p < '0' || *p > '9')
      return false;
    char *end = nullptr;
    const long value = std::strtol(p, &end, 10);
    // Tested as a long, before the cast to int could change the value; a number too big for a long
    // arrives here as LONG_MAX.
    if (!is_label_value(value))
      return false;
    labels->push_back(int(value));
    if (*end == '\0')
      break;
    if (*end != ',')
      return false;
    p = end + 1;
  }
  // unique drops only neighbouring repeats, so the sort must come first: "5,3,5" becomes 3, 5, 5
  // and then 3, 5.
  std::sort(labels->begin(), labels->end());
  labels->erase(std::unique(labels->begin(), labels->end()), labels->end());
  return true;
}

// Decides whether the word after a bare --labels belongs to it: "3,5" does, "scene.im0" stays the
// scene. Only the characters are judged, so "3,,5" passes here and is then refused by
// parse_label_list.
bool looks_like_label_list(const char *text) {
  return text[0] >= '0' && text[0] <= '9' && std::strspn(text, "0123456789,") == std::strlen(text);
}

} // namespace

// *req must come in with its default values, because repeats are noticed by fields that are
// already set. The texts it receives are pointers into argv, not copies, so argv has to outlive
// it. After false it may be partly filled.
bool parse_table_request(int argc, char **argv, TableRequest *req) {
  // The codes start above any character value, so no long option can be mistaken for the short
  // option 'o'.
  enum { kLevels = 1000, kLabels, kNames, kJson, kOrient, kOrientLike, kImage, kHelp, kVersion };
  static const option kOptions[] = {{"levels", required_argument, nullptr, kLevels},
                                    {"labels", optional_argument, nullptr, kLabels},
                                    {"names", required_argument, nullptr, kNames},
                                    {"json", no_argument, nullptr, kJson},
                                    {"orient", no_argument, nullptr, kOrient},
                                    {"orient-like", required_argument, nullptr, kOrientLike},
                                    {"image", required_argument, nullptr, kImage},
                                    {"help", no_argument, nullptr, kHelp},
                                    {"version", no_argument, nullptr, kVersion},
                                    {nullptr, 0, nullptr, 0}};
  // The defaults of these two fields are also values a user can end up with: after "--levels 1"
  // nlevels looks untouched, so a flag has to remember the option.
  bool seen_levels = false, seen_json = false;
  opterr = 0;
  optind = 0; // 0 rather than 1: getopt_long starts afresh even after an earlier parse
  int opt;
  while ((opt = getopt_long(argc, argv, "o:", kOptions, nullptr)) != -1) {
    switch (opt) {
    case kLevels:
      if (seen_levels || std::sscanf(optarg, "%d", &req->nlevels) != 1 || req->nlevels < 1)
        return false;
      seen_levels = true;
      break;
    case kLabels: {
      if (req->by_label)
        return false;
      req->by_label = true;
      // An optional value may also come as the next argument, when it reads as a label list.
      const char *list = optarg;
      // Stepping optind past the word makes getopt_long treat it as handled; otherwise it would be
      // counted as a scene after the loop.
      if (list == nullptr && optind < argc && looks_like_label_list(argv[optind]))
        list = argv[optind++];
      if (list != nullptr && !parse_label_list(list, &req->labels))
        return false;
      break;
    }
    case kNames:
      if (req->names != nullptr)
        return false;
      req->names = optarg;
      break;
    case kJson:
      if (seen_json)
        return false;
      seen_json = true;
      req->format = TableFormat::json;
      break;
    case kOrient:
    case kOrientLike:
      // Both spellings share one flag, so --orient together with --orient-like is refused just
      // like a repeat.
      if (req->orient)
        return false;
      req->orient = true;
      req->orient_like = opt == kOrientLike ? optarg : nullptr;
      break;
    case kImage:
      if (req->image != nullptr)
        return false;
      req->image = optarg;
      break;
    case kHelp:
      // The loop goes on, so when both --help and --version are given the later one stands.
      req->info_option = "--help";
      break;
    case kVersion:
      req->info_option = "--version";
      break;
    case 'o':
      if (req->output != nullptr)
        return false;
      req->output = optarg;
      break;
    default:
      return false;
    }
  }
  // Has to come before the check for a scene: "octant_table --help" succeeds with req->scene still
  // null.
  if (req->info_option != nullptr)
    return true;
  // By default getopt_long moves the words that are not options to the end, so optind is now the
  // first of them. "octant_table a --json" has argc 3 and ends with optind 2, which is exactly one
  // scene.
  if (optind != argc - 1 || names_lack_labels(req->by_label, req->names != nullptr))
    return false;
  req->scene = argv[optind];
  return true;
}

bool names_lack_labels(bool by_label, bool names_given) {
  return names_given && !by_label;
}

const char *const kNamesWithoutLabels =
    "names are given without labels: they name the rows of labels, so ask for labels too";
