// Scene files that once broke octant_axes under the fuzzer, run through the real program. Each
// fixture is the crashing input as found; the sanitizer build shows any invalid access again.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "run_program.h"

namespace {

std::string fixture(const std::string &name) {
  return (std::filesystem::path(__FILE__).parent_path() / "fuzz_fixtures" / name).string();
}

ProgramRun octant_axes_with_landmarks(const std::string &scene, const TempDir &dir) {
  RunOptions options;
  options.env = {std::string("KORALIN_ENV=") + KORALIN_DICTIONARY_DIR};
  return run_program(OCTANT_AXES_BIN, {fixture(scene), "2", dir.file("landmarks"), "-v"}, options);
}

TEST(OctantAxesFuzzRegression, LandmarkHeadersOfOddScenesEndWithAMessage) {
  struct Case {
    const char *scene;
    const char *err;
    int status;
  };
  const Case cases[] = {
      // Read as an all-zero header, which the header writer would end the process over.
      {"foreign_recognition_code", "Fatal error in writing header\n", 255},
      // Dimension 35 with a one-value subscene list that the subscene rule counts past: the
      // library reads it as an incomplete type-1 item.
      {"subscenes_of_dimension_35", "Fatal error in reading header\n", 255},
      // A blue lookup list of no values, valid, without the blue descriptor that counts it.
      {"lookup_without_descriptor", "Fatal error in writing header\n", 255},
  };
  for (const Case &c : cases) {
    TempDir dir;
    const ProgramRun run = octant_axes_with_landmarks(c.scene, dir);
    EXPECT_FALSE(run.signalled) << c.scene;
    EXPECT_EQ(run.status, c.status) << c.scene;
    EXPECT_EQ(run.err, c.err) << c.scene;
    EXPECT_EQ(run.out, "") << c.scene;
  }
}

TEST(OctantAxesFuzzRegression, SlicesTheFileCannotHoldAreNotAllocated) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer needs more address space than the limit leaves";
#else
  // Three slices of 32767 x 32767 voxels claimed by a file of 950 bytes: the read must fail on the
  // missing data, not on 3 GB of memory that a 1 GB address-space limit does not leave.
  RunOptions options;
  options.env = {std::string("KORALIN_ENV=") + KORALIN_DICTIONARY_DIR};
  const ProgramRun run =
      run_program("/bin/sh",
                  {"-c", std::string("ulimit -v 1000000 && exec ") + OCTANT_AXES_BIN + " \"$0\" 2",
                   fixture("xysize_beyond_data")},
                  options);
  EXPECT_FALSE(run.signalled);
  EXPECT_EQ(run.status, 255);
  EXPECT_EQ(run.err, "Could not read data\n");
  EXPECT_EQ(run.out, "");
#endif
}

} // namespace
