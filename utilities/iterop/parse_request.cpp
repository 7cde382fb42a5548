#include "iterop.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

bool read_int(const char *text, int *value) {
  // strtol reads what "%d" reads but, unlike sscanf, reports a number out of range.
  errno = 0;
  char *end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (end == text || errno == ERANGE || v < INT_MIN || v > INT_MAX)
    return false;
  *value = static_cast<int>(v);
  return true;
}

bool parse_iterop_request(int argc, char **argv, IteropRequest *req) {
  if (argc != 5)
    return false;
  if (!read_int(argv[4], &req->iterations))
    return false;
  if (std::strlen(argv[2]) < 4)
    return false;
  req->input = argv[1];
  req->output = argv[2];
  req->operation = argv[3];
  return true;
}
