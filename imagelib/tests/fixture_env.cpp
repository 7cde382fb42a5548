/*
 * Changes environment variables for one scope and builds temporary dictionary folders on top of
 * that. The environment belongs to the whole process, so tests using these fixtures must not
 * overlap in threads.
 */
#include "fixture_env.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

ScopedEnv::ScopedEnv(const char *variable, const char *value) : name(variable) {
  // The old value is copied because setenv may invalidate the pointer from getenv.
  const char *old = std::getenv(variable);
  had_value = old != nullptr;
  old_value = had_value ? old : "";
  if (value != nullptr)
    setenv(variable, value, 1);
  else
    unsetenv(variable);
}

ScopedEnv::~ScopedEnv() {
  if (had_value)
    setenv(name.c_str(), old_value.c_str(), 1);
  else
    unsetenv(name.c_str());
}

static std::string make_folder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "koralin-dict-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr)
    return "";
  std::filesystem::create_directory(pattern + "/FILES");
  return pattern;
}

// The member path must stay declared before env, whose initialiser reads it.
DictionaryFolder::DictionaryFolder() : path(make_folder()), env("KORALIN_ENV", path.c_str()) {}

DictionaryFolder::~DictionaryFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

void DictionaryFolder::write(const std::string &file_name, const std::string &text) const {
  // The temporary stream closes at the end of the statement, so a load that follows sees the full
  // text.
  std::ofstream(path + "/FILES/" + file_name, std::ios::binary) << text;
}
