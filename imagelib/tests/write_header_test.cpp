/*
 * Checks KWriteHeader from two sides: a small parser takes apart the bytes it leaves in a stream,
 * and headers read back through KReadHeader are compared field by field with what was written.
 * Tests copy the complete samples of sample_headers.h and spoil them in a few places; k_kinds ties
 * each sample to its expected groups and item counts. Dictionaries are found through KORALIN_ENV,
 * so the helpers set it before they write. Headers read back own heap memory and go to release;
 * samples must not. Fatal reports are checked in child processes, with standard output sent to
 * standard error.
 */
#include "fixture_items.h"
#include "imagelib.h"
#include "sample_headers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The last argument, 1, overwrites a present value. KORALIN_ENV belongs to the whole process, so
// this call also restores it after a test has unset it.
void use_dictionaries() {
  setenv("KORALIN_ENV", KORALIN_DICTIONARY_DIR, 1);
}

// One item of a written header, parsed here rather than by the library's readers.
struct ParsedItem {
  std::uint16_t group;
  std::uint16_t element;
  std::uint32_t length;
  Bytes value;
};

// Walks the bytes as a head of 8, made of group, element and length, followed by the value. It
// stops quietly at a cut-off head or value and leaves that item out; the layout test notices,
// because its sum of item sizes then falls short of the file size.
std::vector<ParsedItem> items_in(const Bytes &bytes) {
  std::vector<ParsedItem> items;
  std::size_t at = 0;
  while (at + 8 <= bytes.size()) {
    ParsedItem item{};
    // High byte first: 0x00 and 0x29 give 0x00 << 8 | 0x29 = 0x0029.
    item.group = static_cast<std::uint16_t>(bytes[at] << 8 | bytes[at + 1]);
    item.element = static_cast<std::uint16_t>(bytes[at + 2] << 8 | bytes[at + 3]);
    item.length = u32_at(bytes, at + 4);
    at += 8;
    if (at + item.length > bytes.size())
      break;
    item.value.assign(bytes.begin() + static_cast<long>(at),
                      bytes.begin() + static_cast<long>(at + item.length));
    at += item.length;
    items.push_back(item);
  }
  return items;
}

// Returns the first match, or null if there is none. The pointer leads into items and is good only
// while that vector lives; a temporary from items_in lasts to the end of the full expression,
// which is enough for the nested calls below.
const ParsedItem *find_item(const std::vector<ParsedItem> &items, std::uint16_t group,
                            std::uint16_t element) {
  for (const ParsedItem &item : items)
    if (item.group == group && item.element == element)
      return &item;
  return nullptr;
}

// Keeps an absent item apart from an empty one, which gives an empty text. Pad spaces are part of
// the value and stay in the result.
std::string text_of(const ParsedItem *item) {
  return item == nullptr ? "<absent>" : std::string(item->value.begin(), item->value.end());
}

struct Written {
  int rc;
  std::string group;
  std::string element;
  long position; // of the stream after the call
  Bytes bytes;
};

Written written(const FileHeader &vh) {
  use_dictionaries();
  FILE *fp = std::tmpfile();
  // Room for four hex digits and the terminator. Both start empty, so a call that stores nothing
  // yields empty texts.
  char group[5] = "", element[5] = "";
  Written w{};
  w.rc = KWriteHeader(fp, &vh, group, element);
  w.group = group;
  w.element = element;
  w.position = std::ftell(fp);
  w.bytes = bytes_of(fp);
  std::fclose(fp);
  return w;
}

struct Kind {
  const char *name;
  FileHeader (*sample)();
  std::uint16_t part_group;
  std::uint16_t data_group;
  std::uint16_t data_element;
  // Items expected in part_group, without its length item.
  std::size_t part_fields;
};

// The order matters: tests pick the scene as k_kinds[0], the structure as k_kinds[1] and the
// display as k_kinds[2].
const Kind k_kinds[3] = {{"scene", sample_scene_header, 0x0029, 0x7FE0, 0x0010, 19},
                         {"structure", sample_structure_header, 0x002B, 0x8001, 0x8000, 33},
                         {"display", sample_display_header, 0x002D, 0x8021, 0x8000, 17}};

// ---- Field-by-field comparison of a written and a read header.

template <typename T> void expect_same_values(const T *a, const T *b, int count, const char *name) {
  // Two null lists count as equal, and the loop is then skipped. If just one is null, ASSERT_EQ
  // leaves this function alone; the caller goes on with the next field.
  ASSERT_EQ(a == nullptr, b == nullptr) << name;
  for (int i = 0; a != nullptr && i < count; ++i)
    EXPECT_EQ(a[i], b[i]) << name << "[" << i << "]";
}

void expect_same_labels(const char (*a)[K_LABEL_SIZE], const char (*b)[K_LABEL_SIZE], int count,
                        const char *name) {
  ASSERT_EQ(a == nullptr, b == nullptr) << name;
  for (int i = 0; a != nullptr && i < count; ++i)
    EXPECT_STREQ(a[i], b[i]) << name << "[" << i << "]";
}

#define EXPECT_SAME_FLAG(a, b, field)                                                              \
  EXPECT_EQ((a).field##_valid + 0u, (b).field##_valid + 0u) << #field "_valid"
// Expands to two statements, so it needs braces as the body of an if or a loop; the same goes for
// the three macros below.
#define EXPECT_SAME(a, b, field)                                                                   \
  EXPECT_EQ((a).field, (b).field) << #field;                                                       \
  EXPECT_SAME_FLAG(a, b, field)
#define EXPECT_SAME_TEXT(a, b, field)                                                              \
  EXPECT_STREQ((a).field, (b).field) << #field;                                                    \
  EXPECT_SAME_FLAG(a, b, field)
#define EXPECT_SAME_LIST(a, b, field, count)                                                       \
  expect_same_values((a).field, (b).field, count, #field);                                         \
  EXPECT_SAME_FLAG(a, b, field)
#define EXPECT_SAME_LABELS(a, b, field, count)                                                     \
  expect_same_labels((a).field, (b).field, count, #field);                                         \
  EXPECT_SAME_FLAG(a, b, field)

// The header that was written is a, the one read back is b. List lengths come from a, so a wrong
// count in b fails its own check and cannot change how many values are compared.
void expect_same_general(const GeneralRecord &a, const GeneralRecord &b) {
  EXPECT_SAME_TEXT(a, b, recognition_code);
  EXPECT_SAME_TEXT(a, b, date);
  EXPECT_SAME_TEXT(a, b, time);
  EXPECT_SAME(a, b, data_type);
  EXPECT_SAME_TEXT(a, b, identifying_code);
  EXPECT_SAME_TEXT(a, b, identifying_text_1);
  EXPECT_SAME_TEXT(a, b, identifying_text_2);
  EXPECT_SAME_TEXT(a, b, identifying_text_3);
  EXPECT_SAME_TEXT(a, b, identifying_text_4);
  EXPECT_SAME_TEXT(a, b, identifying_text_5);
  EXPECT_SAME_TEXT(a, b, private_text_1);
  EXPECT_SAME_TEXT(a, b, private_text_2);
  EXPECT_SAME_TEXT(a, b, private_string_1);
  EXPECT_SAME_TEXT(a, b, private_string_2);
  EXPECT_SAME_TEXT(a, b, patient_text_1);
  EXPECT_SAME_TEXT(a, b, patient_text_2);
  EXPECT_SAME(a, b, acquisition_value_1);
  EXPECT_SAME_LIST(a, b, kvp, 2);
  EXPECT_SAME(a, b, acquisition_value_2);
  EXPECT_SAME(a, b, acquisition_value_3);
  EXPECT_SAME_TEXT(a, b, acquisition_string);
  EXPECT_SAME(a, b, acquisition_value_4);
  EXPECT_SAME_TEXT(a, b, relationship_code_1);
  EXPECT_SAME_TEXT(a, b, relationship_code_2);
  EXPECT_SAME_LIST(a, b, gray_descriptor, 3);
  EXPECT_SAME_LIST(a, b, red_descriptor, 3);
  EXPECT_SAME_LIST(a, b, green_descriptor, 3);
  EXPECT_SAME_LIST(a, b, blue_descriptor, 3);
  EXPECT_SAME_LIST(a, b, gray_lookup_data, a.gray_descriptor[0]);
  EXPECT_SAME_LIST(a, b, red_lookup_data, a.red_descriptor[0]);
  EXPECT_SAME_LIST(a, b, green_lookup_data, a.green_descriptor[0]);
  EXPECT_SAME_LIST(a, b, blue_lookup_data, a.blue_descriptor[0]);
}

void expect_same_scene(const SceneRecord &a, const SceneRecord &b) {
  const int d = a.dimension, n = a.num_of_density_values;
  EXPECT_SAME(a, b, dimension);
  EXPECT_SAME_LIST(a, b, domain, d * (d + 1));
  EXPECT_SAME_LABELS(a, b, axis_label, d);
  EXPECT_SAME_LIST(a, b, measurement_unit, d);
  EXPECT_SAME(a, b, num_of_density_values);
  EXPECT_SAME_LIST(a, b, density_measurement_unit, n);
  EXPECT_SAME_LIST(a, b, smallest_density_value, n);
  EXPECT_SAME_LIST(a, b, largest_density_value, n);
  EXPECT_SAME(a, b, num_of_integers);
  EXPECT_SAME_LIST(a, b, signed_bits, a.num_of_integers);
  EXPECT_SAME(a, b, num_of_bits);
  EXPECT_SAME_LIST(a, b, bit_fileds, 2 * n);
  EXPECT_SAME(a, b, layout_code_1);
  EXPECT_SAME(a, b, layout_code_2);
  EXPECT_SAME_LIST(a, b, xysize, 2);
  // Entry 0 counts the stacks, so the array is one longer than that: 1 + 2 = 3 for the sample.
  EXPECT_SAME_LIST(a, b, num_of_subscenes, 1 + a.num_of_subscenes[0]);
  EXPECT_SAME_LIST(a, b, xypixsz, 2);
  // Fixed to the sample, with 2 stacks + 2 slices + 3 slices. Another scene would need its own
  // count here.
  EXPECT_SAME_LIST(a, b, loc_of_subscenes, 7);
  EXPECT_SAME_TEXT(a, b, description);
}

void expect_same_structure(const StructureRecord &a, const StructureRecord &b) {
  // The sample has d = 3, s = 2, t = 2, n = 1 and e = 2. That makes 2 x 3 x 4 = 24 domain values,
  // 2 x 2 = 4 smallest values and 2 x 3 x 2 = 12 coordinates. Bit fields come in pairs, hence 2 x
  // t = 4.
  const int d = a.dimension, s = a.num_of_structures, t = a.num_of_components_in_TSE;
  const int n = a.num_of_components_in_NTSE, e = a.num_of_elements;
  EXPECT_SAME(a, b, dimension);
  EXPECT_SAME(a, b, num_of_structures);
  EXPECT_SAME_LIST(a, b, domain, s * d * (d + 1));
  EXPECT_SAME_LABELS(a, b, axis_label, d);
  EXPECT_SAME_LIST(a, b, measurement_unit, d);
  EXPECT_SAME_LABELS(a, b, structure_label, s);
  EXPECT_SAME_LIST(a, b, num_of_TSE, s);
  EXPECT_SAME_LIST(a, b, num_of_NTSE, s);
  EXPECT_SAME(a, b, num_of_components_in_TSE);
  EXPECT_SAME(a, b, num_of_components_in_NTSE);
  EXPECT_SAME_LIST(a, b, TSE_measurement_unit, t);
  EXPECT_SAME_LIST(a, b, NTSE_measurement_unit, n);
  EXPECT_SAME_LIST(a, b, smallest_value, s * t);
  EXPECT_SAME_LIST(a, b, largest_value, s * t);
  EXPECT_SAME(a, b, num_of_integers_in_TSE);
  EXPECT_SAME_LIST(a, b, signed_bits_in_TSE, a.num_of_integers_in_TSE);
  EXPECT_SAME(a, b, num_of_bits_in_TSE);
  EXPECT_SAME_LIST(a, b, bit_fields_in_TSE, 2 * t);
  EXPECT_SAME(a, b, num_of_integers_in_NTSE);
  EXPECT_SAME_LIST(a, b, signed_bits_in_NTSE, a.num_of_integers_in_NTSE);
  EXPECT_SAME(a, b, num_of_bits_in_NTSE);
  EXPECT_SAME_LIST(a, b, bit_fields_in_NTSE, 2 * n);
  EXPECT_SAME_LIST(a, b, num_of_samples, 1);
  EXPECT_SAME_LIST(a, b, xysize, 2);
  EXPECT_SAME_LIST(a, b, loc_of_samples, a.num_of_samples[0]);
  EXPECT_SAME(a, b, num_of_elements);
  EXPECT_SAME_LIST(a, b, description_of_element, e);
  EXPECT_SAME_LIST(a, b, parameter_vectors, s * e);
  EXPECT_SAME_LIST(a, b, min_max_coordinates, 2 * d * s);
  EXPECT_SAME_LIST(a, b, volume, s);
  EXPECT_SAME_LIST(a, b, surface_area, s);
  EXPECT_SAME_LIST(a, b, rate_of_change_volume, s);
  EXPECT_SAME_TEXT(a, b, description);
}

void expect_same_display(const DisplayRecord &a, const DisplayRecord &b) {
  const int n = a.num_of_elems;
  EXPECT_SAME(a, b, dimension);
  EXPECT_SAME_LIST(a, b, measurement_unit, 2);
  EXPECT_SAME(a, b, num_of_elems);
  EXPECT_SAME_LIST(a, b, smallest_value, n);
  EXPECT_SAME_LIST(a, b, largest_value, n);
  EXPECT_SAME(a, b, num_of_integers);
  EXPECT_SAME_LIST(a, b, signed_bits, a.num_of_integers);
  EXPECT_SAME(a, b, num_of_bits);
  EXPECT_SAME_LIST(a, b, bit_fields, 2 * n);
  EXPECT_SAME(a, b, layout_code_1);
  EXPECT_SAME(a, b, layout_code_2);
  EXPECT_SAME(a, b, num_of_images);
  EXPECT_SAME_LIST(a, b, xysize, 2);
  EXPECT_SAME_LIST(a, b, xypixsz, 2);
  EXPECT_SAME_TEXT(a, b, label);
  EXPECT_SAME_LIST(a, b, pv, a.num_of_images);
  EXPECT_SAME_TEXT(a, b, description);
}

// Frees each argument through a fold over the comma operator. free does nothing with a null
// pointer, so members that were never filled may be passed too.
template <typename... Blocks> void free_all(Blocks... blocks) {
  (std::free(blocks), ...);
}

// Releases the heap members that KReadHeader made; the library leaves them to the caller.
void release(FileHeader &h) {
  // Goes through all three kind records whatever the data type, which relies on null pointers in
  // the unused ones; read_back starts from a zeroed header. Sample headers must not come here,
  // because their static storage cannot be freed.
  const GeneralRecord &g = h.gen;
  free_all(g.private_string_1, g.private_string_2, g.acquisition_string, g.gray_lookup_data,
           g.red_lookup_data, g.green_lookup_data, g.blue_lookup_data);
  const SceneRecord &c = h.scn;
  free_all(c.domain, c.axis_label, c.measurement_unit, c.density_measurement_unit,
           c.smallest_density_value, c.largest_density_value, c.signed_bits, c.bit_fileds,
           c.num_of_subscenes, c.loc_of_subscenes, c.description);
  const StructureRecord &s = h.str;
  free_all(s.domain, s.axis_label, s.measurement_unit, s.structure_label, s.num_of_TSE,
           s.num_of_NTSE, s.TSE_measurement_unit, s.NTSE_measurement_unit, s.smallest_value,
           s.largest_value, s.signed_bits_in_TSE, s.bit_fields_in_TSE, s.signed_bits_in_NTSE,
           s.bit_fields_in_NTSE, s.num_of_samples, s.loc_of_samples, s.description_of_element,
           s.parameter_vectors, s.min_max_coordinates, s.volume, s.surface_area,
           s.rate_of_change_volume, s.description);
  const DisplayRecord &d = h.dsp;
  free_all(d.smallest_value, d.largest_value, d.signed_bits, d.bit_fields, d.label, d.pv,
           d.description);
  // Drops the freed pointers, so a second release of the same header does nothing. Copies of the
  // header still hold them.
  h = FileHeader{};
}

// Writes vh, reads it back with KReadHeader and returns the read header, whose heap members the
// caller releases.
FileHeader read_back(const FileHeader &vh, int *write_rc, int *read_rc) {
  use_dictionaries();
  FILE *fp = std::tmpfile();
  char group[5] = "", element[5] = "";
  *write_rc = KWriteHeader(fp, &vh, group, element);
  // C requires a repositioning call between writing to a stream and reading from it, and the
  // reader has to start at the first byte.
  std::rewind(fp);
  FileHeader back{};
  *read_rc = KReadHeader(fp, &back, group, element);
  std::fclose(fp);
  return back;
}

} // namespace

TEST(KWriteHeader, CompleteHeadersReadBackUnchanged) {
  for (const Kind &kind : k_kinds) {
    SCOPED_TRACE(kind.name);
    const FileHeader vh = kind.sample();
    int write_rc = -1, read_rc = -1;
    FileHeader back = read_back(vh, &write_rc, &read_rc);
    ASSERT_EQ(write_rc, K_OK);
    ASSERT_EQ(read_rc, K_OK);
    expect_same_general(vh.gen, back.gen);
    if (kind.part_group == 0x0029)
      expect_same_scene(vh.scn, back.scn);
    else if (kind.part_group == 0x002B)
      expect_same_structure(vh.str, back.str);
    else
      expect_same_display(vh.dsp, back.dsp);
    release(back);
  }
}

// Every group opens with its length item, whose value counts the group's other items; the kind
// groups not of the data type are bare; the header ends with the head of the data item.
TEST(KWriteHeader, GroupsFollowTheLayoutOfTheDataType) {
  for (const Kind &kind : k_kinds) {
    SCOPED_TRACE(kind.name);
    const Written w = written(kind.sample());
    ASSERT_EQ(w.rc, K_OK);
    const std::vector<ParsedItem> items = items_in(w.bytes);
    std::vector<std::pair<std::uint16_t, std::size_t>> groups; // group, items after its length
    std::size_t total = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
      total += 8 + items[i].length;
      // Element 0 marks the length item that opens a group. Other items count toward the group
      // opened last, so a length item has to come first.
      if (items[i].element != 0x0000) {
        ++groups.back().second;
        continue;
      }
      ASSERT_EQ(items[i].length, 4u);
      groups.push_back({items[i].group, 0});
      std::uint32_t bytes = 0;
      // Adds up heads and values of the items that follow in the same group. For group 0000 that
      // is one item of 8 + 4 = 12 bytes.
      for (std::size_t j = i + 1; j < items.size() && items[j].group == items[i].group; ++j)
        bytes += 8 + items[j].length;
      // The data group is the exception: its length is 0 although the 8-byte head of the data item
      // follows.
      const std::uint32_t expected = items[i].group == kind.data_group ? 0 : bytes;
      EXPECT_EQ(u32_at(items[i].value, 0), expected) << std::hex << items[i].group;
    }
    EXPECT_EQ(total, w.bytes.size()) << "the items fill the file";
    const auto part = [&](std::uint16_t group) {
      return group == kind.part_group ? kind.part_fields : 0;
    };
    // Order counts as well as content, since the vectors are compared pair by pair. The figures of
    // the general groups follow GeneralRecord: 0018 has the six acquisition fields, and 0028 four
    // descriptors with four lookup tables.
    const std::vector<std::pair<std::uint16_t, std::size_t>> expected = {{0x0000, 1},
                                                                         {0x0008, 11},
                                                                         {0x0009, 4},
                                                                         {0x0010, 2},
                                                                         {0x0018, 6},
                                                                         {0x0020, 2},
                                                                         {0x0028, 8},
                                                                         {0x0029, part(0x0029)},
                                                                         {0x002B, part(0x002B)},
                                                                         {0x002D, part(0x002D)},
                                                                         {kind.data_group, 1}};
    EXPECT_EQ(groups, expected);
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(items.back().group, kind.data_group);
    EXPECT_EQ(items.back().element, kind.data_element);
    EXPECT_EQ(items.back().length, 0u);
    // The offsets follow from 8-byte heads and 4-byte values: (0000,0000) has its value at 8,
    // (0000,0001) at 12 + 8 = 20, (0008,0000) at 24 + 8 = 32 and (0008,0001) at 36 + 8 = 44.
    EXPECT_EQ(u32_at(w.bytes, 8), 12u);
    EXPECT_EQ(u32_at(w.bytes, 20), 0u) << "(0000,0001) stays 0 until the file is closed";
    EXPECT_EQ(u32_at(w.bytes, 44), 0u) << "(0008,0001) stays 0 until the file is closed";
  }
}

TEST(KWriteHeader, StreamEndsWhereTheDataBegins) {
  for (const Kind &kind : k_kinds) {
    SCOPED_TRACE(kind.name);
    use_dictionaries();
    FILE *fp = std::tmpfile();
    const FileHeader vh = kind.sample();
    char group[5] = "", element[5] = "";
    ASSERT_EQ(KWriteHeader(fp, &vh, group, element), K_OK);
    // Taken before KGetHeaderLength is handed the same stream, so that it is the position the
    // writer left.
    const long position = std::ftell(fp);
    long header_length = 0;
    ASSERT_EQ(KGetHeaderLength(fp, &header_length), K_OK);
    EXPECT_EQ(position, header_length);
    std::fclose(fp);
  }
}

TEST(KWriteHeader, AbsentGeneralTextsLeaveGroup0008At104Bytes) {
  FileHeader vh = sample_scene_header();
  // Eight flags are cleared, and each such field leaves a bare 8-byte head: the 8 * 8 in the sum
  // below. The 12 is (0008,0001) with its 4-byte value, and the 18 is a head with 10 characters.
  vh.gen.date_valid = vh.gen.time_valid = vh.gen.identifying_code_valid = 0;
  vh.gen.identifying_text_1_valid = vh.gen.identifying_text_2_valid = 0;
  vh.gen.identifying_text_3_valid = vh.gen.identifying_text_4_valid = 0;
  vh.gen.identifying_text_5_valid = 0;
  const Written w = written(vh);
  EXPECT_EQ(w.rc, K_MISSING_TYPE2);
  EXPECT_EQ(u32_at(w.bytes, 32), 104u); // 12 + 18 (recognition code) + 10 (data type) + 8 * 8
}

// The code is that of the most serious absent field, and the texts name the first of them.
TEST(KWriteHeader, ClearedFlagsWriteEmptyItemsAndRankTheReport) {
  struct Case {
    const char *what;
    const Kind &kind;
    std::function<void(FileHeader &)> clear;
    std::vector<std::pair<std::uint16_t, std::uint16_t>> emptied;
    int rc;
    const char *group;
    const char *element;
  };
  // Types 1 and 1D both outrank type 2, and the cases named type 3 and type 2D also give
  // K_MISSING_TYPE2. "2 then 1D" and "1D then 2" place the serious field last and first in the
  // file, so a writer that reported simply the first or the last absent field would fail one of
  // them.
  const std::vector<Case> cases = {
      {"type 3",
       k_kinds[0],
       [](FileHeader &h) { h.scn.description_valid = 0; },
       {{0x0029, 0x0130}},
       K_MISSING_TYPE2,
       "0029",
       "0130"},
      {"2 then 1D",
       k_kinds[0],
       [](FileHeader &h) { h.gen.date_valid = h.scn.layout_code_1_valid = 0; },
       {{0x0008, 0x0020}, {0x0029, 0x00d0}},
       K_MISSING_TYPE1D,
       "0029",
       "00d0"},
      {"two of type 1",
       k_kinds[0],
       [](FileHeader &h) {
         // This field comes earlier in the file but is less serious than the two below, so the
         // texts name (0029,00f0), the first of the type 1 fields.
         h.gen.identifying_code_valid = 0;
         h.scn.xysize_valid = h.scn.xypixsz_valid = 0;
       },
       {{0x0008, 0x0050}, {0x0029, 0x00f0}, {0x0029, 0x0110}},
       K_MISSING_TYPE1,
       "0029",
       "00f0"},
      {"type 2D",
       k_kinds[1],
       [](FileHeader &h) { h.str.volume_valid = 0; },
       {{0x002B, 0x01e0}},
       K_MISSING_TYPE2,
       "002b",
       "01e0"},
      {"1D then 2",
       k_kinds[2],
       [](FileHeader &h) { h.dsp.xypixsz_valid = h.dsp.pv_valid = 0; },
       {{0x002D, 0x00e0}, {0x002D, 0x0100}},
       K_MISSING_TYPE1D,
       "002d",
       "00e0"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    FileHeader vh = c.kind.sample();
    const Written complete = written(vh);
    c.clear(vh);
    const Written w = written(vh);
    EXPECT_EQ(w.rc, c.rc);
    EXPECT_EQ(w.group, c.group);
    EXPECT_EQ(w.element, c.element);
    const std::vector<ParsedItem> before = items_in(complete.bytes), after = items_in(w.bytes);
    ASSERT_EQ(after.size(), before.size()) << "absent fields are still written";
    // Counts the value bytes that disappear; the heads stay. Clearing the scene description,
    // "scene-sample", takes 12 bytes from the file and leaves the number of items as it was.
    std::size_t lost = 0;
    for (const auto &[group, element] : c.emptied) {
      const ParsedItem *item = find_item(after, group, element);
      ASSERT_NE(item, nullptr) << std::hex << group << "," << element;
      EXPECT_EQ(item->length, 0u) << std::hex << group << "," << element;
      lost += find_item(before, group, element)->length;
    }
    EXPECT_EQ(w.bytes.size(), complete.bytes.size() - lost);
  }
}

TEST(KWriteHeader, AxisLabelsAreJoinedByBackslashes) {
  char labels[3][K_LABEL_SIZE] = {"x", "y", "z"};
  FileHeader vh = sample_scene_header();
  vh.scn.dimension = 3;
  vh.scn.axis_label = labels;
  const Written w = written(vh);
  ASSERT_EQ(w.rc, K_OK);
  // Three letters and two separators make 5 characters, so a space fills the value up to an even
  // 6.
  EXPECT_EQ(text_of(find_item(items_in(w.bytes), 0x0029, 0x0030)), "x\\y\\z ");
}

// The counts of the subscene array and of the locations come from the array itself.
TEST(KWriteHeader, SubsceneCountsFollowTheDimension) {
  struct Case {
    short dimension;
    std::uint32_t subscene_bytes;
    std::size_t locations;
  };
  // From the sample's {2, 2, 3}, dimension 4 writes all three shorts, 6 bytes, and 2 + 2 + 3 = 7
  // locations. Dimension 3 writes the first short, 2 bytes, and 2 locations; dimension 2 writes
  // neither.
  const std::vector<Case> cases = {{4, 6, 7}, {3, 2, 2}, {2, 0, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.dimension);
    FileHeader vh = sample_scene_header();
    vh.scn.dimension = c.dimension;
    const Written w = written(vh);
    EXPECT_EQ(w.rc, K_OK) << "no values is not absent";
    const std::vector<ParsedItem> items = items_in(w.bytes);
    EXPECT_EQ(find_item(items, 0x0029, 0x0100)->length, c.subscene_bytes);
    const std::string locations = text_of(find_item(items, 0x0029, 0x0120));
    // Values are joined by one backslash fewer than there are values. An empty text is handled
    // apart, as it would otherwise count as one value.
    const std::size_t values =
        locations.empty() ? 0 : 1 + std::count(locations.begin(), locations.end(), '\\');
    EXPECT_EQ(values, c.locations) << locations;
  }
}

TEST(KWriteHeader, AbsentStructureCountTakesOneStructure) {
  FileHeader vh = sample_structure_header();
  // The field still holds 2, but with its flag clear the writer goes by one structure: the domain
  // shrinks from 24 values to 12, and the volumes to the first, 10.5.
  vh.str.num_of_structures_valid = 0;
  vh.str.smallest_value_valid = vh.str.largest_value_valid = 0; // they need the count
  const Written w = written(vh);
  EXPECT_EQ(w.rc, K_MISSING_TYPE1D);
  const std::vector<ParsedItem> items = items_in(w.bytes);
  const std::string domain = text_of(find_item(items, 0x002B, 0x0030));
  EXPECT_EQ(std::count(domain.begin(), domain.end(), '\\'), 11) << "3 x 4 values";
  EXPECT_EQ(text_of(find_item(items, 0x002B, 0x01e0)), "1.050000e+01");
  EXPECT_EQ(text_of(find_item(items, 0x002B, 0x0060)), "bones ");
  EXPECT_EQ(find_item(items, 0x002B, 0x0070)->length, 4u);
}

TEST(KWriteHeader, LookupDataOfAZeroDescriptorNeedsNoStorage) {
  FileHeader vh = sample_scene_header();
  // With a count of 0 the null table is accepted and its item is written empty. The same null with
  // the sample's count of 2 is fatal, as LookupDataNeedsItsDescriptorAndStorage shows.
  vh.gen.gray_descriptor[0] = 0;
  vh.gen.gray_lookup_data = nullptr;
  const Written w = written(vh);
  EXPECT_EQ(w.rc, K_OK);
  EXPECT_EQ(find_item(items_in(w.bytes), 0x0028, 0x0050)->length, 0u);
}

// A date read back from a file carries the space that padded it; written again it must stay
// the same date.
TEST(KWriteHeader, OddDatesAndTimesSurviveRewriting) {
  FileHeader vh = sample_scene_header();
  // The separators come back as dots and colons. 2024.1.15 has 9 characters and gets a pad space;
  // 9:5:30 has 6 and gets none.
  std::strcpy(vh.gen.date, "2024/1/15");
  std::strcpy(vh.gen.time, "9-5-30");
  int write_rc = -1, read_rc = -1;
  FileHeader once = read_back(vh, &write_rc, &read_rc);
  ASSERT_EQ(write_rc, K_OK);
  ASSERT_EQ(read_rc, K_OK);
  EXPECT_STREQ(once.gen.date, "2024.1.15 ");
  EXPECT_STREQ(once.gen.time, "9:5:30");
  // A shallow copy: again_in shares the heap texts of once, so only once is released. Its scene
  // record is replaced by the sample's, which points to static storage.
  FileHeader again_in = once;
  again_in.scn = vh.scn;
  FileHeader twice = read_back(again_in, &write_rc, &read_rc);
  EXPECT_STREQ(twice.gen.date, "2024.1.15 ");
  EXPECT_STREQ(twice.gen.time, "9:5:30");
  // The inner spaces become zeros, so 2024, 0, 1, 0 and 15 run together as 202401015; these 9
  // characters then get a pad space of their own.
  std::strcpy(vh.gen.date, "2024 1 15");
  FileHeader spaced = read_back(vh, &write_rc, &read_rc);
  EXPECT_STREQ(spaced.gen.date, "202401015 ") << "other spaces still stand for zeros";
  release(once);
  release(twice);
  release(spaced);
}

TEST(KWriteHeader, RefusedHeadersLeaveTheFileUntouched) {
  struct Case {
    const char *what;
    std::function<void(FileHeader &)> change;
    bool unset_environment;
    int rc;
  };
  const std::vector<Case> cases = {
      {"data type 5", [](FileHeader &h) { h.gen.data_type = 5; }, false, K_BAD_DATA_TYPE},
      {"data type not valid", [](FileHeader &h) { h.gen.data_type_valid = 0; }, false,
       K_BAD_DATA_TYPE},
      {"KORALIN_ENV unset", [](FileHeader &) {}, true, K_NO_ENVIRONMENT},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    FileHeader vh = sample_scene_header();
    c.change(vh);
    use_dictionaries();
    if (c.unset_environment)
      unsetenv("KORALIN_ENV");
    const Bytes before = {'o', 'l', 'd', ' ', 'd', 'a', 't', 'a'};
    FILE *fp = stream_of(before);
    // A position that is neither the start nor the end, so that a refusal that moves the stream to
    // either is noticed.
    std::fseek(fp, 3, SEEK_SET);
    char group[5] = "", element[5] = "";
    EXPECT_EQ(KWriteHeader(fp, &vh, group, element), c.rc);
    EXPECT_EQ(std::ftell(fp), 3);
    EXPECT_EQ(bytes_of(fp), before);
    std::fclose(fp);
  }
  // The last case leaves KORALIN_ENV unset for the whole process, so it is put back for whatever
  // runs next.
  use_dictionaries();
}

// ---- Fatal reports: three lines on standard output and status 255.

namespace {

std::string escaped(const std::string &text) {
  std::string out;
  for (char c : text) {
    if (std::strchr(".[]()*+?{}|^$\\", c) != nullptr)
      out += '\\';
    out += c;
  }
  return out;
}

// The anchors make the pattern cover the whole output, so extra text fails. The end of the first
// line is left open; the message and the value have to match exactly.
std::string fatal_report(const std::string &message, int value) {
  return "^Error occurs in the function KWriteHeader on [^\n]*\n" + escaped(message) +
         "\nPlease note that the value assigned was " + std::to_string(value) + "\n$";
}

void write_reporting_to_stderr(const FileHeader &vh) {
  // Runs in the child process of a death test, so the test's own environment and output are left
  // alone. A call that returns instead of exiting fails the test.
  use_dictionaries();
  dup2(STDERR_FILENO, STDOUT_FILENO); // the report goes to stdout; the matcher reads stderr
  FILE *fp = std::tmpfile();
  char group[5], element[5];
  KWriteHeader(fp, &vh, group, element);
}

struct FatalCase {
  const char *message;
  int value;
  const Kind &kind;
  std::function<void(FileHeader &)> change;
};

} // namespace

TEST(KWriteHeaderDeathTest, ArgumentsAreCheckedInOrder) {
  const FileHeader vh = sample_scene_header();
  // Lacks the flag too, so that several arguments are bad at once. Each call below repairs just
  // the one reported before, and the message then shows which check comes next.
  FileHeader unflagged = vh;
  unflagged.gen.recognition_code_valid = 0;
  char text[5];
  auto call = [](FILE *fp, const FileHeader *h, char *group, char *element) {
    dup2(STDERR_FILENO, STDOUT_FILENO);
    KWriteHeader(fp, h, group, element);
  };
  FILE *fp = std::tmpfile();
  EXPECT_EXIT(call(nullptr, &vh, nullptr, nullptr), testing::ExitedWithCode(255),
              fatal_report("The specified file pointer should not be NULL.", 0));
  EXPECT_EXIT(call(fp, &unflagged, nullptr, nullptr), testing::ExitedWithCode(255),
              fatal_report("The group pointer should not be NULL.", 0));
  EXPECT_EXIT(call(fp, &unflagged, text, nullptr), testing::ExitedWithCode(255),
              fatal_report("The element pointer should not be NULL.", 0));
  EXPECT_EXIT(call(fp, &unflagged, text, text), testing::ExitedWithCode(255),
              fatal_report("The recognition code flag is not 1.", 0));
  std::fclose(fp);
}

TEST(KWriteHeaderDeathTest, ForeignRecognitionCodeIsReportedBeforeWriting) {
  // A file with a name, unlike one from tmpfile, can be opened again by its path after the calls.
  // mkstemp fills in the six X characters, so path has to be a writable array.
  char path[] = "/tmp/koralin_write_header_XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  FILE *fp = fdopen(fd, "wb+");
  // The codes differ in one digit, in a trailing space and in letter case, so anything short of an
  // exact comparison would let one through.
  for (const char *code : {"KORALIN1.1", "KORALIN1.0 ", "koralin1.0"}) {
    FileHeader vh = sample_scene_header();
    std::strcpy(vh.gen.recognition_code, code);
    auto call = [&] {
      use_dictionaries();
      dup2(STDERR_FILENO, STDOUT_FILENO);
      char group[5], element[5];
      KWriteHeader(fp, &vh, group, element);
    };
    EXPECT_EXIT(call(), testing::ExitedWithCode(255),
                "^The error occurred in the function KWriteHeader\\.\n"
                "The recognition code stored in vh is not defined properly\\.\n"
                "The current recognition code is " +
                    escaped(code) + "\\.\n$");
  }
  std::fclose(fp);
  // A fresh stream shows what reached the file itself, whatever state the first stream was in.
  FILE *check = std::fopen(path, "rb");
  EXPECT_EQ(bytes_of(check), Bytes{}) << "nothing was written";
  std::fclose(check);
  std::remove(path);
}

TEST(KWriteHeaderDeathTest, LookupDataNeedsItsDescriptorAndStorage) {
  const Kind &scene = k_kinds[0];
  // Each table is tried twice: with a null pointer while its count is not 0, and with its
  // descriptor flag cleared while the table is in place.
  const std::vector<FatalCase> cases = {
      {"gen->gray_lookup_data should not be NULL.", 0, scene,
       [](FileHeader &h) { h.gen.gray_lookup_data = nullptr; }},
      {"gen->red_lookup_data should not be NULL.", 0, scene,
       [](FileHeader &h) { h.gen.red_lookup_data = nullptr; }},
      {"gen->green_lookup_data should not be NULL.", 0, scene,
       [](FileHeader &h) { h.gen.green_lookup_data = nullptr; }},
      {"gen->blue_lookup_data should not be NULL.", 0, scene,
       [](FileHeader &h) { h.gen.blue_lookup_data = nullptr; }},
      {"gen->gray_descriptor_valid should be 1.", 0, scene,
       [](FileHeader &h) { h.gen.gray_descriptor_valid = 0; }},
      {"gen->red_descriptor_valid should be 1.", 0, scene,
       [](FileHeader &h) { h.gen.red_descriptor_valid = 0; }},
      {"gen->green_descriptor_valid should be 1.", 0, scene,
       [](FileHeader &h) { h.gen.green_descriptor_valid = 0; }},
      {"gen->blue_descriptor_valid should be 1.", 0, scene,
       [](FileHeader &h) { h.gen.blue_descriptor_valid = 0; }},
  };
  for (const FatalCase &c : cases) {
    FileHeader vh = c.kind.sample();
    c.change(vh);
    EXPECT_EXIT(write_reporting_to_stderr(vh), testing::ExitedWithCode(255),
                fatal_report(c.message, c.value));
  }
}

TEST(KWriteHeaderDeathTest, DependentListsAreCheckedBeforeTheirItems) {
  // With num_of_structures_valid cleared, the report names num_of_components_in_TSE_valid and
  // gives the value 1, because that flag is still set; the smallest and largest values depend on
  // both counts. AbsentStructureCountTakesOneStructure clears those two lists for the same reason.
  const std::vector<FatalCase> cases = {
      {"scn->signed_bits should not be NULL.", 0, k_kinds[0],
       [](FileHeader &h) {
         // A count of 0 does not excuse a null list here, unlike lookup data, where a zero
         // descriptor does.
         h.scn.num_of_integers = 0;
         h.scn.signed_bits = nullptr;
       }},
      {"scn->dimension_valid should be 1.", 0, k_kinds[0],
       [](FileHeader &h) { h.scn.dimension_valid = 0; }},
      {"scn->num_of_subscenes_valid should be 1.", 0, k_kinds[0],
       [](FileHeader &h) { h.scn.num_of_subscenes_valid = 0; }},
      {"str->volume should not be NULL.", 0, k_kinds[1],
       [](FileHeader &h) { h.str.volume = nullptr; }},
      {"str->num_of_components_in_NTSE_valid should be 1.", 0, k_kinds[1],
       [](FileHeader &h) { h.str.num_of_components_in_NTSE_valid = 0; }},
      {"str->num_of_components_in_TSE_valid should be 1.", 1, k_kinds[1],
       [](FileHeader &h) { h.str.num_of_structures_valid = 0; }},
      {"str->num_of_components_in_TSE_valid should be 1.", 0, k_kinds[1],
       [](FileHeader &h) { h.str.num_of_components_in_TSE_valid = 0; }},
      {"dsp->pv should not be NULL.", 0, k_kinds[2], [](FileHeader &h) { h.dsp.pv = nullptr; }},
      {"dsp->num_of_elems_valid should be 1.", 0, k_kinds[2],
       [](FileHeader &h) { h.dsp.num_of_elems_valid = 0; }},
  };
  for (const FatalCase &c : cases) {
    FileHeader vh = c.kind.sample();
    c.change(vh);
    EXPECT_EXIT(write_reporting_to_stderr(vh), testing::ExitedWithCode(255),
                fatal_report(c.message, c.value));
  }
}

TEST(KWriteHeaderDeathTest, LabelsMarkedValidNeedALabelBlock) {
  // The label flags stay set in these cases, so a null block is a fatal error and not an absent
  // field that would be written empty.
  const std::vector<FatalCase> cases = {
      {"scn->axis_label should not be NULL.", 0, k_kinds[0],
       [](FileHeader &h) { h.scn.axis_label = nullptr; }},
      {"str->axis_label should not be NULL.", 0, k_kinds[1],
       [](FileHeader &h) { h.str.axis_label = nullptr; }},
      {"str->structure_label should not be NULL.", 0, k_kinds[1],
       [](FileHeader &h) { h.str.structure_label = nullptr; }},
  };
  for (const FatalCase &c : cases) {
    FileHeader vh = c.kind.sample();
    c.change(vh);
    EXPECT_EXIT(write_reporting_to_stderr(vh), testing::ExitedWithCode(255),
                fatal_report(c.message, c.value));
  }
}

// Structure counts multiply three 16-bit fields: S x (d + 1) x d passes the range of int and
// must be seen as the list it is, far too long for one item, not as a wrapped small number.
TEST(KWriteHeaderDeathTest, ListsTooLongForOneItemAreFatal) {
  // 30000 x 301 x 300 = 2,709,000,000, above the 32-bit int limit of 2,147,483,647. The sample's
  // domain has just 24 values, so the report has to come before the list is read.
  FileHeader vh = sample_structure_header();
  vh.str.dimension = 300;
  vh.str.num_of_structures = 30000;
  EXPECT_EXIT(write_reporting_to_stderr(vh), testing::ExitedWithCode(255),
              fatal_report("The values of a list do not fit one item.", 0));
}
