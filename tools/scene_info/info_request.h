// The command line of scene_info and the meaning of the header reader's results.
#pragma once

struct InfoRequest {
  const char *path;        // the file to describe
  bool full_header;        // -a: every field of the header instead of the summary
  const char *info_option; // "--help" or "--version" when one was given anywhere, else nullptr
};

// Fills *req from "[-a] <file>", options anywhere; returns false, printing nothing, for anything
// else. A --help or --version makes the rest of the command line irrelevant.
bool parse_info_request(int argc, char **argv, InfoRequest *req);

// The usage text, printed on standard error after a bad command line.
extern const char *const kInfoUsage;

// A short English meaning of a KReadHeader result code.
const char *header_result_meaning(int result);

