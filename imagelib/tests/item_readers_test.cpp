/*
 * Exercises the readers that find one item of a header and convert its value, and the text
 * routines that work on the values. A reader searches forward in the stream for its entry's tag,
 * with SearchState carrying a tag already read from one call to the next, so calls must follow
 * file order. The return code tells stream failures apart from poor data: a missing, empty or
 * miscounted item still returns K_OK but clears the valid flag and goes into the code and the
 * stored report. The tests build their streams with the fixtures and check destination, flag, code
 * and report together.
 */
#include "fixture_items.h"
#include "k_internal.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

// The types decide the code noted for a bad item: 107 for this entry and 106 for the next, so a
// fault in second can replace one in first.
const DictionaryEntry first{0x0029, 0x0010, "2"};
const DictionaryEntry second{0x0029, 0x0020, "1D"};

// A stream of items of group 0029, elements 0010, 0020, ... in order.
FILE *items_stream(const std::vector<Bytes> &values) {
  // There are no group-length items here; the readers must find a field from the tags alone.
  Bytes bytes;
  std::uint16_t element = 0x0010;
  for (const Bytes &value : values) {
    put_item(bytes, 0x0029, element, value);
    element = static_cast<std::uint16_t>(element + 0x10);
  }
  return stream_of(bytes);
}

// The report's texts as "group/element", after clearing them for the next check.
std::string take_report() {
  char group[5], element[5];
  k_copy_missing_item(group, element);
  // Only the stored texts are cleared. The code belongs to the test and carries on into its next
  // read.
  k_clear_missing_item();
  return std::string(group) + "/" + element;
}

struct ReaderTest : testing::Test {
  void SetUp() override {
    // The report is kept outside the fixture object, so it would otherwise leak from one test into
    // the next.
    k_clear_missing_item();
  }
  // This is the state for a stream not yet read from. A test that opens a second stream has to
  // assign it again, or a tag read ahead from the old one could be used.
  SearchState state{1, {0, 0}};
  int code = 0;
  // A reader sets 0 or 1, so -1 reveals one that left the flag alone.
  int valid = -1;
};

TEST_F(ReaderTest, TextKeepsItsPaddingAndFitsTheField) {
  FILE *fp = items_stream({text_value("ABC"), raw_text("abcdefghijklmnopqrst"), raw_text("ab")});
  char text[80];
  ASSERT_EQ(k_read_text_item(fp, &state, &first, &code, text, 80, &valid), K_OK);
  EXPECT_STREQ(text, "ABC ");
  EXPECT_EQ(valid, 1);
  char small[10];
  ASSERT_EQ(k_read_text_item(fp, &state, &second, &code, small, 10, &valid), K_OK);
  // The 20 letters are cut to 9 to leave room for the terminator. Unlike a wrong count in an
  // array, this cut is not noted: the flag stays 1 and the code 0.
  EXPECT_STREQ(small, "abcdefghi");
  EXPECT_EQ(valid, 1);
  EXPECT_EQ(code, 0);
  std::fclose(fp);
}

TEST_F(ReaderTest, TextStopsAtAnEmbeddedZero) {
  // The item is 4 bytes long, but as a C string the result ends after "ab".
  FILE *fp = items_stream({Bytes{'a', 'b', 0, 'c'}});
  char text[80];
  ASSERT_EQ(k_read_text_item(fp, &state, &first, &code, text, 80, &valid), K_OK);
  EXPECT_STREQ(text, "ab");
  std::fclose(fp);
}

TEST_F(ReaderTest, EmptyItemsAreNotedAndGiveTheirEmptyValues) {
  FILE *fp = items_stream({{}, {}, {}, {}, {}, {}, {}});
  // Most destinations start with other values, so the empty values checked below must have been
  // written by the readers.
  char text[80] = "old";
  char *alloc = text;
  short value = 9;
  short shorts[2] = {5, 5};
  float reals[2] = {5, 5};
  short *list = nullptr;
  float real = 9;
  const DictionaryEntry e[] = {{0x29, 0x10, "3"}, {0x29, 0x20, "3"}, {0x29, 0x30, "3"},
                               {0x29, 0x40, "3"}, {0x29, 0x50, "3"}, {0x29, 0x60, "3"},
                               {0x29, 0x70, "3"}};
  int v[7];
  EXPECT_EQ(k_read_text_item(fp, &state, &e[0], &code, text, 80, &v[0]), K_OK);
  EXPECT_EQ(k_read_text_item_alloc(fp, &state, &e[1], &code, &alloc, &v[1]), K_OK);
  EXPECT_EQ(k_read_short_item(fp, &state, &e[2], &code, &value, &v[2]), K_OK);
  EXPECT_EQ(k_read_short_array_item_fixed(fp, &state, &e[3], &code, shorts, 2, &v[3]), K_OK);
  EXPECT_EQ(k_read_real_array_item_fixed(fp, &state, &e[4], &code, reals, 2, &v[4]), K_OK);
  EXPECT_EQ(k_read_short_array_item(fp, &state, &e[5], &code, &list, 2, false, &v[5]), K_OK);
  EXPECT_EQ(k_read_real_item(fp, &state, &e[6], &code, &real, &v[6]), K_OK);
  for (int k = 0; k < 7; ++k)
    EXPECT_EQ(v[k], 0) << k;
  EXPECT_STREQ(text, "");
  EXPECT_EQ(alloc, nullptr);
  EXPECT_EQ(value, 0);
  // Fixed arrays are filled with -1 for an empty item, whereas single numbers become 0 and
  // allocated results null.
  EXPECT_EQ(shorts[0], -1);
  EXPECT_EQ(shorts[1], -1);
  EXPECT_EQ(reals[0], -1.0f);
  EXPECT_EQ(reals[1], -1.0f);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(real, 0.0f);
  EXPECT_EQ(code, 107);
  // All seven items rank as 107. The first one raised the code from 0, and equal rank does not
  // replace it in the report.
  EXPECT_EQ(take_report(), "0029/0010");
  std::fclose(fp);
}

TEST_F(ReaderTest, AbsentItemKeepsTheDestinationAndTheSearchGoesOn) {
  Bytes bytes;
  put_item(bytes, 0x0029, 0x0020, short_value(12));
  // The stream starts at element 0020, so the search for 0010 meets a higher tag and ends without
  // a match. An absent item leaves the old text, while an empty one would have replaced it with
  // "".
  FILE *fp = stream_of(bytes);
  char text[80] = "kept";
  short value = 0;
  ASSERT_EQ(k_read_text_item(fp, &state, &first, &code, text, 80, &valid), K_OK);
  EXPECT_STREQ(text, "kept");
  EXPECT_EQ(valid, 0);
  EXPECT_EQ(code, 107);
  EXPECT_EQ(take_report(), "0029/0010");
  // The tag read ahead is where the next search starts.
  ASSERT_EQ(k_read_short_item(fp, &state, &second, &code, &value, &valid), K_OK);
  EXPECT_EQ(value, 12);
  EXPECT_EQ(valid, 1);
  std::fclose(fp);
}

TEST_F(ReaderTest, SearchSkipsLowerGroupsByTheirLengthAndLowerElementsByTheirs) {
  Bytes bytes;
  // The length 20 covers the one item after it, 8 bytes of head and 12 of value, so a skip by it
  // lands on the first tag of group 0029. A wrong skip would land in the EE bytes and read them as
  // a tag.
  put_item(bytes, 0x0018, 0x0000, u32_value(20));
  put_item(bytes, 0x0018, 0x0010, Bytes(12, 0xEE));
  put_item(bytes, 0x0029, 0x0000, u32_value(30));
  put_item(bytes, 0x0029, 0x0008, Bytes(6, 0xEE));
  put_item(bytes, 0x0029, 0x0010, short_value(-3));
  FILE *fp = stream_of(bytes);
  short value = 0;
  ASSERT_EQ(k_read_short_item(fp, &state, &first, &code, &value, &valid), K_OK);
  EXPECT_EQ(value, -3);
  EXPECT_EQ(valid, 1);
  // A search for an element past the end of the file fails with a short read.
  EXPECT_EQ(k_read_short_item(fp, &state, &second, &code, &value, &valid), K_SHORT_READ);
  std::fclose(fp);
}

TEST_F(ReaderTest, ShortAndRealItems) {
  FILE *fp = items_stream({short_value(-2), text_value("1.500000e+00"), text_value("abc")});
  const DictionaryEntry third{0x0029, 0x0030, "3"};
  short s = 0;
  float r = 9;
  ASSERT_EQ(k_read_short_item(fp, &state, &first, &code, &s, &valid), K_OK);
  EXPECT_EQ(s, -2);
  ASSERT_EQ(k_read_real_item(fp, &state, &second, &code, &r, &valid), K_OK);
  EXPECT_EQ(r, 1.5f);
  EXPECT_EQ(valid, 1);
  ASSERT_EQ(k_read_real_item(fp, &state, &third, &code, &r, &valid), K_OK);
  // The text "abc" gives 0 and still counts as valid with no code noted; r held 1.5 before, so the
  // 0 was really stored.
  EXPECT_EQ(r, 0.0f) << "an unparsable real";
  EXPECT_EQ(valid, 1);
  EXPECT_EQ(code, 0);
  std::fclose(fp);
}

TEST_F(ReaderTest, RealArraySplitsAtSlashAndBackslashAndFillsTheRest) {
  FILE *fp = items_stream({text_value("1.5/2.5\\3.5"), text_value("1.5/2.5\\3.5")});
  float *list = nullptr;
  ASSERT_EQ(k_read_real_array_item(fp, &state, &first, &code, &list, 4, &valid), K_OK);
  ASSERT_NE(list, nullptr);
  // Three numbers for four places: the last is filled with -1, the flag is cleared and type 2
  // gives 107.
  EXPECT_EQ(std::vector<float>(list, list + 4), (std::vector<float>{1.5f, 2.5f, 3.5f, -1.0f}));
  EXPECT_EQ(valid, 0);
  EXPECT_EQ(code, 107);
  EXPECT_EQ(take_report(), "0029/0010");
  // The caller owns the list and releases it with free.
  std::free(list);
  float fixed[2];
  ASSERT_EQ(k_read_real_array_item_fixed(fp, &state, &second, &code, fixed, 2, &valid), K_OK);
  EXPECT_EQ(fixed[0], 1.5f);
  // Here three numbers meet two places. The surplus is dropped but counts as a mismatch, and type
  // 1D moves the code from 107 to 106.
  EXPECT_EQ(fixed[1], 2.5f);
  EXPECT_EQ(valid, 0);
  EXPECT_EQ(code, 106);
  std::fclose(fp);
}

TEST_F(ReaderTest, RealArrayOfTheExpectedCountIsValid) {
  FILE *fp = items_stream({reals_value({1, 2, 0.25})});
  float *list = nullptr;
  ASSERT_EQ(k_read_real_array_item(fp, &state, &first, &code, &list, 3, &valid), K_OK);
  // The three values have exact binary forms, so comparing floats for equality is sound.
  EXPECT_EQ(std::vector<float>(list, list + 3), (std::vector<float>{1, 2, 0.25f}));
  EXPECT_EQ(valid, 1);
  EXPECT_EQ(code, 0);
  std::free(list);
  std::fclose(fp);
}

TEST_F(ReaderTest, OverlongRealTokenIsCutAt99Characters) {
  // The token has 303 characters. Its first 99 are "2.5" and 96 zeros, so the cut does not alter
  // the value; the rest must be passed over and not taken as the second number.
  const std::string token = "2.5" + std::string(300, '0');
  FILE *fp = items_stream({text_value(token + "\\3")});
  float *list = nullptr;
  ASSERT_EQ(k_read_real_array_item(fp, &state, &first, &code, &list, 2, &valid), K_OK);
  EXPECT_EQ(list[0], 2.5f);
  EXPECT_EQ(list[1], 3.0f);
  EXPECT_EQ(valid, 1);
  std::free(list);
  std::fclose(fp);
}

TEST_F(ReaderTest, FixedShortArrayOfOtherSizeKeepsTheFirstValuesAndMovesToTheNextItem) {
  FILE *fp = items_stream({shorts_value({4, 5, 6}), short_value(77)});
  short pair[2];
  short next = 0;
  ASSERT_EQ(k_read_short_array_item_fixed(fp, &state, &first, &code, pair, 2, &valid), K_OK);
  EXPECT_EQ(pair[0], 4);
  EXPECT_EQ(pair[1], 5);
  EXPECT_EQ(valid, 0);
  EXPECT_EQ(code, 107);
  // The third value was not stored but its bytes must be consumed, otherwise this search would
  // take the 6 for part of a tag.
  ASSERT_EQ(k_read_short_item(fp, &state, &second, &code, &next, &valid), K_OK);
  EXPECT_EQ(next, 77);
  short triple[3];
  std::fclose(fp);
  fp = items_stream({shorts_value({4, 5})});
  // The new stream begins at element 0010 again, so the search has to start afresh.
  state = {1, {0, 0}};
  ASSERT_EQ(k_read_short_array_item_fixed(fp, &state, &first, &code, triple, 3, &valid), K_OK);
  EXPECT_EQ(std::vector<short>(triple, triple + 3), (std::vector<short>{4, 5, -1}));
  std::fclose(fp);
}

TEST_F(ReaderTest, ListsTakeTheirCountOrTheFirstValuePlusOne) {
  FILE *fp = items_stream({shorts_value({2, 5, 7}), shorts_value({2, 5}), ints_value({70000, -4}),
                           shorts_value({1, 2, 3})});
  const DictionaryEntry third{0x0029, 0x0030, "3"}, fourth{0x0029, 0x0040, "3"};
  short *list = nullptr;
  // With true, the count comes from the item itself: the first value 2 plus 1 makes 3, and the 0
  // passed is not used.
  ASSERT_EQ(k_read_short_array_item(fp, &state, &first, &code, &list, 0, true, &valid), K_OK);
  EXPECT_EQ(std::vector<short>(list, list + 3), (std::vector<short>{2, 5, 7}));
  EXPECT_EQ(valid, 1);
  std::free(list);
  ASSERT_EQ(k_read_short_array_item(fp, &state, &second, &code, &list, 0, true, &valid), K_OK);
  // The first value again asks for 3 numbers, but the item holds 2, so the last place is filled
  // with -1.
  EXPECT_EQ(std::vector<short>(list, list + 3), (std::vector<short>{2, 5, -1}));
  EXPECT_EQ(valid, 0);
  std::free(list);
  int *ints = nullptr;
  ASSERT_EQ(k_read_int_array_item(fp, &state, &third, &code, &ints, 2, &valid), K_OK);
  // 70000 does not fit in 16 bits, which shows that these items are read as 32-bit values.
  EXPECT_EQ(std::vector<int>(ints, ints + 2), (std::vector<int>{70000, -4}));
  EXPECT_EQ(valid, 1);
  std::free(ints);
  // With false, the passed count 2 applies and the first value 1 is plain data.
  ASSERT_EQ(k_read_short_array_item(fp, &state, &fourth, &code, &list, 2, false, &valid), K_OK);
  EXPECT_EQ(std::vector<short>(list, list + 2), (std::vector<short>{1, 2}));
  EXPECT_EQ(valid, 0) << "3 values where 2 were expected";
  std::free(list);
  std::fclose(fp);
}

TEST_F(ReaderTest, NegativeCountLeavesTheListAbsent) {
  FILE *fp = items_stream({shorts_value({1, 2}), short_value(8)});
  short *list = reinterpret_cast<short *>(&code); // must be replaced by null
  short next = 0;
  ASSERT_EQ(k_read_short_array_item(fp, &state, &first, &code, &list, -1, false, &valid), K_OK);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(valid, 0);
  EXPECT_EQ(code, 107);
  EXPECT_EQ(take_report(), "0029/0010");
  float *reals = nullptr;
  // The stream is already past element 0010 at this point, and the read after this one must still
  // find element 0020.
  ASSERT_EQ(k_read_real_array_item(fp, &state, &first, &code, &reals, -5, &valid), K_OK);
  EXPECT_EQ(reals, nullptr);
  // The list item was passed over whole: the next field is found as usual.
  ASSERT_EQ(k_read_short_item(fp, &state, &second, &code, &next, &valid), K_OK);
  EXPECT_EQ(next, 8);
  // A first value of -5 asks for -4 values: absent as well.
  std::fclose(fp);
  // A list reader must test the computed count as well as the passed one, since a count from the
  // file can also be negative.
  fp = items_stream({shorts_value({-5, 1})});
  state = {1, {0, 0}};
  ASSERT_EQ(k_read_short_array_item(fp, &state, &first, &code, &list, 0, true, &valid), K_OK);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(valid, 0);
  std::fclose(fp);
}

TEST_F(ReaderTest, LengthBeyondTheEndOfTheFileIsAShortRead) {
  // Only 4 bytes of value follow this claimed length of almost 4 GiB. Taken as a signed 32-bit
  // number it would be -16, so the readers must neither trust it nor let it turn negative.
  const std::uint32_t huge = 0xFFFFFFF0u;
  for (int reader = 0; reader < 5; ++reader) {
    Bytes bytes;
    put_item_claiming(bytes, 0x0029, 0x0010, huge, text_value("1\\2"));
    FILE *fp = stream_of(bytes);
    // Each reader gets a stream of its own and therefore a fresh search.
    state = {1, {0, 0}};
    char text[80];
    char *alloc = nullptr;
    short *shorts = nullptr;
    int *ints = nullptr;
    float *reals = nullptr;
    int rc = -1;
    switch (reader) {
    case 0:
      rc = k_read_text_item(fp, &state, &first, &code, text, 80, &valid);
      break;
    case 1:
      rc = k_read_text_item_alloc(fp, &state, &first, &code, &alloc, &valid);
      break;
    case 2:
      rc = k_read_short_array_item(fp, &state, &first, &code, &shorts, 2, false, &valid);
      break;
    case 3:
      rc = k_read_int_array_item(fp, &state, &first, &code, &ints, 2, &valid);
      break;
    default:
      rc = k_read_real_array_item(fp, &state, &first, &code, &reals, 2, &valid);
      break;
    }
    EXPECT_EQ(rc, K_SHORT_READ) << "reader " << reader;
    EXPECT_EQ(valid, 0);
    std::fclose(fp);
  }
}

TEST(TextRoutines, SplitLabelsFillsAtMostTheSlotsAndCutsLongLabels) {
  char labels[3][K_LABEL_SIZE];
  std::memset(labels, 'Z', sizeof labels);
  // Two slots for three labels: the third label is dropped, and the Z bytes show whether anything
  // was written past the second slot.
  k_split_labels("x\\y\\z", labels, 2);
  EXPECT_STREQ(labels[0], "x");
  EXPECT_STREQ(labels[1], "y");
  EXPECT_EQ(labels[2][0], 'Z') << "a third slot was touched";

  const std::string long_label(310, 'L');
  k_split_labels((long_label + "\\b").c_str(), labels, 3);
  // The 310 characters are cut to 299, and the rest is skipped up to the backslash, so "b" still
  // lands in the next slot. The slot without a label becomes empty.
  EXPECT_EQ(std::string(labels[0]), long_label.substr(0, 299));
  EXPECT_STREQ(labels[1], "b");
  EXPECT_STREQ(labels[2], "");
  k_split_labels("unused", labels, 0);
  // With no slots nothing is written, so the label of the previous call is still there.
  EXPECT_STREQ(labels[0], std::string(299, 'L').c_str());
}

TEST(TextRoutines, SubsceneCountRule) {
  const short four[] = {2, 10, 12};
  const short three[] = {40};
  const short five[] = {2, 3, 1, 4, 5, 6, 7};
  // For 4 the count is the first value plus one, 2 + 1 = 3; for 3 it is one value whatever that
  // holds, here 40.
  EXPECT_EQ(k_count_subscene_values(4, four), 3);
  EXPECT_EQ(k_count_subscene_values(3, three), 1);
  // The 7 adds up as the leading 2, the two counts 3 and 1, and the 3 + 1 = 4 values after them.
  EXPECT_EQ(k_count_subscene_values(5, five), 7);
  // A first argument of 2 gives 0 even with a list at hand, and a null list gives 0 where a count
  // would have to be read from it.
  EXPECT_EQ(k_count_subscene_values(2, three), 0);
  EXPECT_EQ(k_count_subscene_values(4, nullptr), 0);
}

TEST(TextRoutines, NormaliseDigitsKeepsDigitsOnly) {
  char out[20];
  k_normalise_digits("2026/12/ 2", out, '.');
  // Digits stay, a space becomes 0 and other characters become the given separator, so the slashes
  // turn into dots and " 2" into "02".
  EXPECT_STREQ(out, "2026.12.02");
  k_normalise_digits("6h05 ", out, ':');
  // The trailing space becomes a digit as well; nothing is trimmed.
  EXPECT_STREQ(out, "6:050");
  k_normalise_digits(std::string(40, '1').c_str(), out, ':');
  // The output stops at 19 characters, which with the terminator fill the 20 bytes of out.
  EXPECT_EQ(std::string(out), std::string(19, '1'));
}

} // namespace
