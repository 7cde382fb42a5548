// The two writers that put a file in place whole or not at all: the scene layer's output file and
// octant_axes' landmark image, which may not link the scene layer and so repeats it. One table of
// destinations runs through both, so neither can drift from the other.
#include "landmark_image.h"
#include "output_file.h"

#include "folder_entries.h"
#include "run_program.h"
#include "scene_file_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// What a write came to. The landmark image does not tell a refused destination from one beside
// which no file can be made; both are "not made".
enum class Outcome { written, not_made, not_written, abandoned };

// How a write ends: finished, given up by the caller, or cut off by a signal.
enum class Ending { finish, abandon, sigint, sigterm };

struct Writer {
  const char *name;
  Outcome (*write)(const std::string &path, Ending ending);
  std::string content; // what a finished write leaves at a new destination
};

const std::string kText = std::string(100000, 'x') + "end"; // more than a pipe holds at once

Outcome write_output_file(const std::string &path, Ending ending) {
  OutputFile out;
  if (open_output(path.c_str(), &out) != OutputError::none)
    return Outcome::not_made;
  std::fputs(kText.c_str(), out.stream);
  if (ending == Ending::sigint || ending == Ending::sigterm)
    std::raise(ending == Ending::sigint ? SIGINT : SIGTERM);
  if (ending == Ending::abandon) {
    abandon_output(&out);
    return Outcome::abandoned;
  }
  return commit_output(&out) == OutputError::none ? Outcome::written : Outcome::not_written;
}

// One marked voxel in a scene of 4 x 3 x 2; the header is made once, so every image is the same.
const SceneFixture &landmark_input() {
  static SceneFixture s;
  static const bool made = (make_scene_fixture(4, 3, 2, 8, &s), true);
  (void)made;
  return s;
}

Outcome write_landmark_image(const std::string &path, Ending ending) {
  const SceneGeometry g{4, 3, 2, 1, 1, {0, 1}};
  LandmarkImage image{};
  if (create_landmark_image(path.c_str(), landmark_input().header, g, &image) != Failure::none) {
    abandon_landmark_image(&image, false);
    return Outcome::not_made;
  }
  const double sums[3] = {2, 1, 0};
  mark_landmark(&image, 1, sums);
  if (ending == Ending::sigint || ending == Ending::sigterm)
    std::raise(ending == Ending::sigint ? SIGINT : SIGTERM);
  if (ending == Ending::abandon) {
    abandon_landmark_image(&image, false);
    return Outcome::abandoned;
  }
  return finish_landmark_image(&image) == Failure::none ? Outcome::written : Outcome::not_written;
}

std::vector<Writer> writers() {
  setenv("KORALIN_ENV", KORALIN_DICTIONARY_DIR, 1); // the landmark header's dictionaries
  TempDir dir;
  write_landmark_image(dir.file("reference"), Ending::finish);
  return {{"output file", write_output_file, kText},
          {"landmark image", write_landmark_image, read_file(dir.file("reference"))}};
}

mode_t mode_of(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The kind of what the name itself is (a link is a link), 0 when nothing is there.
mode_t kind_of(const std::string &path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 ? st.st_mode & S_IFMT : 0;
}

// A folder in which no file can be made: one without write permission, or where that does not
// stop the caller (root), a folder of /proc.
std::string unwritable_folder(const TempDir &dir) {
  const std::string folder = dir.file("locked");
  mkdir(folder.c_str(), 0555);
  return access(folder.c_str(), W_OK) == 0 ? "/proc/self" : folder;
}

struct DestinationCase {
  const char *name;
  // Makes what stands at the destination in dir (beside "old", a file holding "old" that must
  // stay so unless it is the destination) and returns the destination.
  std::string (*make)(const TempDir &dir);
  Ending ending;
  Outcome outcome;
  mode_t mode; // of the written destination, 0 when not checked; the umask is 022
};

const DestinationCase kDestinations[] = {
    {"a new file", [](const TempDir &d) { return d.file("out"); }, Ending::finish, Outcome::written,
     0644},
    {"an existing file, replaced with its mode",
     [](const TempDir &d) {
       chmod(d.file("old").c_str(), 0600);
       return d.file("old");
     },
     Ending::finish, Outcome::written, 0600},
    {"the longest name the folder takes",
     [](const TempDir &d) {
       return d.file(std::string(size_t(pathconf(d.path.c_str(), _PC_NAME_MAX)), 'n'));
     },
     Ending::finish, Outcome::written, 0644},
    {"a name longer than the folder takes",
     [](const TempDir &d) {
       return d.file(std::string(size_t(pathconf(d.path.c_str(), _PC_NAME_MAX)) + 1, 'n'));
     },
     Ending::finish, Outcome::not_made, 0},
    {"a file in a missing folder", [](const TempDir &d) { return d.file("missing/out"); },
     Ending::finish, Outcome::not_made, 0},
    {"a file in an unwritable folder",
     [](const TempDir &d) { return unwritable_folder(d) + "/out"; }, Ending::finish,
     Outcome::not_made, 0},
    {"a folder",
     [](const TempDir &d) {
       mkdir(d.file("folder").c_str(), 0755);
       return d.file("folder");
     },
     Ending::finish, Outcome::not_made, 0},
    {"a symbolic link to a file",
     [](const TempDir &d) {
       symlink(d.file("old").c_str(), d.file("link").c_str());
       return d.file("link");
     },
     Ending::finish, Outcome::not_made, 0},
    {"a symbolic link to a folder",
     [](const TempDir &d) {
       mkdir(d.file("folder").c_str(), 0755);
       symlink(d.file("folder").c_str(), d.file("link").c_str());
       return d.file("link");
     },
     Ending::finish, Outcome::not_made, 0},
    {"a dangling symbolic link",
     [](const TempDir &d) {
       symlink(d.file("nowhere").c_str(), d.file("link").c_str());
       return d.file("link");
     },
     Ending::finish, Outcome::not_made, 0},
    {"a hard-linked file",
     [](const TempDir &d) {
       link(d.file("old").c_str(), d.file("second").c_str());
       return d.file("old");
     },
     Ending::finish, Outcome::not_made, 0},
    {"a FIFO",
     [](const TempDir &d) {
       mkfifo(d.file("fifo").c_str(), 0600);
       return d.file("fifo");
     },
     Ending::finish, Outcome::written, 0600},
    {"a symbolic link to a FIFO",
     [](const TempDir &d) {
       mkfifo(d.file("fifo").c_str(), 0600);
       symlink(d.file("fifo").c_str(), d.file("link").c_str());
       return d.file("link");
     },
     Ending::finish, Outcome::written, 0600},
    {"/dev/null", [](const TempDir &) { return std::string("/dev/null"); }, Ending::finish,
     Outcome::written, 0},
    {"/dev/full", [](const TempDir &) { return std::string("/dev/full"); }, Ending::finish,
     Outcome::not_written, 0},
    {"an existing file, the write abandoned", [](const TempDir &d) { return d.file("old"); },
     Ending::abandon, Outcome::abandoned, 0},
    {"an existing file, the write interrupted by SIGINT",
     [](const TempDir &d) { return d.file("old"); }, Ending::sigint, Outcome::not_written, 0},
    {"a new file, the write interrupted by SIGTERM", [](const TempDir &d) { return d.file("out"); },
     Ending::sigterm, Outcome::not_written, 0},
};

// Runs the write in a child that the signal ends; the child must die of it.
Outcome interrupted(const Writer &w, const std::string &path, Ending ending) {
  const pid_t child = fork();
  if (child == 0) {
    w.write(path, ending);
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  const int expected = ending == Ending::sigint ? SIGINT : SIGTERM;
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == expected) << status;
  return Outcome::not_written;
}

TEST(OutputTwins, EveryDestinationIsWrittenOrLeftAsItWasAlikeByBothWriters) {
  const mode_t mask = umask(022);
  for (const Writer &w : writers()) {
    for (const DestinationCase &c : kDestinations) {
      SCOPED_TRACE(std::string(w.name) + ", " + c.name);
      TempDir dir;
      write_file(dir.file("old"), "old");
      const std::string path = c.make(dir);
      const bool inside = std::filesystem::path(path).parent_path() == dir.path;
      const mode_t kind = kind_of(path);
      std::vector<std::string> entries = folder_entries(dir.path);
      struct stat target;
      const bool fifo = stat(path.c_str(), &target) == 0 && S_ISFIFO(target.st_mode);
      std::string through_fifo;
      std::thread reader;
      if (fifo)
        reader = std::thread([&] { through_fifo = read_file(path); });
      const bool signal = c.ending == Ending::sigint || c.ending == Ending::sigterm;
      EXPECT_EQ(signal ? interrupted(w, path, c.ending) : w.write(path, c.ending), c.outcome);
      if (fifo)
        reader.join();

      const bool written = c.outcome == Outcome::written;
      if (written && fifo) {
        EXPECT_EQ(through_fifo, w.content);
      } else if (written && inside) {
        EXPECT_EQ(read_file(path), w.content);
      }
      EXPECT_EQ(read_file(dir.file("old")), written && path == dir.file("old") ? w.content : "old");
      if (c.mode != 0) {
        EXPECT_EQ(mode_of(path), c.mode);
      }
      // What stood there is still what it was (a link stays a link), nothing is left under a
      // temporary name, and the only new entry is a file written in the folder.
      if (kind != 0) {
        EXPECT_EQ(kind_of(path), kind);
      }
      if (written && inside && kind == 0)
        entries.push_back(std::filesystem::path(path).filename());
      std::sort(entries.begin(), entries.end());
      EXPECT_EQ(folder_entries(dir.path), entries);
    }
  }
  umask(mask);
}

} // namespace
