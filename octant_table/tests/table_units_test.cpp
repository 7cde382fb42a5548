// The pieces of octant_table on small inputs with answers known by hand.
#include "failures.h"
#include "label_runs.h"
#include "moments.h"
#include "object_sectors.h"
#include "run_program.h"
#include "table_output.h"
#include "table_request.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The request's pointers point into args, so the scene's name is copied out while it lives.
bool parse(std::vector<std::string> args, TableRequest *req, std::string *scene = nullptr) {
  // The name goes in before any pointer is taken, because inserting into the vector moves its
  // strings and would leave earlier pointers dangling. args is a copy, so the caller's list stays
  // as it was, and data() gives the writable characters that argv's type asks for.
  args.insert(args.begin(), "octant_table");
  std::vector<char *> argv;
  for (std::string &a : args)
    argv.push_back(a.data());
  // As in a real main, argv ends in a null pointer that argc leaves out: for the arguments {"s"},
  // argc is 2 and argv has 3 entries.
  argv.push_back(nullptr);
  *req = TableRequest{};
  const bool parsed = parse_table_request(int(args.size()), argv.data(), req);
  if (parsed && scene != nullptr)
    *scene = req->scene;
  return parsed;
}

// Every case has the scene "s", before, between or after its options. A list of labels comes back
// ascending without repeats, so 38,37,38 gives {37, 38}. A bare --labels turns by_label on with an
// empty list, also when another option follows it, and a level count is read up to its first
// non-digit, so 2abc gives 2.
TEST(TableRequest, ReadsOptionsAroundTheScene) {
  const struct {
    std::vector<std::string> args;
    int nlevels;
    bool by_label;
    std::vector<int> labels;
    TableFormat format;
  } cases[] = {
      {{"s"}, 1, false, {}, TableFormat::csv},
      {{"--levels", "3", "s"}, 3, false, {}, TableFormat::csv},
      {{"s", "--levels=2abc"}, 2, false, {}, TableFormat::csv},
      {{"s", "--labels"}, 1, true, {}, TableFormat::csv},
      {{"--labels", "38,37,38", "s"}, 1, true, {37, 38}, TableFormat::csv},
      {{"s", "--labels", "4,3", "--levels", "2"}, 2, true, {3, 4}, TableFormat::csv},
      {{"s", "--labels=7", "--json"}, 1, true, {7}, TableFormat::json},
      {{"s", "--labels", "--json", "--names", "n.txt", "-o", "t.csv"},
       1,
       true,
       {},
       TableFormat::json},
  };
  for (const auto &c : cases) {
    TableRequest req;
    std::string scene;
    // A refused command line ends the test here, since the fields compared below mean something
    // only after a successful parse.
    ASSERT_TRUE(parse(c.args, &req, &scene)) << testing::PrintToString(c.args);
    EXPECT_EQ(scene, "s") << testing::PrintToString(c.args);
    EXPECT_EQ(req.nlevels, c.nlevels);
    EXPECT_EQ(req.by_label, c.by_label);
    EXPECT_EQ(req.labels, c.labels);
    EXPECT_EQ(req.format, c.format);
  }
}

// The refusals cover a missing or second scene, a level count that is zero, not a number or
// absent, an option given twice, labels outside 1 to 65535, empty items in a list, and an unknown
// option.
TEST(TableRequest, RefusesBadCommandLines) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"s", "t"},
      {"s", "--levels", "0"},
      {"s", "--levels", "x"},
      {"s", "--levels"},
      {"s", "--levels", "2", "--levels", "3"},
      {"s", "--labels=0"},
      {"s", "--labels=65536"},
      {"s", "--labels=1,,2"},
      {"s", "--labels=1,"},
      {"s", "--labels=-3"},
      {"s", "--names", "n.txt"}, // names without labels name nothing
      {"s", "--json", "--json"},
      {"s", "-x"},
      {"--labels", "5"}, // the list is taken, and no scene is left
  };
  for (const auto &args : cases) {
    TableRequest req;
    EXPECT_FALSE(parse(args, &req)) << testing::PrintToString(args);
  }
}

// A comma, a quote, a line feed or a carriage return puts the field in quotes, and quotes inside
// it are doubled. An empty cell gives an empty field, and a negative zero keeps its sign.
TEST(CsvField, QuotesAsRfc4180AndNumbersReadBackExactly) {
  const struct {
    TableCell cell;
    const char *text;
  } cases[] = {
      {TableCell(), ""},
      {TableCell(std::int64_t{-42}), "-42"},
      {TableCell(2.5), "2.5"},
      {TableCell(-0.0), "-0"},
      {TableCell(std::string("Hippocampus_L")), "Hippocampus_L"},
      {TableCell(std::string("a,b")), "\"a,b\""},
      {TableCell(std::string("say \"hi\"")), "\"say \"\"hi\"\"\""},
      {TableCell(std::string("two\nlines")), "\"two\nlines\""},
      {TableCell(std::string("cr\r")), "\"cr\r\""},
  };
  for (const auto &c : cases)
    EXPECT_EQ(csv_field(c.cell), c.text);
  // These doubles include ones with no exact short decimal form, such as 0.1 and 1/3, and the
  // smallest subnormal, 5e-324. The comparison is exact, so a text with too few digits fails it.
  for (const double v :
       {0.1, 1.0 / 3, -2.0 / 7, 1e-300, 5e-324, 123456789.123456789, 1e22, 91.65169571831935}) {
    const std::string text = csv_field(TableCell(v));
    EXPECT_EQ(std::strtod(text.c_str(), nullptr), v) << text;
  }
}

// A scene of 8-bit voxels with pixels of 1 and slices at 0, 1, 2, ...
struct SmallScene {
  SceneGeometry g;
  SceneVoxels voxels;
  SmallScene(int columns, int rows, int slices, int bits = 8) {
    std::vector<float> locations(slices);
    for (int z = 0; z < slices; ++z)
      locations[z] = float(z);
    // EXPECT is used because the ASSERT macros return from the function, which a constructor
    // cannot do with them; a failure here is reported and the test runs on.
    EXPECT_EQ(make_scene_geometry(columns, rows, slices, 1, 1, locations.data(), &g),
              Failure::none);
    EXPECT_EQ(allocate_scene_voxels(g, bits, &voxels), Failure::none);
  }
  void set(int x, int y, int z, int v) {
    // x runs fastest, then y, then z: in a scene of 6 columns and 2 rows, voxel (4, 0, 1) has
    // index (1 * 2 + 0) * 6 + 4 = 16. at() has to use the same formula.
    const std::size_t i = (std::size_t(z) * g.rows + y) * g.columns + x;
    if (voxels.bytes_per_voxel == 1)
      voxels.bytes[i] = std::uint8_t(v);
    else
      voxels.words[i] = std::uint16_t(v);
  }
  int at(int x, int y, int z) const {
    const std::size_t i = (std::size_t(z) * g.rows + y) * g.columns + x;
    return voxels.bytes_per_voxel == 1 ? voxels.bytes[i] : voxels.words[i];
  }
};

// Runs are compared position by position, so the same runs in another order count as different.
bool same_runs(const std::vector<VoxelRun> &a, const std::vector<VoxelRun> &b) {
  if (a.size() != b.size())
    return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].z != b[i].z || a[i].y != b[i].y || a[i].x0 != b[i].x0 || a[i].x1 != b[i].x1)
      return false;
  return true;
}

// The map's values, as the pass reads them.
LabelSlices slices_of(const SmallScene &scene) {
  if (scene.voxels.bytes_per_voxel == 1)
    return slices_in_memory(scene.voxels.bytes.data(), 1, scene.g);
  return slices_in_memory(scene.voxels.words.data(), 2, scene.g);
}

// The expected runs and sums come from the path for a single object: each label gets a mask of its
// own, which goes through collect_runs and first_pass. The split has to give the same result in
// one pass over the map.
TEST(SplitByLabel, GivesEachLabelTheRunsOfItsOwnMask) {
  for (const int bits : {8, 16}) {
    // 200 fits in one byte, while 40000 is 156 * 256 + 64, so a pass that dropped either byte
    // would not find it.
    const int big = bits == 8 ? 200 : 40000;
    // Labels side by side in a row, a label spread over rows and slices, and one value not asked
    // for; the 16-bit scene also has values that need both bytes.
    const int values[2][2][6] = {{{0, 5, 5, 3, 3, 0}, {3, 3, 0, big, 5, 5}},
                                 {{9, 9, 9, 9, 9, 9}, {5, 0, 5, 0, big, 3}}};
    SmallScene scene(6, 2, 2, bits);
    for (int z = 0; z < 2; ++z)
      for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 6; ++x)
          scene.set(x, y, z, values[z][y][x]);
    // The copy serves twice: the masks are made from it, so a change to the scene cannot leak into
    // the expected values, and the scene is compared with it at the end.
    const SmallScene before = scene;
    // One thread, one a slice, and more threads than slices.
    for (const int threads : {1, 2, 5}) {
      const std::vector<LabelVoxels> labels =
          split_by_label(slices_of(scene), scene.g, {3, 5, big, 77}, threads);
      ASSERT_EQ(labels.size(), 4u);
      for (const LabelVoxels &label : labels) {
        // The mask is 8-bit for both depths and holds only 0 and 1, so its mass is the number of
        // voxels of the label: 5 for label 3, which has two voxels in each row of the first slice
        // and one in the second.
        SmallScene mask(6, 2, 2);
        for (int z = 0; z < 2; ++z)
          for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 6; ++x)
              mask.set(x, y, z, before.at(x, y, z) == label.value);
        std::vector<VoxelRun> expected;
        collect_runs(mask.voxels, mask.g, &expected);
        EXPECT_TRUE(same_runs(label.runs, expected)) << bits << " bits, label " << label.value;
        const Moments m = first_pass(expected, mask.voxels, mask.g);
        EXPECT_EQ(label.moments.mass, m.mass) << label.value;
        EXPECT_EQ(label.moments.sx, m.sx) << label.value;
        EXPECT_EQ(label.moments.sy, m.sy) << label.value;
        EXPECT_EQ(label.moments.sz, m.sz) << label.value;
      }
      EXPECT_EQ(labels[0].value, 3);
      // The labels come back in ascending order, not in the order asked for, so 77 stands before
      // big. It occurs nowhere in the map, yet it keeps an entry, with no runs.
      EXPECT_EQ(labels[2].value, 77);
      EXPECT_TRUE(labels[2].runs.empty());
      // Without a list every non-zero value counts.
      const std::vector<LabelVoxels> all = split_by_label(slices_of(scene), scene.g, {}, threads);
      // The value 9, left out by the list above, now appears, and 77 does not, as without a list
      // only values found in the map get an entry.
      ASSERT_EQ(all.size(), 4u);
      EXPECT_EQ(all[0].value, 3);
      EXPECT_EQ(all[1].value, 5);
      EXPECT_EQ(all[2].value, 9);
      EXPECT_EQ(all[3].value, big);
    }
    for (int z = 0; z < 2; ++z)
      for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 6; ++x)
          EXPECT_EQ(scene.at(x, y, z), before.at(x, y, z)) << "the map is only read";
  }
}

// Four corners of a 3 x 3 x 3 cube, every other one: their covariance is the identity, so the
// axes are the unit vectors, and each corner lies in its own octant of the centre.
TEST(DescribeObject, TetrahedronHasKnownSectors) {
  // The mean of the corners is (1, 1, 1) and each coordinate lies 1 from it, so every variance is
  // 1. The products of two different deviations are 1, -1, -1 and 1, which sum to 0.
  SmallScene scene(3, 3, 3);
  const int corners[4][3] = {{2, 2, 2}, {2, 0, 0}, {0, 2, 0}, {0, 0, 2}};
  for (const auto &c : corners)
    scene.set(c[0], c[1], c[2], 1);
  std::vector<VoxelRun> runs;
  collect_runs(scene.voxels, scene.g, &runs);
  SectorTree tree;
  // Two levels make the root and its 8 octants, hence the 9 figures expected below.
  ASSERT_EQ(number_sectors(2, &tree), Failure::none);
  SceneWorld frame{};
  frame.placed = 1;
  frame.origin[0] = 100;
  // The world axes are the voxel axes and only x is shifted, so the root's centre is reported at
  // 101, 1, 1.
  frame.directions[0] = frame.directions[4] = frame.directions[8] = 1;
  SectorScratch scratch;
  std::vector<SectorFigures> figures;
  describe_object(runs, first_pass(runs, scene.voxels, scene.g), scene.voxels, scene.g, tree,
                  sector_order(tree), frame, nullptr, nullptr, &scratch, &figures);
  ASSERT_EQ(figures.size(), 9u);
  const TableObject object{37, "Hippocampus_L", figures};
  const std::vector<SectorPlace> places = sector_places(tree);

  const TableRow root = table_row(object, 0, tree, places);
  const std::vector<std::string> expected_root = {"37", "Hippocampus_L",
                                                  "0",  "0",
                                                  "",   "4",
                                                  "4",  "101",
                                                  "1",  "1",
                                                  "",   "1",
                                                  "1",  "1",
                                                  "1",  "0",
                                                  "0",  "0",
                                                  "1",  "0",
                                                  "0",  "0",
                                                  "1",  "4",
                                                  "4",  "4",
                                                  "1",  "1"};
  for (std::size_t c = 0; c < root.size(); ++c) {
    if (c >= expected_root.size()) { // the later columns: an isotropic spread, not oriented
      const bool box = c >= column_of("xmin") && c <= column_of("zmax");
      const char *expected = c == column_of("axes_degenerate") ? "1"
                             : c == column_of("volume_mm3")    ? "4"
                                                               : "";
      // The box columns are left out of this comparison. The volume is that of 4 voxels of 1 x 1 x
      // 1, and the axes are degenerate because all three eigenvalues are 1.
      if (!box) {
        EXPECT_EQ(csv_field(root[c]), expected) << kTableColumns[c];
      }
      continue;
    }
    if (c == 10)
      continue; // the scale is checked to rounding
    EXPECT_EQ(csv_field(root[c]), expected_root[c]) << kTableColumns[c];
  }
  // Every corner lies sqrt(1 + 1 + 1) from the centre; the tolerance allows for the last digits of
  // the square root.
  EXPECT_NEAR(std::get<double>(root[10]), std::sqrt(3.0), 1e-15);

  // Octant k holds the corner on the negative side of axis j for each set bit j of k.
  const int corner_of_child[8] = {0, -1, -1, 3, -1, 2, 1, -1};
  // Child 3 has bits 0 and 1 set, so it is on the negative side of x and y and holds corner 3, (0,
  // 0, 2). The root has row 0, which puts child k at row 1 + k.
  for (int k = 0; k < 8; ++k) {
    const TableRow row = table_row(object, 1 + k, tree, places);
    EXPECT_EQ(csv_field(row[3]), "0." + std::to_string(k));
    EXPECT_EQ(csv_field(row[4]), "0");
    const int corner = corner_of_child[k];
    EXPECT_EQ(csv_field(row[5]), corner < 0 ? "0" : "1") << "child " << k;
    for (std::size_t c = 7; c < row.size(); ++c) {
      if (corner < 0) {
        EXPECT_EQ(csv_field(row[c]), c == column_of("volume_mm3") ? "0" : "")
            << "empty child " << k << ", " << kTableColumns[c];
      } else if (c < 10) {
        // The centre of a sector with one voxel is that voxel, moved by the frame's origin: child
        // 3 gives 100, 0, 2.
        EXPECT_EQ(std::get<double>(row[c]), corners[corner][c - 7] + (c == 7 ? 100 : 0));
      } else if (c == 26 || c == 27) { // ratios to a first eigenvalue of 0
        // A single voxel has no spread, so the ratio would be 0 / 0 and the cell stays empty.
        EXPECT_EQ(csv_field(row[c]), "") << kTableColumns[c];
      }
    }
  }
}

TEST(TableRow, EigenvaluesBelowZeroCountAsZeroInTheShapeColumns) {
  SectorTree tree;
  // One level is the root alone, which is why the object below carries a single set of figures.
  ASSERT_EQ(number_sectors(1, &tree), Failure::none);
  SectorFigures f{};
  f.voxels = 12;
  f.mass = 30;
  const double centre[3] = {1, 2, 3}, eigenvalues[3] = {9, 4, -1e-17};
  std::copy(centre, centre + 3, f.centre);
  std::copy(eigenvalues, eigenvalues + 3, f.eigenvalues);
  f.axes[0] = f.axes[4] = f.axes[8] = 1;
  // An object without a label value and with an empty name leaves its first two columns empty.
  const TableObject object{std::nullopt, "", {f}};
  const TableRow row = table_row(object, 0, tree, sector_places(tree));
  EXPECT_EQ(csv_field(row[0]), "");
  EXPECT_EQ(csv_field(row[1]), "");
  EXPECT_EQ(csv_field(row[5]), "12");
  EXPECT_EQ(csv_field(row[6]), "30");
  EXPECT_EQ(csv_field(row[13]), "-1e-17"); // eigenvalues as computed
  EXPECT_EQ(csv_field(row[14]), "1");
  EXPECT_EQ(csv_field(row[23]), "12"); // 4 sqrt(9)
  EXPECT_EQ(csv_field(row[24]), "8");
  EXPECT_EQ(csv_field(row[25]), "0"); // a rounding below 0 counts as 0
  // The ratio is between square roots of eigenvalues: sqrt(4) / sqrt(9) = 2 / 3.
  EXPECT_DOUBLE_EQ(std::get<double>(row[26]), 2.0 / 3);
  EXPECT_EQ(csv_field(row[27]), "0");
  EXPECT_EQ(csv_field(row[column_of("orient_margin")]), "") << "not oriented";
  EXPECT_EQ(csv_field(row[column_of("axes_degenerate")]), "0");
}

// Coincidence has a tolerance: 4e-9 and -4e-9 beside a first eigenvalue of 1 count as equal, while
// 1 and 0.999 do not. Either neighbouring pair is enough, and three zeros are degenerate too.
TEST(TableRow, AxesAreDegenerateWhereTwoEigenvaluesCoincide) {
  const struct {
    double ev[3];
    bool degenerate;
  } cases[] = {{{3, 2, 1}, false},       {{2, 2, 1}, true}, {{2, 1, 1}, true},
               {{1, 4e-9, -4e-9}, true}, {{0, 0, 0}, true}, {{1, 0.999, 0}, false}};
  for (const auto &c : cases)
    EXPECT_EQ(axes_degenerate(c.ev), c.degenerate) << c.ev[0] << " " << c.ev[1] << " " << c.ev[2];
}

} // namespace
