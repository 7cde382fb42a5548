/*
 * Checks how the library names the dictionary folder installed beside a program, when it lets
 * KORALIN_ENV stay as it is, and what KFreeHeader leaves of a record. The folder tests work out
 * the expected path themselves from the link /proc/self/exe, so they need Linux. ScopedEnv
 * restores KORALIN_ENV at the end of each scope, so no test depends on another's setting.
 */
#include "fixture_env.h"
#include "imagelib.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

std::string this_program_folder() {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
}

TEST(KInstalledDictionaryFolder, IsTheShareFolderBesideTheProgramsFolder) {
  char folder[PATH_MAX];
  ASSERT_EQ(KInstalledDictionaryFolder(folder, sizeof folder), K_OK);
  EXPECT_EQ(std::string(folder), this_program_folder() + "/../share/koralin");
  // Four bytes cannot hold the path. The buffer starts as "abc", so the empty string found
  // afterwards shows that the failing call cleared it.
  char small[4] = "abc";
  EXPECT_EQ(KInstalledDictionaryFolder(small, sizeof small), K_NO_ENVIRONMENT);
  EXPECT_STREQ(small, "");
  EXPECT_EQ(KInstalledDictionaryFolder(nullptr, 0), K_NO_ENVIRONMENT);
}

TEST(KUseInstalledDictionaries, LeavesASetVariableAndSetsNoneWithoutDictionaries) {
  {
    ScopedEnv set("KORALIN_ENV", "/somewhere/else");
    EXPECT_EQ(KUseInstalledDictionaries(), K_OK);
    EXPECT_STREQ(std::getenv("KORALIN_ENV"), "/somewhere/else");
  }
  // The test program's folder has no share/koralin beside it: nothing is set.
  ScopedEnv unset("KORALIN_ENV", nullptr);
  ASSERT_FALSE(std::filesystem::exists(this_program_folder() + "/../share/koralin"));
  EXPECT_EQ(KUseInstalledDictionaries(), K_NO_ENVIRONMENT);
  EXPECT_EQ(std::getenv("KORALIN_ENV"), nullptr);
}

TEST(KFreeHeader, FreesTheListsOfARecordAndClearsIt) {
  FileHeader vh{};
  vh.scn.domain = static_cast<float *>(std::malloc(12 * sizeof(float)));
  vh.scn.num_of_subscenes = static_cast<short *>(std::malloc(sizeof(short)));
  vh.str.structure_label = static_cast<char(*)[K_LABEL_SIZE]>(std::malloc(K_LABEL_SIZE));
  vh.dsp.label = static_cast<char *>(std::malloc(8));
  vh.scn.domain_valid = 1;
  KFreeHeader(&vh);
  const FileHeader zero{};
  // The comparison covers the whole record, so pointers, values and flags such as domain_valid
  // must all be back at zero.
  EXPECT_EQ(std::memcmp(&vh, &zero, sizeof vh), 0);
  KFreeHeader(&vh); // a cleared record holds only null pointers
  KFreeHeader(nullptr);
}

} // namespace
