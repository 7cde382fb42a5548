/*
 * Strips a trailing -v before counting arguments, so the positional checks are the same with or
 * without it; a false return can leave *req partly filled.
 */
#include "octant_request.h"

#include <cstdio>
#include <cstring>

bool parse_octant_request(int argc, char **argv, OctantRequest *req) {
  req->verbose = false;
  if (argc > 3 && std::strcmp(argv[argc - 1], "-v") == 0) {
    req->verbose = true;
    --argc;
  }
  if (argc != 3 && argc != 4)
    return false;
  if (std::sscanf(argv[2], "%d", &req->nlevels) != 1 || req->nlevels < 1)
    return false;
  req->in_path = argv[1];
  req->out_path = argc == 4 ? argv[3] : nullptr;
  return true;
}
