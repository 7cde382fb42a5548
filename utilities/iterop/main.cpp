// iterop: applies an operation of the program morph to an image file a given number of times.
#include "iterop.h"

#include <cstdio>

namespace {

int print_usage() {
  std::fprintf(
      stderr,
      "Usage: iterop <input> <output> <operation> <iterations>\n operation: [+|-][5|7|9|19|27]\n");
  return 1;
}

} // namespace

int main(int argc, char **argv) {
  IteropRequest req;
  if (!parse_iterop_request(argc, argv, &req))
    return print_usage();
  const std::string temporary = temporary_name(req.output);
  // Later runs rename the output onto the temporary name, which would destroy such an input.
  if (req.iterations > 1 && input_is_temporary(req.input, temporary))
    return print_usage();
  const IteropOutcome outcome = iterate_morph(req, temporary);
  if (outcome.output_missing) {
    std::fprintf(stderr, "iterop failed at iteration %d\n", outcome.runs);
    return 1;
  }
  return outcome.status;
}
