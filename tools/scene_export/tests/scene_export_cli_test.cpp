// scene_export end to end: depths, four-dimensional scenes, the geometry it refuses and the
// destinations it leaves alone, read back with the NIfTI library.
#include "new_scene_header.h"
#include "scene_file.h"

#include "run_program.h"

#include <gtest/gtest.h>

#include <nifti2_io.h>

#include <sys/stat.h>

namespace {

// Runs the built program with the dictionary directory in its environment and returns its status
// and output.
ProgramRun scene_export(const std::vector<std::string> &args) {
  RunOptions options;
  options.env = {"KORALIN_ENV=" KORALIN_DICTIONARY_DIR};
  return run_program(SCENE_EXPORT_BIN, args, options);
}

// A 3 x 2 x 4 scene of the given depth, voxel i holding i % 2 (1 bit) or 40 * i + 1.
VoxelGrid numbered_volume(int bits) {
  // In 8 bits the value wraps at 256, first at voxel 7, where 281 becomes 25. In 16 bits it goes
  // up to 921, so both bytes of a word are put to the test.
  VoxelGrid v{3, 2, 4, bits, {}, {}};
  for (int i = 0; i < 24; ++i) {
    if (bits == 16)
      v.words.push_back(uint16_t(40 * i + 1));
    else
      v.bytes.push_back(uint8_t(bits == 1 ? i % 2 : 40 * i + 1));
  }
  return v;
}

// Writes in the test's own process, which therefore needs KORALIN_ENV as well. A failed ASSERT_EQ
// leaves this helper but not the calling test.
void write_scene_file(const std::string &path, const VoxelGrid &v, SceneLayout layout) {
  setenv("KORALIN_ENV", KORALIN_DICTIONARY_DIR, 1);
  SceneHeaderStore store;
  ASSERT_EQ(write_scene(path.c_str(), make_scene_header(layout, &store), v), SceneError::none);
}

// With spacing 2 the slices start at location 4, which adds to the origin's z of 30 to give the
// offset 34 expected in the affine.
SceneLayout layout_of(const VoxelGrid &v) {
  SceneLayout layout{v.width, v.height, v.slices, v.bits, 0.5f, 0.75f, 2, 0, 1, "export test"};
  layout.origin = {10, -20, 30};
  layout.directions = {0, 1, 0, -1, 0, 0, 0, 0, 1}; // x along world y, y along world -x
  layout.first_location = 4;
  return layout;
}

struct Nifti {
  std::vector<double> values;
  std::vector<int64_t> dims;
  int datatype = 0;
  double affine[3][4] = {};
};

// An unreadable file gives an empty Nifti, so the comparisons in the tests fail instead of a null
// image being used.
Nifti read_nifti(const std::string &path) {
  Nifti n;
  nifti_set_debug_level(0);
  nifti_image *nim = nifti_image_read(path.c_str(), 1);
  if (nim == nullptr)
    return n;
  // dim[0] is the number of dimensions and is kept in front of the sizes, so a 3 x 2 x 4 image
  // gives 3, 3, 2, 4.
  n.dims.assign(nim->dim, nim->dim + nim->dim[0] + 1);
  n.datatype = nim->datatype;
  // Data other than DT_UINT16 is read as bytes; the depth test checks datatype separately.
  for (int64_t i = 0; i < nim->nvox; ++i)
    n.values.push_back(nim->datatype == DT_UINT16 ? static_cast<uint16_t *>(nim->data)[i]
                                                  : static_cast<uint8_t *>(nim->data)[i]);
  // sto_xyz is the sform matrix, so the affine checks do not cover the qform.
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 4; ++column)
      n.affine[row][column] = nim->sto_xyz.m[row][column];
  nifti_image_free(nim);
  return n;
}

} // namespace

// Each depth is written both plain and compressed, and the library must read the same values back
// from either. A successful run must also print nothing.
TEST(SceneExportCli, WritesEveryDepthWithTheSceneAffine) {
  TempDir dir;
  for (const int bits : {1, 8, 16}) {
    const VoxelGrid v = numbered_volume(bits);
    write_scene_file(dir.file("s"), v, layout_of(v));
    for (const char *name : {"out.nii", "out.nii.gz"}) {
      const ProgramRun run = scene_export({dir.file("s"), "-o", dir.file(name)});
      ASSERT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(run.out + run.err, "");
      const Nifti n = read_nifti(dir.file(name));
      EXPECT_EQ(n.datatype, bits == 16 ? DT_UINT16 : DT_UINT8) << bits;
      EXPECT_EQ(n.dims, (std::vector<int64_t>{3, 3, 2, 4})) << bits;
      std::vector<double> expected;
      for (int i = 0; i < 24; ++i)
        expected.push_back(bits == 16 ? v.words[size_t(i)] : v.bytes[size_t(i)]);
      EXPECT_EQ(n.values, expected) << bits << name;
      // Columns: 0.5 along world y, 0.75 along world -x, 2 along z; voxel 0 at slice 0's place.
      const double affine[3][4] = {{0, -0.75, 0, 10}, {0.5, 0, 0, -20}, {0, 0, 2, 34}};
      for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column)
          EXPECT_NEAR(n.affine[row][column], affine[row][column], 1e-6) << row << column;
    }
  }
}

// Starts from the three-dimensional header and replaces the lists whose length depends on the
// dimension, then writes the same 24 voxels under the new description.
TEST(SceneExportCli, WritesAFourDimensionalSceneOfEqualStacksAsFourDimensions) {
  TempDir dir;
  const VoxelGrid v = numbered_volume(8);
  SceneHeaderStore store;
  FileHeader h = make_scene_header(layout_of(v), &store);
  h.scn.dimension = 4; // two stacks of 2 slices
  // An origin of four components, then four axes of four components each.
  store.domain = {1, 2, 3, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  store.measurement_unit = {3, 3, 3, 3};
  // The number of stacks, then the slice count of each.
  store.num_of_subscenes = {2, 2, 2};
  store.loc_of_subscenes = {0, 5, 7, 8, 7, 8}; // the stacks at 0 and 5, their slices at 7 and 8
  // Assigning a longer list can move a vector's storage, so the header's pointers are taken again
  // after the lists are filled.
  h.scn.domain = store.domain.data();
  h.scn.measurement_unit = store.measurement_unit.data();
  h.scn.num_of_subscenes = store.num_of_subscenes.data();
  h.scn.loc_of_subscenes = store.loc_of_subscenes.data();
  ASSERT_EQ(write_scene(dir.file("4d").c_str(), h, v), SceneError::none);
  const ProgramRun run = scene_export({dir.file("4d"), "--output", dir.file("4d.nii")});
  ASSERT_EQ(run.status, 0) << run.err;
  const Nifti n = read_nifti(dir.file("4d.nii"));
  EXPECT_EQ(n.dims, (std::vector<int64_t>{4, 3, 2, 2, 2}));
  EXPECT_EQ(n.values.size(), 24u);
  // The last voxel is 921, which is 153 in 8 bits.
  EXPECT_EQ(n.values.back(), uint8_t(40 * 23 + 1));
  // The origin's z of 3 plus the first slice location of 7; the step of 1 below is the distance
  // from 7 to 8.
  EXPECT_NEAR(n.affine[2][3], 3 + 7, 1e-6);
  EXPECT_NEAR(n.affine[2][2], 1, 1e-6);

  // The list keeps its length, so the header's pointer stays valid, and 3 + 1 slices still match
  // the four in the volume.
  store.num_of_subscenes = {2, 3, 1}; // stacks of 3 and 1 slices
  ASSERT_EQ(write_scene(dir.file("uneven4d").c_str(), h, v), SceneError::none);
  const ProgramRun uneven = scene_export({dir.file("uneven4d"), "-o", dir.file("u.nii")});
  EXPECT_EQ(uneven.status, 1);
  EXPECT_NE(uneven.err.find("stack 1 holds 1 slices and stack 0 3"), std::string::npos)
      << uneven.err;
}

TEST(SceneExportCli, RefusesWhatNiftiCannotHoldAndKeepsTheDestination) {
  TempDir dir;
  const VoxelGrid v = numbered_volume(8);
  SceneLayout uneven = layout_of(v);
  // The first two slices set a step of 1, which would put slice 3 at 3, but it lies at 4.
  uneven.locations = {0, 1, 2, 4};
  write_scene_file(dir.file("uneven"), v, uneven);
  SceneLayout flat = layout_of(v);
  // With no spacing the slices share location 4.
  flat.slice_spacing = 0;
  write_scene_file(dir.file("flat"), v, flat);
  write_scene_file(dir.file("good"), v, layout_of(v));
  write_file(dir.file("old.nii"), "old");
  ASSERT_EQ(mkdir(dir.file("folder.nii").c_str(), 0755), 0);
  const std::string old = dir.file("old.nii");
  // Each case pairs the arguments with text that must appear on stderr. The first four fail on the
  // scene or the destination, the last four on the command line: a wrong ending, no output, two
  // scenes and an unknown option.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{dir.file("uneven"), "-o", old},
       "uneven: slice 3 lies at 4, not at 3: the slices are not evenly spaced"},
      {{dir.file("flat"), "-o", old},
       "flat: has slices that do not advance (the first two lie at 4"},
      {{dir.file("none"), "-o", old}, "none: cannot be opened\n"},
      {{dir.file("good"), "-o", dir.file("folder.nii")}, "folder.nii: exists and is not a regular"},
      {{dir.file("good"), "-o", dir.file("out.img")}, "Usage: scene_export"},
      {{dir.file("good")}, "Usage: scene_export"},
      {{dir.file("good"), dir.file("good"), "-o", old}, "Usage: scene_export"},
      {{dir.file("good"), "-o", old, "--levels"}, "Usage: scene_export"}};
  for (const auto &[args, message] : cases) {
    const ProgramRun run = scene_export(args);
    EXPECT_EQ(run.status, 1) << message;
    EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
    // Checked after each case, so a run that damaged the existing file is caught at the case that
    // did it.
    EXPECT_EQ(read_file(old), "old");
  }
  // Help goes to standard output, unlike the usage text after an error; 19 is the length of the
  // expected text.
  EXPECT_EQ(scene_export({"--help"}).out.substr(0, 19), "Usage: scene_export");
}
