/*
 * Cuts backslash-separated text into fixed-size labels, measures the nested subscene count array,
 * and rewrites a text as digits and separators.
 */
#include "k_internal.h"

#include <cctype>

void k_split_labels(const char *text, char (*labels)[K_LABEL_SIZE], int count) {
  for (int slot = 0; slot < count; ++slot)
    labels[slot][0] = '\0';
  int slot = 0;
  int length = 0;
  // Characters past K_LABEL_SIZE - 1 in a label, and labels past count, are dropped.
  for (const char *c = text; *c != '\0' && slot < count; ++c) {
    if (*c == '\\') {
      labels[slot][length] = '\0';
      ++slot;
      length = 0;
    } else if (length < K_LABEL_SIZE - 1) {
      labels[slot][length++] = *c;
    }
  }
  if (slot < count)
    labels[slot][length] = '\0';
}

std::int64_t k_count_subscene_values(int dimension, const short *values) {
  if (values == nullptr || dimension < 3)
    return 0;
  // Sums of 16-bit counts over many levels pass the range of int.
  std::int64_t index = 1;
  std::int64_t next = values[0];
  // The counts of one level add up to the length of the next: dimension 4 with {2, 5, 6} ends at
  // index 1 + 2 = 3.
  for (int level = 0; level < dimension - 3; ++level) {
    std::int64_t sum = 0;
    for (std::int64_t k = 0; k < next; ++k)
      sum += values[index + k];
    index += next > 0 ? next : 0;
    next = sum;
  }
  return index;
}

void k_normalise_digits(const char *text, char *out, char separator) {
  constexpr int out_size = 20;
  for (int k = 0; k < out_size; ++k)
    out[k] = '\0';
  for (int k = 0; k < out_size - 1 && text[k] != '\0'; ++k) {
    const unsigned char c = static_cast<unsigned char>(text[k]);
    // With ':' as separator, " 9-5" becomes "09:5".
    out[k] = std::isdigit(c) ? text[k] : c == ' ' ? '0' : separator;
  }
}
