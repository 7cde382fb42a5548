/*
 * Runs the built scene_info program on files made in a temporary directory and checks its exit
 * status, standard output and standard error. The helpers write a small scene through the library,
 * start the program with the dictionary directory in its environment, and pick lines or field
 * names out of the report. The tests cover the full report, the summary, long lists, a file that
 * is not a scene, bad input and a failing output stream. Expected texts repeat the report's
 * wording, so a change of format must be made here as well.
 */
#include "new_scene_header.h"
#include "scene_file.h"

#include "run_program.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstdlib>
#include <cstring>
#include <sstream>

namespace {

// The program gets the dictionary directory through its own environment options; the setenv calls
// elsewhere serve the library calls made inside the test process.
ProgramRun scene_info(const std::vector<std::string> &args) {
  RunOptions options;
  options.env = {"KORALIN_ENV=" KORALIN_DICTIONARY_DIR};
  return run_program(SCENE_INFO_BIN, args, options);
}

// Writes the volume with a pixel size of 0.5 and a slice spacing of 1.5, and "info" as the
// description. A failed ASSERT_EQ here leaves just this helper, not the calling test, which would
// go on and fail when it runs the program.
void write_scene_file(const std::string &path, const VoxelGrid &v) {
  setenv("KORALIN_ENV", KORALIN_DICTIONARY_DIR, 1);
  SceneHeaderStore store;
  const SceneLayout layout{v.width, v.height, v.slices, v.bits, 0.5f, 0.5f, 1.5f, 0, 200, "info"};
  ASSERT_EQ(write_scene(path.c_str(), make_scene_header(layout, &store), v), SceneError::none);
}

// The line that starts with key, without the key; empty when there is none.
std::string line_of(const std::string &out, const std::string &key) {
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);)
    if (line.compare(0, key.size(), key) == 0)
      return line.substr(key.size());
  // A line that consists of the key alone gives the same empty result as no line at all.
  return "";
}

// The field names of the lines that start with prefix ("gen.", "scn.", ...), in output order.
std::vector<std::string> field_names(const std::string &out, const std::string &prefix) {
  std::vector<std::string> names;
  std::istringstream lines(out);
  // The name runs from the end of the prefix to the first space, which the padding of the name
  // column supplies. For "gen.date   valid 1: ..." the space is at 8 and the prefix is 4 long, so
  // 4 characters, "date", are taken.
  for (std::string line; std::getline(lines, line);)
    if (line.compare(0, prefix.size(), prefix) == 0)
      names.push_back(line.substr(prefix.size(), line.find(' ') - prefix.size()));
  return names;
}

// Compared as a whole vector, so both the order and the completeness of the printed fields are
// fixed. A field added to the report must be added here at the same place.
const std::vector<std::string> kGeneralFields = {"recognition_code",
                                                 "date",
                                                 "time",
                                                 "data_type",
                                                 "identifying_code",
                                                 "identifying_text_1",
                                                 "identifying_text_2",
                                                 "identifying_text_3",
                                                 "identifying_text_4",
                                                 "identifying_text_5",
                                                 "private_text_1",
                                                 "private_text_2",
                                                 "private_string_1",
                                                 "private_string_2",
                                                 "patient_text_1",
                                                 "patient_text_2",
                                                 "acquisition_value_1",
                                                 "kvp",
                                                 "acquisition_value_2",
                                                 "acquisition_value_3",
                                                 "acquisition_string",
                                                 "acquisition_value_4",
                                                 "relationship_code_1",
                                                 "relationship_code_2",
                                                 "gray_descriptor",
                                                 "red_descriptor",
                                                 "green_descriptor",
                                                 "blue_descriptor",
                                                 "gray_lookup_data",
                                                 "red_lookup_data",
                                                 "green_lookup_data",
                                                 "blue_lookup_data"};

// The names must match the printed ones letter for letter, "bit_fileds" included.
const std::vector<std::string> kSceneFields = {"dimension",
                                               "domain",
                                               "axis_label",
                                               "measurement_unit",
                                               "num_of_density_values",
                                               "density_measurement_unit",
                                               "smallest_density_value",
                                               "largest_density_value",
                                               "num_of_integers",
                                               "signed_bits",
                                               "num_of_bits",
                                               "bit_fileds",
                                               "layout_code_1",
                                               "layout_code_2",
                                               "xysize",
                                               "num_of_subscenes",
                                               "xypixsz",
                                               "loc_of_subscenes",
                                               "description"};

} // namespace

// Two voxels are set, the rest are zero: that gives 24 voxels, 2 of them non-zero, and a range of
// 0 to 200.
TEST(SceneInfoCli, PrintsEveryFieldInRecordOrderWithSizesAndVoxelStatistics) {
  TempDir dir;
  VoxelGrid v{4, 3, 2, 8, std::vector<uint8_t>(24, 0), {}};
  v.bytes[5] = 200;
  v.bytes[23] = 7;
  write_scene_file(dir.file("s.IM0"), v);
  const ProgramRun run = scene_info({"-a", dir.file("s.IM0")});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(field_names(run.out, "gen."), kGeneralFields);
  EXPECT_EQ(field_names(run.out, "scn."), kSceneFields);
  // Absent optional items still give a report and exit status 0; the full report states the result
  // code, which the summary leaves out.
  EXPECT_EQ(line_of(run.out, "KReadHeader result: "),
            "107 (an item of requirement type 2, 2D or 3 is absent)");
  // identifying_code is the first optional field the made header leaves out.
  EXPECT_EQ(line_of(run.out, "missing item: "), "group 0008 element 0050");

  // The expected length is asked of the library rather than written as a number, so the test holds
  // when the header's size changes.
  FILE *fp = std::fopen(dir.file("s.IM0").c_str(), "rb");
  long length = 0;
  ASSERT_EQ(KGetHeaderLength(fp, &length), K_OK);
  std::fclose(fp);
  EXPECT_EQ(line_of(run.out, "header length: "), std::to_string(length) + " bytes");
  // 4 x 3 x 2 voxels of 8 bits take one byte each.
  EXPECT_EQ(line_of(run.out, "data size: "), "24 bytes");

  // The space after the name keeps the key from matching a longer field name. The value is
  // searched for, not compared, because the column padding stands before it.
  EXPECT_NE(line_of(run.out, "scn.xysize ").find("valid 1: 2 values: 4 3"), std::string::npos);
  EXPECT_NE(line_of(run.out, "scn.description ").find("valid 1: \"info\""), std::string::npos);
  EXPECT_NE(line_of(run.out, "gen.identifying_code ").find("valid 0:"), std::string::npos);
  // Keys match at the start of a line, so this does not pick up the "non-zero voxels: " line.
  EXPECT_EQ(line_of(run.out, "voxels: "), "24");
  EXPECT_EQ(line_of(run.out, "non-zero voxels: "), "2");
  EXPECT_EQ(line_of(run.out, "value range: "), "0 to 200");
}

// The summary comes first: a dozen lines, the header's optional items not mentioned; the world of
// a scene without a domain is its own axes, its affine the pixel sizes and slice spacing.
TEST(SceneInfoCli, SummarisesAScene) {
  TempDir dir;
  VoxelGrid v{4, 3, 2, 8, std::vector<uint8_t>(24, 0), {}};
  v.bytes[5] = 200;
  v.bytes[23] = 7;
  // The value 7 occurs twice, so three voxels are non-zero but there are just two labels.
  v.bytes[22] = 7;
  write_scene_file(dir.file("s.IM0"), v);
  const ProgramRun run = scene_info({dir.file("s.IM0")});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.substr(0, run.out.find('\n')),
            "file: " + dir.file("s.IM0") + " (scene of data type 0; -a shows the whole header)");
  EXPECT_EQ(line_of(run.out, "dimensions: "), "4 x 3 x 2");
  EXPECT_EQ(line_of(run.out, "bits: "), "8");
  EXPECT_EQ(line_of(run.out, "value range: "), "0 to 200 (3 of 24 voxels non-zero)");
  EXPECT_EQ(line_of(run.out, "labels: "), "2");
  // The header's result here is the one for optional items, which the summary passes over; a
  // "header:" line appears for an absent type 1 item.
  EXPECT_EQ(run.out.find("KReadHeader"), std::string::npos);
  EXPECT_EQ(run.out.find("header:"), std::string::npos);
  // The expected lines add up to exactly 12: file, dimensions, voxel size, bits, orientation, the
  // affine's heading and its four rows, value range and labels. One more line in the summary
  // breaks this limit.
  EXPECT_LE(std::count(run.out.begin(), run.out.end(), '\n'), 12);
}

TEST(SceneInfoCli, AllShowsEveryValueOfLongLists) {
  TempDir dir;
  // The volume holds one byte per voxel in memory even at a depth of 1 bit, hence 2 x 2 x 20 = 80
  // elements.
  write_scene_file(dir.file("tall.BIM"), VoxelGrid{2, 2, 20, 1, std::vector<uint8_t>(80, 1), {}});
  const ProgramRun all = scene_info({"-a", dir.file("tall.BIM")});
  const std::string full = line_of(all.out, "scn.loc_of_subscenes ");
  // Slices 1.5 apart, starting at 0, put the last of the 20 at 19 x 1.5 = 28.5. Finding the tail
  // of the list, and no "more", shows that nothing was cut off.
  EXPECT_NE(full.find("16.5 18 19.5 21 22.5 24 25.5 27 28.5"), std::string::npos) << full;
  EXPECT_EQ(full.find("more"), std::string::npos);
  EXPECT_EQ(line_of(all.out, "non-zero voxels: "), "80");
  EXPECT_EQ(line_of(all.out, "value range: "), "1 to 1");
}

TEST(SceneInfoCli, DescribesOtherKindsOfFileByTheirOwnRecord) {
  TempDir dir;
  setenv("KORALIN_ENV", KORALIN_DICTIONARY_DIR, 1);
  FileHeader h;
  // Clearing the whole record sets every valid flag to 0, so just the two fields marked below
  // count as present.
  std::memset(&h, 0, sizeof h);
  std::strcpy(h.gen.recognition_code, "KORALIN1.0");
  h.gen.recognition_code_valid = 1;
  h.gen.data_type = 200; // a display, every other field absent
  h.gen.data_type_valid = 1;
  FILE *fp = std::fopen(dir.file("d.DSP").c_str(), "wb+");
  char group[8], element[8];
  KWriteHeader(fp, &h, group, element);
  ASSERT_EQ(KCloseData(fp), K_OK);
  const ProgramRun summary = scene_info({dir.file("d.DSP")});
  ASSERT_EQ(summary.status, 0) << summary.err;
  // Every other field absent: the summary says a required item is missing.
  EXPECT_EQ(summary.out, "file: " + dir.file("d.DSP") +
                             " (display set of data type 200; -a shows the whole header)\n"
                             "header: a required item is absent (group 002d element 0010)\n");
  const ProgramRun run = scene_info({"-a", dir.file("d.DSP")});
  ASSERT_EQ(run.status, 0) << run.err;
  // Fixes the number of fields printed for the display record; a field added there changes it.
  EXPECT_EQ(field_names(run.out, "dsp.").size(), 17u);
  EXPECT_TRUE(field_names(run.out, "scn.").empty());
  // The full report ends after the header fields for anything but a scene, so there is no voxel
  // line. The file holds nothing after its header, which makes the data size 0.
  EXPECT_EQ(line_of(run.out, "voxels: "), "");
  EXPECT_EQ(line_of(run.out, "data size: "), "0 bytes");
}

TEST(SceneInfoCli, RefusesWhatIsNotAFileOfTheFormat) {
  TempDir dir;
  write_file(dir.file("text"), "plain text, no header\n");
  // The cases stop at different points: the header reader rejects the text file, opening fails for
  // the absent one, and the last two fail while the command line is parsed.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{dir.file("text")},
       "text: is not a readable file of the image format (KReadHeader result 100"},
      {{dir.file("none")}, "none: cannot be opened\n"},
      {{}, "Usage: scene_info [-a] <file>\n"},
      {{"-x", dir.file("text")}, "Usage: scene_info"}};
  for (const auto &[args, message] : cases) {
    const ProgramRun run = scene_info(args);
    EXPECT_EQ(run.status, 1);
    // Standard output must stay empty on failure, so that a script reading it never takes an error
    // message for a report.
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
  }
}

TEST(SceneInfoCli, AReportThatCannotBeWrittenIsAFailure) {
  TempDir dir;
  write_scene_file(dir.file("s.IM0"), VoxelGrid{2, 1, 1, 8, {1, 2}, {}});
  RunOptions options;
  options.env = {"KORALIN_ENV=" KORALIN_DICTIONARY_DIR};
  // Every write to this Linux device fails as if the disk were full. A report this short can sit
  // in the stdio buffer until the stream is closed, so the failure may first show there.
  options.stdout_path = "/dev/full";
  const ProgramRun run = run_program(SCENE_INFO_BIN, {dir.file("s.IM0")}, options);
  EXPECT_EQ(run.status, 1);
  // Compared in full: the failure gives exactly one message and no other complaint.
  EXPECT_EQ(run.err, "scene_info: the report cannot be written\n");
}
