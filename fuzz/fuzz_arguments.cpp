/*
 * Cuts the input into owned strings first and collects the argv pointers afterwards, since a
 * growing vector moves its strings.
 */
#include "fuzz_arguments.h"

void split_arguments(const char *program, const std::uint8_t *data, std::size_t size,
                     std::size_t max_arguments, FuzzArguments *args) {
  args->texts.assign(1, program);
  std::size_t start = 0;
  while (start < size && args->texts.size() <= max_arguments) {
    std::size_t stop = start;
    while (stop < size && data[stop] != 0)
      ++stop;
    args->texts.emplace_back(reinterpret_cast<const char *>(data) + start, stop - start);
    // Skips the zero byte: two in a row give an empty argument, one at the end adds none.
    start = stop + 1;
  }
  args->argv.clear();
  for (std::string &t : args->texts)
    args->argv.push_back(t.data());
  args->argv.push_back(nullptr);
}
