// The floor for reading a cost table: one bare strtod pass over the numbers of the whole text,
// after skipping the header and names lines.
#include "table_text.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

int main(int argc, char **argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s table\n", argv[0]);
    return 1;
  }
  std::string text;
  if (!read_table_text(argv[1], &text))
    return 1;
  const char *p = std::strchr(text.c_str(), '\n') + 1;
  p = std::strchr(p, '\n') + 1;
  double sum = 0.0;
  long count = 0;
  for (char *end = nullptr;; p = end) {
    const double v = std::strtod(p, &end);
    if (end == p)
      break;
    sum += v;
    ++count;
  }
  std::printf("%ld numbers, sum %g\n", count, sum);
  return 0;
}
