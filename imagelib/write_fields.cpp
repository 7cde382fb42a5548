/*
 * Joins the record writers to the item writers: each field function takes the next dictionary
 * entry and hands the code and byte count of the shared WriterState to the item writer. Calls must
 * therefore follow dictionary order, one for each entry, whether or not the field is valid. The
 * remaining functions settle the flag or the length of a list before such a call.
 */
#include "write_fields.h"

#include <cstdlib>
#include <cstring>

namespace {

// The position moves on even when the item is not valid or its write fails, so a call uses up
// exactly one entry.
const DictionaryEntry *next_entry(WriterState *state) {
  return k_dictionary_entry(state->position++);
}

} // namespace

int k_write_text_field(FILE *fp, WriterState *state, int valid, const char *text) {
  return k_write_text_item(fp, next_entry(state), valid, text, &state->code, &state->group_bytes);
}

int k_write_short_field(FILE *fp, WriterState *state, int valid, short value) {
  return k_write_short_item(fp, next_entry(state), valid, value, &state->code, &state->group_bytes);
}

int k_write_real_field(FILE *fp, WriterState *state, int valid, float value) {
  return k_write_real_item(fp, next_entry(state), valid, value, &state->code, &state->group_bytes);
}

int k_write_int_list_field(FILE *fp, WriterState *state, int valid, const int *values,
                           std::int64_t count) {
  return k_write_int_array_item(fp, next_entry(state), valid, values, count, &state->code,
                                &state->group_bytes);
}

int k_write_short_list_field(FILE *fp, WriterState *state, int valid, const short *values,
                             std::int64_t count) {
  return k_write_short_array_item(fp, next_entry(state), valid, values, count, &state->code,
                                  &state->group_bytes);
}

int k_write_real_list_field(FILE *fp, WriterState *state, int valid, const float *values,
                            std::int64_t count) {
  return k_write_real_array_item(fp, next_entry(state), valid, values, count, &state->code,
                                 &state->group_bytes);
}

int k_write_label_field(FILE *fp, WriterState *state, int valid, const char (*labels)[K_LABEL_SIZE],
                        int count) {
  // The field is still passed on without labels; skipping it would give every later field the
  // wrong entry.
  if (!valid || count <= 0)
    return k_write_text_field(fp, state, valid, "");
  // The labels "x", "y" and "z" need 2 + 2 + 2 = 6 bytes: five for x\y\z and one for the
  // terminator.
  std::size_t size = 0;
  for (int i = 0; i < count; ++i)
    size += strnlen(labels[i], K_LABEL_SIZE - 1) + 1; // the label and a backslash or terminator
  char *joined = static_cast<char *>(std::malloc(size));
  if (joined == nullptr)
    return K_NO_MEMORY;
  char *end = joined;
  for (int i = 0; i < count; ++i) {
    if (i > 0)
      *end++ = '\\';
    // This must be the same limit as in the size loop, or the copy could outgrow the buffer.
    const std::size_t length = strnlen(labels[i], K_LABEL_SIZE - 1);
    std::memcpy(end, labels[i], length);
    end += length;
  }
  *end = '\0';
  const int rc = k_write_text_field(fp, state, 1, joined);
  std::free(joined);
  return rc;
}

int k_dependent_list_flag(int count_valid, int list_valid, const void *list,
                          const char *storage_message, const char *flag_message, int flag_value) {
  if (count_valid) {
    k_check_list_storage(list_valid, list, storage_message);
    return list_valid;
  }
  if (list_valid)
    k_print_fatal_error("KWriteHeader", flag_message, flag_value);
  return 0;
}

void k_check_list_storage(int list_valid, const void *list, const char *storage_message) {
  if (list_valid && list == nullptr)
    k_print_fatal_error("KWriteHeader", storage_message, 0);
}

std::int64_t k_sum_subscene_values(int dimension, const short *values) {
  // A null array or a dimension below 3 gives length 0, so values is not read then. Dimension 4
  // with {2, 5, 6} gives length 3 and sum 13.
  const std::int64_t length = k_count_subscene_values(dimension, values);
  std::int64_t sum = 0;
  for (std::int64_t i = 0; i < length; ++i)
    sum += values[i];
  return sum;
}
