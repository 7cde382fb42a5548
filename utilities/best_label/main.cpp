// best_label: prints the lower FP/FN frontier of labelled results, then the best label.
#include "best_label.h"
#include "close_stdout.h"
#include "koralin_version.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <new>

namespace {

constexpr const char *help =
    "Usage: best_label <label> ... <FP> ... <FN> ...\n"
    "Takes n labels, their n FP values and their n FN values; prints the labels of the lower FP/FN\n"
    "frontier in order of rising FP, then the best label, the one closest to FP = FN = 0.\n";

int best_label(int argc, char **argv) {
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
  // Buffered lines reach the file only now; a full disk or a closed stream shows here.
  if (const int error = close_stdout(); error != 0) {
    std::fprintf(stderr, "best_label: cannot write to standard output: %s\n", std::strerror(error));
    return 1;
  }
  return 0;
}

} // namespace

int main(int argc, char **argv) {
  // Nothing reaches standard output before the last step that can throw.
  try {
    return best_label(argc, argv);
  } catch (const std::bad_alloc &) {
    std::fprintf(stderr, "best_label: out of memory\n");
  } catch (const std::exception &e) {
    std::fprintf(stderr, "best_label: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "best_label: unexpected failure\n");
  }
  return 1;
}
