// The verbose report of octant_axes, read back as numbers.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

struct SectorAxes {
  int level = 0;
  int child = 0;
  double centre[3] = {0, 0, 0};
  double scale = 0;
  double eigenvalues[3] = {0, 0, 0};
  double axes[3][3] = {}; // axes[k] is the axis of eigenvalues[k]
};

// Reads a verbose report (blocks of seven lines: level line, centre, scale measure, eigenvalues,
// three eigenvectors) from in, handing each block to take as soon as it is whole, so a report of
// any length is read in bounded memory. The blocks must make the whole sector tree in the order
// octant_axes prints it: a report cut anywhere, also between two blocks, is refused, and so are
// lines longer than a report line can be and levels deeper than octant_axes can count, so an
// endless stream fails at once. Returns false with a message naming the line otherwise, including
// for a plain report without the verbose lines.
bool read_axes_report(FILE *in, const std::function<void(const SectorAxes &)> &take,
                      std::string *error);
