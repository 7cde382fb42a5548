// Steps shared by the record readers of KReadHeader: reading one field by its position in the
// record, and the defaults and discards applied afterwards.
#pragma once

#include "k_internal.h"

#include <cstdlib>

// One record reader's progress. Field i of the record uses the dictionary entry at first + i.
// After the first failure every later step does nothing, so a record reader can run its fields in
// order and return rc at the end.
struct RecordReader {
  FILE *fp;
  ReaderState *state;
  int first;
  int rc;
};

RecordReader k_begin_record(FILE *fp, ReaderState *state);

// Advances the dictionary position past the record's field_count fields when nothing failed;
// returns rc.
int k_end_record(RecordReader *r, int field_count);

// Field readers by field type; each returns the field's valid flag (0 after a failure).
unsigned k_text_field(RecordReader *r, int field, char *text, int size);
unsigned k_alloc_text_field(RecordReader *r, int field, char **text);
unsigned k_short_field(RecordReader *r, int field, short *value);
unsigned k_real_field(RecordReader *r, int field, float *value);
unsigned k_shorts_field(RecordReader *r, int field, short *values, int count);
unsigned k_reals_field(RecordReader *r, int field, float *values, int count);
unsigned k_short_list_field(RecordReader *r, int field, short **values, std::int64_t count);
unsigned k_int_list_field(RecordReader *r, int field, int **values, std::int64_t count);
unsigned k_real_list_field(RecordReader *r, int field, float **values, std::int64_t count);

// A subscene array (num_of_subscenes, num_of_samples): first value + 1 values for dimension 4,
// one value for every other dimension. Above four dimensions the array is valid only when its
// one value is all that k_count_subscene_values reads (a first value of 0 or less).
unsigned k_subscene_field(RecordReader *r, int field, short **values, int dimension);

// Expected length of the location list that follows a subscene array: values[0], plus
// values[1] .. values[values[0]] for dimension 4; unknown (-1) without an array.
std::int64_t k_location_count(int dimension, const short *subscenes);

// A label block of count slots, split from the item's text; null when the text is absent or empty.
unsigned k_label_field(RecordReader *r, int field, char (**labels)[K_LABEL_SIZE], int count);

// Replaces *list by a new list of n copies of value (none for a negative n), releasing the old.
void k_default_reals(RecordReader *r, float **list, std::int64_t n, float value);
void k_default_shorts(RecordReader *r, short **list, std::int64_t n, short value);
void k_default_ints(RecordReader *r, int **list, std::int64_t n, int value);

// The origin 0 and the identity matrix, repeated for blocks records of dimension d.
void k_default_domain(RecordReader *r, float **list, int d, std::int64_t blocks);

// The common discard of dependent lists: a list that is valid while its count is not is released
// and set to null, and 0 is returned as its new flag; otherwise the flag is returned as it was.
template <typename T>
unsigned k_discard_unless(RecordReader *r, T **list, unsigned valid, bool count_valid) {
  if (r->rc != K_OK || valid == 0 || count_valid)
    return valid;
  std::free(*list);
  *list = nullptr;
  return 0;
}
