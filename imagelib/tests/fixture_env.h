// Test fixtures for the environment: KORALIN_ENV set or unset for one scope, and small
// dictionaries in a temporary folder.
#pragma once

#include <string>

// Sets name to value (or unsets it when value is null) until the end of the scope.
struct ScopedEnv {
  ScopedEnv(const char *name, const char *value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv &) = delete;
  ScopedEnv &operator=(const ScopedEnv &) = delete;
  std::string name;
  bool had_value;
  std::string old_value;
};

// A fresh folder with a FILES subfolder, named by KORALIN_ENV until the end of the scope.
struct DictionaryFolder {
  DictionaryFolder();
  ~DictionaryFolder();
  DictionaryFolder(const DictionaryFolder &) = delete;
  DictionaryFolder &operator=(const DictionaryFolder &) = delete;
  // Writes FILES/file_name with text.
  void write(const std::string &file_name, const std::string &text) const;
  std::string path;
  ScopedEnv env;
};
