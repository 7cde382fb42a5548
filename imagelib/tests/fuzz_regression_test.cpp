// Headers that once made KReadHeader allocate gigabytes under the fuzzer, each kept as found: a
// count field claims a list far beyond anything a header holds, and the read must end with
// K_NO_MEMORY before allocating it, not fill it.
#include "fixture_env.h"
#include "imagelib.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

std::string fixture(const std::string &name) {
  return (std::filesystem::path(__FILE__).parent_path() / "fuzz_fixtures" / name).string();
}

TEST(KReadHeaderFuzzRegression, ListsBeyondAnyHeaderAreRefused) {
  const ScopedEnv env("KORALIN_ENV", KORALIN_DICTIONARY_DIR);
  const char *const fixtures[] = {
      "scene_domain_default_3g",     // dimension 28786 and no valid domain: a 3.3 GB default
      "structure_domain_default_6g", // 23602 structures of dimension 255, no domain: 6 GB
      "structure_list_filler_4g",    // a real list of a few values read as 1.1e9 of them
  };
  for (const char *name : fixtures) {
    FILE *fp = std::fopen(fixture(name).c_str(), "rb");
    ASSERT_NE(fp, nullptr) << name;
    FileHeader vh{};
    char group[5], element[5];
    EXPECT_EQ(KReadHeader(fp, &vh, group, element), K_NO_MEMORY) << name;
    std::fclose(fp);
  }
}

} // namespace
