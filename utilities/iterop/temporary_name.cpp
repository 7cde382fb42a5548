#include "iterop.h"

#include <sys/stat.h>

std::string temporary_name(const std::string &output) {
  std::string::size_type at = output.size() - 4;
  // Inserting before a '/' would name a file in another directory ("d/x.b" -> "d_morphTEMP/x.b").
  const std::string::size_type slash = output.rfind('/');
  if (slash != std::string::npos && slash >= at)
    at = slash + 1;
  return output.substr(0, at) + "_morphTEMP" + output.substr(at);
}

bool input_is_temporary(const char *input, const std::string &temporary) {
  // The rename replaces the entry named temporary itself, so that entry is not followed; the input
  // is, since morph reads through it.
  struct stat in;
  struct stat temp;
  if (stat(input, &in) != 0 || lstat(temporary.c_str(), &temp) != 0)
    return false;
  return in.st_dev == temp.st_dev && in.st_ino == temp.st_ino;
}

bool exists_as_non_regular(const char *path) {
  struct stat st;
  return stat(path, &st) == 0 && !S_ISREG(st.st_mode);
}
