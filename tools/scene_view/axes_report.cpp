#include "axes_report.h"

#include <cmath>
#include <cstdio>
#include <sstream>

namespace {

bool finite3(const double v[3]) {
  return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

// Reads "<label padded to 24> -> (a, b, c)" or with braces; the label must match exactly.
bool read_triple(const std::string &line, const char *label, char open, double out[3]) {
  char pattern[80];
  std::snprintf(pattern, sizeof pattern, "%-24s-> %c%%lf, %%lf, %%lf%c%%n", label, open,
                open == '(' ? ')' : '}');
  int consumed = -1;
  if (std::sscanf(line.c_str(), pattern, &out[0], &out[1], &out[2], &consumed) != 3 ||
      consumed != static_cast<int>(line.size()))
    return false;
  return finite3(out);
}

} // namespace

bool parse_axes_report(const std::string &text, std::vector<SectorAxes> *sectors,
                       std::string *error) {
  std::istringstream in(text);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  sectors->clear();
  for (size_t i = 0; i < lines.size(); i += 7) {
    const auto fail = [&](size_t at, const char *what) {
      *error = "report line " + std::to_string(at + 1) + ": expected " + what;
      return false;
    };
    SectorAxes sector;
    int consumed = -1;
    if (std::sscanf(lines[i].c_str(), "Level %d sector %d%n", &sector.level, &sector.child,
                    &consumed) != 2 ||
        consumed != static_cast<int>(lines[i].size()))
      return fail(i, "\"Level <level> sector <index>\"");
    if (i + 6 >= lines.size())
      return fail(lines.size(), "the seven lines of a verbose block (run octant_axes with -v)");
    if (!read_triple(lines[i + 1], "Center", '(', sector.centre))
      return fail(i + 1, "the centre");
    consumed = -1;
    if (std::sscanf(lines[i + 2].c_str(), "Scale Measure           -> %lf%n", &sector.scale,
                    &consumed) != 1 ||
        consumed != static_cast<int>(lines[i + 2].size()))
      return fail(i + 2, "the scale measure (run octant_axes with -v)");
    if (!read_triple(lines[i + 3], "Eigenvalues", '{', sector.eigenvalues))
      return fail(i + 3, "the eigenvalues");
    const char *labels[3] = {"Eigenvector 1", "Eigenvector 2", "Eigenvector 3"};
    for (int k = 0; k < 3; ++k)
      if (!read_triple(lines[i + 4 + static_cast<size_t>(k)], labels[k], '(', sector.axes[k]))
        return fail(i + 4 + static_cast<size_t>(k), labels[k]);
    sectors->push_back(sector);
  }
  if (sectors->empty()) {
    *error = "the report holds no sector";
    return false;
  }
  return true;
}
