/*
 * Carries out the steps of a record reader on one shared RecordReader. The field functions pass
 * their destination to k_field, which picks the dictionary entry, runs the item reader and stores
 * its result in rc. Once rc holds a failure, later fields read nothing and the default functions
 * leave their lists alone. Missing items are no failure: they only give flag 0 and may raise the
 * report code in the ReaderState. A record starts with k_begin_record and finishes with
 * k_end_record, which alone moves the dictionary position.
 */
#include "read_fields.h"

#include <cstdlib>

RecordReader k_begin_record(FILE *fp, ReaderState *state) {
  // first is a copy of the position, so field numbers stay relative to the record's start while
  // its fields are read.
  return RecordReader{fp, state, state->position, K_OK};
}

int k_end_record(RecordReader *r, int field_count) {
  if (r->rc == K_OK)
    r->state->position += field_count;
  return r->rc;
}

// Runs one item reader unless an earlier step failed, and turns its flag into the field's flag.
template <typename Read> static unsigned k_field(RecordReader *r, int field, Read read) {
  if (r->rc != K_OK)
    return 0;
  int valid = 0;
  r->rc =
      read(r->fp, &r->state->search, k_dictionary_entry(r->first + field), &r->state->code, &valid);
  return r->rc == K_OK && valid != 0 ? 1u : 0u;
}

// This wrapper and those below capture the destination and its size, so that k_field can call item
// readers of different signatures with the same five arguments.
unsigned k_text_field(RecordReader *r, int field, char *text, int size) {
  return k_field(r, field, [&](FILE *fp, SearchState *s, const DictionaryEntry *e, int *c, int *v) {
    return k_read_text_item(fp, s, e, c, text, size, v);
  });
}

unsigned k_alloc_text_field(RecordReader *r, int field, char **text) {
  return k_field(r, field, [&](FILE *fp, SearchState *s, const DictionaryEntry *e, int *c, int *v) {
    return k_read_text_item_alloc(fp, s, e, c, text, v);
  });
}

unsigned k_short_field(RecordReader *r, int field, short *value) {
  return k_field(r, field, [&](FILE *fp, SearchState *s, const DictionaryEntry *e, int *c, int *v) {
    return k_read_short_item(fp, s, e, c, value, v);
  });
}

unsigned k_real_field(RecordReader *r, int field, float *value) {
  return k_field(r, field, [&](FILE *fp, SearchState *s, const DictionaryEntry *e, int *c, int *v) {
    return k_read_real_item(fp, s, e, c, value, v);
  });
}

unsigned k_shorts_field(RecordReader *r, int field, short *values, int count) {
  return k_field(r, field, [&](FILE *fp, SearchState *s, const DictionaryEntry *e, int *c, int *v) {
    return k_read_short_array_item_fixed(fp, s, e, c, values, count, v);
  });
}

unsigned k_reals_field(RecordReader *r, int field, float *values, int count) {
  return k_field(r, field, [&](FILE *fp, SearchState *s, const DictionaryEntry *e, int *c, int *v) {
    return k_read_real_array_item_fixed(fp, s, e, c, values, count, v);
  });
}

unsigned k_short_list_field(RecordReader *r, int field, short **values, std::int64_t count) {
  return k_field(r, field, [&](FILE *fp, SearchState *s, const DictionaryEntry *e, int *c, int *v) {
    return k_read_short_array_item(fp, s, e, c, values, count, false, v);
  });
}

unsigned k_int_list_field(RecordReader *r, int field, int **values, std::int64_t count) {
  return k_field(r, field, [&](FILE *fp, SearchState *s, const DictionaryEntry *e, int *c, int *v) {
    return k_read_int_array_item(fp, s, e, c, values, count, v);
  });
}

unsigned k_real_list_field(RecordReader *r, int field, float **values, std::int64_t count) {
  return k_field(r, field, [&](FILE *fp, SearchState *s, const DictionaryEntry *e, int *c, int *v) {
    return k_read_real_array_item(fp, s, e, c, values, count, v);
  });
}

unsigned k_subscene_field(RecordReader *r, int field, short **values, int dimension) {
  const unsigned valid =
      k_field(r, field, [&](FILE *fp, SearchState *s, const DictionaryEntry *e, int *c, int *v) {
        // For dimension 4 the reader takes the length from the item itself: a first value of 3
        // gives 1 + 3 = 4 values. Otherwise the length is the 1 passed here.
        return k_read_short_array_item(fp, s, e, c, values, 1, dimension == 4, v);
      });
  // Above four dimensions one value is kept, but the header writer counts the array by the
  // subscene rule: the value is only complete when that rule asks for nothing more.
  if (valid == 0 || dimension < 5 || (*values)[0] <= 0)
    return valid;
  // With dimension 5 and a first value of 2 the rule needs more than the one value held, so the
  // item is reported like a missing one. The list stays allocated although its flag is 0.
  k_note_missing_item(&r->state->code, k_dictionary_entry(r->first + field));
  return 0;
}

std::int64_t k_location_count(int dimension, const short *subscenes) {
  if (subscenes == nullptr)
    return -1;
  // Dimension 4 with subscenes 2, 3, 5 gives 2 + 3 + 5 = 10; any other dimension gives 2. A first
  // value of -1 skips the loop and returns -1, again an unknown count.
  std::int64_t count = subscenes[0];
  // The subscene list holds subscenes[0] + 1 values for dimension 4, so the sum stays inside it.
  if (dimension == 4)
    for (int k = 1; k <= subscenes[0]; ++k)
      count += subscenes[k];
  return count;
}

unsigned k_label_field(RecordReader *r, int field, char (**labels)[K_LABEL_SIZE], int count) {
  char *text = nullptr;
  const unsigned valid = k_alloc_text_field(r, field, &text);
  if (text == nullptr)
    return valid;
  // At least one slot is requested, because calloc may return null for size 0 and that would pass
  // for lack of memory. The zeroed block makes slots without a label empty strings.
  const std::size_t slots = count > 0 ? static_cast<std::size_t>(count) : 1;
  *labels = static_cast<char(*)[K_LABEL_SIZE]>(std::calloc(slots, K_LABEL_SIZE));
  if (*labels == nullptr)
    r->rc = K_NO_MEMORY;
  else
    k_split_labels(text, *labels, count);
  std::free(text);
  return r->rc == K_OK ? valid : 0;
}

// Frees the old list before building the new one, so *list must be null or a malloc block. A
// negative n ends with null, and n of 0 with a one-slot block whose content is not set.
template <typename T>
static void k_default_list(RecordReader *r, T **list, std::int64_t n, T value) {
  if (r->rc != K_OK)
    return;
  std::free(*list);
  *list = nullptr;
  if (n < 0)
    return;
  // Checked before the size is computed: with 4-byte values up to 2^30 / 4 = 268435456 of them
  // pass.
  if (!k_list_fits(n, sizeof(T))) {
    r->rc = K_NO_MEMORY;
    return;
  }
  const std::size_t slots = n > 0 ? static_cast<std::size_t>(n) : 1;
  *list = static_cast<T *>(std::malloc(slots * sizeof(T)));
  if (*list == nullptr) {
    r->rc = K_NO_MEMORY;
    return;
  }
  for (std::int64_t k = 0; k < n; ++k)
    (*list)[k] = value;
}

void k_default_reals(RecordReader *r, float **list, std::int64_t n, float value) {
  k_default_list(r, list, n, value);
}

void k_default_shorts(RecordReader *r, short **list, std::int64_t n, short value) {
  k_default_list(r, list, n, value);
}

void k_default_ints(RecordReader *r, int **list, std::int64_t n, int value) {
  k_default_list(r, list, n, value);
}

void k_default_domain(RecordReader *r, float **list, int d, std::int64_t blocks) {
  // After a failure k_default_list would keep the old list, and the loop below would then write
  // ones into a list of another length.
  if (r->rc != K_OK)
    return;
  // One block is d origin values followed by a d by d matrix. For d = 3 that is 12 values, with
  // the ones of the diagonal at offsets 3, 7 and 11.
  const std::int64_t block = static_cast<std::int64_t>(d) * (d + 1);
  k_default_list(r, list, blocks * block, 0.0f);
  if (*list == nullptr)
    return;
  for (std::int64_t b = 0; b < blocks; ++b)
    for (int k = 0; k < d; ++k)
      (*list)[b * block + d + k * (d + 1)] = 1.0f;
}
