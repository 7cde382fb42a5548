// Writing a file whole or not at all: the errors it tells apart, a failed close, and its interrupt
// handlers.
#include "output_file.h"

#include "folder_entries.h"
#include "run_program.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Returning early leaves out uncommitted; its destructor does whatever tidying is needed.
OutputError write_whole(const std::string &path, const std::string &text) {
  OutputFile out;
  const OutputError opened = open_output(path.c_str(), &out);
  if (opened != OutputError::none)
    return opened;
  std::fputs(text.c_str(), out.stream);
  return commit_output(&out);
}

} // namespace

// Which destinations are written, refused or left as they were is in the table that this writer
// shares with its twin (octant_axes/tests/output_twin_test.cpp); here, what only this one tells.
TEST(OutputFile, TellsARefusedDestinationFromOneBesideWhichNoFileCanBeMade) {
  TempDir dir;
  write_file(dir.file("target"), "target");
  ASSERT_EQ(symlink(dir.file("target").c_str(), dir.file("symlink").c_str()), 0);
  // The second hard link gives the file two names, so "target" itself is not among the
  // destinations tried below.
  ASSERT_EQ(link(dir.file("target").c_str(), dir.file("hardlink").c_str()), 0);
  ASSERT_EQ(mkdir(dir.file("folder").c_str(), 0755), 0);
  ASSERT_EQ(symlink(dir.file("folder").c_str(), dir.file("folderlink").c_str()), 0);
  ASSERT_EQ(symlink(dir.file("nowhere").c_str(), dir.file("dangling").c_str()), 0);
  for (const std::string &path : {dir.file("symlink"), dir.file("hardlink"), dir.file("folder"),
                                  dir.file("folderlink"), dir.file("dangling")})
    EXPECT_EQ(write_whole(path, "replacement"), OutputError::not_regular) << path;
  // One character more than the folder's file system allows in a name, so creation must fail;
  // "missing/out" fails because its folder does not exist.
  const std::string too_long(size_t(pathconf(dir.path.c_str(), _PC_NAME_MAX)) + 1, 'n');
  for (const std::string &path : {dir.file(too_long), dir.file("missing/out")})
    EXPECT_EQ(write_whole(path, "x"), OutputError::cannot_create) << path;
}

TEST(OutputFile, ADeviceThatRefusesTheBytesGivesTheSystemsReason) {
  OutputFile full;
  // On Linux /dev/full can be opened, but writes to it fail with ENOSPC. The short text stays in
  // the stream's buffer, so the failure appears only at the commit.
  ASSERT_EQ(open_output("/dev/full", &full), OutputError::none);
  std::fputs("no room", full.stream);
  EXPECT_EQ(commit_output(&full), OutputError::cannot_write);
  EXPECT_EQ(full.system_error, ENOSPC);
  EXPECT_EQ(with_system_reason(output_error_text(OutputError::cannot_write), full.system_error),
            "cannot be written (No space left on device)");
}

TEST(OutputFile, AFailedCloseOrAnAbandonedOutputLeavesTheOldFileAndNoTemporary) {
  TempDir dir;
  write_file(dir.file("old"), "old");
  {
    OutputFile out;
    ASSERT_EQ(open_output(dir.file("old").c_str(), &out), OutputError::none);
    std::fputs("half", out.stream);
    EXPECT_EQ(folder_entries(dir.path).size(), 2u); // the temporary file beside the destination
    // fclose succeeds and returns 0, so this closer really closes the stream yet answers false,
    // which stands for a failed finish.
    EXPECT_EQ(commit_output(&out, [](FILE *fp) { return std::fclose(fp) != 0; }),
              OutputError::cannot_write);
  }
  {
    // Leaves the scope without a commit, so the destructor alone has to remove the temporary file.
    OutputFile out;
    ASSERT_EQ(open_output(dir.file("old").c_str(), &out), OutputError::none);
    std::fputs("never committed", out.stream);
  }
  EXPECT_EQ(read_file(dir.file("old")), "old");
  EXPECT_EQ(folder_entries(dir.path), std::vector<std::string>{"old"});
}

namespace {

// Does nothing when called; the test only compares its address.
void note_signal(int) {}

} // namespace

TEST(OutputFile, ItsInterruptHandlersStandOnlyWhileAFileIsBeingWritten) {
  // A host process (a Python interpreter) keeps its own handlers between writes.
  struct sigaction mine {
  }, seen{};
  mine.sa_handler = note_signal;
  sigemptyset(&mine.sa_mask);
  struct sigaction previous[2];
  const int signals[2] = {SIGINT, SIGTERM};
  // Installed before any output is opened, so these are the handlers that must stand again
  // afterwards.
  for (int i = 0; i < 2; ++i)
    ASSERT_EQ(sigaction(signals[i], &mine, &previous[i]), 0);
  TempDir dir;
  {
    OutputFile out;
    ASSERT_EQ(open_output(dir.file("a").c_str(), &out), OutputError::none);
    // With no new action given, sigaction only reports the current one.
    sigaction(SIGINT, nullptr, &seen);
    EXPECT_NE(seen.sa_handler, note_signal);
    EXPECT_EQ(commit_output(&out), OutputError::none);
  }
  EXPECT_EQ(write_whole(dir.file("b"), "b"), OutputError::none);
  for (int i = 0; i < 2; ++i) {
    // A single call puts the test runner's handler back and reports the one it replaces, which
    // must be note_signal again after both writes.
    sigaction(signals[i], &previous[i], &seen);
    EXPECT_EQ(seen.sa_handler, note_signal) << signals[i];
  }
}
