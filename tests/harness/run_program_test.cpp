/*
 * Checks the process runner against small system programs, covering captured streams, environment
 * changes, death by signal, redirection to files and a large input.
 */
#include "run_program.h"

#include <gtest/gtest.h>

TEST(RunProgram, CapturesOutputErrorAndStatus) {
  RunOptions options;
  options.stdin_text = "hello\n";
  const ProgramRun run = run_program("/bin/sh", {"-c", "cat; echo oops >&2; exit 3"}, options);
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.out, "hello\n");
  EXPECT_EQ(run.err, "oops\n");
}

TEST(RunProgram, SetsAndUnsetsEnvironment) {
  RunOptions options;
  options.env = {"KORALIN_PROBE=set", "HOME"};
  // The shell prints "unset" for HOME only when the variable is missing, not when it is merely
  // empty.
  const ProgramRun run =
      run_program("/bin/sh", {"-c", "echo \"$KORALIN_PROBE:${HOME-unset}\""}, options);
  EXPECT_EQ(run.out, "set:unset\n");
}

TEST(RunProgram, ReportsASignalAsHighStatus) {
  const ProgramRun run = run_program("/bin/sh", {"-c", "kill -TERM $$"});
  EXPECT_TRUE(run.signalled);
  EXPECT_EQ(run.status, 128 + 15);
}

TEST(RunProgram, RedirectsStandardStreamsToFiles) {
  TempDir dir;
  // The explicit length keeps the zero byte, where a plain C string would stop after "a".
  write_file(dir.file("in"), std::string("a\0b", 3));
  RunOptions options;
  options.stdin_path = dir.file("in");
  options.stdout_path = dir.file("out");
  const ProgramRun run = run_program("/bin/cat", {}, options);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(read_file(dir.file("out")), std::string("a\0b", 3));
}

TEST(RunProgram, FeedsALargeInputWhileDrainingTheOutput) {
  RunOptions options;
  // One mebibyte exceeds a default Linux pipe buffer, so cat blocks on output unless reading and
  // feeding alternate.
  options.stdin_text = std::string(1 << 20, 'k');
  const ProgramRun run = run_program("/bin/cat", {}, options);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out.size(), options.stdin_text.size());
}
