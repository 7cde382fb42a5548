// Routines shared by the image library's sources. Programs include imagelib.h only.
//
// Which file holds which step. byte_order.cpp: the host probe and k_read_values/k_write_values,
// the only place where file byte order is converted. dictionary.cpp: the data kinds, the
// dictionary table and the missing-item report. item_search.cpp: walking forward to an item.
// item_readers.cpp and item_writers.cpp: one field in or out of one item, and the group closers.
// read_header.cpp and write_header.cpp: KReadHeader and KWriteHeader, with the probes of the
// recognition code and data type and the choice of record by data type. read_fields.* and
// write_fields.*: the per-field steps shared by the record readers and writers, which are in
// read_<record>_part.cpp and write_<record>_part.cpp for the general, scene, structure and display
// records, one file for each. data.cpp: KGetHeaderLength, KSeekData, KReadData, KWriteData and
// KCloseData. text_routines.cpp: labels, subscene counts, dates and times. fatal.cpp: the fatal
// report of a caller's mistake. free_header.cpp: KFreeHeader. installed_dictionaries.cpp: the
// dictionaries of the installation that holds the running program.
#pragma once

#include "imagelib.h"

#include <cstdint>
#include <cstdio>

// ---- Byte order. Files hold 2- and 4-byte values most significant byte first.

// The host's reading of the probe bytes 00 01 and 00 01 02 03 as its own 16- and 32-bit integers.
struct HostOrder {
  std::uint16_t probe16;
  std::uint32_t probe32;
};

// The four 32-bit layouts a host can have, and the rest.
enum Layout32 : int {
  K_LAYOUT_MSB_FIRST,        // 0x00010203: file order, nothing to do
  K_LAYOUT_LSB_FIRST,        // 0x03020100: all four bytes reversed
  K_LAYOUT_HALVES_LSB_FIRST, // 0x01000302: bytes exchanged within each 16-bit half
  K_LAYOUT_HALVES_EXCHANGED, // 0x02030001: the two 16-bit halves exchanged
  K_LAYOUT_UNRECOGNISED,     // anything else
};

// Probes this host now; nothing is cached.
HostOrder k_host_order();

// True when the host reading probe16 exchanges the two bytes of a 16-bit value.
bool k_swaps16(std::uint16_t probe16);

// The layout of a host whose probe value is probe32.
Layout32 k_layout32(std::uint32_t probe32);

// Converts count 2-byte items from file order to the order of a host with probe16, or back (the
// permutation is its own inverse). from and to may be the same array.
void k_convert16(const unsigned char *from, unsigned char *to, int count, std::uint16_t probe16);

// As k_convert16 for 4-byte items of a host with layout; an unrecognised layout copies unchanged.
void k_convert32(const unsigned char *from, unsigned char *to, int count, Layout32 layout);

// Reads up to count items of size bytes into data and returns the number read: with one stream
// read when host needs no conversion, else in blocks of 512 KiB, each converted as it arrives.
// Only when all count arrived are 2- and 4-byte items left converted for host; a short read
// leaves everything that arrived in file order.
int k_read_values_as(void *data, int size, int count, FILE *fp, HostOrder host);

// Writes count items of size bytes (1, 2 or 4) in file order for host and returns the number the
// stream accepted; data is never changed. Converting writes go through a 1000-byte staging buffer
// in chunks of 500 two-byte or 250 four-byte items and stop at the first chunk the stream does not
// take whole. Other sizes, and 4-byte items on an unrecognised host, write nothing and return 0.
int k_write_values_as(const void *data, int size, int count, FILE *fp, HostOrder host);

// k_read_values_as and k_write_values_as for this host.
int k_read_values(void *data, int size, int count, FILE *fp);
int k_write_values(const void *data, int size, int count, FILE *fp);

// ---- Items. An item is a 16-bit group, a 16-bit element, a 32-bit value length and the value.

struct ItemTag {
  std::uint16_t group;
  std::uint16_t element;
};

// Reads one tag (two 16-bit words) into *tag: K_OK, or K_SHORT_READ when not both words arrive.
int k_read_tag(FILE *fp, ItemTag *tag);

// The three kinds of data and what belongs to each.
enum : int { K_KIND_SCENE = 0, K_KIND_STRUCTURE = 1, K_KIND_DISPLAY = 2 };

struct DataKind {
  const char *dictionary_name; // file name stem under FILES/, before the version text
  std::uint16_t part_group;    // the group of the part record's fields
  std::uint16_t data_group;    // the data group that ends the header
  std::uint16_t data_element;  // the data item of that group, whose head ends the header
  int field_count;             // fields of the part record
};

inline constexpr DataKind k_data_kinds[3] = {
    {"SCENE_V", 0x0029, 0x7FE0, 0x0010, 19},
    {"STRUCTURE_V", 0x002B, 0x8001, 0x8000, 33},
    {"DISPLAY_V", 0x002D, 0x8021, 0x8000, 17},
};

// Fields of the general record, at dictionary positions 0 to 31 of every kind.
constexpr int K_GENERAL_FIELD_COUNT = 32;

// Group 0008 and the two items of it that KReadHeader probes before any dictionary is loaded.
constexpr std::uint16_t K_IDENTITY_GROUP = 0x0008;
constexpr std::uint16_t K_RECOGNITION_CODE_ELEMENT = 0x0010;
constexpr std::uint16_t K_DATA_TYPE_ELEMENT = 0x0040;

// The kind of data_type (K_KIND_...), or -1 for a data type the library does not know.
int k_data_kind(int data_type);

// ---- Data dictionary and missing-item report (process-wide state: not reentrant).

// Group, element and requirement type ("1", "1D", "2", "2D", "3" or anything else) of one field.
struct DictionaryEntry {
  std::uint16_t group;
  std::uint16_t element;
  char type[4];
};

constexpr int K_DICTIONARY_CAPACITY = 100;

// The entry at position (0 to 99) of the loaded dictionary. Positions past the last line loaded
// keep what they held before.
const DictionaryEntry *k_dictionary_entry(int position);

// Loads "$KORALIN_ENV/FILES/<kind name><version>.SPC", one entry per line from position 0.
// Returns K_OK; K_NO_ENVIRONMENT when KORALIN_ENV is not set; K_NO_DICTIONARY when the file
// cannot be opened or read, or holds
// fewer lines than the kind has fields (32 general ones and the part record's) or more than 100,
// a line that is not "hex hex type name", a number above 0xFFFF or a type longer than 3
// characters, or when the path would not fit 255 characters. A refused file leaves the table as
// it was.
int k_load_dictionary(const char *version, int kind);

// Ranks an absent field into the report: *code rises from K_OK to K_MISSING_TYPE2, then
// K_MISSING_TYPE1D, then K_MISSING_TYPE1 by the entry's type, and the group and element texts
// name the entry that brought it to its present level.
void k_note_missing_item(int *code, const DictionaryEntry *entry);

// Empties the report's group and element texts.
void k_clear_missing_item();

// Copies the report's texts (at most 4 characters each) into group and element.
void k_copy_missing_item(char *group, char *element);

// ---- Item search while reading.

// Reading position: need_read is 1 when the next search must read a tag from the file; otherwise
// saved holds the tag that the last unsuccessful search read ahead.
struct SearchState {
  int need_read;
  ItemTag saved;
};

// An item that is not in the file. Only the item layer uses it; no public operation returns it.
constexpr int K_ITEM_ABSENT = -1;

// Walks forward to item (group, element), skipping lower groups by their group length and lower
// elements by their value length. Returns K_OK with the stream at the item's length field,
// K_ITEM_ABSENT (the tag read ahead kept in *state), K_SHORT_READ or K_SEEK_FAILED.
// Touches no report.
int k_seek_item(FILE *fp, SearchState *state, std::uint16_t group, std::uint16_t element);

// k_seek_item for entry; an absent item is also noted in the report through *code.
int k_find_item(FILE *fp, SearchState *state, const DictionaryEntry *entry, int *code);

// ---- Item readers: each finds the item of entry and moves its value into the destination.
// Return K_OK (found, absent or empty: *valid tells), K_NO_MEMORY, K_SHORT_READ or
// K_SEEK_FAILED. Absent, empty and wrongly sized items are noted in the report through *code. Lists
// are new heap blocks owned by the caller, filled with -1 past the values the item held. A negative
// expected count means the count is unknown: the list is left null, the item's value is passed
// over and the field is noted absent. An item longer than what remains of the file is a read
// failure.

// The most bytes one header list may take. Its count comes from 16-bit fields and their products,
// so a damaged header can ask for terabytes; the lists of real headers stay far below this, and a
// larger one is refused as an allocation failure (K_NO_MEMORY) before anything is allocated.
constexpr std::int64_t K_MAX_LIST_BYTES = std::int64_t{1} << 30;

// Whether n values of value_size bytes stay within K_MAX_LIST_BYTES.
inline bool k_list_fits(std::int64_t n, std::size_t value_size) {
  return n <= K_MAX_LIST_BYTES / static_cast<std::int64_t>(value_size);
}

// A text(size) field: keeps at most size - 1 characters.
int k_read_text_item(FILE *fp, SearchState *state, const DictionaryEntry *entry, int *code,
                     char *text, int size, int *valid);

// An allocated text, null when absent or empty.
int k_read_text_item_alloc(FILE *fp, SearchState *state, const DictionaryEntry *entry, int *code,
                           char **text, int *valid);

// One 16-bit value (0 when absent or empty).
int k_read_short_item(FILE *fp, SearchState *state, const DictionaryEntry *entry, int *code,
                      short *value, int *valid);

// One real written as text (0.0 when absent, empty or unparsable).
int k_read_real_item(FILE *fp, SearchState *state, const DictionaryEntry *entry, int *code,
                     float *value, int *valid);

// A list of count 32-bit values.
int k_read_int_array_item(FILE *fp, SearchState *state, const DictionaryEntry *entry, int *code,
                          int **values, std::int64_t count, int *valid);

// A list of count 16-bit values; with first_plus_one the count is the first value read plus one
// (1 when the item holds no whole value), and a first value below 0 leaves no list and notes the
// item absent.
int k_read_short_array_item(FILE *fp, SearchState *state, const DictionaryEntry *entry, int *code,
                            short **values, std::int64_t count, bool first_plus_one, int *valid);

// Exactly count 16-bit values into a fixed array (all -1 when the item is empty).
int k_read_short_array_item_fixed(FILE *fp, SearchState *state, const DictionaryEntry *entry,
                                  int *code, short *values, int count, int *valid);

// A list of count reals written as text, separated by '\\' or '/'.
int k_read_real_array_item(FILE *fp, SearchState *state, const DictionaryEntry *entry, int *code,
                           float **values, std::int64_t count, int *valid);

// Exactly count reals into a fixed array (all -1.0 when the item is empty).
int k_read_real_array_item_fixed(FILE *fp, SearchState *state, const DictionaryEntry *entry,
                                 int *code, float *values, int count, int *valid);

// ---- Item writers: each writes the item of entry (an empty item when valid is 0, which is then
// noted in the report through *code) and adds its size, 8 plus its value length, to
// *group_bytes. Return K_OK, K_NO_MEMORY, K_SHORT_WRITE or K_SEEK_FAILED.

// A text, padded with one space to an even length; empty or null texts give an empty item.
int k_write_text_item(FILE *fp, const DictionaryEntry *entry, int valid, const char *text,
                      int *code, std::uint32_t *group_bytes);

int k_write_short_item(FILE *fp, const DictionaryEntry *entry, int valid, short value, int *code,
                       std::uint32_t *group_bytes);

// The value printed with "%e", padded to an even length.
int k_write_real_item(FILE *fp, const DictionaryEntry *entry, int valid, float value, int *code,
                      std::uint32_t *group_bytes);

// count values; values may be null only when valid is 0 or count is 0. Counts are 64-bit because
// they are products of record fields; a list whose value would not fit the 32-bit item length is
// a caller's mistake, reported as fatal.
int k_write_int_array_item(FILE *fp, const DictionaryEntry *entry, int valid, const int *values,
                           std::int64_t count, int *code, std::uint32_t *group_bytes);

int k_write_short_array_item(FILE *fp, const DictionaryEntry *entry, int valid, const short *values,
                             std::int64_t count, int *code, std::uint32_t *group_bytes);

// count values printed with "%e" and joined by '\\'; the item length is patched afterwards.
int k_write_real_array_item(FILE *fp, const DictionaryEntry *entry, int valid, const float *values,
                            std::int64_t count, int *code, std::uint32_t *group_bytes);

// Patches *group_bytes into the open group's length value at file offset *length_position, then
// writes the 12-byte length item of next_group at the group's end. Afterwards *length_position
// names the new group's length value and *group_bytes is 0. Returns K_OK, K_SHORT_WRITE or
// K_SEEK_FAILED.
int k_close_group(FILE *fp, long *length_position, std::uint32_t *group_bytes,
                  std::uint16_t next_group);

// Patches the open group's length as k_close_group does, then writes the 20 bytes that open the
// data group of data_type: its length item (value 0) and the data item's head (length 0).
// Returns K_OK, K_SHORT_WRITE, K_SEEK_FAILED, or K_BAD_DATA_TYPE for an unknown data type (after
// patching).
int k_close_last_group(FILE *fp, long *length_position, std::uint32_t *group_bytes, int data_type);

// ---- Header reading and writing, one call's state.

struct ReaderState {
  SearchState search;
  int code;     // missing-item report code
  int position; // dictionary position of the next field
};

struct WriterState {
  long length_position;      // file offset of the open group's length value
  std::uint32_t group_bytes; // bytes of the open group's items so far
  int position;              // dictionary position of the next field
  int code;                  // missing-item report code
};

// Walks group 0008 from the current position to the recognition code (0008,0010) and reads it
// into text (80 bytes: at most 79 characters, the rest of a longer value skipped). Returns K_OK,
// K_SHORT_READ (nothing delivered, also for an empty item), K_SEEK_FAILED, or K_BAD_LAYOUT when
// the item is not where it must be.
int k_probe_recognition_code(FILE *fp, char *text);

// Walks on from the current position to the data type (0008,0040) and reads its value. Returns
// as k_probe_recognition_code.
int k_probe_data_type(FILE *fp, short *data_type);

// The data-type probe, the dictionary of its kind and all fields of gen and of the part record.
// Returns the first failure, or the report code (K_OK or one of the three K_MISSING_ codes).
int k_read_header_body(FILE *fp, FileHeader *vh);

// Record readers: read their record's fields in field order from dictionary position
// state->position on, advance it by the field count (32, 19, 33, 17) and return K_OK or the first
// failure. They apply the defaults and discards of their record.
int k_read_general_part(FILE *fp, GeneralRecord *gen, ReaderState *state);
int k_read_scene_part(FILE *fp, SceneRecord *scn, ReaderState *state);
int k_read_structure_part(FILE *fp, StructureRecord *str, ReaderState *state);
int k_read_display_part(FILE *fp, DisplayRecord *dsp, ReaderState *state);

// Chooses the layout by gen.data_type, loads its dictionary and writes every group. Returns the
// first failure or the report code.
int k_write_header_body(FILE *fp, const FileHeader *vh);

// Record writers: write their record's fields in field order from dictionary position
// state->position on; the scene, structure and display writers first close the open group,
// which opens their own. Return K_OK or the first failure (K_NO_MEMORY, K_SHORT_WRITE or
// K_SEEK_FAILED).
int k_write_general_part(FILE *fp, const GeneralRecord *gen, WriterState *state);
int k_write_scene_part(FILE *fp, const SceneRecord *scn, WriterState *state);
int k_write_structure_part(FILE *fp, const StructureRecord *str, WriterState *state);
int k_write_display_part(FILE *fp, const DisplayRecord *dsp, WriterState *state);

// ---- Text and count routines.

// Splits text at backslashes into count slots of a label block: each slot gets at most 299
// characters, labels past the count-th are ignored, slots without a label stay empty.
void k_split_labels(const char *text, char (*labels)[K_LABEL_SIZE], int count);

// Length of a subscene array (num_of_subscenes, num_of_samples) of a record of dimension: 1 for
// dimension 3, 1 + values[0] for 4, and so on one level per further dimension. 0 when no length is
// defined: a dimension below 3 or no array.
std::int64_t k_count_subscene_values(int dimension, const short *values);

// Copies text into out (20 bytes, at most 19 characters kept): digits unchanged, spaces as '0',
// everything else as separator.
void k_normalise_digits(const char *text, char *out, char separator);

// ---- Fatal report of a caller's mistake.

// Prints "Error occurs in the function <function> on <local time>", the message and
// "Please note that the value assigned was <value>" on standard output and ends the process with
// status -1. A null function or message is itself reported.
[[noreturn]] void k_print_fatal_error(const char *function, const char *message, int value);
