// The lower FP/FN frontier of a set of labelled results, and the label closest to FP = FN = 0.
#pragma once

#include <vector>

// One label of the command line with its two measures, both to be made small.
struct Label {
  const char *text; // the argument itself, only printed
  double fp;        // false-positive measure, 0 or more
  double fn;        // false-negative measure, 0 to 1
};

// The result of the frontier walk: indices into the label list.
struct Frontier {
  std::vector<int> printed; // the frontier labels in order of rising FP
  int best;                 // the best label, 0 unless a printed label is strictly closer to (0, 0)
};

// The number of labels given by argc when argv holds labels, FP values and FN values in three
// lists of equal length, at least 2 each; 0 when the count cannot be split so.
int label_count(int argc);

// Reads the n labels of argv (argv[1 .. 3n]) into *labels, each value read as "%lf" reads it.
// Returns false at the first label whose FP or FN cannot be read, is NaN, or lies outside
// FP >= 0, 0 <= FN <= 1. The labels borrow the strings of argv.
bool read_labels(char **argv, int n, std::vector<Label> *labels);

// Walks labels in order of rising FP (FN ascending for equal FP, then command-line order),
// examining only the first label of each distinct FP. labels must hold at least one label.
Frontier walk_frontier(const std::vector<Label> &labels);
