// Writes a complete cost table of N nodes named n0, n1, ... with uniform random costs in
// [0, 1000) to standard output; the same N and seed always give the same table.
#include <cstdio>
#include <cstdlib>
#include <random>

int main(int argc, char **argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s N [seed]\n", argv[0]);
    return 1;
  }
  const long n = std::atol(argv[1]);
  std::mt19937_64 rng(argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1);
  std::uniform_real_distribution<double> cost(0.0, 1000.0);
  std::printf("%ld nodes\n", n);
  for (long k = 0; k < n; ++k)
    std::printf("n%ld%c", k, k + 1 < n ? ' ' : '\n');
  for (long k = 0; k < n; ++k)
    for (long l = 0; l < n; ++l)
      std::printf("%.4f%c", cost(rng), l + 1 < n ? ' ' : '\n');
  return 0;
}
