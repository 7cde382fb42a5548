// End-to-end tests of octant_axes: the real program on scene files written by the tests.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "run_program.h"
#include "scene_file_fixture.h"

namespace {

// This string is the whole environment that octant_axes and scene_phantom hand to run_program
// unless a test passes another one. relaxed_dictionary starts from the same folder, so its copy
// differs from this dictionary by the requirement types it changes.
const std::string kDictionaryEnv = std::string("KORALIN_ENV=") + KORALIN_DICTIONARY_DIR;
// The tests compare this with the whole of standard error, so a change of wording or spacing in
// the program has to be made here too.
const char kUsage[] = "Usage: octant_axes <in_file> <nlevels> [<out_BIM>]\n";

// The env argument replaces the default entry instead of joining it. A test can therefore point
// the program at another dictionary folder, or pass the bare name "KORALIN_ENV" to run it without
// a value.
ProgramRun octant_axes(const std::vector<std::string> &args,
                       const std::string &env = kDictionaryEnv) {
  RunOptions options;
  options.env = {env};
  return run_program(OCTANT_AXES_BIN, args, options);
}

ProgramRun scene_phantom(const std::vector<std::string> &args) {
  RunOptions options;
  options.env = {kDictionaryEnv};
  return run_program(SCENE_PHANTOM_BIN, args, options);
}

// One block of the report, as printed.
struct Block {
  // The defaults of -1 keep a heading that failed to parse from passing for the root, which is
  // level 0 sector 0.
  int level = -1;
  int child = -1;
  double centre[3] = {};
  double scale = 0;
  double eigenvalues[3] = {};
  // Eigenvector k takes the three entries from 3 * k on, so the unit axes read 1, 0, 0, 0, 1, 0,
  // 0, 0, 1.
  double axes[9] = {};
};

// Parses a report; verbose says whether blocks have 7 lines. Fails the test on a line that does
// not match its place in the block.
std::vector<Block> parse_report(const std::string &out, bool verbose) {
  std::vector<Block> blocks;
  std::istringstream in(out);
  std::string line;
  int at = 0;
  while (std::getline(in, line)) {
    // The position in the block comes from the running line count alone. In a verbose report the
    // eighth line has at == 7, and 7 % 7 == 0 opens the second block. The very first line has
    // place 0 as well, so blocks.back() below has a block to refer to.
    const int place = at++ % (verbose ? 7 : 2);
    if (place == 0)
      blocks.emplace_back();
    Block &b = blocks.back();
    const char *l = line.c_str();
    double *a = b.axes;
    int matched = 0;
    switch (place) {
    // A blank in a sscanf format matches a run of white space of whatever length, so these
    // patterns check words and numbers but not the column alignment. Tests that care about the
    // exact layout compare the output text itself.
    case 0:
      matched = std::sscanf(l, "Level %d sector %d", &b.level, &b.child) == 2;
      break;
    case 1:
      matched = std::sscanf(l, "Center                  -> (%lf, %lf, %lf)", &b.centre[0],
                            &b.centre[1], &b.centre[2]) == 3;
      break;
    case 2:
      matched = std::sscanf(l, "Scale Measure           -> %lf", &b.scale) == 1;
      break;
    case 3:
      matched = std::sscanf(l, "Eigenvalues             -> {%lf, %lf, %lf}", &b.eigenvalues[0],
                            &b.eigenvalues[1], &b.eigenvalues[2]) == 3;
      break;
    default:
      // Places 4 to 6 are the three eigenvector lines. Place 5 gives k = 1, the label "Eigenvector
      // 2" and the entries a[3] to a[5].
      const int k = place - 4;
      const std::string label =
          "Eigenvector " + std::to_string(k + 1) + "           -> (%lf, %lf, %lf)";
      matched = std::sscanf(l, label.c_str(), &a[3 * k], &a[3 * k + 1], &a[3 * k + 2]) == 3;
    }
    // The failure is not fatal: parsing goes on and the caller still gets its blocks, with
    // defaults where nothing matched. Since at has already been advanced, the number in the
    // message counts from 1.
    EXPECT_TRUE(matched) << "line " << at << ": " << line;
  }
  // A report cut off in the middle of a block leaves a remainder here, even when each line it does
  // have matched.
  EXPECT_EQ(at % (verbose ? 7 : 2), 0) << "the report ends inside a block";
  return blocks;
}

// Counts line ends, so a last line without its newline is missed. parse_report would accept such a
// line, because getline returns it all the same.
int count_lines(const std::string &text) {
  int n = 0;
  for (char c : text)
    n += c == '\n';
  return n;
}

// A scene of one voxel of weight 1 at column 2, row 3 of slice 0 with pixel sizes 0.5 and 2.0 and
// slice location 10.
void single_voxel_scene(SceneFixture *s) {
  // The expected centre is (2 * 0.5, 3 * 2.0, 10) = (1, 6, 10). Each factor is exact in binary and
  // the results survive printing with six decimals, so the test can compare them with equality.
  make_scene_fixture(5, 5, 2, 8, s);
  s->header.scn.xypixsz[0] = 0.5f;
  s->header.scn.xypixsz[1] = 2.0f;
  s->lists.loc_of_subscenes = {10.0f, 11.0f};
  set_voxel(s, 2, 3, 0, 1);
}

// A small tilted ellipsoid with voxels of several weights, so every sector of three levels has
// voxels of its own.
std::string write_ellipsoid(const TempDir &dir, const std::string &name, int bits = 8) {
  // The value 1 fits every depth, including one bit, so the same object can be written at 1, 8 and
  // 16 bits. A failed run is reported with EXPECT because ASSERT cannot be used in a function that
  // returns a value.
  const std::string path = dir.file(name);
  const ProgramRun made =
      scene_phantom({"ellipsoid", path, "-size", "24", "20", "16", "-bits", std::to_string(bits),
                     "-radii", "9", "6", "5", "-tilt", "30", "20", "-value", "1"});
  EXPECT_EQ(made.status, 0) << made.err;
  return path;
}

TEST(OctantAxesCli, CommandLineErrorsPrintTheUsage) {
  TempDir dir;
  const std::string scene = write_ellipsoid(dir, "scene");
  // The scene itself is valid, so the arguments are the sole cause of failure. In {scene, "2",
  // "-v", "out"} the flag is not last and counts as an ordinary argument, which makes four; in the
  // last case three arguments are too many even after the final "-v" is taken off.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {scene},
      {scene, "-v"}, // with two arguments "-v" is nlevels, and no number
      {scene, "2", "-v", "out"},
      {scene, "abc"},
      {scene, "0"},
      {scene, "-2"},
      {scene, "2", dir.file("out"), "extra"},
      {scene, "2", dir.file("out"), "extra", "-v"},
  };
  for (const auto &args : cases) {
    const ProgramRun run = octant_axes(args);
    EXPECT_EQ(run.status, 255) << ::testing::PrintToString(args);
    EXPECT_EQ(run.err, kUsage) << ::testing::PrintToString(args);
    EXPECT_EQ(run.out, "");
  }
}

// Leading blanks are skipped and the number ends at the first character that is no digit, so "2.9"
// means 2 and is not rounded to 3. Two levels give 1 + 8 = 9 blocks, where three would give 73.
TEST(OctantAxesCli, NlevelsIsTheNumberAtTheStartOfItsArgument) {
  TempDir dir;
  const std::string scene = write_ellipsoid(dir, "scene");
  for (const char *levels : {"2abc", " 2", "2.9"}) {
    const ProgramRun run = octant_axes({scene, levels});
    EXPECT_EQ(run.status, 0) << levels << ": " << run.err;
    EXPECT_EQ(parse_report(run.out, false).size(), 9u) << levels;
  }
}

TEST(OctantAxesCli, OneLevelPrintsTheWholeObjectOnly) {
  TempDir dir;
  const ProgramRun run = octant_axes({write_ellipsoid(dir, "scene"), "1"});
  EXPECT_EQ(run.status, 0) << run.err;
  // Two lines make one block without the verbose flag, so the root's children cannot have been
  // printed.
  EXPECT_EQ(count_lines(run.out), 2);
  const std::vector<Block> blocks = parse_report(run.out, false);
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].level, 0);
  EXPECT_EQ(blocks[0].child, 0);
}

TEST(OctantAxesCli, BlocksFollowThePreorderOfTheSectorTree) {
  TempDir dir;
  const std::string scene = write_ellipsoid(dir, "scene");

  const ProgramRun two = octant_axes({scene, "2", "-v"});
  EXPECT_EQ(two.status, 0) << two.err;
  EXPECT_EQ(count_lines(two.out), 9 * 7);
  const std::vector<Block> level1 = parse_report(two.out, true);
  ASSERT_EQ(level1.size(), 9u);
  EXPECT_EQ(std::make_pair(level1[0].level, level1[0].child), std::make_pair(0, 0));
  for (int k = 0; k < 8; ++k)
    EXPECT_EQ(std::make_pair(level1[1 + k].level, level1[1 + k].child), std::make_pair(1, k));

  const ProgramRun three = octant_axes({scene, "3"});
  EXPECT_EQ(three.status, 0) << three.err;
  const std::vector<Block> blocks = parse_report(three.out, false);
  // Three levels hold 1 + 8 + 64 = 73 sectors. The size is asserted because the loop below indexes
  // all of them.
  ASSERT_EQ(blocks.size(), 73u);
  // 0 root; 1 child 0; 2..9 its children; 10 child 1 of the root; 11..18 its children; ...
  for (int n = 0; n < 73; ++n) {
    // After the root, each child of the root opens a run of nine blocks: itself and its own eight
    // children. Block 10 has (10 - 1) % 9 == 0, so it is level 1, child 9 / 9 = 1; block 11 is
    // level 2, child (11 - 2) % 9 = 0.
    const int level = n == 0 ? 0 : (n - 1) % 9 == 0 ? 1 : 2;
    const int child = n == 0 ? 0 : level == 1 ? (n - 1) / 9 : (n - 2) % 9;
    EXPECT_EQ(std::make_pair(blocks[n].level, blocks[n].child), std::make_pair(level, child))
        << "block " << n;
  }
  // These two pairs are written out by hand around the step from one subtree to the next, so they
  // do not depend on the formula in the loop.
  EXPECT_EQ(std::make_pair(blocks[9].level, blocks[9].child), std::make_pair(2, 7));
  EXPECT_EQ(std::make_pair(blocks[10].level, blocks[10].child), std::make_pair(1, 1));
}

TEST(OctantAxesCli, VerboseFlagCountsOnlyAtTheEnd) {
  TempDir dir;
  const std::string scene = write_ellipsoid(dir, "scene");
  const ProgramRun run = octant_axes({scene, "2", dir.file("out"), "-v"});
  EXPECT_EQ(run.status, 0) << run.err;
  // Parsing as seven-line blocks proves that the trailing "-v" took effect, and the file checked
  // next proves that the third argument was still taken as the output path.
  EXPECT_EQ(parse_report(run.out, true).size(), 9u);
  EXPECT_FALSE(read_file(dir.file("out")).empty());
}

TEST(OctantAxesCli, SingleVoxelHasItsPositionAndUnitAxesAtEveryLevel) {
  TempDir dir;
  SceneFixture s;
  single_voxel_scene(&s);
  // K_MISSING_TYPE2 is the normal result of writing a fixture, since its header leaves out some
  // type 2 items. The file is complete enough for the program to accept it, as the run below
  // shows.
  ASSERT_EQ(write_scene_fixture(dir.file("scene"), s), K_MISSING_TYPE2);
  const ProgramRun run = octant_axes({dir.file("scene"), "2", "-v"});
  EXPECT_EQ(run.status, 0) << run.err;
  // A covariance of zeros must not cause an eigenvector notice either, so standard error has to
  // stay empty.
  EXPECT_EQ(run.err, "");
  // The voxel lies at its own centre, so it belongs to all eight children.
  for (const Block &b : parse_report(run.out, true)) {
    EXPECT_EQ(std::vector<double>(b.centre, b.centre + 3), (std::vector<double>{1.0, 6.0, 10.0}));
    EXPECT_EQ(b.scale, 0.0);
    EXPECT_EQ(std::vector<double>(b.eigenvalues, b.eigenvalues + 3), std::vector<double>(3, 0.0));
    EXPECT_EQ(std::vector<double>(b.axes, b.axes + 9),
              (std::vector<double>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
  }
}

TEST(OctantAxesCli, SixteenBitWeightsAreUnsigned) {
  TempDir dir;
  SceneFixture s;
  make_scene_fixture(8, 2, 1, 16, &s);
  // 40000 does not fit a signed 16-bit number and would read as -25536. The true centre is (40000
  // + 140000) / 60000 = 3; the signed reading would give 114464 / -5536, about -20.7.
  set_voxel(&s, 1, 0, 0, 40000);
  set_voxel(&s, 7, 0, 0, 20000);
  ASSERT_EQ(write_scene_fixture(dir.file("scene"), s), K_MISSING_TYPE2);
  const ProgramRun run = octant_axes({dir.file("scene"), "1"});
  EXPECT_EQ(run.status, 0) << run.err;
  const std::vector<Block> blocks = parse_report(run.out, false);
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_NEAR(blocks[0].centre[0], (40000.0 * 1 + 20000.0 * 7) / 60000.0, 1e-6);
}

TEST(OctantAxesCli, DepthsOneEightAndSixteenGiveTheSameReport) {
  TempDir dir;
  std::vector<std::string> reports;
  for (int bits : {1, 8, 16}) {
    const ProgramRun run =
        octant_axes({write_ellipsoid(dir, "scene" + std::to_string(bits), bits), "3", "-v"});
    EXPECT_EQ(run.status, 0) << bits << ": " << run.err;
    reports.push_back(run.out);
  }
  // The comparisons below would also hold for three empty reports, so one of them is first shown
  // to have all 73 blocks.
  EXPECT_EQ(parse_report(reports[0], true).size(), 73u);
  EXPECT_EQ(reports[0], reports[1]);
  EXPECT_EQ(reports[0], reports[2]);
}

TEST(OctantAxesCli, DomainOriginShiftsCentresButNotAxes) {
  TempDir dir;
  std::vector<std::vector<Block>> reports;
  // Only the first coordinate of the origin changes between the two scenes. The second and third
  // centre coordinates and the axes must therefore agree exactly as printed.
  for (const char *origin : {"0", "100"}) {
    const std::string path = dir.file(std::string("scene") + origin);
    ASSERT_EQ(scene_phantom({"blobs", path, "-size", "20", "16", "12", "-origin", origin, "0", "0",
                             "-tilt", "15", "0"})
                  .status,
              0);
    const ProgramRun run = octant_axes({path, "2", "-v"});
    EXPECT_EQ(run.status, 0) << run.err;
    reports.push_back(parse_report(run.out, true));
  }
  ASSERT_EQ(reports[0].size(), 9u);
  ASSERT_EQ(reports[1].size(), 9u);
  for (size_t n = 0; n < 9; ++n) {
    // Each printed value is rounded to six decimals and may be off by 0.5e-6, so the difference of
    // two can be off by 1e-6. The tolerance leaves some room above that.
    EXPECT_NEAR(reports[1][n].centre[0], reports[0][n].centre[0] + 100, 2e-6) << n;
    EXPECT_EQ(reports[1][n].centre[1], reports[0][n].centre[1]) << n;
    EXPECT_EQ(reports[1][n].centre[2], reports[0][n].centre[2]) << n;
    EXPECT_EQ(std::vector<double>(reports[1][n].axes, reports[1][n].axes + 9),
              std::vector<double>(reports[0][n].axes, reports[0][n].axes + 9))
        << n;
  }
}

// Copies the source tree's scene dictionary into dir with the requirement types of the named
// fields replaced by "3", so that headers without them are read without a type-1 report.
std::string relaxed_dictionary(const TempDir &dir, const std::vector<std::string> &fields) {
  std::istringstream in(read_file(std::string(KORALIN_DICTIONARY_DIR) + "/FILES/SCENE_V1.0.SPC"));
  std::string out, line;
  while (std::getline(in, line)) {
    // A dictionary line is taken as four words: group, element, type and name. Anything after the
    // fourth is dropped when the line is put together again with single blanks.
    std::istringstream words(line);
    std::string group, element, type, name;
    words >> group >> element >> type >> name;
    for (const std::string &f : fields)
      if (name == f)
        type = "3";
    out += group + " " + element + " " + type + " " + name + "\n";
  }
  // KORALIN_ENV names the folder that contains FILES, not FILES itself, so the copy repeats that
  // layout and the root is what gets returned.
  const std::string root = dir.file("dictionary");
  std::filesystem::create_directories(root + "/FILES");
  write_file(root + "/FILES/SCENE_V1.0.SPC", out);
  return root;
}

// Replaces every occurrence of from in the file at path by to (of the same length).
void patch_file(const std::string &path, const std::string &from, const std::string &to) {
  std::string bytes = read_file(path);
  // The first match in the file is the one replaced, so the pattern must be specific enough to hit
  // the intended place. If there is none, ASSERT leaves this helper before the file is rewritten,
  // but the calling test goes on. Equal lengths keep the lengths and offsets stored in the file
  // valid.
  const size_t at = bytes.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  bytes.replace(at, from.size(), to);
  write_file(path, bytes);
}

struct FailureCase {
  const char *name;
  std::vector<std::string>
      args; // "SCENE" is the scene path, "DIR/" a prefix of the temporary folder
  const char *message;
  int status;
};

// Each broken scene is the good one with a single change, so a message can be traced to its cause.
// Both the text and the status are compared exactly, and standard output must stay empty, which
// shows that no part of a report is printed before a failure is found.
TEST(OctantAxesCli, EveryFailureHasItsMessageAndStatus) {
  TempDir dir;
  const std::string nifti = dir.file("brain.nii.gz");
  write_file(nifti, std::string(352, '\0')); // no header of the format: only scene_import reads it
  SceneFixture good;
  make_scene_fixture(4, 4, 3, 8, &good);
  set_voxel(&good, 1, 2, 1, 9);
  const std::string scene = dir.file("good");
  ASSERT_EQ(write_scene_fixture(scene, good), K_MISSING_TYPE2);

  // The change is applied after the voxel is set, so it can also wipe the voxels. Some changes
  // leave items out on purpose, so codes from K_MISSING_TYPE1 upwards count as written; other
  // results than those and K_OK mean that the scene file cannot be relied on.
  auto scene_with = [&](const std::string &name, auto change) {
    SceneFixture s;
    make_scene_fixture(4, 4, 3, 8, &s);
    set_voxel(&s, 1, 2, 1, 9);
    change(&s);
    const std::string path = dir.file(name);
    const int rc = write_scene_fixture(path, s);
    EXPECT_TRUE(rc == K_OK || rc >= K_MISSING_TYPE1) << name << ": " << rc;
    return path;
  };
  const std::string type1 =
      scene_with("type1", [](SceneFixture *s) { s->header.gen.data_type = 1; });
  // Clearing the valid flag leaves the item out of the file, which is a different case from
  // writing a bad size as the negative scene does.
  const std::string no_size =
      scene_with("no_size", [](SceneFixture *s) { s->header.scn.xysize_valid = 0; });
  const std::string depth12 =
      scene_with("depth12", [](SceneFixture *s) { s->header.scn.num_of_bits = 12; });
  const std::string negative =
      scene_with("negative", [](SceneFixture *s) { s->header.scn.xysize[1] = -4; });
  // 48 is 4 * 4 * 3 voxels of one byte each, and assigning them also clears the voxel set before.
  const std::string empty = scene_with("empty", [](SceneFixture *s) { s->voxels.assign(48, 0); });
  const std::string nan_pixel = scene_with("nan_pixel", [](SceneFixture *s) {
    s->header.scn.xypixsz[0] = std::numeric_limits<float>::quiet_NaN();
  });
  const std::string infinite_location = scene_with("infinite_location", [](SceneFixture *s) {
    // The bad value is at the last of the three slices, so a check of the first location alone
    // would not find it.
    s->lists.loc_of_subscenes[2] = -std::numeric_limits<float>::infinity();
  });
  // A header announcing 32767 x 32767 x 300 voxels (300 GiB), with no data behind it.
  SceneFixture huge;
  // The fixture is made with 1 x 1 slices and enlarged in the header alone. That gives it its 300
  // slice entries without this test having to allocate the announced voxels.
  make_scene_fixture(1, 1, 300, 8, &huge);
  huge.header.scn.xysize[0] = huge.header.scn.xysize[1] = 32767;
  huge.voxels.clear();
  ASSERT_EQ(write_scene_fixture(dir.file("huge"), huge), K_MISSING_TYPE2);
  const std::string shortened = dir.file("short");
  // Cutting five bytes off the end leaves the header whole, so the run gets as far as reading the
  // data before it fails.
  write_file(shortened, read_file(scene).substr(0, read_file(scene).size() - 5));
  write_file(dir.file("garbage"), "not a scene file at all");
  // The data group's length item with element 0x0001: the header reads, its groups do not scan.
  const std::string unscannable = dir.file("unscannable");
  write_file(unscannable, read_file(scene));
  // The patterns contain zero bytes, so their length is given explicitly; a string made from the
  // bare literal would end at the first of them.
  patch_file(unscannable, std::string("\x7f\xe0\x00\x00", 4), std::string("\x7f\xe0\x00\x01", 4));

  // Running out of memory and an empty object end with status 1, the other failures with 255. The
  // two large level counts differ in kind: 8^30 is 2^90 and overflows 64 bits, while 8^15 is 2^45,
  // which fits but is too much to allocate. "/dev/full" can be opened and fails on writing, unlike
  // the path in a missing folder.
  const std::vector<FailureCase> cases = {
      {"missing input", {dir.file("none"), "2"}, "Error in opening the files\n", 255},
      {"endless input", {"/dev/zero", "2"}, "Error in opening the files\n", 255},
      {"folder as input", {dir.path, "2"}, "Error in opening the files\n", 255},
      {"not a header", {dir.file("garbage"), "2"}, "Fatal error in reading header\n", 255},
      {"type 1 item absent", {no_size, "2"}, "Fatal error in reading header\n", 255},
      {"data type 1", {type1, "2"}, "Input file should be IMAGE0\n", 255},
      {"8^nlevels overflows", {scene, "30"}, "Out of memory.\n", 1},
      {"sector tables too big", {scene, "15"}, "Out of memory.\n", 1},
      {"depth 12", {depth12, "1"}, "Only scenes of 1, 8 or 16 bits per voxel can be read\n", 255},
      {"negative size", {negative, "1"}, "Scene size is not valid\n", 255},
      {"pixel width not a number",
       {nan_pixel, "1"},
       "Pixel sizes and slice locations must be finite\n",
       255},
      {"infinite slice location",
       {infinite_location, "1"},
       "Pixel sizes and slice locations must be finite\n",
       255},
      {"data cut short", {shortened, "2"}, "Could not read data\n", 255},
      {"groups do not scan", {unscannable, "2"}, "Could not read data\n", 255},
      {"output folder missing",
       {scene, "2", dir.file("none/out")},
       "Could not create output file.\n",
       255},
      {"output a full device", {scene, "2", "/dev/full"}, "Could not write data\n", 255},
      {"level image too big", {dir.file("huge"), "1"}, "Out of memory.\n", 1},
      {"all voxels 0", {empty, "2"}, "Object is empty!\n", 1},
      {"a NIfTI file", {nifti, "1"}, "This is a NIfTI file: import it with scene_import\n", 255},
  };
  for (const FailureCase &c : cases) {
    const ProgramRun run = octant_axes(c.args);
    EXPECT_EQ(run.err, c.message) << c.name;
    EXPECT_EQ(run.status, c.status) << c.name;
    EXPECT_EQ(run.out, "") << c.name;
  }

  // Without KORALIN_ENV the program finds the dictionaries beside its own folder, as an
  // installed one does; a KORALIN_ENV that names a folder without them is a header failure.
  EXPECT_EQ(octant_axes({scene, "1"}, "KORALIN_ENV").status, 0);
  // The folder exists but has no FILES in it. The run must fail here and not fall back to the
  // dictionaries beside the program, which would hide a wrong setting.
  const ProgramRun no_env = octant_axes({scene, "2"}, "KORALIN_ENV=" + dir.path);
  EXPECT_EQ(no_env.err, "Fatal error in reading header\n");
  EXPECT_EQ(no_env.status, 255);

  // File size limits that the landmark header does not fit in, or its data does not; writing
  // past them then fails instead of raising SIGXFSZ. The previous result stays, and no
  // temporary file is left beside it.
  SceneFixture big;
  // 128 * 128 * 4 gives 65536 bytes of voxels, far above a limit of 6 blocks, whether the shell
  // counts 512 or 1024 bytes to a block. A limit of 0 already stops the header.
  make_scene_fixture(128, 128, 4, 8, &big);
  set_voxel(&big, 5, 6, 1, 3);
  ASSERT_EQ(write_scene_fixture(dir.file("big"), big), K_MISSING_TYPE2);
  RunOptions limited;
  limited.env = {kDictionaryEnv};
  const struct {
    const char *blocks;
    const char *message;
  } limits[] = {{"0", "Fatal error in writing header\n"}, {"6", "Could not write data\n"}};
  for (const auto &limit : limits) {
    TempDir out_dir;
    write_file(out_dir.file("out"), "the previous result");
    // The word after the command text becomes $0, here the program, and the rest become $@. The
    // limit and the ignored signal both survive exec, so the program sees a failed write instead
    // of being killed.
    const ProgramRun full = run_program(
        "/bin/sh",
        {"-c", std::string("ulimit -f ") + limit.blocks + "; trap '' XFSZ; exec \"$0\" \"$@\"",
         OCTANT_AXES_BIN, dir.file("big"), "1", out_dir.file("out")},
        limited);
    EXPECT_EQ(full.err, limit.message) << limit.blocks;
    EXPECT_EQ(full.status, 255) << limit.blocks;
    EXPECT_EQ(full.out, "") << limit.blocks;
    EXPECT_EQ(read_file(out_dir.file("out")), "the previous result") << limit.blocks;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out_dir.path),
                            std::filesystem::directory_iterator()),
              1)
        << limit.blocks;
  }
}

TEST(OctantAxesCli, AbsentItemsOfTypes1DAnd2AreAccepted) {
  TempDir dir;
  SceneFixture s;
  make_scene_fixture(4, 4, 2, 8, &s);
  set_voxel(&s, 1, 1, 1, 5);
  // The same fixture gives K_MISSING_TYPE2 once this item is back, so the first result also shows
  // that a missing 1D item is reported ahead of missing type 2 items.
  s.header.scn.measurement_unit_valid = 0; // "1D"
  ASSERT_EQ(write_scene_fixture(dir.file("1d"), s), K_MISSING_TYPE1D);
  s.header.scn.measurement_unit_valid = 1;
  ASSERT_EQ(write_scene_fixture(dir.file("2"), s), K_MISSING_TYPE2);
  for (const char *name : {"1d", "2"}) {
    const ProgramRun run = octant_axes({dir.file(name), "1"});
    EXPECT_EQ(run.status, 0) << name << ": " << run.err;
    EXPECT_EQ(run.out,
              "Level 0 sector 0\nCenter                  -> (1.000000, 1.000000, 1.000000)\n");
  }
}

TEST(OctantAxesCli, ForeignRecognitionCodeReadsAsAnEmptyScene) {
  TempDir dir;
  SceneFixture s;
  make_scene_fixture(4, 4, 2, 8, &s);
  set_voxel(&s, 1, 1, 1, 5);
  ASSERT_EQ(write_scene_fixture(dir.file("scene"), s), K_MISSING_TYPE2);
  patch_file(dir.file("scene"), "KORALIN1.0", "KORALIN9.9");
  FileHeader vh;
  // Confirms that the patch produced the intended condition. The program does not treat this code
  // as a header failure: it goes on, finds no weight although a voxel was set, and ends with
  // status 1.
  ASSERT_EQ(read_scene_header(dir.file("scene"), &vh), K_BAD_RECOGNITION_CODE);
  const ProgramRun run = octant_axes({dir.file("scene"), "2"});
  EXPECT_EQ(run.err, "Object is empty!\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  // Its landmark image would need a header that the writer refuses outright.
  const ProgramRun marked = octant_axes({dir.file("scene"), "2", dir.file("out")});
  EXPECT_EQ(marked.err, "Fatal error in writing header\n");
  EXPECT_EQ(marked.status, 255);
  EXPECT_EQ(marked.out, "");
}

TEST(OctantAxesCli, HeadersWithoutTheSliceListsAreRefused) {
  TempDir dir;
  // With the normal dictionary the missing lists could be refused as absent type 1 items. Relaxing
  // both to type 3 takes that report away, so the refusal has to come from the program's own check
  // of the lists.
  const std::string relaxed = relaxed_dictionary(dir, {"num_of_subscenes", "loc_of_subscenes"});
  SceneFixture s;
  make_scene_fixture(4, 4, 2, 8, &s);
  set_voxel(&s, 1, 1, 1, 5);
  s.header.scn.loc_of_subscenes_valid = 0;
  ASSERT_GE(write_scene_fixture(dir.file("no_locations"), s, relaxed), K_MISSING_TYPE1);
  // The locations flag is still 0 at this point, so the second scene lacks both lists and the
  // first lacks just the locations.
  s.header.scn.num_of_subscenes_valid = 0;
  ASSERT_GE(write_scene_fixture(dir.file("no_slices"), s, relaxed), K_MISSING_TYPE1);
  for (const char *name : {"no_locations", "no_slices"}) {
    const ProgramRun run = octant_axes({dir.file(name), "1"}, "KORALIN_ENV=" + relaxed);
    EXPECT_EQ(run.err, "Fatal error in reading header\n") << name;
    EXPECT_EQ(run.status, 255) << name;
  }
}

TEST(OctantAxesCli, FourDimensionalScenesUseSliceLocationsAndTheSpatialDomain) {
  TempDir dir;
  SceneFixture s;
  make_scene_fixture(4, 4, 3, 8, &s);
  set_voxel(&s, 1, 2, 2, 7); // slice 2 of all stacks: the only slice of stack 1
  SceneRecord &scn = s.header.scn;
  scn.dimension = 4;
  s.lists.num_of_subscenes = {2, 2, 1};              // two stacks of 2 and 1 slices
  // Slice 2 lies at 40, the fifth entry, because the two stack values come first. Adding the
  // domain origin gives (1 + 10, 2 + 20, 40 + 30) = (11, 22, 70). Without skipping the stack
  // values, entry 2 would be taken and the last coordinate would be 30.
  s.lists.loc_of_subscenes = {0.5f, 9.5f, 0, 2, 40}; // the two stacks' values, then the slices
  s.lists.domain = {10, 20, 30, 7, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  s.lists.measurement_unit = {3, 3, 3, 3};
  // The header holds plain pointers into these vectors. Assigning longer lists can move their
  // storage, so the pointers are set again after the last assignment and before the scene is
  // written.
  scn.num_of_subscenes = s.lists.num_of_subscenes.data();
  scn.loc_of_subscenes = s.lists.loc_of_subscenes.data();
  scn.domain = s.lists.domain.data();
  scn.measurement_unit = s.lists.measurement_unit.data();
  ASSERT_EQ(write_scene_fixture(dir.file("scene"), s), K_MISSING_TYPE2);
  const ProgramRun run = octant_axes({dir.file("scene"), "1"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "Level 0 sector 0\nCenter                  -> (11.000000, 22.000000, 70.000000)\n");
}

// Runs octant_axes with its standard output redirected by the shell text given.
ProgramRun octant_axes_with_output(const std::string &redirection,
                                   const std::vector<std::string> &args) {
  // The redirection is pasted in as shell text, while the arguments travel as separate words and
  // need no quoting. With exec the program replaces the shell, so the status returned is its own.
  std::vector<std::string> sh = {"-c", "exec \"$0\" \"$@\" " + redirection, OCTANT_AXES_BIN};
  sh.insert(sh.end(), args.begin(), args.end());
  RunOptions options;
  options.env = {kDictionaryEnv};
  return run_program("/bin/sh", sh, options);
}

TEST(OctantAxesCli, AReportThatCannotBeWrittenIsAFailure) {
  TempDir dir;
  const std::string scene = write_ellipsoid(dir, "scene");
  SceneFixture empty;
  make_scene_fixture(4, 4, 2, 8, &empty);
  ASSERT_EQ(write_scene_fixture(dir.file("empty"), empty), K_MISSING_TYPE2);
  // A short report fails when it is flushed at the end, a long one while it is printed.
  for (const char *redirection : {"> /dev/full", ">&-"})
    for (const char *levels : {"1", "4"}) {
      const ProgramRun run = octant_axes_with_output(redirection, {scene, levels, "-v"});
      // Deep sectors of the small object may also have their eigenvector notices.
      const std::string message = "Could not write the report\n";
      EXPECT_TRUE(run.err.size() >= message.size() &&
                  run.err.compare(run.err.size() - message.size(), message.size(), message) == 0)
          << redirection << " " << levels << ": " << run.err;
      // The check above allows other text before the message. Here its first occurrence must be
      // the one at the end, so it is printed exactly once.
      EXPECT_EQ(run.err.find(message), run.err.size() - message.size());
      EXPECT_EQ(run.status, 255) << redirection << " " << levels;
      // A failure before the report keeps its own message and status.
      const ProgramRun failed = octant_axes_with_output(redirection, {dir.file("empty"), levels});
      EXPECT_EQ(failed.err, "Object is empty!\n") << redirection;
      EXPECT_EQ(failed.status, 1) << redirection;
    }
  // With standard output closed the landmark image still gets a file of its own.
  const ProgramRun marked = octant_axes_with_output(">&-", {scene, "2", dir.file("marks")});
  EXPECT_EQ(marked.status, 255);
  const ProgramRun reference = octant_axes({scene, "2", dir.file("reference")});
  EXPECT_EQ(read_file(dir.file("marks")), read_file(dir.file("reference")));
}

TEST(OctantAxesCli, HugePixelSizesGiveTheAxesOfTheScaledScene) {
  // The same voxels at sizes near the float limit and at sizes 1e38 times smaller: the squares
  // of the huge covariance's rows overflow, and the axes must still be unit vectors, the same.
  TempDir dir;
  std::vector<std::vector<Block>> reports;
  // 3 * 1e38 is just below the largest float, about 3.4e38, so the sizes can still be stored. The
  // column positions reach 11 times that and fit only in double.
  for (const float scale : {1.0f, 1e38f}) {
    SceneFixture s;
    make_scene_fixture(12, 10, 6, 8, &s);
    s.header.scn.xypixsz[0] = 3 * scale;
    s.header.scn.xypixsz[1] = 2 * scale;
    for (int z = 0; z < 6; ++z) {
      s.lists.loc_of_subscenes[z] = 0.5f * z * scale;
      // The shape is an octahedron around (6, 5, 3), sheared by taking y - 5 off the column
      // distance, so its axes do not line up with the grid. The weights 1 + x + y + z make it
      // uneven as well.
      for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 12; ++x)
          if (std::abs(x - 6 - (y - 5)) + std::abs(y - 5) + std::abs(z - 3) < 5)
            set_voxel(&s, x, y, z, static_cast<uint16_t>(1 + x + y + z));
    }
    const std::string path = dir.file("scene" + std::to_string(reports.size()));
    ASSERT_EQ(write_scene_fixture(path, s), K_MISSING_TYPE2);
    const ProgramRun run = octant_axes({path, "2", "-v"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    reports.push_back(parse_report(run.out, true));
  }
  // The loop below indexes both reports by the same block number, so their sizes must agree first.
  ASSERT_EQ(reports[1].size(), reports[0].size());
  for (size_t n = 0; n < reports[0].size(); ++n)
    for (int i = 0; i < 9; ++i)
      EXPECT_NEAR(reports[1][n].axes[i], reports[0][n].axes[i], 2e-6) << "block " << n << ", " << i;
}

} // namespace
