/*
 * Splits PATH, or the system default if unset, into the ordered file names run_morph tries.
 */
#include "iterop.h"

#include <cstdlib>
#include <unistd.h>

std::vector<std::string> morph_candidates() {
  const char *set = std::getenv("PATH");
  std::string path;
  if (set != nullptr) {
    path = set;
  } else {
    path.resize(confstr(_CS_PATH, nullptr, 0));
    confstr(_CS_PATH, path.data(), path.size());
    // confstr's size counts the terminating null, which would otherwise end up inside the last
    // name.
    path.resize(path.find('\0'));
  }
  std::vector<std::string> candidates;
  for (std::string::size_type at = 0;;) {
    const std::string::size_type colon = path.find(':', at);
    const std::string folder = path.substr(at, colon - at);
    // An empty entry means the current folder: "/bin::/opt" gives /bin/morph, morph, /opt/morph.
    candidates.push_back(folder.empty() ? "morph" : folder + "/morph");
    if (colon == std::string::npos)
      return candidates;
    at = colon + 1;
  }
}
