// Field writers shared by the record writers of KWriteHeader. Each writes the next field of the
// header with the dictionary entry at state->position, advances the position, and keeps the
// group byte count and the missing-item report in *state. They return K_OK, K_NO_MEMORY,
// K_SHORT_WRITE or K_SEEK_FAILED as the item writers do.
#pragma once

#include "k_internal.h"

int k_write_text_field(FILE *fp, WriterState *state, int valid, const char *text);
int k_write_short_field(FILE *fp, WriterState *state, int valid, short value);
int k_write_real_field(FILE *fp, WriterState *state, int valid, float value);
int k_write_int_list_field(FILE *fp, WriterState *state, int valid, const int *values,
                           std::int64_t count);
int k_write_short_list_field(FILE *fp, WriterState *state, int valid, const short *values,
                             std::int64_t count);
int k_write_real_list_field(FILE *fp, WriterState *state, int valid, const float *values,
                            std::int64_t count);

// A label block as one text item: its first count labels joined by backslashes (an empty text
// when count <= 0). valid 1 needs labels; the joined text is released before returning.
int k_write_label_field(FILE *fp, WriterState *state, int valid, const char (*labels)[K_LABEL_SIZE],
                        int count);

// The flag to write a list with whose count another field gives. With the count field valid, a
// list marked valid must have storage (else a fatal report of storage_message, value 0) and keeps
// its flag; with it not valid, a list marked valid is a fatal report of flag_message with
// flag_value, and the list is written empty (flag 0).
int k_dependent_list_flag(int count_valid, int list_valid, const void *list,
                          const char *storage_message, const char *flag_message, int flag_value);

// A list whose count needs no other valid field: marked valid, it must have storage, else a
// fatal report of storage_message with value 0.
void k_check_list_storage(int list_valid, const void *list, const char *storage_message);

// The number of locations of a subscene array: the sum of its values over the length that
// k_count_subscene_values gives (0 for a dimension below 3).
std::int64_t k_sum_subscene_values(int dimension, const short *values);
