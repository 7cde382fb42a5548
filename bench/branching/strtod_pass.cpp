// The floor for reading a cost table: one bare strtod pass over the numbers of the whole text,
// after skipping the header and names lines.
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
  std::FILE *in = std::fopen(argv[1], "rb");
  if (in == nullptr)
    return 1;
  std::string text;
  std::vector<char> block(1 << 20);
  for (std::size_t got; (got = std::fread(block.data(), 1, block.size(), in)) > 0;)
    text.append(block.data(), got);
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
