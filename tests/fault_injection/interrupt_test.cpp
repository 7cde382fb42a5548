// SIGINT and SIGTERM in the middle of long runs: whatever a run has done by then, the destination
// holds its old bytes or a complete result, and no temporary file is left.
#include "fault_run.h"
#include "program_cases.h"
#include "run_checks.h"
#include "run_program.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace {

// The sanitizers make every run many times slower; smaller inputs keep the suite's time.
const char *const scene_side = KORALIN_SANITIZED ? "96" : "256";
// Kept as text because it is passed on as a program argument. large_inputs() also parses it to
// size the raw file, so 120 slices give 400 * 400 * 120 = 19,200,000 bytes and the two uses cannot
// disagree.
const char *const raw_slices = KORALIN_SANITIZED ? "12" : "120";

// Inputs large enough that a run takes a tenth of a second or more, made once by the real programs
// and linked into each run's folder.
const TempDir &large_input_folder() {
  // Being static, the folder outlives the single test and stays in place as the source of the hard
  // links that prepare_large() makes.
  static const TempDir folder;
  return folder;
}

const std::map<std::string, std::string> &large_inputs() {
  // If a step in this initialiser throws, the static stays unset and the next call tries again
  // from the start.
  static const std::map<std::string, std::string> inputs = [] {
    const TempDir &folder = large_input_folder();
    RunSpec spec;
    spec.program = program_path("scene_phantom");
    spec.args = {"ellipsoid", "big.BIM", "-size", scene_side, scene_side,
                 scene_side,  "-tilt",   "20",    "10"};
    spec.env = program_environment();
    spec.cwd = folder.path;
    if (run(spec).status != 0)
      throw std::runtime_error("scene_phantom could not make the large scene");
    std::string raw(400 * 400 * std::stoul(raw_slices), '\0');
    // A fixed multiplier gives varied bytes that are the same in each process. The product is
    // wider than a byte, and the cast keeps its bits 24 to 31: index 1 gives 158, index 2 gives
    // 60.
    for (size_t i = 0; i < raw.size(); ++i)
      raw[i] = static_cast<char>((i * 2654435761u) >> 24);
    write_file(folder.file("big.raw"), raw);
    // The bytes are held in memory as well as on disk, because damage() needs a reference that a
    // run writing through a hard link cannot alter.
    return std::map<std::string, std::string>{{"big.BIM", read_file(folder.file("big.BIM"))},
                                              {"big.raw", raw}};
  }();
  return inputs;
}

const std::vector<ProgramCase> long_cases = {
    {"morph", "morph", {"big.BIM", "out.BIM", "+27", "2"}, {"out.BIM"}, {}},
    {"iterop",
     "iterop",
     {"big.BIM", "out.BIM", "+27", "3"},
     {"out.BIM"},
     {{"big.BIM", "out.BIM", "+27", "1"}, {"big.BIM", "out.BIM", "+27", "2"}}},
    {"scene_import",
     "scene_import",
     {"--raw", "big.raw", "--size", "400", "400", raw_slices, "--bits", "8", "-o", "out.BIM"},
     {"out.BIM"},
     {}},
    {"scene_export", "scene_export", {"big.BIM", "-o", "out.nii.gz"}, {"out.nii.gz"}, {}},
    {"octant_axes", "octant_axes", {"big.BIM", "3", "out.BIM"}, {"out.BIM"}, {}},
};

void prepare_large(const std::string &folder, const ProgramCase &c) {
  // Linking spares a copy of the large inputs for each run, but it needs both folders on one
  // filesystem. The links share their data with the source, so a program that wrote to its input
  // in place would change it for later runs too.
  for (const auto &entry : large_inputs())
    std::filesystem::create_hard_link(large_input_folder().file(entry.first),
                                      folder + "/" + entry.first);
  for (const std::string &name : c.outputs)
    write_file(folder + "/" + name, old_destination(c));
}

RunSpec spec_of(const ProgramCase &c, const std::vector<std::string> &args,
                const std::string &folder) {
  RunSpec spec;
  spec.program = program_path(c.program);
  spec.args = args;
  spec.env = program_environment();
  spec.cwd = folder;
  return spec;
}

TEST(Interrupt, LeavesTheOldDestinationOrACompleteResultAndNoTemporaryFile) {
  std::ostringstream findings;
  for (const ProgramCase &c : long_cases) {
    Expected expected;
    for (const std::string &name : c.outputs)
      expected.kept[name] = {old_destination(c)};
    // The full run goes last on purpose: each pass overwrites took and expected.outputs, so both
    // end up describing the complete run. kept grows instead, and for iterop it holds the old text
    // and the results of 1, 2 and 3 iterations.
    std::vector<std::vector<std::string>> runs = c.partial_args;
    runs.push_back(c.args);
    std::chrono::duration<double> took{};
    for (const std::vector<std::string> &args : runs) {
      TempDir work;
      prepare_large(work.path, c);
      const auto start = std::chrono::steady_clock::now();
      const FaultRun done = run(spec_of(c, args, work.path));
      took = std::chrono::steady_clock::now() - start;
      ASSERT_EQ(done.status, 0) << c.name << ": " << done.err;
      for (const std::string &name : c.outputs) {
        expected.outputs[name] = read_file(work.file(name));
        expected.kept[name].push_back(expected.outputs[name]);
      }
    }
    int sound = 0, tried = 0, interrupted = 0;
    for (int signal : {SIGINT, SIGTERM}) {
      for (double fraction : {0.2, 0.5, 0.8}) {
        TempDir work;
        prepare_large(work.path, c);
        const StartedRun started = start_run(spec_of(c, c.args, work.path));
        // The delay is scaled to the time measured without a signal: a run that took 1 s is
        // signalled after 0.2, 0.5 and 0.8 s. One that finishes sooner has status 0 and is held to
        // the complete result.
        std::this_thread::sleep_for(took * fraction);
        kill(started.pid, signal);
        const FaultRun done = finish_run(started);
        interrupted += done.status != 0;
        std::string found;
        // Dying of the signal that was sent is accepted, as 130 for SIGINT (128 + 2) or 143 for
        // SIGTERM (128 + 15), and so is an ordinary non-zero exit. Another signal, such as a crash
        // with 139, is a finding.
        if (done.timed_out || (done.signalled && done.status != 128 + signal))
          found += "ends with status " + std::to_string(done.status) + "; ";
        found += damage(c, done.status == 0, work.path, expected, large_inputs());
        ++tried;
        const std::string line = "  " + c.name + " " + strsignal(signal) + " after " +
                                 std::to_string(static_cast<int>(fraction * 100)) + "%: " + found +
                                 "status " + std::to_string(done.status) +
                                 ", stderr: " + done.err.substr(0, 200) + "\n";
        if (found.empty())
          ++sound;
        else
          findings << line;
      }
    }
    std::printf("%s interrupted: %d tried (%d ended before completing), %d sound\n", c.name.c_str(),
                tried, interrupted, sound);
  }
  // Findings are gathered and compared once at the end, so one bad case does not hide those after
  // it.
  EXPECT_EQ(findings.str(), "");
}

} // namespace
