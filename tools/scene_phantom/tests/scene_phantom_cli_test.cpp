// scene_phantom end to end: its refusals, and the scenes it writes read back through the library.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "imagelib.h"
#include "run_program.h"

namespace {

const std::string kDictionaryEnv = std::string("KORALIN_ENV=") + KORALIN_DICTIONARY_DIR;

// Runs the built program with env as the one entry of RunOptions::env. The default points it at
// the dictionary folder; a test passes another string to make that lookup fail.
ProgramRun scene_phantom(const std::vector<std::string> &args,
                         const std::string &env = kDictionaryEnv) {
  RunOptions options;
  options.env = {env};
  return run_program(SCENE_PHANTOM_BIN, args, options);
}

TEST(ScenePhantomCli, RefusesBadCommandLinesWithAReason) {
  TempDir dir;
  const std::string out = dir.file("out");
  // Each reason is the expected start of standard error. An empty one, for too few arguments,
  // matches any text, so those two cases check only the exit status and the usage line.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{}, ""},
      {{"ellipsoid"}, ""},
      {{"cube", out}, "scene_phantom: unknown shape 'cube'\n"},
      {{"ellipsoid", out, "-size", "4", "4"}, "scene_phantom: -size needs numbers\n"},
      {{"ellipsoid", out, "-size", "4", "0", "4"},
       "scene_phantom: -size needs whole numbers from 1 to 32767\n"},
      {{"ellipsoid", out, "-bits", "12"}, "scene_phantom: -bits must be 1, 8 or 16\n"},
      {{"ellipsoid", out, "-spacing", "0"},
       "scene_phantom: pixel sizes and slice spacing must be above 0\n"},
      {{"ellipsoid", out, "-value", "256"},
       "scene_phantom: -value must be a whole number from 1 to the largest value of the depth\n"},
      {{"torus", out, "-bits", "1", "-ramp"}, "scene_phantom: -ramp needs 8 or 16 bits\n"},
      {{"blobs", out, "-radii", "0", "2", "0"}, "scene_phantom: -radii must be above 0\n"},
      {{"blobs", out, "-twist"}, "scene_phantom: unknown option '-twist'\n"},
  };
  for (const auto &[args, reason] : cases) {
    const ProgramRun run = scene_phantom(args);
    EXPECT_EQ(run.status, 1) << ::testing::PrintToString(args);
    EXPECT_EQ(run.err.substr(0, reason.size()), reason) << ::testing::PrintToString(args);
    EXPECT_NE(run.err.find("Usage: scene_phantom <shape> <out_file> [options]\n"),
              std::string::npos)
        << ::testing::PrintToString(args);
  }
  // Files that cannot be used are no command-line errors: the reason alone.
  const std::vector<std::pair<std::vector<std::string>, std::string>> file_cases = {
      {{"raw:" + dir.file("none"), out}, "scene_phantom: " + dir.file("none") + ": cannot be opened\n"},
      {{"blobs", dir.file("none/out")},
       "scene_phantom: cannot create " + dir.file("none/out") + "\n"},
  };
  for (const auto &[args, reason] : file_cases) {
    const ProgramRun run = scene_phantom(args);
    EXPECT_EQ(run.status, 1) << reason;
    // Whole-text equality also proves that no usage text was printed, which a prefix comparison
    // would let through.
    EXPECT_EQ(run.err, reason);
  }
}

// A run that fails after the command line leaves the destination as it was and nothing beside it.
TEST(ScenePhantomCli, AFailedRunKeepsTheOldDestination) {
  TempDir dir;
  const std::string out = dir.file("out"), raw = dir.file("raw");
  write_file(out, "precious");
  write_file(raw, std::string(250, '\1')); // two and a half slices of 10 x 10
  // The folder holds just the two files written above, so KORALIN_ENV is set but leads to no
  // dictionary; the message must name the variable.
  const ProgramRun no_env = scene_phantom({"blobs", out}, "KORALIN_ENV=" + dir.path);
  EXPECT_EQ(no_env.status, 1);
  EXPECT_NE(no_env.err.find("KORALIN_ENV"), std::string::npos) << no_env.err;
  // Three slices of 10 x 10 need 300 bytes and the file has 250.
  const ProgramRun short_raw = scene_phantom({"raw:" + raw, out, "-size", "10", "10", "3"});
  EXPECT_EQ(short_raw.status, 1);
  EXPECT_EQ(short_raw.err, "scene_phantom: " + raw + " holds fewer than 3 slices\n");
  EXPECT_EQ(read_file(out), "precious");
  const ProgramRun folder = scene_phantom({"blobs", dir.path});
  EXPECT_EQ(folder.status, 1);
  EXPECT_NE(folder.err.find("is not a regular file"), std::string::npos) << folder.err;
  // Two slices need 200 bytes, so the 50 left over are no error. With no -bits given, the voxels
  // are expected as one byte each at the very end of the file.
  EXPECT_EQ(scene_phantom({"raw:" + raw, out, "-size", "10", "10", "2"}).status, 0);
  EXPECT_EQ(read_file(out).substr(read_file(out).size() - 200), std::string(200, '\1'));
}

// The header and voxels of a scene file written with 8 or 16 bits.
struct ReadScene {
  FileHeader header;
  std::vector<unsigned> voxels;
};

// voxels must be the product of the three scene lengths. Depths other than 16 are read as one byte
// per voxel, so a 1-bit scene does not fit. The checks are EXPECT because ASSERT needs a function
// returning void.
ReadScene read_back(const std::string &path, int voxels) {
  ReadScene s;
  FILE *fp = std::fopen(path.c_str(), "rb");
  char group[6], element[6];
  EXPECT_EQ(KReadHeader(fp, &s.header, group, element), K_MISSING_TYPE2);
  EXPECT_EQ(KSeekData(fp, 0), K_OK);
  int read = 0;
  if (s.header.scn.num_of_bits == 16) {
    std::vector<unsigned short> words(voxels);
    EXPECT_EQ(KReadData(words.data(), 2, voxels, fp, &read), K_OK);
    s.voxels.assign(words.begin(), words.end());
  } else {
    std::vector<unsigned char> bytes(voxels);
    EXPECT_EQ(KReadData(bytes.data(), 1, voxels, fp, &read), K_OK);
    s.voxels.assign(bytes.begin(), bytes.end());
  }
  std::fclose(fp);
  return s;
}

TEST(ScenePhantomCli, WritesTheAskedGeometryAndWeights) {
  TempDir dir;
  const std::string path = dir.file("ball");
  // The three spacings differ, so mixed-up axes would show, and each radius ends between two voxel
  // centres, so rounding cannot decide a voxel. 40000 is above 32767 and would not survive being
  // taken for a signed 16-bit value.
  ASSERT_EQ(scene_phantom({"ellipsoid", path,      "-size",  "9",    "7",        "5",      "-bits",
                           "16",        "-pixel",  "0.5",    "2",    "-spacing", "3",      "-first",
                           "10",        "-origin", "1",      "2",    "3",        "-radii", "1.6",
                           "4.5",       "4.5",     "-value", "40000"})
                .status,
            0);
  // The program run above got this variable through RunOptions; read_back calls the library in
  // this process, so it is set here before the first read.
  setenv("KORALIN_ENV", KORALIN_DICTIONARY_DIR, 1);
  const ReadScene s = read_back(path, 9 * 7 * 5);
  const SceneRecord &scn = s.header.scn;
  EXPECT_EQ(std::make_tuple(scn.xysize[0], scn.xysize[1], scn.num_of_subscenes[0], scn.num_of_bits),
            std::make_tuple(short{9}, short{7}, short{5}, short{16}));
  EXPECT_EQ(std::make_pair(scn.xypixsz[0], scn.xypixsz[1]), std::make_pair(0.5f, 2.0f));
  EXPECT_EQ(std::vector<float>(scn.loc_of_subscenes, scn.loc_of_subscenes + 5),
            (std::vector<float>{10, 13, 16, 19, 22}));
  EXPECT_EQ(std::vector<float>(scn.domain, scn.domain + 3), (std::vector<float>{1, 2, 3}));
  // Centred at (2, 6, 16): along x columns 1 to 7 (up to 1.6 away), along y rows 1 to 5, along z
  // slices 1 to 3.
  auto at = [&](int x, int y, int z) { return s.voxels[(z * 7 + y) * 9 + x]; };
  EXPECT_EQ(at(4, 3, 2), 40000u);
  // Column 1 is 1.5 from the centre, (1.5 / 1.6)^2 = 0.88, inside; column 0 is 2 away, (2 / 1.6)^2
  // = 1.56, outside.
  EXPECT_EQ(at(1, 3, 2), 40000u);
  EXPECT_EQ(at(0, 3, 2), 0u);
  EXPECT_EQ(at(4, 1, 2), 40000u);
  EXPECT_EQ(at(4, 0, 2), 0u);
  // Both slices lie 3 from the centre, (3 / 4.5)^2 = 0.44. Object voxels hold 40000 and the others
  // 0, so 80000 needs both.
  EXPECT_EQ(at(4, 3, 1) + at(4, 3, 3), 80000u);
  EXPECT_EQ(at(4, 3, 0), 0u);
}

} // namespace
