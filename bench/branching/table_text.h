// The whole text of a cost table, for the bench helpers that parse it their own way.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// Reads the file at path into *text in 1 MiB blocks; false when it cannot be opened.
inline bool read_table_text(const char *path, std::string *text) {
  std::FILE *in = std::fopen(path, "rb");
  if (in == nullptr)
    return false;
  std::vector<char> block(1 << 20);
  for (std::size_t got; (got = std::fread(block.data(), 1, block.size(), in)) > 0;)
    text->append(block.data(), got);
  std::fclose(in);
  return true;
}
