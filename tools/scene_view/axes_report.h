// The verbose report of octant_axes, read back as numbers.
#pragma once

#include <string>
#include <vector>

struct SectorAxes {
  int level = 0;
  int child = 0;
  double centre[3] = {0, 0, 0};
  double scale = 0;
  double eigenvalues[3] = {0, 0, 0};
  double axes[3][3] = {}; // axes[k] is the axis of eigenvalues[k]
};

// Parses the text of a verbose report (blocks of seven lines: level line, centre, scale measure,
// eigenvalues, three eigenvectors). Returns false with a message naming the line when the text is
// not such a report, including a plain report without the verbose lines.
bool parse_axes_report(const std::string &text, std::vector<SectorAxes> *sectors,
                       std::string *error);
