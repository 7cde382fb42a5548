// Writing a file whole or not at all: which destinations are replaced, refused or made, and that
// nothing is left under a temporary name.
#include "output_file.h"

#include "folder_entries.h"
#include "run_program.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

OutputError write_whole(const std::string &path, const std::string &text) {
  OutputFile out;
  const OutputError opened = open_output(path.c_str(), &out);
  if (opened != OutputError::none)
    return opened;
  std::fputs(text.c_str(), out.stream);
  return commit_output(&out);
}

mode_t mode_of(const std::string &path) {
  struct stat st;
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

} // namespace

TEST(OutputFile, MakesANewFileWithTheUmasksModeAndKeepsTheModeOfAReplacedOne) {
  TempDir dir;
  const mode_t mask = umask(027);
  EXPECT_EQ(write_whole(dir.file("new"), "one"), OutputError::none);
  umask(mask);
  EXPECT_EQ(mode_of(dir.file("new")), 0640u);
  EXPECT_EQ(read_file(dir.file("new")), "one");

  write_file(dir.file("private"), "old patient data");
  ASSERT_EQ(chmod(dir.file("private").c_str(), 0600), 0);
  EXPECT_EQ(write_whole(dir.file("private"), "new"), OutputError::none);
  EXPECT_EQ(mode_of(dir.file("private")), 0600u);
  EXPECT_EQ(read_file(dir.file("private")), "new");
  EXPECT_EQ(folder_entries(dir.path), (std::vector<std::string>{"new", "private"}));
}

TEST(OutputFile, RefusesWhatIsNotARegularFileOfOneLinkAndLeavesItAsItWas) {
  TempDir dir;
  write_file(dir.file("target"), "target");
  ASSERT_EQ(symlink(dir.file("target").c_str(), dir.file("symlink").c_str()), 0);
  ASSERT_EQ(link(dir.file("target").c_str(), dir.file("hardlink").c_str()), 0);
  ASSERT_EQ(mkdir(dir.file("folder").c_str(), 0755), 0);
  ASSERT_EQ(symlink(dir.file("folder").c_str(), dir.file("folderlink").c_str()), 0);
  ASSERT_EQ(symlink(dir.file("nowhere").c_str(), dir.file("dangling").c_str()), 0);
  for (const std::string &path : {dir.file("symlink"), dir.file("hardlink"), dir.file("folder"),
                                  dir.file("folderlink"), dir.file("dangling")})
    EXPECT_EQ(write_whole(path, "replacement"), OutputError::not_regular) << path;
  EXPECT_EQ(read_file(dir.file("target")), "target");
  EXPECT_EQ(folder_entries(dir.path), (std::vector<std::string>{"dangling", "folder", "folderlink",
                                                                "hardlink", "symlink", "target"}));
  struct stat st;
  ASSERT_EQ(lstat(dir.file("symlink").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

// Devices and FIFOs, named directly or through a link, take the content as it is, once complete;
// nothing is made beside them and they stay what they were.
TEST(OutputFile, WritesDevicesAndFifosStraightThrough) {
  TempDir dir;
  ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
  ASSERT_EQ(symlink(dir.file("fifo").c_str(), dir.file("fifolink").c_str()), 0);
  for (const std::string &path : {dir.file("fifo"), dir.file("fifolink")}) {
    std::string got;
    std::thread reader([&] { got = read_file(dir.file("fifo")); });
    EXPECT_EQ(write_whole(path, std::string(100000, 'x') + "end"), OutputError::none) << path;
    reader.join();
    EXPECT_EQ(got, std::string(100000, 'x') + "end") << path;
  }
  EXPECT_EQ(write_whole("/dev/null", "nothing"), OutputError::none);
  EXPECT_EQ(folder_entries(dir.path), (std::vector<std::string>{"fifo", "fifolink"}));
  EXPECT_TRUE(std::filesystem::is_fifo(dir.file("fifo")));

  OutputFile full;
  ASSERT_EQ(open_output("/dev/full", &full), OutputError::none);
  std::fputs("no room", full.stream);
  EXPECT_EQ(commit_output(&full), OutputError::cannot_write);
  EXPECT_EQ(full.system_error, ENOSPC);
  EXPECT_EQ(with_system_reason(output_error_text(OutputError::cannot_write), full.system_error),
            "cannot be written (No space left on device)");
}

TEST(OutputFile, TakesTheLongestNameTheFolderAllows) {
  TempDir dir;
  const std::string longest(size_t(pathconf(dir.path.c_str(), _PC_NAME_MAX)), 'n');
  EXPECT_EQ(write_whole(dir.file(longest), "long"), OutputError::none);
  EXPECT_EQ(folder_entries(dir.path), std::vector<std::string>{longest});
  EXPECT_EQ(write_whole(dir.file(longest + "n"), "too long"), OutputError::cannot_create);
  EXPECT_EQ(write_whole(dir.file("missing/out"), "x"), OutputError::cannot_create);
  EXPECT_EQ(folder_entries(dir.path), std::vector<std::string>{longest});
}

TEST(OutputFile, AFailedCloseOrAnAbandonedOutputLeavesTheOldFileAndNoTemporary) {
  TempDir dir;
  write_file(dir.file("old"), "old");
  {
    OutputFile out;
    ASSERT_EQ(open_output(dir.file("old").c_str(), &out), OutputError::none);
    std::fputs("half", out.stream);
    EXPECT_EQ(folder_entries(dir.path).size(), 2u); // the temporary file beside the destination
    EXPECT_EQ(commit_output(&out, [](FILE *fp) { return std::fclose(fp) != 0; }),
              OutputError::cannot_write);
  }
  {
    OutputFile out;
    ASSERT_EQ(open_output(dir.file("old").c_str(), &out), OutputError::none);
    std::fputs("never committed", out.stream);
  }
  EXPECT_EQ(read_file(dir.file("old")), "old");
  EXPECT_EQ(folder_entries(dir.path), std::vector<std::string>{"old"});
}

TEST(OutputFile, AnInterruptRemovesTheTemporaryFile) {
  TempDir dir;
  write_file(dir.file("old"), "old");
  for (const int signal_number : {SIGINT, SIGTERM}) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      OutputFile out;
      if (open_output(dir.file("old").c_str(), &out) == OutputError::none)
        std::raise(signal_number);
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << status;
    EXPECT_EQ(folder_entries(dir.path), std::vector<std::string>{"old"});
  }
}

namespace {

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
  for (int i = 0; i < 2; ++i)
    ASSERT_EQ(sigaction(signals[i], &mine, &previous[i]), 0);
  TempDir dir;
  {
    OutputFile out;
    ASSERT_EQ(open_output(dir.file("a").c_str(), &out), OutputError::none);
    sigaction(SIGINT, nullptr, &seen);
    EXPECT_NE(seen.sa_handler, note_signal);
    EXPECT_EQ(commit_output(&out), OutputError::none);
  }
  EXPECT_EQ(write_whole(dir.file("b"), "b"), OutputError::none);
  for (int i = 0; i < 2; ++i) {
    sigaction(signals[i], &previous[i], &seen);
    EXPECT_EQ(seen.sa_handler, note_signal) << signals[i];
  }
}
