// best_label: prints the lower FP/FN frontier of labelled results, then the best label.
#include "best_label.h"
#include "koralin_version.h"

#include <cstdio>

constexpr const char *help =
    "Usage: best_label <label> ... <FP> ... <FN> ...\n"
    "Takes n labels, their n FP values and their n FN values; prints the labels of the lower FP/FN\n"
    "frontier in order of rising FP, then the best label, the one closest to FP = FN = 0.\n";

int main(int argc, char **argv) {
  if (is_sole_info_request(argc, argv))
    return print_program_info("best_label", help, argv[1]);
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
