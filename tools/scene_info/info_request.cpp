/*
 * Parses the command line of scene_info with getopt_long and puts the header reader's result codes
 * into words. Parsing first resets the request and getopt's global state, then collects options,
 * and looks for the file operand last. It prints nothing itself: the caller prints the usage text
 * when it gets false.
 */
#include "info_request.h"

#include "imagelib.h"

#include <getopt.h>

const char *const kInfoUsage =
    "Usage: scene_info [-a] <file>\n"
    " summarises an image file (or a NIfTI file, as scene_import imports it): for a scene its\n"
    " size, voxel size, depth, orientation, affine, value range and label count; -a prints\n"
    " the whole header field by field instead, every value of every list, and the voxel\n"
    " statistics\n";

bool parse_info_request(int argc, char **argv, InfoRequest *req) {
  static const option options[] = {{"help", no_argument, nullptr, 'h'},
                                   {"version", no_argument, nullptr, 'V'},
                                   {nullptr, 0, nullptr, 0}};
  *req = InfoRequest{nullptr, false, nullptr};
  // Silences getopt's own messages, since the caller answers a bad option with the usage text.
  // Setting optind to 1 starts the scan at the first argument.
  opterr = 0;
  optind = 1;
  for (int c; (c = getopt_long(argc, argv, "a", options, nullptr)) != -1;) {
    if (c == 'a')
      req->full_header = true;
    else if (c == 'h')
      req->info_option = "--help";
    else if (c == 'V')
      req->info_option = "--version";
    else
      return false;
  }
  // This comes before the operand check, so "scene_info --help" is accepted without a file and
  // path stays null.
  if (req->info_option != nullptr)
    return true;
  // Exactly one operand must remain. For "scene_info -a f", argc is 3 and optind ends at 2, which
  // passes; no file or two files fail.
  if (optind != argc - 1)
    return false;
  req->path = argv[optind];
  return true;
}

const char *header_result_meaning(int result) {
  switch (result) {
  case K_OK:
    return "complete";
  case K_NO_MEMORY:
    return "allocating an item value failed";
  case K_SHORT_READ:
    return "a read delivered fewer items than asked for";
  case K_SEEK_FAILED:
    return "a seek failed";
  case K_NO_ENVIRONMENT:
    return "KORALIN_ENV is not set, so no data dictionary can be found";
  case K_BAD_LAYOUT:
    return "the recognition code or data type item is not where it must be";
  case K_BAD_DATA_TYPE:
    return "the data type is not one the library knows";
  case K_NO_DICTIONARY:
    return "the data dictionary cannot be opened";
  case K_MISSING_TYPE1:
    return "an item of requirement type 1 is absent";
  case K_BAD_RECOGNITION_CODE:
    return "the recognition code is not KORALIN1.0";
  case K_MISSING_TYPE1D:
    return "an item of requirement type 1D is absent";
  case K_MISSING_TYPE2:
    return "an item of requirement type 2, 2D or 3 is absent";
  default:
    return "unknown result";
  }
}
