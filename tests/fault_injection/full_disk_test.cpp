// Every program on a filesystem that is full: each must fail with a message and keep the old
// destination as it was. Needs root, to mount a small tmpfs; skipped otherwise.
#include "fault_run.h"
#include "program_cases.h"
#include "run_checks.h"
#include "run_program.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/mount.h>
#include <unistd.h>

namespace {

// A small tmpfs at a fresh folder, unmounted at the end of the scope.
struct SmallTmpfs {
  TempDir outer;
  std::string path = outer.file("disk");
  std::string why_not; // empty when mounted

  SmallTmpfs() {
    std::filesystem::create_directory(path);
    if (mount("tmpfs", path.c_str(), "tmpfs", 0, "size=4m,mode=0755") != 0)
      why_not = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
  }
  ~SmallTmpfs() {
    if (why_not.empty())
      umount2(path.c_str(), MNT_DETACH);
  }
  SmallTmpfs(const SmallTmpfs &) = delete;
  SmallTmpfs &operator=(const SmallTmpfs &) = delete;

  // Takes every page that is left.
  void fill(const std::string &name) const {
    const int fd = open((path + "/" + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    const std::string block(65536, 'f');
    for (size_t size = block.size(); size > 0; size /= 2)
      while (write(fd, block.data(), size) == static_cast<ssize_t>(size)) {
      }
    close(fd);
  }
};

TEST(FullDisk, EveryProgramFailsWithAMessageAndKeepsTheOldDestination) {
  if (geteuid() != 0)
    GTEST_SKIP() << "a full filesystem is made by mounting a small tmpfs, which needs root";
  std::ostringstream findings;
  for (const ProgramCase &c : program_cases()) {
    Expected expected;
    std::string why;
    if (!expected_results(c, program_environment(), &expected, &why)) {
      std::printf("%s: not tried on a full disk: %s\n", c.name.c_str(), why.c_str());
      continue;
    }
    SmallTmpfs disk;
    if (!disk.why_not.empty())
      GTEST_SKIP() << disk.why_not;
    prepare_folder(disk.path, c);
    // Standard output goes to the full disk too, so programs that only print are tried as well.
    write_file(disk.path + "/stdout.txt", "");
    disk.fill("filler");
    RunSpec spec;
    spec.program = program_path(c.program);
    spec.args = c.args;
    spec.env = program_environment();
    spec.cwd = disk.path;
    spec.stdout_path = disk.path + "/stdout.txt";
    const FaultRun done = run(spec);
    expected.out = ""; // standard output went to the disk, not to the run's record
    std::string found = unsound(c, done, disk.path, expected, {"stdout.txt", "filler"});
    if (done.status == 0)
      found += "succeeds on a full disk; ";
    std::printf("%s on a full disk: %s\n", c.name.c_str(), found.empty() ? "sound" : found.c_str());
    if (!found.empty())
      findings << "  " << c.name << ": " << found << "status " << done.status
               << ", stderr: " << done.err.substr(0, 200) << "\n";
  }
  EXPECT_EQ(findings.str(), "");
}

} // namespace
