// Reading best_label's labels and walking their FP/FN frontier.
#include "best_label.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

namespace {

// Reads a number as "%lf" does: leading blanks skipped, trailing text ignored.
bool read_number(const char *arg, double *value) {
  return std::sscanf(arg, "%lf", value) == 1;
}

// NaN passes every comparison below unnoticed and would break the sort, so it is refused too.
bool valid_values(double fp, double fn) {
  return !std::isnan(fp) && !std::isnan(fn) && fp >= 0 && fn >= 0 && fn <= 1;
}

// Distance from the ideal point FP = FN = 0, computed exactly as written so that ties stay ties.
double distance_from_ideal(const Label &label) {
  return std::sqrt(label.fp * label.fp + label.fn * label.fn);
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

Frontier walk_frontier(const std::vector<Label> &labels) {
  const int n = static_cast<int>(labels.size());
  std::vector<int> order(labels.size());
  std::iota(order.begin(), order.end(), 0);
  // Labels equal in FP and FN keep their command-line order, so the earliest one is examined.
  std::sort(order.begin(), order.end(), [&](int a, int b) {
    if (labels[a].fp != labels[b].fp)
      return labels[a].fp < labels[b].fp;
    if (labels[a].fn != labels[b].fn)
      return labels[a].fn < labels[b].fn;
    return a < b;
  });

  Frontier frontier = {{}, 0};
  double smallest_fn = 1.0;
  for (int pos = 0; pos < n;) {
    const Label &label = labels[order[pos]];
    if (label.fn < smallest_fn) {
      smallest_fn = label.fn;
      frontier.printed.push_back(order[pos]);
      if (distance_from_ideal(label) < distance_from_ideal(labels[frontier.best]))
        frontier.best = order[pos];
    }
    // Only the first label of each FP, the one with the smallest FN, is examined.
    while (pos < n && labels[order[pos]].fp == label.fp)
      ++pos;
  }
  return frontier;
}
