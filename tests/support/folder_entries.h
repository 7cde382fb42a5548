// What a test folder holds, to show that a writer left nothing behind.
#pragma once

#include <algorithm>
#include <dirent.h>
#include <string>
#include <vector>

// The names in dir, without "." and "..", sorted.
inline std::vector<std::string> folder_entries(const std::string &dir) {
  std::vector<std::string> names;
  DIR *d = opendir(dir.c_str());
  while (const dirent *e = readdir(d))
    if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
      names.push_back(e->d_name);
  closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}
