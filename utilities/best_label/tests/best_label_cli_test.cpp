// End-to-end tests of best_label: the real binary, its output, messages and statuses.
#include "run_program.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string kBin = BEST_LABEL_BIN;
const std::string kUsage = "Usage: best_label <label> ... <FP> ... <FN> ...\n";
const std::string kInvalid = "Invalid FP or FN value.\n";

struct Case {
  std::vector<std::string> args;
  std::string out;
};

TEST(BestLabel, PrintsTheFrontierAndTheBestLabel) {
  const std::vector<Case> cases = {
      // Of the two labels with FP 0.2 only the one with FN 0.3 is examined; d's FN is not below it.
      {{"a", "b", "c", "d", "0.1", "0.2", "0.2", "0.3", "0.5", "0.4", "0.3", "0.6"},
       "a\nc\nbest: c\n"},
      // FN exactly 1 is valid but never printed.
      {{"x", "y", "0.1", "0.5", "1", "0.2"}, "y\nbest: y\n"},
      // All FN 1: nothing is printed and the first label is best.
      {{"p", "q", "r", "0.3", "0.1", "0.2", "1", "1", "1"}, "best: p\n"},
      // The first label stays best unless a printed one is strictly closer to (0, 0).
      {{"first", "second", "0", "2", "1", "0.1"}, "second\nbest: first\n"},
      {{"A", "B", "0.3", "0.4", "0.4", "0.3"}, "A\nB\nbest: A\n"},
      // FP above 1 is accepted.
      {{"u", "v", "5", "2.5", "0.2", "0.1"}, "v\nbest: v\n"},
      // Values are read as "%lf" reads them.
      {{"a", "b", "0.5abc", " 0.7", "0.2", "1e-1"}, "a\nb\nbest: a\n"},
      // Equal in FP and FN: the earlier label on the command line is examined.
      {{"p", "q", "0.2", "0.2", "0.3", "0.3"}, "p\nbest: p\n"},
      // A later FN that is not strictly smaller is not printed.
      {{"s", "t", "0.1", "0.2", "0.3", "0.3"}, "s\nbest: s\n"},
  };
  for (const Case &c : cases) {
    const ProgramRun run = run_program(kBin, c.args);
    EXPECT_EQ(run.status, 0) << c.out;
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, "");
  }
}

TEST(BestLabel, RefusesInvalidValuesWithoutOutput) {
  const std::vector<std::vector<std::string>> cases = {
      {"a", "b", "0.1", "0.2", "0.3", "1.5"},   {"a", "b", "-0.1", "0.2", "0.3", "0.4"},
      {"a", "b", "0.1", "0.2", "-0.01", "0.4"}, {"a", "b", "0.1", "abc", "0.3", "0.4"},
      {"a", "b", "0.1", "0.2", "0.3", ""},      {"a", "b", "nan", "0.2", "0.3", "0.4"},
      {"a", "b", "0.1", "0.2", "0.3", "nan"},   {"a", "b", "0.1", "0.2", "0.3", "inf"},
  };
  for (const auto &args : cases) {
    const ProgramRun run = run_program(kBin, args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, kInvalid);
  }
}

TEST(BestLabel, WrongArgumentCountsGetTheUsageText) {
  const std::vector<std::string> nine = {"a", "b", "c", "1", "2", "3", "0.1", "0.2", "0.3"};
  for (std::size_t count : {0, 1, 3, 5, 7, 8}) {
    const ProgramRun run =
        run_program(kBin, std::vector<std::string>(nine.begin(), nine.begin() + count));
    EXPECT_EQ(run.status, 1) << count;
    EXPECT_EQ(run.out, "") << count;
    EXPECT_EQ(run.err, kUsage) << count;
  }
}

TEST(BestLabel, AnOutputThatCannotBeWrittenIsOneMessageAndStatusOne) {
  const std::vector<std::string> args = {"a", "b", "0.1", "0.2", "0.3", "0.1"};
  RunOptions full;
  full.stdout_path = "/dev/full";
  const ProgramRun to_full = run_program(kBin, args, full);
  EXPECT_EQ(to_full.status, 1);
  EXPECT_EQ(to_full.err, "best_label: cannot write to standard output: No space left on device\n");
  std::vector<std::string> closing = {"-c", "exec \"$0\" \"$@\" >&-", kBin};
  closing.insert(closing.end(), args.begin(), args.end());
  const ProgramRun to_closed = run_program("/bin/sh", closing);
  EXPECT_EQ(to_closed.status, 1);
  EXPECT_EQ(to_closed.err, "best_label: cannot write to standard output: Bad file descriptor\n");
}

} // namespace
