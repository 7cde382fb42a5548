// The command line of octant_table on arbitrary arguments (the input split at zero bytes): the
// options and the `--labels` list, which must come out sorted, without repeats and in 1..65535.
#include "fuzz_arguments.h"
#include "table_request.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  FuzzArguments args;
  split_arguments("octant_table", data, size, 12, &args);
  TableRequest req;
  if (!parse_table_request(static_cast<int>(args.texts.size()), args.argv.data(), &req))
    return 0;
  if (req.info_option != nullptr)
    return 0;
  if (req.scene == nullptr || req.nlevels < 1 || (req.names != nullptr && !req.by_label) ||
      (!req.by_label && !req.labels.empty()))
    std::abort();
  for (std::size_t i = 0; i < req.labels.size(); ++i)
    if (req.labels[i] < 1 || req.labels[i] > 65535 || (i > 0 && req.labels[i] <= req.labels[i - 1]))
      std::abort();
  return 0;
}
