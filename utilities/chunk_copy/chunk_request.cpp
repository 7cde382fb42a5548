#include "chunk_copy.h"

#include <cmath>
#include <cstring>

namespace {

// Reads a number as "%lf" does: leading blanks skipped, trailing text ignored. Infinity and NaN
// are refused: no offset or size means them.
bool read_number(const char *arg, double *value) {
  return std::sscanf(arg, "%lf", value) == 1 && std::isfinite(*value);
}

} // namespace

bool parse_chunk_request(int argc, char **argv, ChunkRequest *req) {
  if (argc < 3 || argc > 5)
    return false;
  if (!read_number(argv[1], &req->offset) || !read_number(argv[2], &req->size))
    return false;
  if (argc == 5 && std::strcmp(argv[4], "-e") != 0)
    return false;
  req->path = argc >= 4 ? argv[3] : nullptr;
  req->from_end = argc == 5;
  return true;
}
