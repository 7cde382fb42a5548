// Special files where a program expects a file to read: a FIFO without a writer, a folder, an
// endless device and a socket as scene, NIfTI image, raw voxels, names or colour file, report or
// data dictionary. Each run must end at once with a message naming the path, never wait or read on.
#include "fault_run.h"
#include "program_cases.h"
#include "run_checks.h"
#include "run_program.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// One input of one program; "@" in args stands for the special file.
struct InputCase {
  std::string name;
  std::string program;
  std::vector<std::string> args;
  bool names_the_path = true; // octant_axes has one fixed text for every input it cannot open
};

const std::vector<InputCase> input_cases = {
    {"octant_axes scene", "octant_axes", {"@", "2"}, false},
    {"octant_table scene", "octant_table", {"@"}},
    {"octant_table names", "octant_table", {"e.scene", "--labels", "--names", "@"}},
    {"scene_info scene", "scene_info", {"@"}},
    {"morph scene", "morph", {"@", "out.BIM", "-27", "2"}},
    {"iterop scene", "iterop", {"@", "out.BIM", "+7", "2"}},
    {"scene_view scene", "scene_view", {"@", "-o", "v.png"}},
    {"scene_view labels", "scene_view", {"e.scene", "-l", "@", "-o", "v.png"}},
    {"scene_view report", "scene_view", {"e.scene", "-a", "@", "-o", "v.png"}},
    {"scene_view colours", "scene_view", {"e.scene", "--labels", "--colors", "@", "-o", "v.png"}},
    {"scene_view names", "scene_view", {"e.scene", "--labels", "--names", "@", "-o", "v.png"}},
    {"scene_export scene", "scene_export", {"@", "-o", "x.nii.gz"}},
    {"scene_import nifti", "scene_import", {"--nifti", "@", "--bits", "16", "-o", "n.BIM"}},
    {"scene_import raw",
     "scene_import",
     {"--raw", "@", "--size", "8", "6", "4", "--bits", "8", "-o", "r.BIM"}},
    {"scene_phantom raw", "scene_phantom", {"raw:@", "p.scene", "-size", "8", "6", "4"}},
};

// A FIFO, a folder and a socket in folder, and /dev/zero; the socket stays bound while the
// record lives.
struct SpecialFiles {
  std::vector<std::string> paths;
  int socket_fd = -1;

  explicit SpecialFiles(const std::string &folder) {
    const std::string fifo = folder + "/fifo", sub = folder + "/folder", sock = folder + "/sock";
    if (mkfifo(fifo.c_str(), 0600) != 0 || mkdir(sub.c_str(), 0700) != 0)
      throw std::runtime_error("cannot make the FIFO or the folder");
    socket_fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    sock.copy(address.sun_path, sizeof address.sun_path - 1);
    if (socket_fd < 0 ||
        bind(socket_fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
      throw std::runtime_error("cannot bind a socket");
    paths = {fifo, sub, "/dev/zero", sock};
  }
  ~SpecialFiles() {
    close(socket_fd);
  }
  SpecialFiles(const SpecialFiles &) = delete;
  SpecialFiles &operator=(const SpecialFiles &) = delete;
};

std::vector<std::string> with_path(const std::vector<std::string> &args, const std::string &path) {
  std::vector<std::string> out;
  for (const std::string &arg : args) {
    const size_t at = arg.find('@');
    out.push_back(at == std::string::npos ? arg : arg.substr(0, at) + path + arg.substr(at + 1));
  }
  return out;
}

TEST(SpecialInput, EveryProgramRefusesASpecialFileAsInputAtOnceNamingIt) {
  for (const InputCase &c : input_cases) {
    TempDir work;
    put_fixtures(work.path);
    const SpecialFiles special(work.path);
    for (const std::string &path : special.paths) {
      RunSpec spec;
      spec.program = program_path(c.program);
      spec.args = with_path(c.args, path);
      spec.env = program_environment();
      spec.cwd = work.path;
      spec.time_limit = 5;
      const FaultRun done = run(spec);
      const std::string where = c.name + " on " + path;
      EXPECT_FALSE(done.timed_out) << where;
      EXPECT_FALSE(done.signalled) << where;
      EXPECT_NE(done.status, 0) << where;
      EXPECT_FALSE(done.err.empty()) << where;
      if (c.names_the_path) {
        EXPECT_NE(done.err.find(path), std::string::npos) << where << ": " << done.err;
      }
    }
  }
}

// A NIfTI header and image pair whose image file is the special file: scene_import opens that
// file itself, and refuses it as it would the header.
TEST(SpecialInput, TheImageFileOfANiftiPairIsRefusedToo) {
  TempDir work;
  put_fixtures(work.path);
  const SpecialFiles special(work.path);
  std::string header = fixture_files().at("small.nii").substr(0, 348);
  header.replace(344, 4, std::string("ni1\0", 4)); // a pair: the voxels are in pair.img
  header.replace(108, 4, std::string(4, '\0'));    // from its first byte
  write_file(work.file("pair.hdr"), header);
  for (const std::string &path : special.paths) {
    std::filesystem::remove(work.file("pair.img"));
    std::filesystem::create_symlink(path, work.file("pair.img"));
    RunSpec spec;
    spec.program = program_path("scene_import");
    spec.args = {"--nifti", "pair.hdr", "--bits", "16", "-o", "n.BIM"};
    spec.env = program_environment();
    spec.cwd = work.path;
    spec.time_limit = 5;
    const FaultRun done = run(spec);
    EXPECT_FALSE(done.timed_out) << path;
    EXPECT_EQ(done.status, 1) << path;
    EXPECT_NE(done.err.find("pair.img is not a regular file"), std::string::npos)
        << path << ": " << done.err;
  }
}

// Every program of the fault suite with its data dictionaries in a folder whose scene
// dictionary is one of the special files: it ends with a message, or succeeds as it would
// without them when it reads no header; octant_table and scene_info name the dictionaries.
TEST(SpecialInput, ASpecialFileAsDataDictionaryEndsEveryRunWithAMessage) {
  TempDir dictionaries;
  const SpecialFiles special(dictionaries.path);
  std::filesystem::create_directory(dictionaries.file("FILES"));
  for (const auto &entry : std::filesystem::directory_iterator(KORALIN_DICTIONARY_DIR "/FILES"))
    std::filesystem::copy(entry.path(),
                          dictionaries.file("FILES/" + entry.path().filename().string()));
  const std::string scene_dictionary = dictionaries.file("FILES/SCENE_V1.0.SPC");
  for (const std::string &path : special.paths) {
    std::filesystem::remove(scene_dictionary);
    std::filesystem::create_symlink(path, scene_dictionary);
    for (const ProgramCase &c : program_cases()) {
      Expected expected;
      std::string why;
      ASSERT_TRUE(expected_results(c, program_environment(), &expected, &why)) << why;
      TempDir work;
      prepare_folder(work.path, c);
      RunSpec spec;
      spec.program = program_path(c.program);
      spec.args = c.args;
      spec.env = program_environment();
      spec.env.push_back("KORALIN_ENV=" + dictionaries.path);
      spec.cwd = work.path;
      spec.time_limit = 5;
      const FaultRun done = run(spec);
      EXPECT_EQ(unsound(c, done, work.path, expected), "") << c.name << " with " << path;
      if (c.program == "octant_table" || c.program == "scene_info") {
        EXPECT_NE(done.err.find("dictionar"), std::string::npos) << c.name << ": " << done.err;
      }
    }
  }
}

// octant_table and the tools say that the dictionaries are missing when they are, not that the
// scene is unreadable.
TEST(SpecialInput, MissingDictionariesAreNamedAsTheCause) {
  TempDir empty;
  const std::vector<std::vector<std::string>> runs = {{"octant_table", "e.scene"},
                                                      {"scene_info", "e.scene"},
                                                      {"morph", "e.scene", "o.BIM", "-7", "2"},
                                                      {"scene_export", "e.scene", "-o", "x.nii"}};
  for (const std::vector<std::string> &args : runs) {
    TempDir work;
    put_fixtures(work.path);
    RunSpec spec;
    spec.program = program_path(args[0]);
    spec.args.assign(args.begin() + 1, args.end());
    spec.env = program_environment();
    spec.env.push_back("KORALIN_ENV=" + empty.path);
    spec.cwd = work.path;
    const FaultRun done = run(spec);
    EXPECT_NE(done.status, 0) << args[0];
    EXPECT_NE(done.err.find("dictionaries"), std::string::npos) << args[0] << ": " << done.err;
  }
}

} // namespace
