#include "best_label.h"

#include <cmath>
#include <cstdio>

namespace {

// Reads a number as "%lf" does: leading blanks skipped, trailing text ignored.
bool read_number(const char *arg, double *value) {
  return std::sscanf(arg, "%lf", value) == 1;
}

// NaN passes every comparison below unnoticed and would break the sort, so it is refused too.
bool valid_values(double fp, double fn) {
  return !std::isnan(fp) && !std::isnan(fn) && fp >= 0 && fn >= 0 && fn <= 1;
}

} // namespace

int label_count(int argc) {
  const int args = argc - 1;
  return args >= 6 && args % 3 == 0 ? args / 3 : 0;
}

bool read_labels(char **argv, int n, std::vector<Label> *labels) {
  labels->clear();
  for (int i = 0; i < n; ++i) {
    Label label = {argv[1 + i], 0, 0};
    if (!read_number(argv[1 + n + i], &label.fp) || !read_number(argv[1 + 2 * n + i], &label.fn) ||
        !valid_values(label.fp, label.fn))
      return false;
    labels->push_back(label);
  }
  return true;
}
