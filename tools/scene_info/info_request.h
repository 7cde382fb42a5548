// The command line of scene_info and the meaning of the header reader's results.
#pragma once

struct InfoRequest {
  const char *path;        // the file to describe
  bool all_values;         // -a: lists in full instead of elided
  const char *info_option; // "--help" or "--version" when one was given anywhere, else nullptr
};

// Fills *req from "[-a] <file>", options anywhere; returns false, printing nothing, for anything
// else. A --help or --version makes the rest of the command line irrelevant.
bool parse_info_request(int argc, char **argv, InfoRequest *req);

// The usage text, printed on standard error after a bad command line.
extern const char *const kInfoUsage;

// A short English meaning of a KReadHeader result code.
const char *header_result_meaning(int result);

// Values of a list shown before the rest is elided, unless -a is given: a 3-D domain in full.
constexpr long kShownValues = 12;
