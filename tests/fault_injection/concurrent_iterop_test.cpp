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

// A 1-bit torus of side x side x slices voxels as in.BIM in folder, made by scene_phantom.
bool make_torus(const std::string &folder, const std::string &side, const std::string &slices) {
  RunSpec make = iterop_in(folder, {"torus", "in.BIM", "-size", side, side, slices, "-bits", "1"});
  make.program = program_path("scene_phantom");
  return run(make).status == 0;
}

TEST(ConcurrentIterop, TwoCallsWithDifferentOutputsDoNotDisturbEachOther) {
  TempDir work;
  ASSERT_TRUE(make_torus(work.path, "160", "120"));
  const std::vector<std::string> grow = {"in.BIM", "grown.BIM", "+27", "4"};
  const std::vector<std::string> shrink = {"in.BIM", "shrunk.BIM", "-7", "4"};
  ASSERT_EQ(run(iterop_in(work.path, grow)).status, 0);
  ASSERT_EQ(run(iterop_in(work.path, shrink)).status, 0);
  const std::string grown = read_file(work.file("grown.BIM"));
  const std::string shrunk = read_file(work.file("shrunk.BIM"));
  ASSERT_NE(grown, shrunk);
  for (int round = 0; round < 3; ++round) {
    std::filesystem::remove(work.file("grown.BIM"));
    std::filesystem::remove(work.file("shrunk.BIM"));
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
    EXPECT_EQ(names, (std::set<std::string>{"in.BIM", "grown.BIM", "shrunk.BIM"})) << round;
  }
}

// The second call's output is the first's temporary name: each call either ends with what it
// makes alone or fails with a message, and no result of one is lost to the other's renames.
TEST(ConcurrentIterop, AnOutputThatIsTheOtherCallsTemporaryNameIsNeverLost) {
  TempDir work;
  ASSERT_TRUE(make_torus(work.path, "120", "90"));
  const std::vector<std::string> grow = {"in.BIM", "out.BIM", "+27", "4"};
  const std::vector<std::string> shrink = {"in.BIM", "out_morphTEMP.BIM", "-7", "4"};
  ASSERT_EQ(run(iterop_in(work.path, shrink)).status, 0);
  const std::string shrunk = read_file(work.file("out_morphTEMP.BIM"));
  std::filesystem::remove(work.file("out_morphTEMP.BIM"));
  ASSERT_EQ(run(iterop_in(work.path, grow)).status, 0);
  const std::string grown = read_file(work.file("out.BIM"));
  for (int round = 0; round < 4; ++round) {
    std::filesystem::remove(work.file("out.BIM"));
    std::filesystem::remove(work.file("out_morphTEMP.BIM"));
    // Either may start first; each round gives the other a head start of a different length.
    const StartedRun first = start_run(iterop_in(work.path, round % 2 == 0 ? grow : shrink));
    usleep(20000 * (round / 2));
    const StartedRun second = start_run(iterop_in(work.path, round % 2 == 0 ? shrink : grow));
    const FaultRun first_done = finish_run(first);
    const FaultRun second_done = finish_run(second);
    const FaultRun &grow_done = round % 2 == 0 ? first_done : second_done;
    const FaultRun &shrink_done = round % 2 == 0 ? second_done : first_done;
    for (const FaultRun *done : {&grow_done, &shrink_done})
      EXPECT_TRUE(done->status == 0 || (done->status == 1 && !done->err.empty()))
          << round << ": " << done->status << " " << done->err;
    EXPECT_TRUE(grow_done.status != 0 || read_file(work.file("out.BIM")) == grown) << round;
    EXPECT_TRUE(shrink_done.status != 0 || read_file(work.file("out_morphTEMP.BIM")) == shrunk)
        << round;
    EXPECT_TRUE(grow_done.status == 0 || shrink_done.status == 0)
        << round << ": " << grow_done.err << " / " << shrink_done.err;
    for (const auto &entry : std::filesystem::directory_iterator(work.path)) {
      const std::string name = entry.path().filename().string();
      EXPECT_TRUE(name == "in.BIM" || name == "out.BIM" || name == "out_morphTEMP.BIM") << name;
    }
  }
}

} // namespace
