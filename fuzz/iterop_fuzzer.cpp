// The command line of iterop on arbitrary arguments (the input split at zero bytes): the request
// and the temporary name made from the output name. No morph is started.
#include "fuzz_arguments.h"
#include "iterop.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  FuzzArguments args;
  split_arguments("iterop", data, size, 6, &args);
  IteropRequest req;
  if (!parse_iterop_request(static_cast<int>(args.texts.size()), args.argv.data(), &req))
    return 0;
  const std::string output = req.output;
  const std::string temporary = temporary_name(output);
  // The marker is inserted once, and the name stays in the output's own directory.
  if (temporary.size() != output.size() + 10 || temporary.find("_morphTEMP") == std::string::npos)
    std::abort();
  const std::string::size_type slash = output.rfind('/');
  if (slash != std::string::npos && temporary.compare(0, slash + 1, output, 0, slash + 1) != 0)
    std::abort();
  return 0;
}
