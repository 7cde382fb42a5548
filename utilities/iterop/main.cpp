// iterop: applies an operation of the program morph to an image file a given number of times.
#include "iterop.h"
#include "koralin_version.h"
#include "run_morph.h"

#include <cstdio>
#include <exception>
#include <new>

namespace {

int print_usage() {
  std::fprintf(
      stderr,
      "Usage: iterop <input> <output> <operation> <iterations>\n operation: [+|-][5|7|9|19|27]\n");
  return 1;
}

constexpr const char *help =
    "Usage: iterop <input> <output> <operation> <iterations>\n operation: [+|-][5|7|9|19|27]\n"
    "Runs the program morph (found on PATH) iterations times: the first run reads input, every\n"
    "run writes output, so output holds the operation applied that many times.\n";

int iterop(int argc, char **argv) {
  if (is_sole_info_request(argc, argv))
    return print_program_info("iterop", help, argv[1]);
  IteropRequest req;
  if (!parse_iterop_request(argc, argv, &req))
    return print_usage();
  const std::string temporary = temporary_name(req.output);
  // Later runs rename the output onto the temporary name, which would destroy such an input.
  if (req.iterations > 1 && input_is_temporary(req.input, temporary))
    return print_usage();
  if (req.iterations > 0 && exists_as_non_regular(req.output)) {
    std::fprintf(stderr, "iterop: %s is not a regular file\n", req.output);
    return 1;
  }
  FileIdentity taken;
  if (req.iterations > 1 && identity_of(temporary.c_str(), &taken)) {
    std::fprintf(stderr,
                 "iterop: %s exists already and is not replaced: remove it or choose another "
                 "output\n",
                 temporary.c_str());
    return 1;
  }
  const std::vector<std::string> candidates = morph_candidates();
  catch_signals();
  const IteropOutcome outcome = iterate_morph(req, temporary, candidates);
  if (outcome.interrupt != 0)
    return 128 + outcome.interrupt;
  if (outcome.temporary_taken) {
    std::fprintf(stderr,
                 "iterop: %s holds a file that iterop did not make, which is left alone: stopped "
                 "after iteration %d\n",
                 temporary.c_str(), outcome.runs);
    return 1;
  }
  if (outcome.output_missing) {
    std::fprintf(stderr, "iterop failed at iteration %d\n", outcome.runs);
    return 1;
  }
  return outcome.status;
}

} // namespace

int main(int argc, char **argv) {
  // Everything that can throw comes before the first run, so no temporary file is left behind.
  try {
    return iterop(argc, argv);
  } catch (const std::bad_alloc &) {
    std::fprintf(stderr, "iterop: out of memory\n");
  } catch (const std::exception &e) {
    std::fprintf(stderr, "iterop: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "iterop: unexpected failure\n");
  }
  return 1;
}
