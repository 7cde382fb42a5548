/*
 * Round-trips small voxel grids through write_scene and read_scene in a fresh TempDir, and checks
 * both the grid that comes back and the raw bytes behind the header. The helpers build a layout
 * and a zero-filled grid; the header made from them can point into a SceneHeaderStore, so the
 * store has to outlive the header's use. Other tests feed in damaged or unsupported files and
 * blocked destinations, and expect a specific SceneError with no leftover files.
 */
#include "new_scene_header.h"
#include "scene_file.h"

#include "folder_entries.h"
#include "run_program.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/mount.h>
#include <sys/stat.h>

namespace {

SceneLayout layout_of(int width, int height, int slices, int bits) {
  // 0.5 and 0.75 come back as xypixsz, and 2.0 is the slice spacing, which puts slice 4 at 8.0.
  // Unequal pixel sizes would expose swapped axes.
  return SceneLayout{width, height, slices, bits, 0.5f, 0.75f, 2.0f, 0, 1, ""};
}

VoxelGrid volume_of(int width, int height, int slices, int bits) {
  VoxelGrid v{width, height, slices, bits, {}, {}};
  const size_t n = size_t(width) * height * slices;
  // One-bit grids also take a whole byte per voxel in memory; they are packed only in the file.
  if (bits == 16)
    v.words.resize(n);
  else
    v.bytes.resize(n);
  return v;
}

void write_or_fail(const std::string &path, const VoxelGrid &v) {
  SceneHeaderStore store;
  const FileHeader h = make_scene_header(layout_of(v.width, v.height, v.slices, v.bits), &store);
  // A fatal assertion returns from this helper alone, so the calling test goes on after a failed
  // write.
  ASSERT_EQ(write_scene(path.c_str(), h, v), SceneError::none);
}

// The bytes behind the header, found with the library's own header-length scan.
std::string data_part(const std::string &path) {
  FILE *fp = std::fopen(path.c_str(), "rb");
  long length = -1;
  EXPECT_EQ(KGetHeaderLength(fp, &length), K_OK);
  std::fclose(fp);
  // If the scan left length at -1, the cast would make it a huge offset and substr would throw.
  return read_file(path).substr(size_t(length));
}

// A header written directly, for scenes write_scene refuses to make.
void write_header_only(const std::string &path, const FileHeader &h) {
  FILE *fp = std::fopen(path.c_str(), "wb+");
  char group[8], element[8];
  const int rc = KWriteHeader(fp, &h, group, element);
  EXPECT_TRUE(rc == K_OK || rc == K_MISSING_TYPE2) << rc;
  EXPECT_EQ(KCloseData(fp), K_OK);
}

} // namespace

TEST(SceneFile, OneBitSlicesArePackedMostSignificantBitFirst) {
  TempDir dir;
  VoxelGrid v = volume_of(3, 3, 2, 1); // 9 voxels a slice: two bytes, each slice byte-aligned
  v.bytes[0] = v.bytes[8] = 1;         // slice 0: voxels 0 and 8
  v.bytes[9 + 1] = v.bytes[9 + 7] = 1; // slice 1: voxels 1 and 7
  write_or_fail(dir.file("a.BIM"), v);
  // Slice 0 sets the top bit of both its bytes (voxel 8 opens the second), giving 80 80. Slice 1
  // gives 0x40 | 0x01 = 0x41, then 00. The explicit length keeps that final zero byte, where a
  // plain C string would end.
  EXPECT_EQ(data_part(dir.file("a.BIM")), std::string("\x80\x80\x41\x00", 4));

  FileHeader h;
  int rc = -1;
  VoxelGrid back{};
  ASSERT_EQ(read_scene(dir.file("a.BIM").c_str(), &h, &rc, &back), SceneError::none);
  EXPECT_TRUE(header_result_usable(rc)) << rc;
  EXPECT_EQ(back.bits, 1);
  EXPECT_EQ(back.bytes, v.bytes);
}

TEST(SceneFile, SixteenBitVoxelsAreBigEndianInTheFileAndHostOrderInMemory) {
  TempDir dir;
  VoxelGrid v = volume_of(2, 1, 1, 16);
  v.words = {0x0102, 0xA0B0};
  write_or_fail(dir.file("w.IM0"), v);
  // The raw bytes are checked as well as the round trip, since a reader and writer that both
  // skipped the swap would still agree with each other.
  EXPECT_EQ(data_part(dir.file("w.IM0")), std::string("\x01\x02\xA0\xB0", 4));
  FileHeader h;
  int rc = -1;
  VoxelGrid back{};
  ASSERT_EQ(read_scene(dir.file("w.IM0").c_str(), &h, &rc, &back), SceneError::none);
  EXPECT_EQ(back.words, v.words);
}

TEST(SceneFile, EightBitSceneKeepsItsGeometry) {
  TempDir dir;
  VoxelGrid v = volume_of(4, 3, 5, 8);
  // 37 is odd, so the 60 values are all distinct modulo 256 (i = 7 gives 259, stored as 3) and a
  // misplaced voxel shows.
  for (size_t i = 0; i < v.bytes.size(); ++i)
    v.bytes[i] = uint8_t(i * 37);
  write_or_fail(dir.file("g.IM0"), v);
  FileHeader h;
  int rc = -1;
  VoxelGrid back{};
  ASSERT_EQ(read_scene(dir.file("g.IM0").c_str(), &h, &rc, &back), SceneError::none);
  EXPECT_EQ(rc, K_MISSING_TYPE2); // only optional items are left out
  EXPECT_EQ(back.width, 4);
  EXPECT_EQ(back.height, 3);
  EXPECT_EQ(back.slices, 5);
  EXPECT_EQ(back.bytes, v.bytes);
  EXPECT_FLOAT_EQ(h.scn.xypixsz[0], 0.5f);
  EXPECT_FLOAT_EQ(h.scn.xypixsz[1], 0.75f);
  ASSERT_NE(h.scn.loc_of_subscenes, nullptr);
  EXPECT_FLOAT_EQ(h.scn.loc_of_subscenes[4], 8.0f);
}

TEST(SceneFile, AFourDimensionalSceneHoldsTheSlicesOfAllItsStacks) {
  TempDir dir;
  VoxelGrid v = volume_of(2, 2, 3, 8);
  for (size_t i = 0; i < v.bytes.size(); ++i)
    v.bytes[i] = uint8_t(i + 1);
  SceneHeaderStore store;
  FileHeader h = make_scene_header(layout_of(2, 2, 3, 8), &store);
  h.scn.dimension = 4; // two stacks, of 2 slices and of 1
  h.scn.domain_valid = h.scn.measurement_unit_valid = 0;
  // The count of stacks comes first, then the slices of each: 2 + 1 = 3, matching the grid's slice
  // count.
  store.num_of_subscenes = {2, 2, 1};
  store.loc_of_subscenes = {0, 1, 0, 2, 0}; // one value per stack, then one per slice
  // The pointers are taken only after the assignments, which may move the arrays' storage.
  h.scn.num_of_subscenes = store.num_of_subscenes.data();
  h.scn.loc_of_subscenes = store.loc_of_subscenes.data();
  ASSERT_EQ(write_scene(dir.file("4d.IM0").c_str(), h, v), SceneError::none);
  FileHeader back_header;
  int rc = -1;
  VoxelGrid back{};
  ASSERT_EQ(read_scene(dir.file("4d.IM0").c_str(), &back_header, &rc, &back), SceneError::none);
  EXPECT_EQ(back.slices, 3);
  EXPECT_EQ(back.bytes, v.bytes);
}

TEST(SceneFile, FailedWriteLeavesNoFileAndTheOldOneIntact) {
  TempDir dir;
  const VoxelGrid v = volume_of(2, 2, 1, 8);
  SceneHeaderStore store;
  const FileHeader h = make_scene_header(layout_of(2, 2, 1, 8), &store);
  // A directory in the destination's place is refused, not replaced.
  ASSERT_EQ(mkdir(dir.file("taken").c_str(), 0755), 0);
  EXPECT_EQ(write_scene(dir.file("taken").c_str(), h, v), SceneError::not_regular);
  EXPECT_EQ(folder_entries(dir.path), std::vector<std::string>{"taken"});
  EXPECT_EQ(write_scene(dir.file("missing/out").c_str(), h, v), SceneError::cannot_create);
  // Voxels that do not match the geometry are refused before anything is made.
  write_file(dir.file("old"), "old contents");
  VoxelGrid wrong = v;
  wrong.bytes.pop_back();
  EXPECT_EQ(write_scene(dir.file("old").c_str(), h, wrong), SceneError::cannot_write);
  EXPECT_EQ(read_file(dir.file("old")), "old contents");
  EXPECT_EQ(folder_entries(dir.path).size(), 2u);
}

TEST(SceneFile, RefusesWhatIsNotAScene) {
  TempDir dir;
  write_file(dir.file("text"), "just some text, not an image file at all\n");
  write_file(dir.file("empty"), "");
  write_or_fail(dir.file("short"), volume_of(8, 8, 4, 8));
  const std::string whole = read_file(dir.file("short"));
  // One byte short is enough: 255 of the 8 x 8 x 4 = 256 voxel bytes remain.
  write_file(dir.file("short"), whole.substr(0, whole.size() - 1));

  SceneHeaderStore store;
  FileHeader four_bits = make_scene_header(layout_of(2, 2, 1, 4), &store);
  write_header_only(dir.file("four"), four_bits);
  // At 16 bits this claims about 70 TB, yet short_data is expected rather than a failed
  // allocation.
  SceneHeaderStore huge_store; // a header of 32767^3 voxels over no data at all
  write_header_only(dir.file("huge"),
                    make_scene_header(layout_of(32767, 32767, 32767, 16), &huge_store));
  FileHeader structure = make_scene_header(layout_of(2, 2, 1, 8), &store);
  structure.gen.data_type = 1; // scene fields, but not the voxel layout of data type 0
  write_header_only(dir.file("type1"), structure);

  const std::vector<std::pair<std::string, SceneError>> cases = {
      {"text", SceneError::not_a_scene}, {"empty", SceneError::not_a_scene},
      {"short", SceneError::short_data}, {"four", SceneError::unsupported_bits},
      {"type1", SceneError::not_image0}, {"huge", SceneError::short_data},
      {"none", SceneError::cannot_open}, {"fifo", SceneError::not_a_file},
      {"folder", SceneError::not_a_file}};
  ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0); // opening it must not wait for a writer
  ASSERT_EQ(mkdir(dir.file("folder").c_str(), 0755), 0);
  for (const auto &[name, expected] : cases) {
    FileHeader h;
    int rc = 0;
    VoxelGrid v{};
    EXPECT_EQ(read_scene(dir.file(name).c_str(), &h, &rc, &v), expected) << name;
  }

  // Copied into a string because unsetenv may invalidate the pointer from getenv; the value is
  // restored at the end since later tests in this process share the environment.
  const std::string env = std::getenv("KORALIN_ENV");
  unsetenv("KORALIN_ENV");
  FileHeader h;
  int rc = 0;
  VoxelGrid v{};
  // The same file gave unsupported_bits in the loop, so a missing dictionary is reported ahead of
  // the bit depth.
  EXPECT_EQ(read_scene(dir.file("four").c_str(), &h, &rc, &v), SceneError::missing_dictionary);
  setenv("KORALIN_ENV", env.c_str(), 1);
}

// A full disk: the write fails with the system's reason, the old scene stays and no temporary
// file is left.
TEST(SceneFile, AFullDiskFailsCleanlyAndKeepsTheOldScene) {
  TempDir dir;
  const std::string disk = dir.file("disk");
  ASSERT_EQ(mkdir(disk.c_str(), 0755), 0);
  if (mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "a small tmpfs cannot be mounted here (needs root): " << std::strerror(errno);
  const std::string old = disk + "/old.IM0";
  write_or_fail(old, volume_of(4, 4, 2, 8));
  const std::string before = read_file(old);
  // 64 x 64 x 64 = 262144 voxel bytes, four times the 64k mount, while the first scene's 32 bytes
  // fit.
  const VoxelGrid big = volume_of(64, 64, 64, 8);
  SceneHeaderStore store;
  const FileHeader h = make_scene_header(layout_of(64, 64, 64, 8), &store);
  int system_error = 0;
  EXPECT_EQ(write_scene(old.c_str(), h, big, &system_error), SceneError::cannot_write);
  EXPECT_EQ(system_error, ENOSPC);
  EXPECT_EQ(read_file(old), before);
  EXPECT_EQ(folder_entries(disk), std::vector<std::string>{"old.IM0"});
  // Only non-fatal checks follow the mount in this body, so a failed one still gets here.
  umount(disk.c_str());
}
