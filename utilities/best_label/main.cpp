// best_label: prints the lower FP/FN frontier of labelled results, then the best label.
#include "best_label.h"

#include <cstdio>

int main(int argc, char **argv) {
  const int n = label_count(argc);
  if (n == 0) {
    std::fprintf(stderr, "Usage: best_label <label> ... <FP> ... <FN> ...\n");
    return 1;
  }
  std::vector<Label> labels;
  if (!read_labels(argv, n, &labels)) {
    std::fprintf(stderr, "Invalid FP or FN value.\n");
    return 1;
  }
  const Frontier frontier = walk_frontier(labels);
  for (int k : frontier.printed)
    std::printf("%s\n", labels[k].text);
  std::printf("best: %s\n", labels[frontier.best].text);
  return 0;
}
