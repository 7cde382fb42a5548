// Reading a scene file keeping only the object's rows gives every sector exactly as keeping the
// whole scene does, together with the object's runs and first pass.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "compute_sector.h"
#include "read_scene.h"
#include "run_program.h"
#include "scene_file_fixture.h"

namespace {

// Every sector of nlevels levels of the scene read with `kept`.
std::vector<Sector> sectors_of(const std::string &path, KeptVoxels kept, int nlevels,
                               Scene *scene) {
  EXPECT_EQ(read_scene(path.c_str(), scene, kept), Failure::none);
  SectorTree tree;
  EXPECT_EQ(number_sectors(nlevels, &tree), Failure::none);
  SectorWork work;
  if (kept == KeptVoxels::object_rows)
    start_sector_work(scene->geometry, scene->voxels, scene->object_runs, scene->object_moments,
                      &tree, &work);
  else
    start_sector_work(scene->geometry, scene->voxels, &tree, &work);
  testing::internal::CaptureStderr(); // eigenvector notices of small sectors
  EXPECT_EQ(walk_sectors(nlevels, [&](const SectorVisit &v) { return compute_sector(&work, v); }),
            Failure::none);
  testing::internal::GetCapturedStderr();
  return tree.sectors;
}

// Reads path both ways and expects the same sectors of nlevels levels, the object's runs as
// collect_runs finds them and their first pass; returns the runs.
std::vector<VoxelRun> expect_object_rows_as_whole_scene(const std::string &path, int nlevels,
                                                        const std::string &label, Scene *object) {
  Scene whole;
  const std::vector<Sector> expected = sectors_of(path, KeptVoxels::whole_scene, nlevels, &whole);
  const std::vector<Sector> got = sectors_of(path, KeptVoxels::object_rows, nlevels, object);
  EXPECT_EQ(got.size(), expected.size()) << label;
  for (std::size_t i = 0; i < got.size() && i < expected.size(); ++i)
    EXPECT_EQ(std::memcmp(&got[i], &expected[i], sizeof(Sector)), 0) << label << ", sector " << i;
  std::vector<VoxelRun> runs;
  collect_runs(whole.voxels, whole.geometry, &runs);
  EXPECT_EQ(object->object_runs.size(), runs.size()) << label;
  for (std::size_t i = 0; i < runs.size() && i < object->object_runs.size(); ++i)
    EXPECT_EQ(std::memcmp(&object->object_runs[i], &runs[i], sizeof(VoxelRun)), 0)
        << label << ", run " << i;
  const Moments m = first_pass(runs, whole.voxels, whole.geometry);
  EXPECT_EQ(std::memcmp(&object->object_moments, &m, sizeof m), 0) << label;
  return runs;
}

TEST(ReadScene, KeepingTheObjectRowsGivesTheSectorsOfTheWholeScene) {
  setenv("KORALIN_ENV", KORALIN_DICTIONARY_DIR, 1);
  TempDir dir;
  std::mt19937 rng(5);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int n = 0; n < 24; ++n) {
    const int bits = n % 3 == 0 ? 1 : n % 3 == 1 ? 8 : 16;
    const int columns = pick(1, 40), rows = pick(1, 12), slices = pick(1, 6);
    SceneFixture s;
    make_scene_fixture(columns, rows, slices, bits, &s);
    // Sparse voxels leave empty rows and rows of several runs; one voxel keeps the object whole.
    const int percent = pick(2, 60);
    const int top = bits == 1 ? 1 : bits == 8 ? 255 : 65535;
    set_voxel(&s, pick(0, columns - 1), pick(0, rows - 1), pick(0, slices - 1), 1);
    for (int z = 0; z < slices; ++z)
      for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x)
          if (pick(0, 99) < percent)
            set_voxel(&s, x, y, z, static_cast<uint16_t>(pick(1, top)));
    const std::string path = dir.file("scene" + std::to_string(n));
    ASSERT_GE(write_scene_fixture(path, s), K_MISSING_TYPE1);
    Scene object;
    const std::vector<VoxelRun> runs =
        expect_object_rows_as_whole_scene(path, 1 + n % 3, "scene " + std::to_string(n), &object);
    // Only the object's rows are kept, each from its first voxel to its last.
    std::size_t spans = 0;
    for (std::size_t i = 0; i < runs.size(); ++i)
      if (i + 1 == runs.size() || runs[i + 1].z != runs[i].z || runs[i + 1].y != runs[i].y) {
        std::size_t first = i;
        while (first > 0 && runs[first - 1].z == runs[i].z && runs[first - 1].y == runs[i].y)
          --first;
        spans += static_cast<std::size_t>(runs[i].x1 - runs[first].x0);
      }
    EXPECT_EQ(object.voxels.bytes.size() + object.voxels.words.size(), spans) << "scene " << n;
  }
}

TEST(ReadScene, LargeScenesReadInPartsAtOnceGiveTheSameObject) {
  // Large enough to be read in several parts where the machine has the cores: slice counts that
  // do not divide evenly, slices without voxels where parts meet, rows of several runs, the
  // largest values, and data starting at different places in a page (the headers differ).
  setenv("KORALIN_ENV", KORALIN_DICTIONARY_DIR, 1);
  TempDir dir;
  std::mt19937 rng(11);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const struct {
    int columns, rows, slices, bits;
  } scenes[] = {{256, 256, 509, 16}, {512, 512, 131, 8}, {300, 301, 203, 16}};
  for (const auto &c : scenes) {
    SceneFixture s;
    make_scene_fixture(c.columns, c.rows, c.slices, c.bits, &s);
    // Locations whose products with the slice weights round, so that sums in another order differ.
    s.layout.first_location = -12.3f;
    s.layout.slice_spacing = 0.37f;
    s.header = make_scene_header(s.layout, &s.lists);
    const int top = c.bits == 8 ? 255 : 65535;
    for (int z = 0; z < c.slices; ++z) {
      if (z % (c.slices / 4) == 0 || z % (c.slices / 4) == c.slices / 4 - 1)
        continue;
      for (int y = pick(0, 20); y < c.rows; y += pick(1, 3))
        for (int x = pick(0, 50); x < c.columns; x += pick(1, 60))
          for (int n = pick(1, 30); n > 0 && x < c.columns; --n, ++x)
            set_voxel(&s, x, y, z, static_cast<uint16_t>(pick(1, top)));
    }
    const std::string label = std::to_string(c.columns) + "x" + std::to_string(c.rows) + "x" +
                              std::to_string(c.slices) + "x" + std::to_string(c.bits);
    const std::string path = dir.file(label);
    ASSERT_GE(write_scene_fixture(path, s), K_MISSING_TYPE1);
    Scene object;
    expect_object_rows_as_whole_scene(path, 2, label, &object);
  }
}

} // namespace
