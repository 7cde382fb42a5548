#include "axes_report.h"

#include <cmath>
#include <vector>

namespace {

// A report line is a label and three numbers printed with %f, each at most 317 characters.
constexpr size_t kLongestLine = 1024;
// octant_axes counts its sectors in an int: 11 levels at most.
constexpr int kDeepestLevel = 10;

enum class LineRead { line, end, too_long, failed };

LineRead read_line(FILE *in, std::string *line) {
  line->clear();
  for (int c; (c = std::getc(in)) != EOF;) {
    if (c == '\n')
      return LineRead::line;
    if (line->size() == kLongestLine)
      return LineRead::too_long;
    line->push_back(static_cast<char>(c));
  }
  if (std::ferror(in))
    return LineRead::failed;
  return line->empty() ? LineRead::end : LineRead::line;
}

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

// Where the walk of the sector tree stands: the child index last seen on each level, and the
// depth once the first leaf shows it.
struct TreeWalk {
  std::vector<int> child;
  int depth = 0; // 0 until known
  int last = -1; // level of the last block, -1 before the first
};

// The block that must follow the last one, as (level, child); level -1 when the tree is whole.
void successor(const TreeWalk &walk, int depth, int *level, int *child) {
  if (walk.last < depth - 1) {
    *level = walk.last + 1;
    *child = 0;
    return;
  }
  int l = walk.last;
  while (l > 0 && walk.child[static_cast<size_t>(l)] == 7)
    --l;
  *level = l == 0 ? -1 : l;
  *child = l == 0 ? 0 : walk.child[static_cast<size_t>(l)] + 1;
}

bool follows(TreeWalk *walk, int level, int child) {
  // A negative level would pass for the end of the tree that successor reports.
  if (level < 0 || level > kDeepestLevel)
    return false;
  if (walk->last < 0) {
    if (level != 0 || child != 0)
      return false;
  } else if (walk->depth == 0 && level == walk->last + 1 && child == 0) {
    // Still descending the first branch.
  } else {
    if (walk->depth == 0)
      walk->depth = walk->last + 1;
    int want_level = 0, want_child = 0;
    successor(*walk, walk->depth, &want_level, &want_child);
    if (level != want_level || child != want_child)
      return false;
  }
  if (walk->child.size() <= static_cast<size_t>(level))
    walk->child.resize(static_cast<size_t>(level) + 1);
  walk->child[static_cast<size_t>(level)] = child;
  walk->last = level;
  return true;
}

bool whole(const TreeWalk &walk) {
  if (walk.last < 0)
    return false;
  int level = 0, child = 0;
  successor(walk, walk.depth == 0 ? walk.last + 1 : walk.depth, &level, &child);
  return level < 0;
}

} // namespace

bool read_axes_report(FILE *in, const std::function<void(const SectorAxes &)> &take,
                      std::string *error) {
  TreeWalk walk;
  size_t line_number = 0;
  std::string lines[7];
  const auto fail = [&](size_t at, const std::string &what) {
    *error = "report line " + std::to_string(at) + ": " + what;
    return false;
  };
  for (;;) {
    int got = 0;
    for (; got < 7; ++got) {
      const LineRead r = read_line(in, &lines[got]);
      if (r == LineRead::end)
        break;
      ++line_number;
      if (r == LineRead::too_long)
        return fail(line_number, "too long for a report line");
      if (r == LineRead::failed)
        return fail(line_number, "cannot be read");
    }
    if (got == 0)
      break;
    SectorAxes sector;
    const size_t first = line_number - static_cast<size_t>(got) + 1;
    int consumed = -1;
    if (std::sscanf(lines[0].c_str(), "Level %d sector %d%n", &sector.level, &sector.child,
                    &consumed) != 2 ||
        consumed != static_cast<int>(lines[0].size()))
      return fail(first, "expected \"Level <level> sector <index>\"");
    if (!follows(&walk, sector.level, sector.child))
      return fail(first, "the sectors are not those of a whole octant_axes report, in its order");
    if (got < 7)
      return fail(line_number + 1,
                  "expected the seven lines of a verbose block (run octant_axes with -v)");
    if (!read_triple(lines[1], "Center", '(', sector.centre))
      return fail(first + 1, "expected the centre");
    consumed = -1;
    if (std::sscanf(lines[2].c_str(), "Scale Measure           -> %lf%n", &sector.scale,
                    &consumed) != 1 ||
        consumed != static_cast<int>(lines[2].size()))
      return fail(first + 2, "expected the scale measure (run octant_axes with -v)");
    if (!read_triple(lines[3], "Eigenvalues", '{', sector.eigenvalues))
      return fail(first + 3, "expected the eigenvalues");
    const char *labels[3] = {"Eigenvector 1", "Eigenvector 2", "Eigenvector 3"};
    for (int k = 0; k < 3; ++k)
      if (!read_triple(lines[4 + k], labels[k], '(', sector.axes[k]))
        return fail(first + 4 + static_cast<size_t>(k), std::string("expected ") + labels[k]);
    take(sector);
  }
  if (walk.last < 0) {
    *error = "the report holds no sector";
    return false;
  }
  if (!whole(walk))
    return fail(line_number, "the report ends before the last sector of its deepest level");
  return true;
}
