/*
 * Feeds header files built in memory to KReadHeader and checks the return code, the report of the
 * absent item, the record fields and their valid flags. A test takes a set of field values keyed
 * by dictionary position, changes or removes some, and passes it to read_fields, which builds the
 * bytes and reads them into the fixture's vh. The header and the report buffers start with marker
 * contents, so a test can tell what was cleared or left untouched. Beyond complete headers, the
 * cases cover early refusals, the ranking of absent items, default values, and lists whose size
 * depends on another field. The last test checks the fatal exit on null arguments.
 */
#include "fixture_env.h"
#include "fixture_headers.h"
#include "imagelib.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <unistd.h>

namespace {

// Every test reads with the shipped dictionaries unless it changes KORALIN_ENV itself.
struct KReadHeaderTest : testing::Test {
  ScopedEnv env{"KORALIN_ENV", KORALIN_DICTIONARY_DIR};
  FileHeader vh;
  // The marker "old" shows whether a call got as far as resetting the report.
  char group[5] = "old";
  char element[5] = "old";

  // The stream is closed before the checks run, so they look only at what was stored in vh, group
  // and element.
  int read(const Bytes &file) {
    FILE *fp = stream_of(file);
    const int rc = KReadHeader(fp, &vh, group, element);
    std::fclose(fp);
    return rc;
  }
  // The dictionary and data group have to match the data type in the fields: the defaults suit
  // scenes, while the structure tests pass 0x8001 and the display tests 0x8021.
  int read_fields(const FieldValues &fields, const char *dictionary = "SCENE_V1.0.SPC",
                  std::uint16_t data_group = 0x7FE0) {
    return read(header_of(shipped_dictionary(dictionary), fields, data_group));
  }
  // The report texts the shipped dictionary gives for position.
  static std::string entry_texts(int position, const char *dictionary = "SCENE_V1.0.SPC") {
    const FixtureEntry e = shipped_dictionary(dictionary).at(position);
    char text[16];
    // Same form as report(), so the two can be compared directly; nine characters and the
    // terminator fit in text.
    std::snprintf(text, sizeof text, "%04x/%04x", e.group, e.element);
    return text;
  }
  std::string report() const {
    return std::string(group) + "/" + element;
  }
  // Compares the raw bytes, padding included, which works because the header is filled or cleared
  // as one block.
  bool header_is(unsigned char byte) const {
    const auto *p = reinterpret_cast<const unsigned char *>(&vh);
    for (std::size_t k = 0; k < sizeof vh; ++k)
      if (p[k] != byte)
        return false;
    return true;
  }
  void SetUp() override {
    // 0xAB is neither zero nor a likely field value: bytes still holding it were not touched, and
    // zero bytes must have been written by the reader.
    std::memset(&vh, 0xAB, sizeof vh);
  }
};

// Copies n values for comparison. A null pointer gives an empty vector, so a list that was not
// allocated fails the check instead of crashing the test. n must not exceed what the reader
// allocated.
template <typename T> std::vector<T> list(const T *values, std::size_t n) {
  return values == nullptr ? std::vector<T>{} : std::vector<T>(values, values + n);
}

TEST_F(KReadHeaderTest, CompleteSceneHeaderFillsEveryField) {
  ASSERT_EQ(read_fields(scene_fields()), K_OK);
  EXPECT_STREQ(group, "");
  EXPECT_STREQ(element, "");
  const GeneralRecord &g = vh.gen;
  EXPECT_STREQ(g.recognition_code, "KORALIN1.0");
  EXPECT_STREQ(g.date, "2026.12.22");
  EXPECT_EQ(g.data_type, 0);
  EXPECT_STREQ(g.identifying_code, "ID");
  // The trailing blank is part of the stored value; the reader does not strip padding.
  EXPECT_STREQ(g.private_text_1, "text 10 ");
  EXPECT_STREQ(g.private_string_2, "private string two");
  EXPECT_EQ(g.acquisition_value_1, 1.5f);
  EXPECT_EQ(g.kvp[0], 120.0f);
  EXPECT_EQ(g.kvp[1], 80.0f);
  EXPECT_EQ(g.acquisition_value_4, 4.5f);
  EXPECT_STREQ(g.relationship_code_2, "R2");
  EXPECT_EQ(list(g.blue_descriptor, 3), (std::vector<short>{2, 0, 16}));
  // The lookup lists are sized from their descriptors: the first number, 2, matches the two values
  // here.
  EXPECT_EQ(list(g.gray_lookup_data, 2), (std::vector<short>{280, 281}));
  EXPECT_EQ(list(g.blue_lookup_data, 2), (std::vector<short>{310, 311}));
  EXPECT_TRUE(g.recognition_code_valid && g.data_type_valid && g.kvp_valid &&
              g.private_string_1_valid && g.acquisition_string_valid && g.blue_lookup_data_valid);

  const SceneRecord &s = vh.scn;
  EXPECT_EQ(s.dimension, 3);
  // For dimension 3 the domain has 3 * 4 = 12 values, an origin of three zeros followed by a 3 by
  // 3 identity.
  EXPECT_EQ(list(s.domain, 12), (std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1}));
  EXPECT_STREQ(s.axis_label[0], "x");
  EXPECT_STREQ(s.axis_label[2], "z ") << "the item's padding stays with the last label";
  EXPECT_EQ(list(s.bit_fileds, 2), (std::vector<short>{0, 7}));
  EXPECT_EQ(s.num_of_bits, 8);
  EXPECT_EQ(s.xysize[0], 5);
  EXPECT_EQ(s.xysize[1], 6);
  // A three-dimensional scene has a single count, and its 4 is the number of locations checked
  // below.
  EXPECT_EQ(list(s.num_of_subscenes, 1), (std::vector<short>{4}));
  EXPECT_EQ(s.xypixsz[1], 0.75f);
  EXPECT_EQ(list(s.loc_of_subscenes, 4), (std::vector<float>{0, 1, 2, 3}));
  EXPECT_STREQ(s.description, "a scene ");
  EXPECT_TRUE(s.dimension_valid && s.domain_valid && s.axis_label_valid && s.xysize_valid &&
              s.num_of_subscenes_valid && s.xypixsz_valid && s.loc_of_subscenes_valid &&
              s.description_valid && s.layout_code_2_valid);

  // The other part records stay all zero.
  const auto *rest = reinterpret_cast<const unsigned char *>(&vh.str);
  const std::size_t rest_size = sizeof vh - offsetof(FileHeader, str);
  EXPECT_EQ(std::count(rest, rest + rest_size, 0), static_cast<long>(rest_size));
}

// These files fail before the recognition code has been read, and up to that point neither the
// header nor the report may change.
TEST_F(KReadHeaderTest, ProbeFailuresLeaveTheCallersDataAlone) {
  Bytes starts_in_0010;
  put_item(starts_in_0010, 0x0010, 0x0000, u32_value(0));
  Bytes empty_code;
  put_item(empty_code, 0x0000, 0x0000, u32_value(0));
  put_item(empty_code, 0x0008, 0x0010, {});
  // The two bytes are group 0x0008 in big-endian order, and the file ends where the element should
  // follow.
  Bytes only_a_group_word = {0x00, 0x08};
  const std::vector<std::pair<const char *, std::pair<Bytes, int>>> cases = {
      {"file starting with group 0010", {starts_in_0010, K_BAD_LAYOUT}},
      {"recognition code of length 0", {empty_code, K_SHORT_READ}},
      {"tag of only the group", {only_a_group_word, K_SHORT_READ}},
      {"empty file", {{}, K_SHORT_READ}},
  };
  for (const auto &[what, file_rc] : cases) {
    EXPECT_EQ(read(file_rc.first), file_rc.second) << what;
    EXPECT_TRUE(header_is(0xAB)) << what;
    EXPECT_EQ(report(), "old/old") << what;
  }
}

TEST_F(KReadHeaderTest, ForeignRecognitionCodeClearsTheHeaderOnly) {
  FieldValues fields = scene_fields();
  fields[0] = text_value("KORALIN2.0");
  EXPECT_EQ(read_fields(fields), K_BAD_RECOGNITION_CODE);
  // The code was read but did not match. By then the header has been zeroed, while the report
  // still has its old texts.
  EXPECT_TRUE(header_is(0));
  EXPECT_EQ(report(), "old/old");

  // A code longer than the probe's buffer is cut, never written past it.
  fields[0] = text_value("KORALIN1.0" + std::string(200, ' '));
  EXPECT_EQ(read_fields(fields), K_BAD_RECOGNITION_CODE);
  fields[0] = raw_text("KORALIN1.0 ");
  EXPECT_EQ(read_fields(fields), K_BAD_RECOGNITION_CODE) << "the terminator is compared too";
}

// Type 150 is read but not known. The report is now "/", two empty strings, so it is reset once
// the recognition code has been accepted.
TEST_F(KReadHeaderTest, UnknownDataTypeEndsAfterBothProbes) {
  EXPECT_EQ(read_fields(general_fields(150)), K_BAD_DATA_TYPE);
  EXPECT_EQ(report(), "/");
  FieldValues no_data_type = scene_fields();
  // Position 3 is the data type; with the item missing the result is a layout error and not an
  // unknown type.
  no_data_type.erase(3);
  EXPECT_EQ(read_fields(no_data_type), K_BAD_LAYOUT);
}

TEST_F(KReadHeaderTest, DictionaryFailures) {
  {
    // Hides the fixture's own setting for this block only; the header bytes are still built from
    // the shipped dictionary.
    ScopedEnv unset("KORALIN_ENV", nullptr);
    EXPECT_EQ(read_fields(scene_fields()), K_NO_ENVIRONMENT);
  }
  DictionaryFolder empty_folder;
  EXPECT_EQ(read_fields(scene_fields()), K_NO_DICTIONARY);
  // An empty dictionary must not let the header pass as complete with no field read.
  empty_folder.write("SCENE_V1.0.SPC", "");
  EXPECT_EQ(read_fields(scene_fields()), K_NO_DICTIONARY);
}

// Absent items rank 1, then 1D, then the rest, with types 2 and 3 sharing one return code. A later
// item replaces the one in the report only if it ranks higher, so among equals the first is named.
TEST_F(KReadHeaderTest, ReportRanksAbsentItemsByRequirementType) {
  struct Case {
    const char *what;
    std::vector<int> absent;
    int rc;
    int named; // position of the entry the report names
  };
  // In the last case position 1 is noted first, 33 replaces it as 1D, 46 replaces that as type 1,
  // and 47 changes nothing because it only equals 46.
  const Case cases[] = {
      {"type 3 only", {50}, K_MISSING_TYPE2, 50},
      {"type 2 then 3", {1, 50}, K_MISSING_TYPE2, 1},
      {"type 2 and 1D", {1, 44}, K_MISSING_TYPE1D, 44},
      {"two of 1D: the first names", {33, 44}, K_MISSING_TYPE1D, 33},
      {"type 1 outranks all", {1, 33, 46, 47}, K_MISSING_TYPE1, 46},
  };
  for (const Case &c : cases) {
    FieldValues fields = scene_fields();
    for (int position : c.absent)
      fields.erase(position);
    EXPECT_EQ(read_fields(fields), c.rc) << c.what;
    EXPECT_EQ(report(), entry_texts(c.named)) << c.what;
  }
}

TEST_F(KReadHeaderTest, EmptyAndWronglySizedItemsCountAsAbsent) {
  FieldValues fields = scene_fields();
  fields[34] = {};                      // axis labels, type 3
  // Three values where two belong. The first ones are still stored, as xysize[0] shows, but the
  // valid flag stays 0 and the item counts as absent.
  fields[46] = shorts_value({5, 6, 7}); // xysize, type 1
  EXPECT_EQ(read_fields(fields), K_MISSING_TYPE1);
  EXPECT_EQ(report(), entry_texts(46));
  EXPECT_EQ(vh.scn.axis_label, nullptr);
  EXPECT_EQ(vh.scn.xysize[0], 5);
  EXPECT_FALSE(vh.scn.xysize_valid);
}

// Absent fields get usable defaults while their valid flags stay 0, which is how a caller tells a
// default from a value in the file.
TEST_F(KReadHeaderTest, SceneDefaults) {
  FieldValues fields = scene_fields();
  fields[33] = {}; // domain
  // With the empty domain these are the fields whose defaults are checked below. Position 44 is 1D
  // too, but the domain at 33 comes first and is the one reported.
  for (int position : {35, 38, 39, 41, 44, 45})
    fields.erase(position);
  EXPECT_EQ(read_fields(fields), K_MISSING_TYPE1D);
  EXPECT_EQ(report(), entry_texts(33));
  const SceneRecord &s = vh.scn;
  // The default equals the domain that scene_fields puts in the file, so only domain_valid shows
  // that it was not read.
  EXPECT_EQ(list(s.domain, 12), (std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1}));
  EXPECT_EQ(list(s.measurement_unit, 3), (std::vector<short>{3, 3, 3}));
  EXPECT_EQ(list(s.smallest_density_value, 1), (std::vector<float>{0}));
  // 32767 is the largest value of a signed 16-bit number.
  EXPECT_EQ(list(s.largest_density_value, 1), (std::vector<float>{32767}));
  EXPECT_EQ(list(s.signed_bits, 1), (std::vector<short>{0}));
  EXPECT_EQ(s.layout_code_1, 2);
  EXPECT_EQ(s.layout_code_2, 1);
  EXPECT_FALSE(s.domain_valid || s.measurement_unit_valid || s.smallest_density_value_valid ||
               s.largest_density_value_valid || s.signed_bits_valid || s.layout_code_1_valid ||
               s.layout_code_2_valid);
}

TEST_F(KReadHeaderTest, FourDimensionalSceneCountsItsLocations) {
  FieldValues fields = scene_fields();
  fields[32] = short_value(4);
  // Four dimensions need 4 * 5 = 20 domain values.
  fields[33] = reals_value(std::vector<double>(20, 0.5));
  fields[34] = text_value("x\\y\\z\\t");
  fields[35] = shorts_value({3, 3, 3, 3});
  // With four dimensions the first value is the number of stacks, followed by one subscene count
  // per stack: 2 stacks with 5 and 7 subscenes.
  fields[47] = shorts_value({2, 5, 7});
  // One location per stack and one per subscene, 2 + 5 + 7 = 14.
  std::vector<double> locations(14);
  for (std::size_t k = 0; k < locations.size(); ++k)
    locations[k] = static_cast<double>(k);
  fields[49] = reals_value(locations);
  ASSERT_EQ(read_fields(fields), K_OK);
  EXPECT_EQ(list(vh.scn.num_of_subscenes, 3), (std::vector<short>{2, 5, 7}));
  EXPECT_EQ(vh.scn.loc_of_subscenes[13], 13.0f);
  EXPECT_TRUE(vh.scn.loc_of_subscenes_valid);
  EXPECT_STREQ(vh.scn.axis_label[3], "t ");

  // With 13 locations the item is one short: it counts as absent, and the place with no value is
  // filled with -1.
  locations.pop_back();
  fields[49] = reals_value(locations);
  EXPECT_EQ(read_fields(fields), K_MISSING_TYPE1);
  EXPECT_EQ(report(), entry_texts(49));
  EXPECT_EQ(vh.scn.loc_of_subscenes[13], -1.0f);
}

// A stack count of -1 would leave a list of no values, which the location count would then read.
TEST_F(KReadHeaderTest, NegativeStackCountLeavesNoSubsceneList) {
  FieldValues fields = scene_fields();
  fields[32] = short_value(4);
  fields[33] = reals_value(std::vector<double>(20, 0.5));
  fields[34] = text_value("x\\y\\z\\t");
  fields[35] = shorts_value({3, 3, 3, 3});
  // One value for the stack count plus -1 subscene counts makes 0, the size this test guards
  // against.
  fields[47] = shorts_value({-1});
  EXPECT_EQ(read_fields(fields), K_MISSING_TYPE1);
  // The locations are dropped too, but the report keeps position 47, the first absent item of type
  // 1.
  EXPECT_EQ(report(), entry_texts(47));
  EXPECT_EQ(vh.scn.num_of_subscenes, nullptr);
  EXPECT_FALSE(vh.scn.num_of_subscenes_valid);
  EXPECT_EQ(vh.scn.loc_of_subscenes, nullptr);
  EXPECT_FALSE(vh.scn.loc_of_subscenes_valid);
}

// Above four dimensions one subscene value is kept, while the writer counts the array by the
// subscene rule: a first value above 0 asks for values the list does not hold, so the list is
// not complete and is written back as an empty item rather than with what lies past it.
TEST_F(KReadHeaderTest, FiveDimensionalSubscenesWriteBackOnlyWhatWasRead) {
  const FixtureEntry subscenes = shipped_dictionary("SCENE_V1.0.SPC").at(47);
  // The four tag bytes as they stand in the file, group 0x0029 and then the element, high byte
  // first.
  const std::vector<unsigned char> tag = {0x00, 0x29,
                                          static_cast<unsigned char>(subscenes.element >> 8),
                                          static_cast<unsigned char>(subscenes.element & 0xFF)};
  // By the subscene rule a first value of 2 asks for 1 + 2 = 3 values where one was kept, while 0
  // asks for just the one that is there.
  for (const int first : {2, 0}) {
    SCOPED_TRACE(first);
    FieldValues fields = scene_fields();
    fields[32] = short_value(5);
    fields[47] = shorts_value({first});
    fields.erase(49);
    // The return code is not checked: the other fields are still sized for three dimensions, so
    // some of them count as absent here whatever the subscene value is.
    read_fields(fields);
    EXPECT_EQ(list(vh.scn.num_of_subscenes, 1), std::vector<short>{static_cast<short>(first)});
    EXPECT_EQ(vh.scn.num_of_subscenes_valid, first == 0 ? 1u : 0u);
    if (first != 0) {
      EXPECT_EQ(report(), entry_texts(47));
    }
    FILE *fp = std::tmpfile();
    // The writer is handed the same report buffers, so the report of the read has to be checked
    // before this call.
    KWriteHeader(fp, &vh, group, element);
    const Bytes written = bytes_of(fp);
    std::fclose(fp);
    const auto at = std::search(written.begin(), written.end(), tag.begin(), tag.end());
    ASSERT_NE(at, written.end());
    // The length follows the 4 tag bytes: 2 for the single short, 0 for the empty item.
    EXPECT_EQ(u32_at(written, static_cast<std::size_t>(at - written.begin()) + 4),
              first == 0 ? 2u : 0u);
  }
}

TEST_F(KReadHeaderTest, ThreeDimensionalSceneKeepsOneSubsceneValue) {
  FieldValues fields = scene_fields();
  // Two values where three dimensions allow one. The first is kept but not marked valid, so the
  // item is reported as absent.
  fields[47] = shorts_value({3, 9});
  fields[49] = reals_value({0, 2, 4});
  EXPECT_EQ(read_fields(fields), K_MISSING_TYPE1);
  EXPECT_EQ(report(), entry_texts(47));
  EXPECT_EQ(list(vh.scn.num_of_subscenes, 1), (std::vector<short>{3}));
  EXPECT_FALSE(vh.scn.num_of_subscenes_valid);
  // The kept 3 still sizes this list, and since the file has exactly three locations they are
  // valid.
  EXPECT_EQ(list(vh.scn.loc_of_subscenes, 3), (std::vector<float>{0, 2, 4}));
  EXPECT_TRUE(vh.scn.loc_of_subscenes_valid);
}

TEST_F(KReadHeaderTest, SceneWithoutSubscenesHasNoLocations) {
  FieldValues fields = scene_fields();
  // The locations are still in the file, but without a count there is nothing to size them by, so
  // they are dropped as well.
  fields[47] = {};
  EXPECT_EQ(read_fields(fields), K_MISSING_TYPE1);
  EXPECT_EQ(vh.scn.num_of_subscenes, nullptr);
  EXPECT_EQ(vh.scn.loc_of_subscenes, nullptr);
  EXPECT_FALSE(vh.scn.loc_of_subscenes_valid);
}

TEST_F(KReadHeaderTest, LookupListOfAnEmptyDescriptorIsAbsent) {
  FieldValues fields = scene_fields();
  fields[24] = {};
  EXPECT_EQ(read_fields(fields), K_MISSING_TYPE2);
  // The empty descriptor is filled with -1, which gives no usable length for its lookup list. The
  // list stays null although its item is in the file.
  EXPECT_EQ(list(vh.gen.gray_descriptor, 3), (std::vector<short>{-1, -1, -1}));
  EXPECT_EQ(vh.gen.gray_lookup_data, nullptr);
  EXPECT_FALSE(vh.gen.gray_lookup_data_valid);
  EXPECT_TRUE(vh.gen.red_lookup_data_valid) << "the next list is read as usual";
}

TEST_F(KReadHeaderTest, LookupListsOfEmptyDescriptorsDoNotStopTheNextGroup) {
  // The last list of group 0028 is passed over by its own length, so the scene group's search
  // starts at a tag and not inside the list.
  FieldValues fields = scene_fields();
  // Positions 24 to 27 are the four descriptors, whose lookup lists follow at 28 to 31; position
  // 32 already belongs to the scene record.
  for (int descriptor = 24; descriptor <= 27; ++descriptor)
    fields[descriptor] = {};
  EXPECT_EQ(read_fields(fields), K_MISSING_TYPE2);
  EXPECT_FALSE(vh.gen.blue_lookup_data_valid);
  EXPECT_TRUE(vh.scn.dimension_valid);
  EXPECT_TRUE(vh.scn.loc_of_subscenes_valid);
}

TEST_F(KReadHeaderTest, TruncatedHeaderStopsWithAShortRead) {
  Bytes file = header_of(shipped_dictionary("SCENE_V1.0.SPC"), scene_fields(), 0x7FE0);
  // The cut removes the end of the header, well behind the dimension, so reading starts normally
  // and fails later.
  file.resize(file.size() - 60);
  EXPECT_EQ(read(file), K_SHORT_READ);
  EXPECT_EQ(vh.scn.dimension, 3) << "fields read before the failure stay";
}

// Base values for a structure header of type 110. Position 33, the structure count, is left out,
// and the tests that use this set it or depend on its absence.
FieldValues structure_fields() {
  FieldValues f = general_fields(110);
  f[32] = short_value(3);
  f[40] = short_value(2); // TSE components
  f[41] = short_value(1);
  f[48] = short_value(16);
  f[52] = short_value(8);
  f[54] = shorts_value({4});
  f[55] = reals_value({64, 64});
  f[56] = reals_value({0, 1, 2, 3});
  return f;
}

// A missing structure count defaults to 1 but is not valid. Lists that depend on it are not taken
// from the file, even where their length would fit one structure.
TEST_F(KReadHeaderTest, StructureWithoutStructureCountSizesForOne) {
  FieldValues fields = structure_fields();
  // Two labels are given, yet room is made for one structure, and "heart" becomes its label.
  fields[37] = text_value("heart\\lung");
  fields[38] = ints_value({7});
  fields[59] = reals_value({5});
  fields[61] = reals_value({9.5});
  EXPECT_EQ(read_fields(fields, "STRUCTURE_V1.0.SPC", 0x8001), K_MISSING_TYPE1D);
  EXPECT_EQ(report(), entry_texts(33, "STRUCTURE_V1.0.SPC"));
  const StructureRecord &s = vh.str;
  EXPECT_EQ(s.num_of_structures, 1);
  EXPECT_FALSE(s.num_of_structures_valid);
  EXPECT_EQ(list(s.domain, 12), (std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1}));
  EXPECT_STREQ(s.structure_label[0], "heart");
  EXPECT_EQ(s.num_of_elements, 1);
  EXPECT_EQ(list(s.description_of_element, 1), (std::vector<short>{1}));
  // Lists that need a valid structure count: replaced by the default, or dropped.
  EXPECT_EQ(list(s.parameter_vectors, 1), (std::vector<float>{1}));
  EXPECT_FALSE(s.parameter_vectors_valid);
  EXPECT_EQ(s.volume, nullptr);
  EXPECT_FALSE(s.volume_valid);
  EXPECT_EQ(s.num_of_TSE, nullptr);
  EXPECT_FALSE(s.num_of_TSE_valid);
  // Two values, because position 40 sets two TSE components; these defaults do not depend on the
  // structure count.
  EXPECT_EQ(list(s.smallest_value, 2), (std::vector<float>{0, 0}));
  EXPECT_EQ(list(s.largest_value, 2), (std::vector<float>{32767, 32767}));
  EXPECT_EQ(list(s.num_of_samples, 1), (std::vector<short>{4}));
  EXPECT_EQ(list(s.loc_of_samples, 4), (std::vector<float>{0, 1, 2, 3}));
}

// Here the count is valid, so absent lists are filled with defaults for three structures. Volume
// becomes three zeros, where the test above expects a null pointer.
TEST_F(KReadHeaderTest, StructureDefaultsForThreeStructures) {
  FieldValues fields = structure_fields();
  fields[33] = short_value(3);
  fields[57] = short_value(2);
  ASSERT_EQ(read_fields(fields, "STRUCTURE_V1.0.SPC", 0x8001), K_MISSING_TYPE1D);
  const StructureRecord &s = vh.str;
  // Three structures times the 2 set at position 57 make 6 values, the first two being 1 and the
  // others 2.
  EXPECT_EQ(list(s.parameter_vectors, 6), (std::vector<float>{1, 1, 2, 2, 2, 2}));
  EXPECT_EQ(list(s.num_of_NTSE, 3), (std::vector<int>{1, 1, 1}));
  EXPECT_EQ(list(s.volume, 3), (std::vector<float>{0, 0, 0}));
  EXPECT_EQ(list(s.rate_of_change_volume, 3), (std::vector<float>{0, 0, 0}));
  EXPECT_EQ(list(s.smallest_value, 2), (std::vector<float>{0, 0})) << "one per TSE component";
  EXPECT_EQ(list(s.description_of_element, 2), (std::vector<short>{1, 1}));
  // Each structure has a block of 12 values, so three make 36, and the last one closes the third
  // identity.
  EXPECT_EQ(s.domain[36 - 1], 1.0f); // the identity of the third block
  EXPECT_FALSE(s.parameter_vectors_valid || s.volume_valid || s.num_of_NTSE_valid);
}

// Base values for a display header of type 200. The pixel size at position 45 is left out so that
// its default can be checked.
FieldValues display_fields() {
  FieldValues f = general_fields(200);
  f[32] = short_value(2);
  f[34] = short_value(1);
  f[39] = short_value(8);
  f[43] = short_value(1);
  f[44] = shorts_value({10, 20});
  f[46] = text_value("front view");
  return f;
}

TEST_F(KReadHeaderTest, DisplayDefaults) {
  EXPECT_EQ(read_fields(display_fields(), "DISPLAY_V1.0.SPC", 0x8021), K_MISSING_TYPE1D);
  const DisplayRecord &d = vh.dsp;
  EXPECT_EQ(d.xypixsz[0], 1.0f);
  EXPECT_EQ(d.xypixsz[1], 1.0f);
  EXPECT_EQ(d.measurement_unit[0], 3);
  EXPECT_EQ(d.measurement_unit[1], 3);
  EXPECT_FALSE(d.xypixsz_valid || d.measurement_unit_valid);
  EXPECT_EQ(list(d.largest_value, 1), (std::vector<float>{32767}));
  EXPECT_EQ(d.layout_code_1, 2);
  EXPECT_STREQ(d.label, "front view");
  EXPECT_EQ(vh.scn.dimension, 0) << "the scene record stays zero";
}

// The label is in the file but is dropped when the dimension is absent, while the pixel size,
// which does not depend on it, is still read.
TEST_F(KReadHeaderTest, DisplayWithoutDimensionDropsItsLabel) {
  FieldValues fields = display_fields();
  fields[32] = {};
  fields[45] = reals_value({0.5, 0.5});
  EXPECT_EQ(read_fields(fields, "DISPLAY_V1.0.SPC", 0x8021), K_MISSING_TYPE1);
  EXPECT_EQ(report(), entry_texts(32, "DISPLAY_V1.0.SPC"));
  EXPECT_EQ(vh.dsp.label, nullptr);
  EXPECT_FALSE(vh.dsp.label_valid);
  EXPECT_EQ(vh.dsp.xypixsz[0], 0.5f);
}

TEST(KReadHeaderDeathTest, NullArgumentsAreFatal) {
  // A real stream, so that in each call the null pointer under test is the only bad argument.
  FILE *fp = std::tmpfile();
  FileHeader vh;
  char text[5];
  // EXPECT_EXIT runs the call in a child process, so the test goes on after the exit. The pattern
  // is anchored at both ends and leaves only the rest of the first line open, which means extra
  // output would fail the match. Messages are regular expressions, hence the escaped full stops.
  const auto expect_fatal = [](auto call, const char *message) {
    EXPECT_EXIT(
        {
          dup2(STDERR_FILENO, STDOUT_FILENO); // the report goes to stdout; the matcher reads stderr
          call();
        },
        testing::ExitedWithCode(255),
        std::string("^Error occurs in the function KReadHeader on [^\n]*\n") + message +
            "\nPlease note that the value assigned was 0\n$");
  };
  expect_fatal([&] { KReadHeader(nullptr, &vh, text, text); },
               "The specified file pointer should not be NULL\\.");
  expect_fatal([&] { KReadHeader(fp, nullptr, text, text); },
               "The pointer of vh should not be NULL\\.");
  expect_fatal([&] { KReadHeader(fp, &vh, nullptr, text); },
               "The pointer of group should not be NULL\\.");
  expect_fatal([&] { KReadHeader(fp, &vh, text, nullptr); },
               "The pointer of element should not be NULL\\.");
  std::fclose(fp);
}

} // namespace
