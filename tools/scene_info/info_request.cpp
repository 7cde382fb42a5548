#include "info_request.h"

#include "imagelib.h"

#include <cstring>

const char *const kInfoUsage =
    "Usage: scene_info [-a] <file>\n"
    " prints the header of an image file field by field; -a shows every value of long lists\n";

bool parse_info_request(int argc, char **argv, InfoRequest *req) {
  if (argc == 2 && argv[1][0] != '-') {
    *req = InfoRequest{argv[1], false};
    return true;
  }
  if (argc == 3 && std::strcmp(argv[1], "-a") == 0) {
    *req = InfoRequest{argv[2], true};
    return true;
  }
  return false;
}

const char *header_result_meaning(int result) {
  switch (result) {
  case K_OK:
    return "complete";
  case K_NO_MEMORY:
    return "allocating an item value failed";
  case K_SHORT_READ:
    return "a read delivered fewer items than asked for";
  case K_SEEK_FAILED:
    return "a seek failed";
  case K_NO_ENVIRONMENT:
    return "KORALIN_ENV is not set, so no data dictionary can be found";
  case K_BAD_LAYOUT:
    return "the recognition code or data type item is not where it must be";
  case K_BAD_DATA_TYPE:
    return "the data type is not one the library knows";
  case K_NO_DICTIONARY:
    return "the data dictionary cannot be opened";
  case K_MISSING_TYPE1:
    return "an item of requirement type 1 is absent";
  case K_BAD_RECOGNITION_CODE:
    return "the recognition code is not KORALIN1.0";
  case K_MISSING_TYPE1D:
    return "an item of requirement type 1D is absent";
  case K_MISSING_TYPE2:
    return "an item of requirement type 2, 2D or 3 is absent";
  default:
    return "unknown result";
  }
}
