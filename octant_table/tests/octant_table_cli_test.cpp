// End-to-end tests of octant_table: the real program against octant_axes and against the table of
// each label's own scene, on phantoms, small label maps and a real atlas.
#include "output_file.h"
#include "run_program.h"
#include "scene_file.h"
#include "table_objects.h"
#include "table_output.h"
#include "table_scene.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#ifdef KORALIN_HAVE_NIFTI
#include <nifti2_io.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// run_tool adds this setting to each program it starts. Tests that need another dictionary folder,
// or none, call run_program directly instead.
const std::string kDictionaryEnv = std::string("KORALIN_ENV=") + KORALIN_DICTIONARY_DIR;
const std::string kAtlas = "/usr/share/mricron/templates/aal.nii.gz";
const std::string kAtlasNames = "/usr/share/mricron/templates/aal.nii.txt";

ProgramRun run_tool(const char *bin, const std::vector<std::string> &args,
                    RunOptions options = {}) {
  // The options are a copy, so the setting added here does not reach the caller's RunOptions.
  options.env.push_back(kDictionaryEnv);
  return run_program(bin, args, options);
}

ProgramRun octant_table(const std::vector<std::string> &args, const RunOptions &options = {}) {
  return run_tool(OCTANT_TABLE_BIN, args, options);
}

// Runs a program that makes a fixture and fails the test when it does not succeed.
void make(const char *bin, const std::vector<std::string> &args) {
  const ProgramRun run = run_tool(bin, args);
  // A fatal assertion returns from make only; the calling test goes on, and then fails again where
  // it uses the fixture.
  ASSERT_EQ(run.status, 0) << testing::PrintToString(args) << ": " << run.err;
}

using Row = std::vector<std::string>;

// Splits CSV text into rows of fields as RFC 4180 has them: quoted fields may hold commas,
// doubled quotes and line breaks.
std::vector<Row> parse_csv(const std::string &text) {
  // A row is stored when its line break is met, so text after the last break is not returned; the
  // check at the end reports it instead.
  std::vector<Row> rows;
  Row row;
  std::string field;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      // The doubled quote has to be tested before the single one, or the first of the pair would
      // end the field. The text "a,""b""" in a file is read as a,"b": the comma is kept, each pair
      // gives one quote and the last quote closes the field.
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"')
        field += text[++i];
      else if (c == '"')
        quoted = false;
      else
        field += c;
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',' || c == '\n') {
      // Reached only outside quotes, so commas and line breaks within a quoted field stay part of
      // its text. A line break ends the field first and then the row, which gives the last column
      // its place.
      row.push_back(field);
      field.clear();
      if (c == '\n') {
        rows.push_back(row);
        row.clear();
      }
    } else {
      field += c;
    }
  }
  EXPECT_TRUE(row.empty() && field.empty()) << "the table does not end with a line break";
  return rows;
}

// The table's columns in their order: the original ones, then those added since, in the order
// they were added.
const Row kColumns = {
    "label",      "name",    "level",      "sector",   "parent",        "voxels",
    "mass",       "x",       "y",          "z",        "scale",         "l1",
    "l2",         "l3",      "a1x",        "a1y",      "a1z",           "a2x",
    "a2y",        "a2z",     "a3x",        "a3y",      "a3z",           "length1",
    "length2",    "length3", "elongation", "flatness", "orient_margin", "axes_degenerate",
    "volume_mm3", "xmin",    "xmax",       "ymin",     "ymax",          "zmin",
    "zmax",       "mean",    "sd",         "min",      "max",           "median",
    "wx",         "wy",      "wz"};

// The position of the column named name.
std::size_t column(const std::string &name) {
  // For a name that is not in kColumns this is kColumns.size(), one past the last position, so
  // callers have to spell the name as it stands there.
  return std::size_t(std::find(kColumns.begin(), kColumns.end(), name) - kColumns.begin());
}

// The rows after the header, which must name kColumns.
std::vector<Row> table_rows(const ProgramRun &run) {
  // The function returns a value, so it cannot use fatal assertions. After a bad header it returns
  // no rows, and callers assert the row count before they index.
  EXPECT_EQ(run.status, 0) << run.err;
  std::vector<Row> rows = parse_csv(run.out);
  const Row &header = kColumns;
  if (rows.empty() || rows[0] != header) {
    ADD_FAILURE() << "no header line:\n" << run.out.substr(0, 300);
    return {};
  }
  rows.erase(rows.begin());
  return rows;
}

std::string six_decimals(const std::string &field) {
  char text[64];
  // Reads the field back as a double and prints it with six decimals, so that a full-precision
  // field can be compared as text with the report: 0.25 becomes 0.250000.
  std::snprintf(text, sizeof text, "%f", std::strtod(field.c_str(), nullptr));
  return text;
}

// The lines octant_axes -v prints for the sector of row, as far as the row has numbers for them.
std::vector<std::string> report_lines_of(const Row &row) {
  // The report names a sector by its last digit, the table by its whole path: 0.3.7 gives 7. The
  // root's path 0 has no dot, so rfind returns npos, npos + 1 wraps to 0 and the whole path is
  // taken.
  const std::string &path = row[3];
  std::vector<std::string> lines = {"Level " + row[2] + " sector " +
                                    path.substr(path.rfind('.') + 1)};
  // Column 7 is x. An empty centre means a sector without voxels, for which the heading is the one
  // line that can be compared.
  if (row[7].empty())
    return lines;
  auto triple = [&](std::size_t c, const char *open, const char *close) {
    return open + six_decimals(row[c]) + ", " + six_decimals(row[c + 1]) + ", " +
           six_decimals(row[c + 2]) + close;
  };
  lines.push_back("Center                  -> " + triple(7, "(", ")"));
  lines.push_back("Scale Measure           -> " + six_decimals(row[10]));
  lines.push_back("Eigenvalues             -> " + triple(11, "{", "}"));
  // Column 14 is a1x. A sector with a centre but no axes stops here with four lines; one with axes
  // goes on to seven. expect_table_is_report tells the three cases apart by this number of lines.
  if (row[14].empty())
    return lines;
  // The nine axis components lie together from column 14 on, three for each axis, so axis 2 begins
  // at 17 and axis 3 at 20.
  for (int k = 0; k < 3; ++k)
    lines.push_back("Eigenvector " + std::to_string(k + 1) + "           -> " +
                    triple(14 + 3 * k, "(", ")"));
  return lines;
}

// Every number of the default-mode table equals the verbose report of octant_axes once rounded
// as the report rounds it; sectors without voxels or axes have empty fields instead.
void expect_table_is_report(const std::string &scene, int levels) {
  SCOPED_TRACE(scene + " at " + std::to_string(levels) + " levels");
  const ProgramRun report = run_tool(OCTANT_AXES_BIN, {scene, std::to_string(levels), "-v"});
  ASSERT_EQ(report.status, 0) << report.err;
  const std::vector<Row> rows =
      table_rows(octant_table({scene, "--levels", std::to_string(levels)}));
  // A tree has 1 + 8 + 64 + ... sectors, one term for each level: 3 levels give (512 - 1) / 7 =
  // 73. The check also keeps the loop below in step with the report.
  ASSERT_EQ(rows.size(), std::size_t((std::pow(8, levels) - 1) / 7));
  std::istringstream in(report.out);
  for (const Row &row : rows) {
    // The report is read seven lines to a sector: heading, centre, scale, eigenvalues and three
    // axes. All seven are taken even where the row yields fewer to compare, or the next row would
    // be held against the wrong block.
    std::vector<std::string> block(7);
    for (std::string &line : block)
      std::getline(in, line);
    const std::vector<std::string> lines = report_lines_of(row);
    for (std::size_t i = 0; i < lines.size(); ++i)
      EXPECT_EQ(lines[i], block[i]) << "sector " << row[3];
    // The start is the first column that must be empty: 7 after the heading alone, 7 + 7 = 14 when
    // there are eigenvalues but no axes, and 7 + 7 + 9 = 23 when everything is there, in which
    // case the loop does not run.
    for (std::size_t c = 7 + 7 * (lines.size() > 1) + 9 * (lines.size() > 4); c < 23; ++c)
      EXPECT_EQ(row[c], "") << "sector " << row[3] << " has no number for column " << c;
    EXPECT_EQ(row[0], "");
    // The voxel count and the empty fields have to agree: a sector counts 0 voxels exactly when it
    // has no centre.
    EXPECT_EQ(row[5] == "0", lines.size() == 1) << "sector " << row[3];
  }
}

TEST(OctantTableCli, DefaultModeHasTheNumbersOfOctantAxes) {
  TempDir dir;
  const std::string ellipsoid = dir.file("ellipsoid"), blobs = dir.file("blobs"),
                    torus = dir.file("torus");
  make(SCENE_PHANTOM_BIN,
       {"ellipsoid", ellipsoid,  "-size", "24",     "20",    "16",      "-pixel", "0.8",
        "0.9",       "-spacing", "1.5",   "-first", "2",     "-origin", "100",    "-20",
        "5",         "-tilt",    "30",    "20",     "-ramp", "-value",  "200"});
  make(SCENE_PHANTOM_BIN,
       {"blobs", blobs, "-size", "20", "20", "20", "-bits", "16", "-value", "3000", "-ramp"});
  make(SCENE_PHANTOM_BIN,
       {"torus", torus, "-size", "24", "24", "12", "-bits", "1", "-tilt", "10", "40"});
  // The three scenes differ in shape, tilt and voxel depth, with 16-bit and 1-bit ones among them.
  // Levels 1 to 4 compare 1, 9, 73 and 585 sectors of each.
  for (const std::string &scene : {ellipsoid, blobs, torus})
    for (int levels = 1; levels <= 4; ++levels)
      expect_table_is_report(scene, levels);
}

// A label map of size 14 x 12 x 10: a box, a ball and a slab that cuts through both, so labels
// meet inside rows; value 0 elsewhere.
std::vector<int> label_map(int slab_label) {
  std::vector<int> v(14 * 12 * 10, 0);
  for (int z = 0; z < 10; ++z)
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 14; ++x) {
        // The shapes are drawn in order into the same voxel, so a later one replaces an earlier
        // one. In the row y = 6, z = 5 the box keeps x = 1 to 5, the ball has 6 and 7, the slab
        // has 8 because 2 * 8 + 6 - 5 = 17, and the ball goes on from 9 to 12.
        int &voxel = v[(z * 12 + y) * 14 + x];
        if (x >= 1 && x < 7 && y >= 2 && y < 9 && z >= 1 && z < 8)
          voxel = 2;
        if ((x - 9) * (x - 9) + (y - 6) * (y - 6) + 2 * (z - 5) * (z - 5) <= 14)
          voxel = 7;
        if (2 * x + y - z >= 17 && 2 * x + y - z <= 18)
          voxel = slab_label;
      }
  return v;
}

// Imports voxels (one byte each, or two little-endian for 16 bits) with a pixel size and spacing
// that are not 1, so positions differ from indices.
std::string import_raw(const TempDir &dir, const std::string &name, const std::vector<int> &v,
                       int bits) {
  std::string raw;
  // The low byte goes first: 40000 is 0x9C40 and is written as 0x40, 0x9C. A mask for a 1-bit
  // scene still takes one byte for each voxel here.
  for (const int value : v) {
    raw += char(value & 0xFF);
    if (bits == 16)
      raw += char(value >> 8);
  }
  write_file(dir.file(name + ".raw"), raw);
  const std::string scene = dir.file(name);
  // The size is fixed, so v must hold 14 * 12 * 10 = 1680 values with x running fastest, as
  // label_map lays them out.
  make(SCENE_IMPORT_BIN,
       {"--raw", dir.file(name + ".raw"), "--size", "14", "12", "10", "--bits",
        std::to_string(bits), "--pixel", "0.7", "1.2", "--spacing", "2", "-o", scene});
  return scene;
}

// Row fields from the level on, which must not depend on the label's neighbours.
Row sector_fields(const Row &row) {
  return Row(row.begin() + 2, row.end());
}

// Describes the same voxels twice, as a label among others and as the sole object of a 1-bit
// scene. Equal text in all fields from the level on shows that neighbouring labels do not change a
// label's numbers.
TEST(OctantTableCli, EachLabelHasTheRowsOfItsOwnScene) {
  for (const int bits : {8, 16}) {
    SCOPED_TRACE(std::to_string(bits) + " bits");
    // Both values have the top bit of their width set, so reading voxels as signed numbers would
    // turn the slab's label negative.
    const int slab = bits == 8 ? 200 : 40000;
    TempDir dir;
    const std::vector<int> map = label_map(slab);
    const std::string scene = import_raw(dir, "labels", map, bits);
    const std::vector<Row> rows = table_rows(octant_table({scene, "--labels", "--levels", "3"}));
    ASSERT_EQ(rows.size(), 3u * 73);
    const int labels[3] = {2, 7, slab};
    for (int i = 0; i < 3; ++i) {
      // The mask goes through the same import_raw, with the same size, pixel size and spacing, so
      // positions in millimetres can be equal as text.
      std::vector<int> mask(map.size());
      for (std::size_t v = 0; v < map.size(); ++v)
        mask[v] = map[v] == labels[i];
      const std::string own = import_raw(dir, "mask" + std::to_string(i), mask, 1);
      const std::vector<Row> expected = table_rows(octant_table({own, "--levels", "3"}));
      ASSERT_EQ(expected.size(), 73u);
      for (int s = 0; s < 73; ++s) {
        // Rows come label by label in ascending order, 73 sectors to each, so label i begins at
        // row 73 * i.
        const Row &row = rows[73 * i + s];
        EXPECT_EQ(row[0], std::to_string(labels[i]));
        EXPECT_EQ(row[1], "");
        EXPECT_EQ(sector_fields(row), sector_fields(expected[s])) << "label " << labels[i];
        EXPECT_EQ(row[5], row[6]) << "unweighted: the mass is the voxel count";
      }
    }
    // Only the listed labels, in ascending order; one that is absent keeps empty rows.
    const std::vector<Row> listed =
        table_rows(octant_table({scene, "--levels", "2", "--labels", "9,7"}));
    // Two labels of 1 + 8 = 9 sectors each. The request names 9 before 7, yet label 7 takes rows 0
    // to 8 and label 9, which no voxel has, rows 9 to 17.
    ASSERT_EQ(listed.size(), 18u);
    // rows[73] is the root of label 7 in the three-level table. A root does not depend on how many
    // levels were asked for, so it serves as the expected row here too.
    EXPECT_EQ(sector_fields(listed[0]), sector_fields(rows[73]));
    for (int s = 9; s < 18; ++s) {
      EXPECT_EQ(listed[s][0], "9");
      EXPECT_EQ(listed[s][5], "0");
      EXPECT_EQ(listed[s][6], "0");
      // Covers the columns after the mass, hence the shift by 7. For a label without voxels the
      // volume is a true 0, while centre, axes, bounds and statistics have no value and stay
      // empty.
      Row nothing(kColumns.size() - 7, "");
      nothing[column("volume_mm3") - 7] = "0";
      EXPECT_EQ(Row(listed[s].begin() + 7, listed[s].end()), nothing);
    }
  }
}

// A 1-bit scene, read packed slice by slice by the label pass, has the one label 1: its object.
TEST(OctantTableCli, OneBitSceneIsTheOneLabelOne) {
  TempDir dir;
  const std::vector<int> map = label_map(200);
  std::vector<int> mask(map.size());
  // Keeps just the ball, less the voxels that the slab took from it, as a scene of zeros and ones.
  for (std::size_t v = 0; v < map.size(); ++v)
    mask[v] = map[v] == 7;
  const std::string scene = import_raw(dir, "mask", mask, 1);
  const std::vector<Row> labels = table_rows(octant_table({scene, "--labels", "--levels", "2"}));
  const std::vector<Row> object = table_rows(octant_table({scene, "--levels", "2"}));
  ASSERT_EQ(labels.size(), 9u);
  ASSERT_EQ(object.size(), 9u);
  for (int s = 0; s < 9; ++s) {
    EXPECT_EQ(labels[s][0], "1");
    // With --labels the rows carry the label 1 and without it none, so the comparison starts after
    // the label and the name.
    EXPECT_EQ(sector_fields(labels[s]), sector_fields(object[s])) << "sector " << s;
  }
}

// A flat square has two equal eigenvalues and a zero one, for which the axes cannot be computed;
// its sectors are split along the axes the core completes, as octant_axes splits them.
TEST(OctantTableCli, FlatSectorsAreNamedAndKeepTheirAxes) {
  TempDir dir;
  // A square sheet: its two equal largest eigenvalues leave the core's listed rows parallel.
  std::string sheet(9 * 7 * 5, '\0');
  // Fills 5 x 5 voxels of slice 2 alone. The spread along x and y is equal and that along z is
  // zero, which leaves the directions within the sheet undetermined.
  for (int y = 1; y < 6; ++y)
    for (int x = 2; x < 7; ++x)
      sheet[(2 * 7 + y) * 9 + x] = 3;
  write_file(dir.file("sheet.raw"), sheet);
  const std::string scene = dir.file("sheet");
  make(SCENE_IMPORT_BIN,
       {"--raw", dir.file("sheet.raw"), "--size", "9", "7", "5", "--bits", "8", "-o", scene});
  const ProgramRun report = run_tool(OCTANT_AXES_BIN, {scene, "1", "-v"});
  EXPECT_EQ(report.err, "Cannot compute Eigenvectors\n") << "octant_axes keeps its message";
  const ProgramRun run = octant_table({scene});
  // The program names the sector in its own words where octant_axes prints the core's bare
  // message. It is a notice, not a failure: table_rows below still expects status 0.
  EXPECT_EQ(run.err, "octant_table: sector 0: cannot compute eigenvectors\n");
  const std::vector<Row> rows = table_rows(run);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][column("axes_degenerate")], "1");
  double axes[9];
  // Columns 14 to 22 in order, so axes[0..2] is axis 1, axes[3..5] is axis 2 and axes[8] is the z
  // component of axis 3.
  for (int i = 0; i < 9; ++i)
    axes[i] = std::stod(rows[0][14 + i]);
  EXPECT_NEAR(std::fabs(axes[8]), 1, 1e-12) << "axis 3 is the sheet's normal";
  // The directions of axes 1 and 2 within the sheet are open, so the test asks only that they are
  // perpendicular to each other, not where they point.
  EXPECT_NEAR(axes[0] * axes[3] + axes[1] * axes[4] + axes[2] * axes[5], 0, 1e-12);
  // Deeper levels depend on the axes their parent was split along, so they agree with octant_axes
  // only if both programs complete the axes alike.
  for (int levels = 1; levels <= 4; ++levels)
    expect_table_is_report(scene, levels);

  // Named once per sector, with the label, where a label map has such sectors.
  const std::string labels = import_raw(dir, "labels", label_map(200), 8);
  const ProgramRun by_label = octant_table({labels, "--labels", "--levels", "3"});
  ASSERT_EQ(by_label.status, 0);
  std::istringstream lines(by_label.err);
  std::set<std::string> named;
  for (std::string line; std::getline(lines, line);) {
    EXPECT_TRUE(std::regex_match(line, std::regex("octant_table: label [0-9]+ sector [0-7.]+: "
                                                  "cannot compute eigenvectors")))
        << line;
    // insert reports false in second when the line is already in the set, which is how a sector
    // named twice is caught.
    EXPECT_TRUE(named.insert(line).second) << "named twice: " << line;
  }
  // Both directions are checked: a sector with voxels must have axes even if it was named above,
  // and one without voxels must have none.
  for (const Row &row : table_rows(by_label))
    EXPECT_EQ(row[14].empty(), row[5] == "0") << "axes wherever there are voxels: " << row[3];
}

TEST(OctantTableCli, JsonHoldsTheRowsOfTheCsv) {
  TempDir dir;
  const std::string scene = import_raw(dir, "labels", label_map(200), 8);
  // The second name holds a comma and quotes, so the CSV has to quote it and the JSON to escape
  // it. It is followed by further words, which must not become part of the name.
  write_file(dir.file("names"), "2 box\n7 ball,\"round\" extra words\n");
  const std::vector<std::string> args = {scene, "--labels", "--levels",
                                         "2",   "--names",  dir.file("names")};
  const std::vector<Row> rows = table_rows(octant_table(args));
  std::vector<std::string> json_args = args;
  json_args.push_back("--json");
  const ProgramRun json_run = octant_table(json_args);
  ASSERT_EQ(json_run.status, 0) << json_run.err;
  // ordered_json keeps the keys in the order of the text; the plain json type would sort them by
  // name and hide a wrong column order.
  const nlohmann::ordered_json doc = nlohmann::ordered_json::parse(json_run.out);
  ASSERT_TRUE(doc.is_array());
  ASSERT_EQ(doc.size(), rows.size());
  // Two levels give 9 rows a label, so rows 0, 9 and 18 are the roots of labels 2, 7 and 200.
  EXPECT_EQ(rows[9][1], "ball,\"round\"");
  EXPECT_EQ(rows[18][1], "") << "label 200 has no name";
  const Row &columns = kColumns;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const nlohmann::ordered_json &object = doc[r];
    ASSERT_EQ(object.size(), columns.size());
    auto key = object.begin();
    for (std::size_t c = 0; c < columns.size(); ++c, ++key) {
      ASSERT_EQ(key.key(), columns[c]) << "keys in column order";
      const std::string &field = rows[r][c];
      // An empty CSV field must be null in JSON, such as the name of label 200. Other fields are
      // compared as strings or as doubles; the doubles must be equal exactly, so both formats have
      // to write enough digits to read back the same value.
      if (field.empty())
        EXPECT_TRUE(key->is_null()) << columns[c];
      else if (key->is_string())
        EXPECT_EQ(key->get<std::string>(), field) << columns[c];
      else
        EXPECT_EQ(key->get<double>(), std::strtod(field.c_str(), nullptr)) << columns[c];
    }
  }
  // A scene without labels gives an empty list.
  const std::string empty = import_raw(dir, "empty", std::vector<int>(14 * 12 * 10, 0), 8);
  // With --labels, a scene without any non-zero voxel is a valid result with no rows. Without
  // --labels the same scene is an error, as ErrorsAreOneMessageAndStatusOne checks.
  const ProgramRun none = octant_table({empty, "--labels", "--json"});
  EXPECT_EQ(none.status, 0) << none.err;
  EXPECT_EQ(none.out, "[]\n");
}

#ifdef KORALIN_HAVE_NIFTI
TEST(OctantTableCli, AtlasLabelsAreNamedAndMatchTheirOwnScenes) {
  if (!std::filesystem::exists(kAtlas) || !std::filesystem::exists(kAtlasNames))
    GTEST_SKIP() << "mricron-data is not installed";
  TempDir dir;
  const std::string atlas = dir.file("aal"), left = dir.file("left");
  make(SCENE_IMPORT_BIN, {"--nifti", kAtlas, "--bits", "8", "-o", atlas});
  for (int levels = 1; levels <= 4; ++levels)
    expect_table_is_report(atlas, levels);

  const std::vector<Row> rows =
      table_rows(octant_table({atlas, "--labels", "--names", kAtlasNames, "--levels", "2"}));
  ASSERT_EQ(rows.size(), 116u * 9);
  long long voxels = 0;
  for (int label = 1; label <= 116; ++label) {
    // Labels run from 1 to 116 without a gap and have 9 rows each, so the root of a label is at 9
    // * (label - 1): label 37 begins at row 324.
    const Row &root = rows[9 * (label - 1)];
    EXPECT_EQ(root[0], std::to_string(label));
    EXPECT_EQ(root[3], "0");
    voxels += std::stoll(root[5]);
  }
  EXPECT_EQ(rows[9 * 36][1], "Hippocampus_L");
  EXPECT_EQ(rows[9 * 115][1], "Vermis_10");
  // Without --labels all non-zero voxels form one object, so its count must equal the sum over the
  // labels. A voxel lost or counted twice would make the two differ.
  const std::vector<Row> whole = table_rows(octant_table({atlas}));
  ASSERT_EQ(whole.size(), 1u);
  EXPECT_EQ(std::to_string(voxels), whole[0][5]) << "every labelled voxel in exactly one label";

  // Label 37 is the one at rows 9 * 36 onwards, imported here as a scene of its own to give the
  // expected rows.
  make(SCENE_IMPORT_BIN, {"--nifti", kAtlas, "--label", "37", "-o", left});
  const std::vector<Row> own = table_rows(octant_table({left, "--levels", "2"}));
  ASSERT_EQ(own.size(), 9u);
  for (int s = 0; s < 9; ++s)
    EXPECT_EQ(sector_fields(rows[9 * 36 + s]), sector_fields(own[s])) << "sector " << s;
}

// The CSV of label_objects: its text tells doubles apart exactly, as the shortest form that reads
// back to each.
std::string table_text(const std::vector<TableObject> &objects, const SectorTree &tree) {
  FILE *out = std::tmpfile();
  EXPECT_TRUE(write_table(out, TableFormat::csv, objects, tree));
  // After writing, the position in the file is the length of the text, which sizes the buffer. The
  // rewind must come between the writing and the reading, as C requires when a stream changes
  // direction.
  std::string text(std::size_t(std::ftell(out)), '\0');
  std::rewind(out);
  EXPECT_EQ(std::fread(text.data(), 1, text.size(), out), text.size());
  std::fclose(out);
  return text;
}

// The labels are found and described by any number of threads, from the file or from voxels in
// memory, with the same doubles throughout.
TEST(LabelObjects, SameNumbersForEveryThreadCountAndSource) {
  if (!std::filesystem::exists(kAtlas))
    GTEST_SKIP() << "mricron-data is not installed";
  TempDir dir;
  const std::string atlas = dir.file("aal");
  make(SCENE_IMPORT_BIN, {"--nifti", kAtlas, "--bits", "8", "-o", atlas});
  // label_objects and the readers run inside the test process here, so the environment set by
  // run_tool for started programs does not reach them.
  ASSERT_EQ(setenv("KORALIN_ENV", KORALIN_DICTIONARY_DIR, 1), 0);
  std::string why;
  // The same scene is read twice: header_only keeps no voxels and leaves the slices to be read
  // from the file, whole holds them all for the source in memory.
  TableScene header_only, whole;
  ASSERT_TRUE(read_table_scene(atlas.c_str(), KeptVoxels::none, &header_only, &why)) << why;
  ASSERT_TRUE(read_table_scene(atlas.c_str(), KeptVoxels::whole_scene, &whole, &why)) << why;
  LabelSlices from_file;
  ASSERT_TRUE(open_label_slices(atlas.c_str(), header_only, &from_file, &why)) << why;
  // The slices are given a pointer into whole's voxels, so whole is left unchanged and in scope
  // while they are used.
  const LabelSlices in_memory = slices_in_memory(whole.voxels.bytes.data(), 1, whole.geometry);
  SectorTree tree;
  ASSERT_EQ(number_sectors(3, &tree), Failure::none);
  // The table made by one thread from the file is the reference for all other runs. With no names
  // given, no field can hold a line break, so its lines are the header and 116 * 73 rows.
  const std::string one = table_text(
      label_objects(from_file, header_only.geometry, header_only.frame, tree, {}, {}, {}, 1), tree);
  EXPECT_EQ(std::count(one.begin(), one.end(), '\n'), 1 + 116 * 73);
  // Comparing the text compares the doubles exactly, with no tolerance. Sums put together in an
  // order that depends on the thread count could differ in their last digits and would show here.
  for (const int threads : {2, 15}) {
    EXPECT_EQ(table_text(label_objects(from_file, header_only.geometry, header_only.frame, tree, {},
                                       {}, {}, threads),
                         tree),
              one)
        << threads << " threads";
    EXPECT_EQ(
        table_text(label_objects(in_memory, whole.geometry, whole.frame, tree, {}, {}, {}, threads),
                   tree),
        one)
        << threads << " threads, voxels in memory";
  }
}

// Counts, centres in world millimetres and the covariance of every label, from the atlas's own
// voxels and affine as the NIfTI library reads them, summed in long double.
TEST(OctantTableCli, AtlasLabelsHaveTheMomentsOfTheirVoxelsInWorldMillimetres) {
  if (!std::filesystem::exists(kAtlas))
    GTEST_SKIP() << "mricron-data is not installed";
  nifti_image *nim = nifti_image_read(kAtlas.c_str(), 1);
  ASSERT_NE(nim, nullptr);
  ASSERT_EQ(nim->datatype, DT_UINT8);
  // The sform is used when its code says that it is set, otherwise the qform; the matrix takes
  // voxel indices to world millimetres.
  const nifti_dmat44 a = nim->sform_code > 0 ? nim->sto_xyz : nim->qto_xyz;
  struct Sums {
    long double n = 0, s[3] = {}, ss[3][3] = {};
  };
  // One entry for each value a byte can have, so any voxel is a valid index. Entry 0 gathers the
  // background, which no row of the table refers to.
  std::vector<Sums> sums(256);
  const auto *v = static_cast<const unsigned char *>(nim->data);
  for (int k = 0; k < nim->nz; ++k)
    for (int j = 0; j < nim->ny; ++j)
      for (int i = 0; i < nim->nx; ++i) {
        Sums &t = sums[v[(std::size_t(k) * nim->ny + j) * nim->nx + i]];
        long double p[3];
        // Row r of the matrix gives one world coordinate: three terms for the indices i, j and k,
        // and the offset in its last column.
        for (int r = 0; r < 3; ++r)
          p[r] = a.m[r][0] * i + a.m[r][1] * j + a.m[r][2] * k + a.m[r][3];
        t.n += 1;
        // Sums of positions and of their products suffice for centre and covariance, so one pass
        // over the voxels serves all labels at once.
        for (int r = 0; r < 3; ++r) {
          t.s[r] += p[r];
          for (int c = 0; c < 3; ++c)
            t.ss[r][c] += p[r] * p[c];
        }
      }
  nifti_image_free(nim);

  TempDir dir;
  const std::string atlas = dir.file("aal");
  make(SCENE_IMPORT_BIN, {"--nifti", kAtlas, "--bits", "8", "-o", atlas});
  const std::vector<Row> rows = table_rows(octant_table({atlas, "--labels"}));
  ASSERT_EQ(rows.size(), 116u);
  for (const Row &row : rows) {
    const Sums &t = sums[std::stoi(row[0])];
    EXPECT_EQ(row[5], std::to_string(static_cast<long long>(t.n))) << "label " << row[0];
    long double centre[3], k[3][3];
    for (int r = 0; r < 3; ++r) {
      centre[r] = t.s[r] / t.n;
      EXPECT_NEAR(std::stod(row[7 + r]), double(centre[r]), 1e-9) << "label " << row[0];
    }
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c)
        k[r][c] = t.ss[r][c] / t.n - centre[r] * centre[c];
    // The eigenvalues are those of k when their sum, the sum of their squares and their product
    // are k's trace, squared norm and determinant.
    const double l[3] = {std::stod(row[11]), std::stod(row[12]), std::stod(row[13])};
    long double norm = 0;
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c)
        norm += k[r][c] * k[r][c];
    const long double det = k[0][0] * (k[1][1] * k[2][2] - k[1][2] * k[2][1]) -
                            k[0][1] * (k[1][0] * k[2][2] - k[1][2] * k[2][0]) +
                            k[0][2] * (k[1][0] * k[2][1] - k[1][1] * k[2][0]);
    // Trace, squared norm and determinant grow with the first, second and third power of the
    // eigenvalues, so each tolerance takes the matching power of the largest one and stays
    // relative to the label's size.
    const double scale = l[0];
    EXPECT_NEAR(l[0] + l[1] + l[2], double(k[0][0] + k[1][1] + k[2][2]), 1e-9 * scale);
    EXPECT_NEAR(l[0] * l[0] + l[1] * l[1] + l[2] * l[2], double(norm), 1e-9 * scale * scale);
    EXPECT_NEAR(l[0] * l[1] * l[2], double(det), 1e-9 * scale * scale * scale);
    // The three sums above do not change when the eigenvalues swap places, so their descending
    // order is checked separately.
    EXPECT_GE(l[0], l[1]);
    EXPECT_GE(l[1], l[2]);
  }
}
#endif

TEST(OctantTableCli, ErrorsAreOneMessageAndStatusOne) {
  TempDir dir;
  const std::string scene = import_raw(dir, "labels", label_map(200), 8);
  const std::string empty = import_raw(dir, "empty", std::vector<int>(14 * 12 * 10, 0), 8);
  write_file(dir.file("text"), "not a scene\n");
  write_file(dir.file("names"), "1 one\ntwo 2\n");
  const std::string small = dir.file("small");
  // Same columns and rows as the label map but 9 slices instead of 10, which is enough to be off
  // its grid.
  make(SCENE_PHANTOM_BIN, {"ellipsoid", small, "-size", "14", "12", "9"});
  const std::string usage = "Usage: octant_table <scene> [--levels N] [--labels [L,L,...]] "
                            "[--names FILE] [--json]\n                    [--orient | "
                            "--orient-like TABLE] [--image SCENE] [-o OUT]\n";
  // Each case expects its whole standard error, so a second message would fail as well. --names
  // without --labels is a usage error even with a readable file, and 12 levels would need (8^12 -
  // 1) / 7, nearly ten billion sectors.
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{}, usage},
      {{scene, "--levels", "0"}, usage},
      {{scene, "--names", dir.file("names")}, usage},
      {{dir.file("absent")},
       "octant_table: " + dir.file("absent") + ": " + scene_error_text(SceneError::cannot_open) +
           "\n"},
      {{dir.file("text")},
       "octant_table: " + dir.file("text") + ": " + scene_error_text(SceneError::not_a_scene) +
           "\n"},
      {{empty}, "octant_table: " + empty + ": the object is empty: no voxel is non-zero\n"},
      {{scene, "--labels", "--names", dir.file("names")},
       "octant_table: " + dir.file("names") +
           ": line 2 is not \"<value> <name>\" with a value of 0 to 65535\n"},
      {{scene, "--labels", "--names", dir.file("absent")},
       "octant_table: " + dir.file("absent") + ": No such file or directory\n"},
      {{scene, "--levels", "12"},
       "octant_table: --levels 12: the sector tables do not fit in memory\n"},
      {{scene, "--orient", "--orient-like", dir.file("names")}, usage},
      {{scene, "--orient-like", dir.file("names")},
       "octant_table: " + dir.file("names") +
           ": has no column label, not a table of octant_table\n"},
      {{scene, "--image", dir.file("text")},
       "octant_table: " + dir.file("text") + ": " + scene_error_text(SceneError::not_a_scene) +
           "\n"},
      {{scene, "--image", small},
       "octant_table: " + small + ": is not on the grid of " + scene + "\n"},
      {{scene, "--orient-like", dir.file("absent")},
       "octant_table: " + dir.file("absent") + ": No such file or directory\n"},
      {{scene, "-o", dir.file("no/such/folder/t.csv")},
       "octant_table: " + dir.file("no/such/folder/t.csv") + ": " +
           output_error_text(OutputError::cannot_create) + " (No such file or directory)\n"},
  };
  for (const auto &c : cases) {
    const ProgramRun run = octant_table(c.args);
    EXPECT_EQ(run.status, 1) << testing::PrintToString(c.args);
    EXPECT_EQ(run.err, c.err) << testing::PrintToString(c.args);
    EXPECT_EQ(run.out, "");
  }
  // Without KORALIN_ENV the program finds the dictionaries beside its own folder, as an
  // installed one does; a folder without them is named in the message.
  RunOptions unset;
  // run_program is called directly here and below, because run_tool would add the usual dictionary
  // folder after these settings.
  unset.env = {"KORALIN_ENV"};
  EXPECT_EQ(run_program(OCTANT_TABLE_BIN, {scene}, unset).status, 0);
  RunOptions elsewhere;
  elsewhere.env = {"KORALIN_ENV=" + dir.path};
  const ProgramRun missing = run_program(OCTANT_TABLE_BIN, {scene}, elsewhere);
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "octant_table: " + scene +
                             ": needs the data dictionaries, which are not found in " + dir.path +
                             "/FILES (named by KORALIN_ENV)\n");
  RunOptions full;
  // Writes to /dev/full fail with no space left. Such an error may surface only when buffered
  // output is flushed, so the program must check its output to the end before it reports success.
  full.stdout_path = "/dev/full";
  const ProgramRun failed = octant_table({scene, "--labels"}, full);
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.err, "octant_table: standard output: No space left on device\n");
}

TEST(OctantTableCli, OutputFileAppearsWholeOrNotAtAll) {
  TempDir dir;
  const std::string scene = import_raw(dir, "labels", label_map(200), 8);
  const std::string out = dir.file("table.csv");
  // The table on standard output is the reference for the file, for the file after a failed run,
  // and for the table sent through /dev/stdout.
  const ProgramRun to_stdout = octant_table({scene, "--labels", "--levels", "2"});
  const ProgramRun to_file = octant_table({scene, "--labels", "--levels", "2", "-o", out});
  EXPECT_EQ(to_file.status, 0) << to_file.err;
  EXPECT_EQ(to_file.out, "");
  EXPECT_EQ(read_file(out), to_stdout.out);
  // A failed run leaves the old table and no temporary file.
  const ProgramRun failed = octant_table({dir.file("absent"), "-o", out});
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(read_file(out), to_stdout.out);
  int files = 0;
  // Counts the entries whose name begins with table.csv, so a leftover that adds a suffix to the
  // output's name would be counted beside the table itself.
  for (const auto &entry : std::filesystem::directory_iterator(dir.path))
    files += entry.path().filename().string().rfind("table.csv", 0) == 0;
  EXPECT_EQ(files, 1);
  // Devices take the table as any Unix tool writes there.
  const ProgramRun through_stdout =
      octant_table({scene, "--labels", "--levels", "2", "-o", "/dev/stdout"});
  EXPECT_EQ(through_stdout.status, 0) << through_stdout.err;
  EXPECT_EQ(through_stdout.out, to_stdout.out);
  EXPECT_EQ(octant_table({scene, "--labels", "-o", "/dev/null"}).status, 0);
}

// Names that fit the labels badly are warned of once, and the table is written all the same;
// names that fit, or a list of labels chosen, bring no warning.
TEST(OctantTableCli, NamesOfAnotherAtlasAreWarnedOf) {
  TempDir dir;
  const std::string scene = import_raw(dir, "labels", label_map(200), 8); // labels 2, 7 and 200
  const std::string fitting = dir.file("fitting.txt"), other = dir.file("other.txt");
  write_file(fitting, "2 two\n7 seven\n200 slab\n");
  std::string many;
  // Names the values 1 to 12. Of these just 2 and 7 are labels of the scene, which gives the 2 of
  // 12 in the warning, and label 200 is the one left without a name.
  for (int value = 1; value <= 12; ++value)
    many += std::to_string(value) + " n" + std::to_string(value) + "\n";
  write_file(other, many);
  const ProgramRun warned = octant_table({scene, "--labels", "--names", other});
  EXPECT_EQ(warned.status, 0);
  EXPECT_EQ(warned.err, "octant_table: " + other +
                            ": warning: only 2 of its 12 names name a label of the scene, and 1 "
                            "labels have no name: are they another atlas's names?\n");
  // The header and one row for each of the three labels, as a single level is the default.
  EXPECT_EQ(std::count(warned.out.begin(), warned.out.end(), '\n'), 4);
  // The second case uses the badly fitting names again, but with the labels listed, and must stay
  // quiet.
  for (const std::vector<std::string> &args :
       {std::vector<std::string>{scene, "--labels", "--names", fitting},
        std::vector<std::string>{scene, "--labels", "2,7", "--names", other}}) {
    const ProgramRun quiet = octant_table(args);
    EXPECT_EQ(quiet.status, 0) << quiet.err;
    EXPECT_EQ(quiet.err, "") << testing::PrintToString(args);
  }
}

TEST(OctantTableCli, HelpAndVersion) {
  // No file called scene is made, so the version has to be printed before the program tries to
  // read one.
  const ProgramRun version = octant_table({"scene", "--version"});
  EXPECT_EQ(version.status, 0);
  // Only the beginning is compared, so the test does not have to change with the version number.
  EXPECT_EQ(version.out.rfind("octant_table (Koralin) ", 0), 0u) << version.out;
  const ProgramRun help = octant_table({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Usage: octant_table <scene>", 0), 0u) << help.out;
  EXPECT_EQ(help.err, "");
}

} // namespace
