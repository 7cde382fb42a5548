// The landmark image: where sectors are marked, the header it gets, and the file octant_axes
// writes.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "landmark_image.h"
#include "run_program.h"
#include "scene_file_fixture.h"

namespace {

// Builds the image in memory with no file behind it, which is all mark_landmark needs in these
// tests. The geometry comes from the slice locations: the first one is the origin and the step to
// the second is the spacing, so {4, 2, 0} gives a spacing of -2. With fewer than two locations the
// spacing is 0.
LandmarkImage blank_image(int columns, int rows, const std::vector<double> &locations) {
  LandmarkImage image;
  image.fp = nullptr;
  image.columns = columns;
  image.rows = rows;
  image.slices = static_cast<int>(locations.size());
  // Rounds up to whole bytes for each slice: 4 x 2 voxels take 1 byte, 3 x 3 take 2.
  image.slice_bytes = (static_cast<size_t>(columns) * rows + 7) / 8;
  image.first_location = locations.empty() ? 0 : locations[0];
  image.slice_spacing = locations.size() > 1 ? locations[1] - locations[0] : 0;
  image.bits.assign(image.slice_bytes * image.slices, 0);
  return image;
}

// The sums are weighted by mass, so the position is sums / mass. The third one is in the units of
// the slice locations, not a slice index.
struct MarkCase {
  const char *name;
  std::vector<double> locations;
  double mass;
  double sums[3];
  int byte; // the one byte that is set, -1 for none
  unsigned char value;
};

// The voxel is row * 4 + column and its bit is 0x80 shifted right by that: column 2, row 1 is
// voxel 6, hence 0x02. The slice is (mean location - first) / spacing, rounded: 6 / 2 = 3 with
// spacing 2 gives 1.5, so slice 2. For {4, 2, 0}, location -1.5 gives 2.75, which rounds to slice
// 3, beyond the last. Positions outside the image, zero mass, and a zero or infinite spacing
// between several slices mark nothing.
TEST(MarkLandmark, SetsTheVoxelNearestTheMeanPosition) {
  // 4 x 2 voxels per slice: one byte per slice.
  const std::vector<MarkCase> cases = {
      {"column 2 row 1 of slice 0", {0, 1, 2}, 1, {2, 1, 0}, 0, 0x02},
      {"weights divide the sums", {0, 1, 2}, 4, {8, 4, 0}, 0, 0x02},
      {"mean location 3 with spacing 2", {0, 2, 4}, 2, {2, 0, 6}, 2, 0x40},
      {"columns and rows round half up", {0, 1, 2}, 2, {3, 1, 2}, 1, 0x02},
      {"locations from 1", {1, 2, 3}, 1, {0, 0, 2}, 1, 0x80},
      {"locations from 100", {100, 102, 104, 106}, 1, {0, 0, 106}, 3, 0x80},
      {"one slice has no spacing", {7}, 1, {1, 0, 7}, 0, 0x40},
      {"empty sector", {0, 1, 2}, 0, {0, 0, 0}, -1, 0},
      {"spacing 0", {5, 5, 5}, 1, {0, 0, 5}, -1, 0},
      {"descending locations", {4, 2, 0}, 1, {0, 0, 2}, 1, 0x80},
      {"descending beyond the last", {4, 2, 0}, 1, {0, 0, -1.5}, -1, 0},
      {"infinite spacing", {0, std::numeric_limits<double>::infinity()}, 1, {0, 0, 0}, -1, 0},
      {"column beyond the row", {0, 1}, 1, {3.6, 0, 0}, -1, 0},
      {"row before the first", {0, 1}, 1, {0, -0.6, 0}, -1, 0},
      {"slice beyond the last", {0, 1}, 1, {0, 0, 1.5}, -1, 0},
      {"location before the first", {10, 11}, 1, {0, 0, 9}, -1, 0},
  };
  for (const MarkCase &c : cases) {
    LandmarkImage image = blank_image(4, 2, c.locations);
    mark_landmark(&image, c.mass, c.sums);
    // The whole buffer is compared, so a mark in a wrong place fails as surely as a missing one.
    std::vector<unsigned char> expected(image.bits.size(), 0);
    if (c.byte >= 0)
      expected.at(c.byte) = c.value;
    EXPECT_EQ(image.bits, expected) << c.name;
  }
}

// Voxel 8 of slice 0 is the top bit of byte 1, and the other 7 bits of that byte are padding.
// Slice 1 therefore begins at byte 2; packed without padding, its first voxel would be 0x40 of
// byte 1.
TEST(MarkLandmark, SlicesStartOnNewBytes) {
  LandmarkImage image = blank_image(3, 3, {0, 1}); // 9 voxels: 2 bytes per slice
  const double last_of_slice_0[3] = {2, 2, 0}, first_of_slice_1[3] = {0, 0, 1};
  mark_landmark(&image, 1, last_of_slice_0);
  mark_landmark(&image, 1, first_of_slice_1);
  mark_landmark(&image, 1, first_of_slice_1); // a set bit stays set
  EXPECT_EQ(image.bits, (std::vector<unsigned char>{0, 0x80, 0x80, 0}));
}

TEST(LandmarkHeader, OneBitOfOneDensityValueWithoutTheFirstPrivateText) {
  SceneFixture s;
  make_scene_fixture(4, 4, 2, 16, &s);
  // Both texts start out valid, so the test can tell dropping the first from dropping both.
  s.header.gen.private_text_1_valid = s.header.gen.private_text_2_valid = 1;
  s.lists.bit_fileds = {3, 15};
  // Assigning to the vector may move its storage, so the header's pointer has to be set again.
  s.header.scn.bit_fileds = s.lists.bit_fileds.data();
  LandmarkLists lists;
  const FileHeader out = landmark_header(s.header, &lists);
  EXPECT_EQ(out.gen.private_text_1_valid, 0u);
  EXPECT_EQ(out.gen.private_text_2_valid, 1u);
  EXPECT_EQ(out.scn.num_of_bits, 1);
  EXPECT_EQ(std::vector<short>(out.scn.bit_fileds, out.scn.bit_fileds + 2),
            (std::vector<short>{3, 0}));
  EXPECT_EQ(out.scn.smallest_density_value[0], 0.0f);
  EXPECT_EQ(out.scn.largest_density_value[0], 1.0f);
  EXPECT_EQ(out.scn.smallest_density_value_valid && out.scn.largest_density_value_valid, true);
  EXPECT_EQ(s.lists.bit_fileds, (std::vector<short>{3, 15})); // the input keeps its lists
  // These compare addresses, not contents: lists that need no change are shared with the input
  // header. The returned header can thus be used only as long as the input's lists live.
  EXPECT_EQ(out.scn.loc_of_subscenes, s.header.scn.loc_of_subscenes);
  EXPECT_EQ(out.scn.domain, s.header.scn.domain);
  EXPECT_EQ(out.scn.xysize[0], 4);

  // Without a bit_fileds list, or with three density values, the header still describes one.
  s.header.scn.bit_fileds = nullptr;
  // The flag goes with the pointer, so the header consistently says that there is no list. The
  // result must then supply its own, {0, 0}.
  s.header.scn.bit_fileds_valid = 0;
  s.header.scn.num_of_density_values = 3;
  const FileHeader odd = landmark_header(s.header, &lists);
  EXPECT_EQ(odd.scn.num_of_density_values, 1);
  EXPECT_EQ(odd.scn.bit_fileds_valid, 1u);
  EXPECT_EQ(std::vector<short>(odd.scn.bit_fileds, odd.scn.bit_fileds + 2),
            (std::vector<short>{0, 0}));
}

// Runs the real program with its dictionary folder set through the environment. The arguments are
// the scene, a number and, in most tests, the landmark file to write.
ProgramRun octant_axes(const std::vector<std::string> &args) {
  RunOptions options;
  options.env = {std::string("KORALIN_ENV=") + KORALIN_DICTIONARY_DIR};
  return run_program(OCTANT_AXES_BIN, args, options);
}

// The data of the scene file at path: everything after its header.
std::string data_of(const std::string &path) {
  FILE *fp = std::fopen(path.c_str(), "rb");
  long header_length = 0;
  EXPECT_EQ(KGetHeaderLength(fp, &header_length), K_OK);
  std::fclose(fp);
  // A file that ends with its header gives an empty string, which the test of the empty object
  // relies on.
  return read_file(path).substr(static_cast<size_t>(header_length));
}

int set_bits(const std::string &bytes) {
  int n = 0;
  // c &= c - 1 clears the lowest set bit, so the inner loop runs once per set bit: 0x82 becomes
  // 0x80, then 0, which counts 2. Reading the characters as unsigned keeps bytes from 0x80 up from
  // turning negative.
  for (unsigned char c : bytes)
    for (; c != 0; c &= c - 1)
      ++n;
  return n;
}

// The names in dir other than those given, as a sorted list.
std::vector<std::string> other_entries(const TempDir &dir, const std::set<std::string> &known) {
  std::vector<std::string> names;
  for (const auto &entry : std::filesystem::directory_iterator(dir.path))
    if (!known.count(entry.path().filename().string()))
      names.push_back(entry.path().filename().string());
  // Directory iteration has no fixed order, so the names are sorted to make comparisons
  // repeatable.
  std::sort(names.begin(), names.end());
  return names;
}

// The mask drops the file type and keeps the permission and special bits. A failed stat gives 0,
// which cannot pass for the 0600 a test expects.
mode_t mode_of(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// With one voxel in the object, no sector can have its centre anywhere else, so however many
// sectors are reported the file holds one set bit.
TEST(LandmarkFile, SingleVoxelIsMarkedOnceForAllSectors) {
  TempDir dir;
  SceneFixture s;
  make_scene_fixture(4, 3, 2, 8, &s);
  set_voxel(&s, 2, 1, 0, 200);
  std::strcpy(s.header.gen.private_text_1, "hidden");
  std::strcpy(s.header.gen.private_text_2, "private text");
  s.header.gen.private_text_1_valid = s.header.gen.private_text_2_valid = 1;
  ASSERT_GE(write_scene_fixture(dir.file("scene"), s), K_MISSING_TYPE1);
  const ProgramRun run = octant_axes({dir.file("scene"), "3", dir.file("out")});
  ASSERT_EQ(run.status, 0) << run.err;

  const std::string data = data_of(dir.file("out"));
  // The voxel at column 2, row 1 has index 1 * 4 + 2 = 6, so it is 0x02 of the first byte. The
  // explicit length keeps the zero bytes, at which a plain C string would end.
  EXPECT_EQ(data, std::string("\x02\x00\x00\x00", 4)); // 2 slices of 12 voxels, 2 bytes each
  FileHeader vh;
  EXPECT_EQ(read_scene_header(dir.file("out"), &vh), K_MISSING_TYPE2);
  EXPECT_EQ(vh.gen.data_type, 0);
  EXPECT_EQ(vh.gen.private_text_1_valid, 0u);
  EXPECT_STREQ(vh.gen.private_text_2, "private text");
  EXPECT_EQ(vh.scn.num_of_bits, 1);
  EXPECT_EQ(std::vector<short>(vh.scn.bit_fileds, vh.scn.bit_fileds + 2),
            (std::vector<short>{0, 0}));
  EXPECT_EQ(vh.scn.smallest_density_value[0], 0.0f);
  EXPECT_EQ(vh.scn.largest_density_value[0], 1.0f);
  EXPECT_EQ(vh.scn.num_of_density_values, 1);
  EXPECT_EQ(std::make_tuple(vh.scn.dimension, vh.scn.xysize[0], vh.scn.xysize[1],
                            vh.scn.num_of_subscenes[0], vh.scn.loc_of_subscenes[1]),
            std::make_tuple(short{3}, short{4}, short{3}, short{2}, 1.0f));
  EXPECT_EQ(std::vector<float>(vh.scn.domain, vh.scn.domain + 12), s.lists.domain);

  // The length fields are filled in: (0000,0001), (0008,0001) and the data group's length.
  const std::string bytes = read_file(dir.file("out"));
  // Each length is a 4-byte field counting the bytes that follow it, so the one at offset 20 holds
  // the file size less 24. The last one sits 12 bytes before the data: 4 for the field itself and
  // 8 that it counts along with the data.
  EXPECT_EQ(big_endian_at(bytes, 20), bytes.size() - 24);
  EXPECT_EQ(big_endian_at(bytes, 44), bytes.size() - 48);
  EXPECT_EQ(big_endian_at(bytes, bytes.size() - data.size() - 12), data.size() + 8);
}

TEST(LandmarkFile, OneBitPerDistinctSectorCentre) {
  TempDir dir;
  const std::string scene = dir.file("ring");
  RunOptions quiet;
  quiet.env = {std::string("KORALIN_ENV=") + KORALIN_DICTIONARY_DIR};
  const ProgramRun made = run_program(
      SCENE_PHANTOM_BIN,
      {"torus", scene, "-size", "32", "30", "10", "-radii", "10", "3", "0", "-tilt", "0", "25"},
      quiet);
  ASSERT_EQ(made.status, 0) << made.err;
  const ProgramRun run = octant_axes({scene, "3", dir.file("out")});
  ASSERT_EQ(run.status, 0) << run.err;

  // Pixel sizes and spacing 1 from location 0: a centre's voxel is its rounded coordinates.
  std::vector<std::tuple<long, long, long>> centres; // in report order: the whole object first
  std::istringstream report(run.out);
  std::string line;
  while (std::getline(report, line)) {
    double c[3];
    // A space in the format matches any run of white space, and a line counts as a centre only if
    // all three numbers are read; the report's other lines are passed over.
    if (std::sscanf(line.c_str(), "Center                  -> (%lf, %lf, %lf)", &c[0], &c[1],
                    &c[2]) == 3)
      centres.emplace_back(std::lround(c[0]), std::lround(c[1]), std::lround(c[2]));
  }
  // 73 is 1 + 8 + 64: the whole object, its eight sectors and the eight parts of each.
  ASSERT_EQ(centres.size(), 73u);
  const std::set<std::tuple<long, long, long>> distinct(centres.begin(), centres.end());
  const std::string marks = data_of(dir.file("out"));
  ASSERT_EQ(marks.size(), 32u * 30 / 8 * 10);
  // Sectors whose centres round to the same voxel share a bit, hence the set. Together with the
  // loop below, which finds each expected bit, an equal count proves that no other bit is set.
  EXPECT_EQ(set_bits(marks), static_cast<int>(distinct.size()));
  // A slice has 32 * 30 = 960 voxels, exactly 120 bytes, so there is no padding and one index can
  // run through all the slices. With another size that is not a multiple of 8, this formula would
  // miss.
  auto voxel = [](long x, long y, long z) { return static_cast<size_t>((z * 30 + y) * 32 + x); };
  for (const auto &[x, y, z] : distinct) {
    const size_t v = voxel(x, y, z);
    EXPECT_TRUE(static_cast<unsigned char>(marks[v / 8]) & (0x80 >> (v % 8)))
        << x << " " << y << " " << z;
  }
  // The whole object's centre lies in the hole of the ring, on a voxel that is not the object's.
  const auto [x, y, z] = centres[0];
  // The scene holds one byte per voxel, so the voxel index is also the byte offset.
  EXPECT_EQ(data_of(scene).at(voxel(x, y, z)), 0);
}

// The mark must land in the slice that holds the voxel, whatever the locations are. For {100, 102,
// 104, 106} the voxel at location 106 belongs to slice (106 - 100) / 2 = 3; for {4, 2, 0} location
// 0 gives (0 - 4) / -2 = 2.
TEST(LandmarkFile, SlicesCountFromTheFirstLocation) {
  TempDir dir;
  struct Case {
    const char *name;
    std::vector<float> locations;
    int slice; // of the object's voxel, and of its mark
  };
  const std::vector<Case> cases = {
      {"from 100 in steps of 2", {100, 102, 104, 106}, 3},
      {"from 1", {1, 2, 3}, 1},
      {"one slice", {7}, 0},
      {"descending from 4 in steps of -2", {4, 2, 0}, 2},
  };
  for (const Case &c : cases) {
    SceneFixture s;
    const int slices = static_cast<int>(c.locations.size());
    make_scene_fixture(8, 2, slices, 8, &s);
    s.lists.loc_of_subscenes = c.locations;
    // The header points into the vector, whose storage may have changed with the assignment above.
    s.header.scn.loc_of_subscenes = s.lists.loc_of_subscenes.data();
    set_voxel(&s, 3, 1, c.slice, 50);
    ASSERT_EQ(write_scene_fixture(dir.file("scene"), s), K_MISSING_TYPE2) << c.name;
    // The cases share their file names, so from the second one on the program also replaces the
    // image of the case before.
    const ProgramRun run = octant_axes({dir.file("scene"), "2", dir.file("out")});
    ASSERT_EQ(run.status, 0) << c.name << ": " << run.err;
    // A slice of 8 x 2 voxels takes 2 bytes, so slice 3 has its mark in byte 2 * 3 + 1 = 7.
    std::string expected(2 * slices, '\0');
    expected[2 * c.slice + 1] = 0x10; // voxel 11 of the slice: bit 4 of its second byte
    EXPECT_EQ(data_of(dir.file("out")), expected) << c.name;
  }
}

// The header is already in place when the object turns out to be empty. The program then ends with
// status 1, the length at offset 20 is still 0 and no temporary file stays behind.
TEST(LandmarkFile, EmptyObjectLeavesTheHeaderOnly) {
  TempDir dir;
  SceneFixture s;
  make_scene_fixture(4, 4, 2, 8, &s);
  ASSERT_GE(write_scene_fixture(dir.file("scene"), s), K_MISSING_TYPE1);
  const ProgramRun run = octant_axes({dir.file("scene"), "2", dir.file("out")});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "Object is empty!\n");
  EXPECT_EQ(data_of(dir.file("out")), "");
  EXPECT_EQ(big_endian_at(read_file(dir.file("out")), 20), 0u);
  EXPECT_EQ(other_entries(dir, {"scene", "out"}), std::vector<std::string>{});
}

// A small scene with one marked voxel, and the landmark data octant_axes writes for it.
std::string write_one_voxel_scene(const TempDir &dir) {
  SceneFixture s;
  make_scene_fixture(4, 3, 2, 8, &s);
  set_voxel(&s, 2, 1, 0, 200);
  // EXPECT is used because ASSERT returns without a value, which a function returning a string
  // cannot do.
  EXPECT_GE(write_scene_fixture(dir.file("scene"), s), K_MISSING_TYPE1);
  return dir.file("scene");
}
const std::string kOneVoxelMarks("\x02\x00\x00\x00", 4);

TEST(LandmarkDestination, AnExistingFileIsReplacedWholeAndKeepsItsMode) {
  TempDir dir;
  const std::string scene = write_one_voxel_scene(dir);
  const std::string out = dir.file("out");
  write_file(out, "an older landmark image");
  // A mode without any group or other access is unlikely to be what a newly created file gets by
  // default, so keeping it shows that it was carried over.
  ASSERT_EQ(chmod(out.c_str(), 0600), 0);
  const ProgramRun run = octant_axes({scene, "2", out});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(data_of(out), kOneVoxelMarks);
  EXPECT_EQ(mode_of(out), 0600u);
  // Nothing but the scene and the result may be left, so the temporary file must be gone.
  EXPECT_EQ(other_entries(dir, {"scene", "out"}), std::vector<std::string>{});

  // A name as long as the folder takes: the temporary name is shortened, not the destination.
  const std::string longest = dir.file(std::string(pathconf(dir.path.c_str(), _PC_NAME_MAX), 'n'));
  const ProgramRun long_name = octant_axes({scene, "2", longest});
  EXPECT_EQ(long_name.status, 0) << long_name.err;
  EXPECT_EQ(data_of(longest), kOneVoxelMarks);
}

// Even links to a plain file are refused, while the next test has a link to a FIFO accepted. The
// refusal comes before any report is printed and leaves the target's contents, the link and the
// folder as they were.
TEST(LandmarkDestination, WhatIsNotAPlainFileIsRefusedUntouched) {
  TempDir dir;
  const std::string scene = write_one_voxel_scene(dir);
  write_file(dir.file("target"), "not to be changed");
  ASSERT_EQ(symlink(dir.file("target").c_str(), dir.file("symlink").c_str()), 0);
  ASSERT_EQ(link(dir.file("target").c_str(), dir.file("hardlink").c_str()), 0);
  std::filesystem::create_directory(dir.file("folder"));
  for (const char *name : {"symlink", "hardlink", "folder"}) {
    const ProgramRun run = octant_axes({scene, "2", dir.file(name)});
    EXPECT_EQ(run.status, 255) << name;
    EXPECT_EQ(run.err, "Could not create output file.\n") << name;
    EXPECT_EQ(run.out, "") << name;
  }
  EXPECT_EQ(read_file(dir.file("target")), "not to be changed");
  EXPECT_TRUE(std::filesystem::is_symlink(dir.file("symlink")));
  EXPECT_TRUE(std::filesystem::is_empty(dir.file("folder")));
  EXPECT_EQ(other_entries(dir, {"scene", "target", "symlink", "hardlink", "folder"}),
            std::vector<std::string>{});
}

// A FIFO (also through a link) and a character device take the whole image straight through,
// the same bytes as a file gets, and stay what they are; a device that refuses the bytes is a
// failure to write the data.
TEST(LandmarkDestination, DevicesAndFifosTakeTheImageStraightThrough) {
  TempDir dir;
  const std::string scene = write_one_voxel_scene(dir);
  // Writes the same image to an ordinary file first, as the reference for the bytes read from the
  // FIFO.
  ASSERT_EQ(octant_axes({scene, "2", dir.file("file")}).status, 0);
  ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0644), 0);
  ASSERT_EQ(symlink(dir.file("fifo").c_str(), dir.file("fifolink").c_str()), 0);
  for (const char *name : {"fifo", "fifolink"}) {
    std::string got;
    // Opening a FIFO waits for the other end, so the reader has to run beside the program. It
    // reads the FIFO by its own name in both rounds; only the program goes through the link.
    std::thread reader([&] { got = read_file(dir.file("fifo")); });
    const ProgramRun run = octant_axes({scene, "2", dir.file(name)});
    // The thread fills got, so it must have finished before the comparison reads it.
    reader.join();
    EXPECT_EQ(run.status, 0) << name << run.err;
    EXPECT_EQ(got, read_file(dir.file("file"))) << name;
  }
  // Had the program put a finished file in its place, as it does for a plain destination, this
  // would now be a regular file.
  EXPECT_TRUE(std::filesystem::is_fifo(dir.file("fifo")));
  EXPECT_EQ(other_entries(dir, {"scene", "file", "fifo", "fifolink"}), std::vector<std::string>{});
  const ProgramRun null_device = octant_axes({scene, "2", "/dev/null"});
  EXPECT_EQ(null_device.status, 0) << null_device.err;
  // Discarding the image does not affect the report, which is still printed.
  EXPECT_NE(null_device.out, "");
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
  // Every write to /dev/full fails for lack of space. The empty output shows that the report is
  // not printed once the image could not be written.
  const ProgramRun full = octant_axes({scene, "2", "/dev/full"});
  EXPECT_EQ(full.err, "Could not write data\n");
  EXPECT_EQ(full.status, 255);
  EXPECT_EQ(full.out, "");
}

} // namespace
