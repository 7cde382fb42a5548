// Two iterop calls at once in one folder, with different outputs, on the real morph: each ends
// with what it makes alone, and neither leaves a file behind.
#include "fault_run.h"
#include "program_cases.h"
#include "run_program.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <set>

namespace {

// The folder becomes the run's working directory, so the bare file names in args resolve inside
// it.
RunSpec iterop_in(const std::string &folder, const std::vector<std::string> &args) {
  RunSpec spec;
  spec.program = program_path("iterop");
  spec.args = args;
  spec.env = program_environment();
  spec.cwd = folder;
  return spec;
}

TEST(ConcurrentIterop, TwoCallsWithDifferentOutputsDoNotDisturbEachOther) {
  TempDir work;
  RunSpec make =
      iterop_in(work.path, {"torus", "in.BIM", "-size", "160", "160", "120", "-bits", "1"});
  // Only the program is swapped; the folder and environment stay those of the iterop calls.
  make.program = program_path("scene_phantom");
  ASSERT_EQ(run(make).status, 0);
  const std::vector<std::string> grow = {"in.BIM", "grown.BIM", "+27", "4"};
  const std::vector<std::string> shrink = {"in.BIM", "shrunk.BIM", "-7", "4"};
  // Each call first runs by itself, and its output bytes become the reference for the rounds
  // below.
  ASSERT_EQ(run(iterop_in(work.path, grow)).status, 0);
  ASSERT_EQ(run(iterop_in(work.path, shrink)).status, 0);
  const std::string grown = read_file(work.file("grown.BIM"));
  const std::string shrunk = read_file(work.file("shrunk.BIM"));
  // Equal references would hide a mix-up in which one call writes the other's result.
  ASSERT_NE(grown, shrunk);
  for (int round = 0; round < 3; ++round) {
    // Without this, a file left from an earlier run could pass for a fresh result.
    std::filesystem::remove(work.file("grown.BIM"));
    std::filesystem::remove(work.file("shrunk.BIM"));
    // Both are started before either is waited for, so that they can overlap.
    const StartedRun first = start_run(iterop_in(work.path, grow));
    const StartedRun second = start_run(iterop_in(work.path, shrink));
    const FaultRun first_done = finish_run(first);
    const FaultRun second_done = finish_run(second);
    EXPECT_EQ(first_done.status, 0) << first_done.err;
    EXPECT_EQ(second_done.status, 0) << second_done.err;
    EXPECT_EQ(read_file(work.file("grown.BIM")), grown) << round;
    EXPECT_EQ(read_file(work.file("shrunk.BIM")), shrunk) << round;
    std::set<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(work.path))
      names.insert(entry.path().filename().string());
    // An exact match also catches a stray temporary file, which the content checks would miss.
    EXPECT_EQ(names, (std::set<std::string>{"in.BIM", "grown.BIM", "shrunk.BIM"})) << round;
  }
}

} // namespace
