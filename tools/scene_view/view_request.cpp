#include "view_request.h"

#include <cstdio>
#include <cstring>

bool parse_view_request(int argc, char **argv, ViewRequest *request) {
  for (int i = 1; i < argc; ++i) {
    const char *arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (std::strcmp(arg, "-l") == 0 && has_value && request->landmarks == nullptr) {
      request->landmarks = argv[++i];
    } else if (std::strcmp(arg, "-a") == 0 && has_value && request->report == nullptr) {
      request->report = argv[++i];
    } else if (std::strcmp(arg, "-o") == 0 && has_value && request->output == nullptr) {
      request->output = argv[++i];
    } else if (std::strcmp(arg, "-s") == 0 && has_value && request->slice < 0) {
      int consumed = 0;
      if (std::sscanf(argv[i + 1], "%d%n", &request->slice, &consumed) != 1 ||
          argv[i + 1][consumed] != '\0' || request->slice < 0)
        return false;
      ++i;
    } else if (arg[0] != '-' && request->scene == nullptr) {
      request->scene = arg;
    } else {
      return false;
    }
  }
  return request->scene != nullptr && request->output != nullptr;
}
