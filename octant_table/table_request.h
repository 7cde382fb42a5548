// The command line of octant_table.
#pragma once

#include <vector>

enum class TableFormat { csv, json };

struct TableRequest {
  const char *scene = nullptr;
  int nlevels = 1;                   // --levels, at least 1
  bool by_label = false;             // --labels: every distinct value is its own object
  std::vector<int> labels;           // the values listed after --labels, ascending; empty for all
  const char *names = nullptr;       // --names: a lookup file of "<value> <name> ..." lines
  bool orient = false;               // --orient, or --orient-like: signs for every sector's axes
  const char *orient_like = nullptr; // --orient-like: a table made with --orient to agree with
  const char *image = nullptr;       // --image: a scene on the same grid, whose values are summed
  TableFormat format = TableFormat::csv;
  const char *output = nullptr;      // -o, standard output when null
  const char *info_option = nullptr; // "--help" or "--version" when one was given anywhere
};

// The usage text, printed on standard error after a bad command line; the help adds what the
// program does.
extern const char *const kTableUsage;
extern const char *const kTableHelp;

// Fills *req from argv with getopt_long, printing nothing. --levels is read as "%d" reads it and
// must be at least 1; a label list is comma-separated whole numbers from 1 to 65535, given as
// "--labels=L,L" or as the argument after --labels. A --help or --version makes the rest of the
// command line irrelevant. --orient-like implies --orient. Returns false for a bad or repeated
// option, --names without --labels, or anything but exactly one scene.
bool parse_table_request(int argc, char **argv, TableRequest *req);

// Names name the rows of labels: a table of the one weighted object has none to name, so both
// doors of the table (this command line and the Python package) refuse names without labels.
bool names_lack_labels(bool by_label, bool names_given);
extern const char *const kNamesWithoutLabels;
