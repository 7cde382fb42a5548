/*
 * Checks the dictionary loader, the missing-item report and the dictionary files that ship with
 * the library. The loader tests write small files through DictionaryFolder, call k_load_dictionary
 * and read the result back with k_dictionary_entry. The loaded table outlives a call, so a test
 * can load one kind first and use its entries to see what a later load did or did not overwrite.
 * The report tests clear the stored texts first, because these also persist between calls. The
 * last test parses the shipped files with the fixtures' own reader, not with the loader.
 */
#include "fixture_env.h"
#include "fixture_headers.h"
#include "k_internal.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace {

std::string entry_text(int position) {
  const DictionaryEntry *e = k_dictionary_entry(position);
  char text[32];
  std::snprintf(text, sizeof text, "%04x %04x %s", e->group, e->element, e->type);
  return text;
}

// Lines from position first up to (not including) end, each a type-3 field of group 0029, so that
// a test's own lines can be completed to a dictionary that lists every field of its kind.
std::string filler_lines(int first, int end) {
  // Position k gets element 0x1000 + k, so fillers differ from one another and an entry shows
  // which position it was written for. A test with n lines of its own passes n as first to reach
  // exactly end lines.
  std::string text;
  for (int k = first; k < end; ++k) {
    char line[32];
    std::snprintf(line, sizeof line, "0029 %04x 3 filler\n", 0x1000 + k);
    text += line;
  }
  return text;
}

// These totals must equal the line counts of the shipped files, listed again in the
// ShippedDictionaries test; a file with fewer lines than its kind has fields is refused.
constexpr int k_scene_lines = 51;
constexpr int k_display_lines = 49;

TEST(KLoadDictionary, NeedsTheEnvironmentVariableAndTheFile) {
  {
    ScopedEnv unset("KORALIN_ENV", nullptr);
    EXPECT_EQ(k_load_dictionary("1.0", K_KIND_SCENE), K_NO_ENVIRONMENT);
  }
  // From here the variable names a folder that has no dictionary yet, so the result changes from
  // K_NO_ENVIRONMENT to K_NO_DICTIONARY.
  DictionaryFolder folder;
  EXPECT_EQ(k_load_dictionary("1.0", K_KIND_DISPLAY), K_NO_DICTIONARY);
  folder.write("DISPLAY_V1.0.SPC", "0008 0010 1 code\n" + filler_lines(1, k_display_lines));
  EXPECT_EQ(k_load_dictionary("1.0", K_KIND_DISPLAY), K_OK);
  // The version is part of the file name, so the 1.0 file just written does not serve a request
  // for 2.0.
  EXPECT_EQ(k_load_dictionary("2.0", K_KIND_DISPLAY), K_NO_DICTIONARY);
}

TEST(KLoadDictionary, FillsTheTableFromPositionZeroAndIgnoresNames) {
  DictionaryFolder folder;
  folder.write("SCENE_V1.0.SPC", "0008 0010 1 a\n0008 0040 1D b\n0029 0a00 3 c\n0029 0b00 X d\n" +
                                     filler_lines(4, k_scene_lines));
  ASSERT_EQ(k_load_dictionary("1.0", K_KIND_SCENE), K_OK);
  const std::vector<std::string> first = {entry_text(0), entry_text(1), entry_text(2),
                                          entry_text(3)};
  EXPECT_EQ(first, (std::vector<std::string>{"0008 0010 1", "0008 0040 1D", "0029 0a00 3",
                                             "0029 0b00 X"}));
  // Position 50 holds the last scene filler, 0029 1032. The display file ends at position 48, so
  // loading it must leave this entry as it is.
  const std::string scene_tail = entry_text(k_scene_lines - 1);
  // Line ends are only white space, and the fourth column has no effect.
  folder.write("DISPLAY_V1.0.SPC",
               "8 10 1 other\n 8 40\t1D names 29\na00 3 here\n" + filler_lines(3, k_display_lines));
  ASSERT_EQ(k_load_dictionary("1.0", K_KIND_DISPLAY), K_OK);
  // The display text spells the same three entries differently: 8 for 0008, a tab between columns,
  // and the third entry's group 29 at the end of the second line. Equal results show that numbers
  // are compared by value and that columns may run across lines.
  EXPECT_EQ(entry_text(0), first[0]);
  EXPECT_EQ(entry_text(1), first[1]);
  EXPECT_EQ(entry_text(2), first[2]);
  EXPECT_EQ(entry_text(k_scene_lines - 1), scene_tail)
      << "entries past the last line keep their value";
}

// A malformed line is put last, after every field of the kind, so that only it can be the cause.
TEST(KLoadDictionary, RefusesWhatDoesNotFitTheTable) {
  // Its position 0 would be 0029 1000, unlike the scene entries loaded below, so even a partly
  // stored display file would show in the table.
  const std::string complete = filler_lines(0, k_display_lines);
  std::string hundred_and_one;
  // The decimal digits of k + 16 are read as hexadecimal, which still gives 101 distinct,
  // well-formed elements; only the number of lines is at fault.
  for (int k = 0; k < 101; ++k)
    hundred_and_one += "0029 " + std::to_string(k + 16) + " 3 name\n";
  const std::vector<std::pair<const char *, std::string>> cases = {
      {"101 lines", hundred_and_one},
      {"type of 4 characters", complete + "0008 0010 1DDD name\n"},
      {"type far too long", complete + "0008 0010 " + std::string(500, 'T') + " name\n"},
      {"element not hexadecimal", complete + "0008 zz 1 name\n"},
      {"line without a name", complete + "0008 0040 1\n"},
      {"group above 16 bits", complete + "10008 0010 1 name\n"},
      {"an empty file", ""},
      {"one line fewer than the fields of the kind", filler_lines(0, k_display_lines - 1)},
  };
  DictionaryFolder folder;
  folder.write("SCENE_V1.0.SPC",
               "0008 0010 1 a\n0008 0040 1D b\n" + filler_lines(2, k_scene_lines));
  // The scene entries serve as the known content that a refused load has to leave in place.
  ASSERT_EQ(k_load_dictionary("1.0", K_KIND_SCENE), K_OK);
  for (const auto &[what, text] : cases) {
    folder.write("DISPLAY_V1.0.SPC", text);
    EXPECT_EQ(k_load_dictionary("1.0", K_KIND_DISPLAY), K_NO_DICTIONARY) << what;
    EXPECT_EQ(entry_text(0), "0008 0010 1") << what << " changed the table";
    EXPECT_EQ(entry_text(1), "0008 0040 1D") << what << " changed the table";
  }
  // The same filler without an extra line loads, which ties the refusals above to the line that
  // was added to it.
  folder.write("DISPLAY_V1.0.SPC", complete);
  EXPECT_EQ(k_load_dictionary("1.0", K_KIND_DISPLAY), K_OK) << "every field listed";
  // Cutting at the last "0029 " removes exactly the final line, leaving 100, the largest count
  // accepted.
  std::string hundred = hundred_and_one.substr(0, hundred_and_one.rfind("0029 "));
  folder.write("DISPLAY_V1.0.SPC", hundred);
  EXPECT_EQ(k_load_dictionary("1.0", K_KIND_DISPLAY), K_OK) << "100 lines fit";
}

// A folder opens for reading like a file, but reading it fails.
TEST(KLoadDictionary, RefusesAFolderInPlaceOfTheFile) {
  DictionaryFolder folder;
  std::filesystem::create_directory(folder.path + "/FILES/STRUCTURE_V1.0.SPC");
  EXPECT_EQ(k_load_dictionary("1.0", K_KIND_STRUCTURE), K_NO_DICTIONARY);
}

TEST(KLoadDictionary, RefusesAPathLongerThan255Characters) {
  // The folder has 5 + 240 = 245 characters and stays under the limit by itself;
  // "/FILES/STRUCTURE_V1.0.SPC" adds 25 and makes 270.
  const std::string long_folder = "/tmp/" + std::string(240, 'd');
  ScopedEnv env("KORALIN_ENV", long_folder.c_str());
  EXPECT_EQ(k_load_dictionary("1.0", K_KIND_STRUCTURE), K_NO_DICTIONARY);
}

// One call of k_note_missing_item: the code before, the type of the missing entry, the code after,
// and whether the report's texts then name that entry.
struct ReportCase {
  int before;
  const char *type;
  int after;
  bool names_entry;
};

// Rank runs against the numbers: 104 (type 1) outranks 106 (1D), which outranks 107 (2, 2D, 3),
// and 0 is lowest. From 0 the entry is named even when its type is unknown and the code stays 0;
// otherwise it is named only if the code changes, as from 107 to 106.
TEST(KNoteMissingItem, CodeOnlyRisesAndTextsNameTheEntryThatRaisedIt) {
  const ReportCase cases[] = {
      {0, "1", 104, true},    {0, "1D", 106, true},    {0, "2", 107, true},
      {0, "2D", 107, true},   {0, "3", 107, true},     {0, "", 0, true},
      {0, "1 ", 0, true},     {104, "1", 104, false},  {104, "3", 104, false},
      {106, "1", 104, true},  {106, "1D", 106, false}, {106, "2", 106, false},
      {107, "1", 104, true},  {107, "1D", 106, true},  {107, "2", 107, false},
      {107, "X", 107, false},
  };
  for (const ReportCase &c : cases) {
    // Without this, the texts of the previous case would remain and the cases that expect empty
    // texts would fail.
    k_clear_missing_item();
    DictionaryEntry entry{0x28, 0x1a2, ""};
    std::strcpy(entry.type, c.type);
    int code = c.before;
    k_note_missing_item(&code, &entry);
    // The question marks tell a copy that wrote an empty text from one that wrote nothing.
    char group[5] = "?", element[5] = "?";
    k_copy_missing_item(group, element);
    EXPECT_EQ(code, c.after) << c.before << " \"" << c.type << "\"";
    EXPECT_STREQ(group, c.names_entry ? "0028" : "") << c.before << " \"" << c.type << "\"";
    EXPECT_STREQ(element, c.names_entry ? "01a2" : "") << c.before << " \"" << c.type << "\"";
  }
}

TEST(KNoteMissingItem, LaterItemsOfLowerRankLeaveTheReportAlone) {
  k_clear_missing_item();
  int code = 107;
  // Type 1D turns 107 into 106 and puts its tag in the report; type 2 would only give 107, so
  // neither code nor texts may move.
  const DictionaryEntry first{0x0029, 0x0020, "1D"}, second{0x0029, 0x0030, "2"};
  k_note_missing_item(&code, &first);
  k_note_missing_item(&code, &second);
  char group[5], element[5];
  k_copy_missing_item(group, element);
  EXPECT_EQ(code, 106);
  EXPECT_STREQ(group, "0029");
  EXPECT_STREQ(element, "0020");
}

TEST(ShippedDictionaries, HaveTheFieldsInTheirGroupsAndInOrder) {
  struct Kind {
    const char *file;
    std::size_t lines;
    std::uint16_t part_group;
  };
  const Kind kinds[] = {{"SCENE_V1.0.SPC", 51, 0x0029},
                        {"STRUCTURE_V1.0.SPC", 65, 0x002B},
                        {"DISPLAY_V1.0.SPC", 49, 0x002D}};
  // The group of every general field by position.
  std::vector<std::uint16_t> general(32, 0x0008);
  // Positions 0 to 9 keep the initial group 0008; the fills below cover 10 to 31 without gaps.
  std::fill(general.begin() + 10, general.begin() + 14, 0x0009);
  std::fill(general.begin() + 14, general.begin() + 16, 0x0010);
  std::fill(general.begin() + 16, general.begin() + 22, 0x0018);
  std::fill(general.begin() + 22, general.begin() + 24, 0x0020);
  std::fill(general.begin() + 24, general.end(), 0x0028);
  for (const Kind &kind : kinds) {
    const std::vector<FixtureEntry> entries = shipped_dictionary(kind.file);
    // A file that cannot be opened yields no entries and stops here, before the fixed positions up
    // to 32 are indexed.
    ASSERT_EQ(entries.size(), kind.lines) << kind.file;
    for (std::size_t k = 0; k < entries.size(); ++k) {
      EXPECT_EQ(entries[k].group, k < 32 ? general[k] : kind.part_group) << kind.file << " " << k;
      if (k > 0) {
        const FixtureEntry &prev = entries[k - 1];
        // The comparison is strict, so a repeated tag fails too. Order matters because the item
        // search only moves forward: a field listed after a higher one would already have been
        // passed in the file.
        EXPECT_TRUE(prev.group < entries[k].group ||
                    (prev.group == entries[k].group && prev.element < entries[k].element))
            << kind.file << " line " << k + 1 << " is out of order";
      }
      const std::string &t = entries[k].type;
      EXPECT_TRUE(t == "1" || t == "1D" || t == "2" || t == "2D" || t == "3")
          << kind.file << " " << k;
    }
    EXPECT_EQ(entries[0].element, 0x0010) << kind.file;
    EXPECT_EQ(entries[3].element, 0x0040) << kind.file;
    EXPECT_EQ(entries[0].type, "1");
    EXPECT_EQ(entries[3].type, "1");
    EXPECT_NE(entries[10].type, "1") << "private_text_1 is written empty by the landmark image";
    EXPECT_EQ(entries[32].type, "1") << "dimension";
  }
}

} // namespace
