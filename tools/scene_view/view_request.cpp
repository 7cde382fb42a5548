#include "view_request.h"

#include <cmath>
#include <cstdio>
#include <getopt.h>

namespace {

bool read_number(const char *text, double *value) {
  return std::sscanf(text, "%lf", value) == 1 && std::isfinite(*value);
}

bool set_once(const char **field, const char *value) {
  if (*field != nullptr)
    return false;
  *field = value;
  return true;
}

bool read_slice(const char *text, int *slice) {
  int consumed = 0;
  return *slice < 0 && std::sscanf(text, "%d%n", slice, &consumed) == 1 && text[consumed] == '\0' &&
         *slice >= 0;
}

} // namespace

bool parse_view_request(int argc, char **argv, ViewRequest *request) {
  enum { at_option = 256, mip_option, radiological_option };
  static const option options[] = {{"at", required_argument, nullptr, at_option},
                                   {"mip", no_argument, nullptr, mip_option},
                                   {"radiological", no_argument, nullptr, radiological_option},
                                   {nullptr, 0, nullptr, 0}};
  opterr = 0;
  optind = 0; // also resets getopt's state, so the parser can run more than once
  bool ok = true;
  int choices = 0;
  for (int c; ok && (c = getopt_long(argc, argv, "l:a:u:o:s:", options, nullptr)) != -1;) {
    switch (c) {
    case 'l':
      ok = set_once(&request->landmarks, optarg);
      break;
    case 'a':
      ok = set_once(&request->report, optarg);
      break;
    case 'u':
      ok = set_once(&request->underlay, optarg);
      break;
    case 'o':
      ok = set_once(&request->output, optarg);
      break;
    case 's':
      ok = read_slice(optarg, &request->slice);
      ++choices;
      break;
    case at_option:
      // The option's value is X; Y and Z are the two arguments after it.
      ok = !request->at_point && optind + 1 < argc && read_number(optarg, &request->at[0]) &&
           read_number(argv[optind], &request->at[1]) &&
           read_number(argv[optind + 1], &request->at[2]);
      optind += 2;
      request->at_point = true;
      ++choices;
      break;
    case mip_option:
      ok = !request->projections;
      request->projections = true;
      ++choices;
      break;
    case radiological_option:
      ok = !request->radiological;
      request->radiological = true;
      break;
    default:
      ok = false;
    }
  }
  if (!ok || choices > 1 || optind != argc - 1)
    return false;
  request->scene = argv[optind];
  return request->output != nullptr;
}
