/*
 * Runs the built morph program as a child process on small scenes and checks the exit status, the
 * message, the voxels, the header bytes and what is left in the folder. A test fills a VoxelGrid,
 * stores it through the library's own header and scene writers, runs morph on the file and reads
 * the result back with the library's reader. Expected values are worked out by hand, except in the
 * last test, which compares iterop with a chain of morph runs. Parent and child each need
 * KORALIN_ENV: the scene helpers set it here, the run options set it for the child.
 */
#include "new_scene_header.h"
#include "scene_file.h"

#include "run_program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sys/stat.h>

namespace {

RunOptions with_dictionaries() {
  RunOptions options;
  options.env = {"KORALIN_ENV=" KORALIN_DICTIONARY_DIR};
  return options;
}

ProgramRun morph(const std::vector<std::string> &args) {
  return run_program(MORPH_BIN, args, with_dictionaries());
}

// Returns void because ASSERT_EQ needs that. A failed assertion leaves only this helper, so the
// calling test goes on. The store is declared before the header and outlives its use, since header
// fields can point into it.
void write_scene_file(const std::string &path, const VoxelGrid &v) {
  setenv("KORALIN_ENV", KORALIN_DICTIONARY_DIR, 1);
  SceneHeaderStore store;
  SceneLayout layout{v.width, v.height, v.slices, v.bits, 1, 1, 1, 0, 1, "fixture"};
  const FileHeader h = make_scene_header(layout, &store);
  ASSERT_EQ(write_scene(path.c_str(), h, v), SceneError::none);
}

// Uses EXPECT_EQ, as a function with a result cannot use ASSERT_EQ; after a failed read the caller
// still gets a grid, which may be empty.
VoxelGrid read_scene_file(const std::string &path) {
  setenv("KORALIN_ENV", KORALIN_DICTIONARY_DIR, 1);
  FileHeader h;
  int rc = 0;
  VoxelGrid v{};
  EXPECT_EQ(read_scene(path.c_str(), &h, &rc, &v), SceneError::none) << path;
  return v;
}

long header_length(const std::string &path) {
  FILE *fp = std::fopen(path.c_str(), "rb");
  long length = -1;
  EXPECT_EQ(KGetHeaderLength(fp, &length), K_OK);
  std::fclose(fp);
  return length;
}

// Skips names that start with a dot, so "." and ".." do not count, and neither does any other
// hidden name.
size_t entry_count(const std::string &dir) {
  size_t n = 0;
  DIR *d = opendir(dir.c_str());
  while (const dirent *e = readdir(d))
    n += e->d_name[0] != '.';
  closedir(d);
  return n;
}

} // namespace

TEST(MorphCli, AppliesEachOperationToScenesOfEachDepth) {
  TempDir dir;
  // One byte per voxel even at 1 bit: 5 * 5 * 3 = 75.
  VoxelGrid dot{5, 5, 3, 1, std::vector<uint8_t>(75, 0), {}};
  // Index 37, at x 2, y 2, z 1. The voxel has a neighbour on every side, so no neighbourhood is
  // cut by the border and the number of set voxels after dilation equals the neighbourhood's size.
  dot.bytes[(1 * 5 + 2) * 5 + 2] = 1; // the middle of the middle slice
  VoxelGrid grey{3, 1, 1, 8, {10, 200, 30}, {}};
  // 60000 lies above the signed 16-bit range, so a signed comparison would give wrong results. The
  // second slice of 7s shows whether slices mix: "-7" turns the first voxel into min(1000, 60000,
  // 7) = 7, while the in-slice "-5" leaves it at 1000.
  VoxelGrid deep{3, 1, 2, 16, {}, {1000, 60000, 5, 7, 7, 7}};
  write_scene_file(dir.file("dot.BIM"), dot);
  write_scene_file(dir.file("grey.IM0"), grey);
  write_scene_file(dir.file("deep.IM0"), deep);

  struct Case {
    const char *source, *operation;
    std::vector<uint8_t> bytes;  // expected 1- or 8-bit voxels, or
    std::vector<uint16_t> words; // expected 16-bit voxels
    size_t set_voxels;           // for the 1-bit dot: the neighbourhood's size
  };
  const std::vector<Case> cases = {{"dot.BIM", "+5", {}, {}, 5},
                                   {"dot.BIM", "+9", {}, {}, 9},
                                   {"dot.BIM", "+7", {}, {}, 7},
                                   {"dot.BIM", "+19", {}, {}, 19},
                                   {"dot.BIM", "+27", {}, {}, 27},
                                   {"dot.BIM", "-27", {}, {}, 0},
                                   {"grey.IM0", "+5", {200, 200, 200}, {}, 0},
                                   {"grey.IM0", "-9", {10, 10, 30}, {}, 0},
                                   {"deep.IM0", "+7", {}, {60000, 60000, 60000, 1000, 60000, 7}, 0},
                                   {"deep.IM0", "-7", {}, {7, 5, 5, 7, 7, 5}, 0},
                                   {"deep.IM0", "-5", {}, {1000, 5, 5, 7, 7, 7}, 0}};
  for (const Case &c : cases) {
    // The same name serves every case, so each run after the first has to replace an existing
    // file.
    const std::string out = dir.file("out");
    const ProgramRun run = morph({dir.file(c.source), out, c.operation, "2"});
    ASSERT_EQ(run.status, 0) << c.source << " " << c.operation << ": " << run.err;
    EXPECT_EQ(run.err, "");
    const VoxelGrid result = read_scene_file(out);
    if (!c.bytes.empty())
      EXPECT_EQ(result.bytes, c.bytes) << c.source << " " << c.operation;
    else if (!c.words.empty())
      EXPECT_EQ(result.words, c.words) << c.source << " " << c.operation;
    else
      EXPECT_EQ(size_t(std::count(result.bytes.begin(), result.bytes.end(), 1)), c.set_voxels)
          << c.operation;
    // The header travels unchanged: same bytes up to the data.
    const long length = header_length(out);
    EXPECT_EQ(read_file(out).substr(0, size_t(length)),
              read_file(dir.file(c.source)).substr(0, size_t(length)));
  }
}

TEST(MorphCli, MayWriteOverItsOwnSource) {
  TempDir dir;
  // With "+5" only the in-row neighbours of the 9 exist in this single row, which gives 9, 9, 9,
  // 0.
  write_scene_file(dir.file("s.IM0"), VoxelGrid{4, 1, 1, 8, {0, 9, 0, 0}, {}});
  ASSERT_EQ(morph({dir.file("s.IM0"), dir.file("s.IM0"), "+5", "2"}).status, 0);
  EXPECT_EQ(read_scene_file(dir.file("s.IM0")).bytes, (std::vector<uint8_t>{9, 9, 9, 0}));
  // One entry means that the result took the source's name and no second file stayed beside it.
  EXPECT_EQ(entry_count(dir.path), 1u);
}

TEST(MorphCli, RefusesBadInputWithAMessageAndKeepsTheDestination) {
  TempDir dir;
  write_scene_file(dir.file("good.IM0"), VoxelGrid{2, 2, 1, 8, {1, 2, 3, 4}, {}});
  write_file(dir.file("text"), "not an image file\n");
  write_file(dir.file("keep"), "precious");
  ASSERT_EQ(mkdir(dir.file("dir").c_str(), 0755), 0);
  SceneHeaderStore store;
  // Declares 4 bits per voxel. No voxels are written, because open_source checks the geometry
  // before it measures the data.
  const FileHeader four = make_scene_header(SceneLayout{2, 2, 1, 4, 1, 1, 1, 0, 15, ""}, &store);
  FILE *fp = std::fopen(dir.file("four.IM0").c_str(), "wb+");
  char group[8], element[8];
  KWriteHeader(fp, &four, group, element);
  ASSERT_EQ(KCloseData(fp), K_OK);

  // A 4-D header of one empty stack whose dimension item then says 3: its slice count item holds
  // two values where one belongs (a missing type 1 item, result 104), while its one slice location
  // reads as valid, which the header writer would refuse outright.
  SceneHeaderStore store4;
  FileHeader odd = make_scene_header(SceneLayout{2, 2, 1, 8, 1, 1, 1, 0, 255, ""}, &store4);
  odd.scn.dimension = 4;
  odd.scn.domain_valid = odd.scn.measurement_unit_valid = 0;
  store4.num_of_subscenes = {1, 0};
  // The assignment above may move the list's storage, so the header's pointer is taken afresh.
  odd.scn.num_of_subscenes = store4.num_of_subscenes.data();
  fp = std::fopen(dir.file("odd.IM0").c_str(), "wb+");
  KWriteHeader(fp, &odd, group, element);
  ASSERT_EQ(KCloseData(fp), K_OK);
  std::string bytes = read_file(dir.file("odd.IM0"));
  // The length is given because the text holds zero bytes, the first of which would otherwise end
  // it.
  const std::string dimension4("\x00\x29\x00\x10\x00\x00\x00\x02\x00\x04", 10);
  // Must stop the test here: npos + 9 wraps round to 8, and the next line would change an
  // unrelated byte.
  ASSERT_NE(bytes.find(dimension4), std::string::npos);
  bytes[bytes.find(dimension4) + 9] = 3;
  write_file(dir.file("odd.IM0"), bytes);

  const std::string good = dir.file("good.IM0"), keep = dir.file("keep");
  const std::string whole = read_file(good);
  // The slice needs 2 * 2 = 4 bytes and 3 remain; 3 / 4 rounds down to 0 whole slices, fewer than
  // the 1 declared.
  write_file(dir.file("short.IM0"), whole.substr(0, whole.size() - 1));
  // Grouped by where morph gives up: the first four fail in parse_morph_request, the next five in
  // open_source and the last two in open_output. The text is looked for anywhere in the output, so
  // a part of the message is enough.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{good, keep, "+6", "2"}, "Usage: morph <source> <destination> <operation> <mode>\n"},
      {{good, keep, "5", "2"}, "Usage: morph"},
      {{good, keep, "+5", "3"}, "Usage: morph"},
      {{good, keep, "+5"}, "Usage: morph"},
      {{dir.file("none"), keep, "+5", "2"}, "none: cannot be opened\n"},
      {{dir.file("text"), keep, "+5", "2"}, "text: is not a readable file of the image format"},
      {{dir.file("four.IM0"), keep, "+5", "2"}, "has a voxel depth other than 1, 8 or 16 bits\n"},
      {{dir.file("odd.IM0"), keep, "+5", "2"},
       "odd.IM0: is not a readable file of the image format (header result 104)\n"},
      {{dir.file("short.IM0"), keep, "+5", "2"}, "short.IM0: holds less data than its header"},
      {{good, dir.file("missing/out"), "+5", "2"}, "missing/out: cannot be created\n"},
      {{good, dir.file("dir"), "+5", "2"}, "dir: exists and is not a regular file"}};
  for (const auto &[args, message] : cases) {
    const ProgramRun run = morph(args);
    EXPECT_EQ(run.status, 1) << args[2];
    EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(read_file(keep), "precious");
    // The seven are good.IM0, text, keep, dir, four.IM0, odd.IM0 and short.IM0.
    EXPECT_EQ(entry_count(dir.path), 7u) << "a partial file was left behind";
  }
}

// Two stacks of 3x3 slices, of 2 and 3 slices: a voxel set (or a hole) at the middle of the last
// slice of the first stack reaches the slice before it, never the first slice of the next stack.
TEST(MorphCli, WorksStackByStackInAFourDimensionalScene) {
  TempDir dir;
  // 1 bit goes through the packed words and 8 bits through plain values, two separate paths in
  // morph_stacks.
  for (const int bits : {1, 8}) {
    for (const bool dilate : {true, false}) {
      VoxelGrid v{3, 3, 5, bits, std::vector<uint8_t>(45, dilate ? 0 : 1), {}};
      // Index 13 is the middle of slice 1, the last slice of the first stack.
      v.bytes[9 + 4] = dilate ? 1 : 0;
      SceneHeaderStore store;
      FileHeader h =
          make_scene_header(SceneLayout{3, 3, 5, bits, 1, 1, 1, 0, 1, "two stacks"}, &store);
      h.scn.dimension = 4;
      h.scn.domain_valid = h.scn.measurement_unit_valid = 0;
      // The number of stacks, then the slices of each: 2 + 3 = 5, the grid's slice count.
      store.num_of_subscenes = {2, 2, 3};
      store.loc_of_subscenes = {0, 1, 0, 1, 0, 1, 2};
      h.scn.num_of_subscenes = store.num_of_subscenes.data();
      h.scn.loc_of_subscenes = store.loc_of_subscenes.data();
      const std::string in = dir.file("4d.IM0"), out = dir.file("out.IM0");
      ASSERT_EQ(write_scene(in.c_str(), h, v), SceneError::none);
      // "7" takes the slices beside as read, while "27" takes their squares from a second ring, so
      // both rings are tried at the stack's end.
      for (const char *size : {"7", "27"}) {
        const std::string op = std::string(dilate ? "+" : "-") + size;
        const ProgramRun run = morph({in, out, op, "2"});
        ASSERT_EQ(run.status, 0) << run.err;
        const VoxelGrid result = read_scene_file(out);
        ASSERT_EQ(result.slices, 5);
        const uint8_t changed = dilate ? 1 : 0;
        const std::string where = std::to_string(bits) + " bits " + op;
        EXPECT_EQ(result.bytes[4], changed) << where; // the slice before, in the same stack
        EXPECT_EQ(result.bytes[9 + 4], changed) << where;
        // Voxel 18 = 2 * 9 is the first of the second stack. A leak between stacks would show at
        // voxel 22, the middle of its first slice.
        for (size_t i = 18; i < 45; ++i)
          EXPECT_NE(result.bytes[i], changed) << where << " voxel " << i;
      }
    }
  }
}

TEST(MorphCli, IteropRunningMorphThreeTimesEqualsThreeRunsByHand) {
#ifndef ITEROP_BIN
  GTEST_SKIP() << "iterop is not part of this build";
#else
  TempDir dir;
  // A voxel that grows and a hole that widens, each well short of filling the scene in 3 runs.
  VoxelGrid grow{9, 8, 6, 1, std::vector<uint8_t>(9 * 8 * 6, 0), {}};
  // In three runs the hole spreads by 3 within its slice, to x and y 1 to 7, which still fits in 9
  // columns and 8 rows.
  VoxelGrid shrink{9, 8, 6, 1, std::vector<uint8_t>(9 * 8 * 6, 1), {}};
  grow.bytes[(1 * 8 + 1) * 9 + 1] = 1;
  shrink.bytes[(3 * 8 + 4) * 9 + 4] = 0;
  write_scene_file(dir.file("grow.BIM"), grow);
  write_scene_file(dir.file("shrink.BIM"), shrink);
  for (const auto &[input, operation] :
       {std::pair{"grow.BIM", "+19"}, std::pair{"shrink.BIM", "-5"}}) {
    std::string source = dir.file(input);
    // Each run reads the result of the one before, so hand3.BIM holds three applications.
    for (int r = 1; r <= 3; ++r) {
      const std::string destination = dir.file("hand" + std::to_string(r) + ".BIM");
      ASSERT_EQ(morph({source, destination, operation, "2"}).status, 0);
      source = destination;
    }
    RunOptions options = with_dictionaries();
    const std::string bin = MORPH_BIN;
    // Puts the folder of the tested morph first, so that a lookup by name finds it ahead of any
    // installed one.
    options.env.push_back("PATH=" + bin.substr(0, bin.rfind('/')) + ":/usr/bin:/bin");
    const ProgramRun run =
        run_program(ITEROP_BIN, {dir.file(input), dir.file("out.BIM"), operation, "3"}, options);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(read_file(dir.file("out.BIM")), read_file(dir.file("hand3.BIM"))) << operation;
    // Shows that the third run still changed something; otherwise an iterop that stopped after two
    // runs would pass as well.
    EXPECT_NE(read_file(dir.file("hand3.BIM")), read_file(dir.file("hand2.BIM"))) << operation;
    EXPECT_FALSE(std::ifstream(dir.file("out_morphTEMP.BIM")).good());
  }
#endif
}
