/*
 * Checks the functions that write header items, and the two that close a group, byte by byte. Each
 * item test runs a writer on a temporary file through written_by, then compares the file with
 * bytes built apart from the writers by item and put_item. An item is an 8-byte tag and length
 * followed by a value of even length, and the writers add both parts to the running group byte
 * count. Absent fields also leave a trace in a report kept outside the writers' arguments, so a
 * test that reads the report has to clear it first. The closers later store that byte count in the
 * group's length item.
 */
#include "fixture_items.h"
#include "k_internal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

const DictionaryEntry k_entry_3 = {0x0029, 0x0030, "3"};
const DictionaryEntry k_entry_1d = {0x002B, 0x0120, "1D"};

// What one writer put into a new file, with its result, report code and group byte count.
struct Written {
  int rc;
  int code;
  std::uint32_t group_bytes;
  Bytes bytes;
};

// Runs one writer, or several in a row, on a new temporary file and gathers what they left behind.
// The bytes are fetched before fclose because a tmpfile is deleted when it is closed.
Written written_by(const std::function<int(FILE *, int *, std::uint32_t *)> &write) {
  FILE *fp = std::tmpfile();
  Written w{};
  w.group_bytes = 100; // the writers add to what the group already holds
  w.rc = write(fp, &w.code, &w.group_bytes);
  w.bytes = bytes_of(fp);
  std::fclose(fp);
  return w;
}

// The bytes expected for one item. The value must already carry its padding, since the tests spell
// out the trailing blank themselves.
Bytes item(const DictionaryEntry &entry, const Bytes &value) {
  Bytes out;
  put_item(out, entry.group, entry.element, value);
  return out;
}

} // namespace

// "ABC" has 3 characters and gets one blank, so the group count becomes 100 + 8 + 4 = 112. "ABCD"
// is even already and stays as it is.
TEST(ItemWriters, TextsArePaddedToAnEvenLength) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"ABC", "ABC "}, {"ABCD", "ABCD"}, {"x\\y\\z", "x\\y\\z "}, {"", ""}};
  for (const auto &[text, value] : cases) {
    const Written w = written_by([&](FILE *fp, int *code, std::uint32_t *bytes) {
      return k_write_text_item(fp, &k_entry_3, 1, text.c_str(), code, bytes);
    });
    EXPECT_EQ(w.rc, K_OK) << text;
    EXPECT_EQ(w.bytes, item(k_entry_3, raw_text(value))) << text;
    EXPECT_EQ(w.group_bytes, 100 + 8 + value.size()) << text;
    EXPECT_EQ(w.code, 0) << "a valid empty text is not absent: " << text;
  }
}

// %e prints 1.5 as 12 characters, which needs no padding. The minus sign makes it 13, so a blank
// brings the value to 14.
TEST(ItemWriters, RealsArePrintedWithPercentE) {
  const std::vector<std::pair<float, std::string>> cases = {
      {1.5f, "1.500000e+00"}, {-1.5f, "-1.500000e+00 "}, {1e-20f, "1.000000e-20"}};
  for (const auto &[value, text] : cases) {
    const Written w = written_by([&](FILE *fp, int *code, std::uint32_t *bytes) {
      return k_write_real_item(fp, &k_entry_3, 1, value, code, bytes);
    });
    EXPECT_EQ(w.rc, K_OK);
    EXPECT_EQ(w.bytes, item(k_entry_3, raw_text(text))) << text;
    EXPECT_EQ(w.group_bytes, 100 + 8 + text.size()) << text;
  }
}

// The length is patched after the texts; the item that follows must start right behind it.
TEST(ItemWriters, RealArraysAreJoinedByBackslashesWithTheirLengthPatched) {
  // The padding depends on the joined length: {1, 2} gives 12 + 1 + 12 = 25 characters and is
  // padded to 26, while {-1, 2} gives 26 and is not. An array with no values that is marked valid
  // is an item of length 0 and leaves the code at 0.
  const std::vector<std::pair<std::vector<float>, std::string>> cases = {
      {{1, 2}, "1.000000e+00\\2.000000e+00 "},
      {{-1, 2}, "-1.000000e+00\\2.000000e+00"},
      {{-1}, "-1.000000e+00 "},
      {{}, ""}};
  for (const auto &[values, text] : cases) {
    const Written w = written_by([&](FILE *fp, int *code, std::uint32_t *bytes) {
      const int rc = k_write_real_array_item(fp, &k_entry_3, 1, values.data(),
                                             static_cast<int>(values.size()), code, bytes);
      // The second item is written only after the first succeeded, so rc shows the first failure.
      return rc != K_OK ? rc : k_write_short_item(fp, &k_entry_1d, 1, 7, code, bytes);
    });
    Bytes expected = item(k_entry_3, raw_text(text));
    put_item(expected, k_entry_1d.group, k_entry_1d.element, short_value(7));
    EXPECT_EQ(w.rc, K_OK);
    EXPECT_EQ(w.bytes, expected) << text;
    // The 10 is the short item, 8 bytes of tag and length and 2 of value. For {1, 2} the sum is
    // 100 + 8 + 26 + 10 = 144.
    EXPECT_EQ(w.group_bytes, 100 + 8 + text.size() + 10) << text;
    EXPECT_EQ(w.code, 0);
  }
}

// 258 is 0x0102 and -2 is 0xFFFE in 16 bits, so a swapped byte order would show in both. The
// counts are 108 plus the value bytes: 2, 4 and 8.
TEST(ItemWriters, ShortAndIntValuesAreBigEndian) {
  const short shorts[2] = {258, -2};
  const int ints[2] = {0x01020304, -1};
  const Written one = written_by([&](FILE *fp, int *code, std::uint32_t *bytes) {
    return k_write_short_item(fp, &k_entry_3, 1, 258, code, bytes);
  });
  const Written short_list = written_by([&](FILE *fp, int *code, std::uint32_t *bytes) {
    return k_write_short_array_item(fp, &k_entry_3, 1, shorts, 2, code, bytes);
  });
  const Written int_list = written_by([&](FILE *fp, int *code, std::uint32_t *bytes) {
    return k_write_int_array_item(fp, &k_entry_3, 1, ints, 2, code, bytes);
  });
  EXPECT_EQ(one.bytes, item(k_entry_3, Bytes{0x01, 0x02}));
  EXPECT_EQ(one.group_bytes, 110u);
  EXPECT_EQ(short_list.bytes, item(k_entry_3, Bytes{0x01, 0x02, 0xFF, 0xFE}));
  EXPECT_EQ(short_list.group_bytes, 112u);
  EXPECT_EQ(int_list.bytes, item(k_entry_3, Bytes{1, 2, 3, 4, 0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(int_list.group_bytes, 116u);
}

// An absent field is still written, as an 8-byte item, and counts in the report.
TEST(ItemWriters, AbsentFieldsAreEmptyItemsNotedInTheReport) {
  const short shorts[2] = {1, 2};
  const int ints[2] = {1, 2};
  const float reals[2] = {1, 2};
  using Writer = std::function<int(FILE *, int *, std::uint32_t *)>;
  // Each writer gets 0 as its valid flag together with a real value, which must not reach the
  // file.
  const std::vector<std::pair<const char *, Writer>> writers = {
      {"text", [](FILE *fp, int *c,
                  std::uint32_t *b) { return k_write_text_item(fp, &k_entry_1d, 0, "ABC", c, b); }},
      {"short", [](FILE *fp, int *c,
                   std::uint32_t *b) { return k_write_short_item(fp, &k_entry_1d, 0, 5, c, b); }},
      {"real", [](FILE *fp, int *c,
                  std::uint32_t *b) { return k_write_real_item(fp, &k_entry_1d, 0, 1.5f, c, b); }},
      {"int array",
       [&](FILE *fp, int *c, std::uint32_t *b) {
         return k_write_int_array_item(fp, &k_entry_1d, 0, ints, 2, c, b);
       }},
      {"short array",
       [&](FILE *fp, int *c, std::uint32_t *b) {
         return k_write_short_array_item(fp, &k_entry_1d, 0, shorts, 2, c, b);
       }},
      {"real array", [&](FILE *fp, int *c, std::uint32_t *b) {
         return k_write_real_array_item(fp, &k_entry_1d, 0, reals, 2, c, b);
       }}};
  for (const auto &[name, write] : writers) {
    // The report outlives a single call, so without this an entry left by the previous writer
    // could satisfy the checks below.
    k_clear_missing_item();
    const Written w = written_by(write);
    char group[5] = "", element[5] = "";
    k_copy_missing_item(group, element);
    EXPECT_EQ(w.rc, K_OK) << name;
    EXPECT_EQ(w.bytes, item(k_entry_1d, Bytes{})) << name;
    EXPECT_EQ(w.group_bytes, 108u) << name;
    // The code follows from the entry's requirement type, "1D" for k_entry_1d.
    EXPECT_EQ(w.code, K_MISSING_TYPE1D) << name;
    // Tags are reported as four lower-case hex digits, so 0x002B reads "002b"; with the terminator
    // they just fill char[5].
    EXPECT_STREQ(group, "002b") << name;
    EXPECT_STREQ(element, "0120") << name;
  }
}

TEST(ItemWriters, FailedWritesReturnThree) {
  // On Linux this device accepts the open and fails each write for lack of space.
  FILE *full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  std::setvbuf(full, nullptr, _IONBF, 0); // so that the failure shows at the write itself
  const float reals[2] = {1, 2};
  int code = 0;
  std::uint32_t bytes = 0;
  EXPECT_EQ(k_write_text_item(full, &k_entry_3, 1, "ABC", &code, &bytes), K_SHORT_WRITE);
  EXPECT_EQ(k_write_real_array_item(full, &k_entry_3, 1, reals, 2, &code, &bytes), K_SHORT_WRITE);
  // Bytes of an item that could not be written are not added to the group count.
  EXPECT_EQ(bytes, 0u);
  std::fclose(full);
}

// Follows two groups through the closers. The items' own group numbers differ from the group they
// sit in, which does not matter here because the closers work from the byte count.
TEST(GroupClosers, CloseGroupPatchesItsLengthAndOpensTheNext) {
  FILE *fp = std::tmpfile();
  Bytes start;
  put_item(start, 0x0010, 0x0000, u32_value(0));
  ASSERT_EQ(std::fwrite(start.data(), 1, start.size(), fp), start.size());
  // Offset of the length value to patch: the group's first item starts at 0 and its value follows
  // 8 bytes of tag and length.
  long position = 8;
  std::uint32_t group_bytes = 0;
  int code = 0;
  ASSERT_EQ(k_write_text_item(fp, &k_entry_3, 1, "ABC", &code, &group_bytes), K_OK);
  ASSERT_EQ(k_close_group(fp, &position, &group_bytes, 0x0018), K_OK);
  // The first group takes 12 bytes for its length item and 12 for the text. The new length item
  // starts at 24, so its value is at 32.
  EXPECT_EQ(position, 12 + 12 + 8);
  EXPECT_EQ(group_bytes, 0u);
  ASSERT_EQ(k_write_short_item(fp, &k_entry_1d, 1, 1, &code, &group_bytes), K_OK);
  // Data type 200 selects group 0x8021 for the data, opened with a length of 0 and an empty 0x8000
  // item.
  ASSERT_EQ(k_close_last_group(fp, &position, &group_bytes, 200), K_OK);
  Bytes expected;
  put_item(expected, 0x0010, 0x0000, u32_value(12));
  put_item(expected, k_entry_3.group, k_entry_3.element, raw_text("ABC "));
  put_item(expected, 0x0018, 0x0000, u32_value(10));
  put_item(expected, k_entry_1d.group, k_entry_1d.element, short_value(1));
  put_item(expected, 0x8021, 0x0000, u32_value(0));
  put_item(expected, 0x8021, 0x8000, Bytes{});
  EXPECT_EQ(bytes_of(fp), expected);
  std::fclose(fp);
}

// The stored length becomes 10, the size of the short item alone, as the group's own length item
// is not counted. Nothing is appended after the refusal.
TEST(GroupClosers, UnknownDataTypeIsRefusedAfterPatchingTheGroup) {
  FILE *fp = std::tmpfile();
  Bytes start;
  put_item(start, 0x002D, 0x0000, u32_value(0));
  put_item(start, 0x002D, 0x0010, short_value(3));
  ASSERT_EQ(std::fwrite(start.data(), 1, start.size(), fp), start.size());
  long position = 8;
  std::uint32_t group_bytes = 10;
  EXPECT_EQ(k_close_last_group(fp, &position, &group_bytes, 5), K_BAD_DATA_TYPE);
  Bytes expected;
  put_item(expected, 0x002D, 0x0000, u32_value(10));
  put_item(expected, 0x002D, 0x0010, short_value(3));
  EXPECT_EQ(bytes_of(fp), expected);
  std::fclose(fp);
}
