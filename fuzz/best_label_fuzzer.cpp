// The command line of best_label on arbitrary arguments (the input split at zero bytes): the
// label count, the reading of every FP and FN value and the frontier walk over what was read.
#include "best_label.h"
#include "fuzz_arguments.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  FuzzArguments args;
  split_arguments("best_label", data, size, 60, &args);
  const int n = label_count(static_cast<int>(args.texts.size()));
  if (n == 0)
    return 0;
  std::vector<Label> labels;
  if (!read_labels(args.argv.data(), n, &labels))
    return 0;
  const Frontier frontier = walk_frontier(labels);
  // The printed labels have rising FP and falling FN below 1; the best one is a label.
  if (frontier.best < 0 || frontier.best >= n)
    std::abort();
  for (std::size_t k = 0; k < frontier.printed.size(); ++k) {
    const Label &label = labels[frontier.printed[k]];
    if (!(label.fn < 1))
      std::abort();
    if (k > 0) {
      const Label &before = labels[frontier.printed[k - 1]];
      if (!(before.fp < label.fp && before.fn > label.fn))
        std::abort();
    }
  }
  return 0;
}
