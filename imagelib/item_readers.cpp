#include "k_internal.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

// Finds the item of entry and reads its value length. Returns 0 with *length (an empty item is
// already noted), K_ITEM_ABSENT, or a failure code.
static int k_open_item(FILE *fp, SearchState *state, const DictionaryEntry *entry, int *code,
                       std::uint32_t *length) {
  const int rc = k_find_item(fp, state, entry, code);
  if (rc != K_OK)
    return rc;
  if (k_read_values(length, 4, 1, fp) != 1)
    return K_SHORT_READ;
  if (*length == 0)
    k_note_missing_item(code, entry);
  return K_OK;
}

// A claimed length is checked against the file before anything of that size is allocated, so a
// damaged length cannot ask for gigabytes.
static int k_check_remaining(FILE *fp, std::uint32_t length) {
  const long here = std::ftell(fp);
  if (here < 0 || std::fseek(fp, 0, SEEK_END) != 0)
    return K_SEEK_FAILED;
  const long end = std::ftell(fp);
  if (end < 0 || std::fseek(fp, here, SEEK_SET) != 0)
    return K_SEEK_FAILED;
  return end - here < static_cast<long>(length) ? K_SHORT_READ : K_OK;
}

// A list whose expected count is negative cannot be held: it counts as absent, and its value is
// passed over so the search goes on from the next item rather than from inside this one.
static int k_pass_over_value(FILE *fp, std::uint32_t length, const DictionaryEntry *entry,
                             int *code) {
  k_note_missing_item(code, entry);
  return std::fseek(fp, static_cast<long>(length), SEEK_CUR) == 0 ? K_OK : K_SEEK_FAILED;
}

// Reads a value of length bytes into a new zero-terminated block, released by the caller.
static int k_read_value_text(FILE *fp, std::uint32_t length, char **text) {
  const int rc = k_check_remaining(fp, length);
  if (rc != K_OK)
    return rc;
  char *block = static_cast<char *>(std::malloc(static_cast<std::size_t>(length) + 1));
  if (block == nullptr)
    return K_NO_MEMORY;
  if (std::fread(block, 1, length, fp) != length) {
    std::free(block);
    return K_SHORT_READ;
  }
  block[length] = '\0';
  *text = block;
  return K_OK;
}

// Reads the m = length / size whole values of an array item into a new block (or none when m is
// 0), converted to host order.
static int k_read_value_array(FILE *fp, std::uint32_t length, int size, void **values, int *m) {
  *m = static_cast<int>(length / static_cast<std::uint32_t>(size));
  *values = nullptr;
  if (*m == 0)
    return K_OK;
  int rc = k_check_remaining(fp, length);
  if (rc != K_OK)
    return rc;
  void *block = std::malloc(static_cast<std::size_t>(*m) * static_cast<std::size_t>(size));
  if (block == nullptr)
    return K_NO_MEMORY;
  if (k_read_values(block, size, *m, fp) != *m) {
    std::free(block);
    return K_SHORT_READ;
  }
  *values = block;
  return K_OK;
}

// A new list of n values (room for one at least, so that it is never null): the first min(m, n)
// of read, then filler.
template <typename T>
static T *k_new_list(const T *read, std::int64_t m, std::int64_t n, T filler) {
  if (!k_list_fits(n, sizeof(T)))
    return nullptr;
  const std::size_t slots = static_cast<std::size_t>(std::max<std::int64_t>(n, 1));
  T *list = static_cast<T *>(std::malloc(slots * sizeof(T)));
  if (list == nullptr)
    return nullptr;
  const std::int64_t kept = std::min(m, n);
  for (std::int64_t k = 0; k < n; ++k)
    list[k] = k < kept ? read[k] : filler;
  return list;
}

// Splits text at every '/' or '\\' and parses each token as a real; returns the token count m.
// values needs room for 1 + the number of separators. A token keeps at most 99 characters, and
// one that does not parse gives 0.0.
static int k_parse_reals(const char *text, float *values) {
  int m = 0;
  const char *c = text;
  for (;;) {
    char token[100];
    std::size_t length = 0;
    for (; *c != '\0' && *c != '/' && *c != '\\'; ++c)
      if (length < sizeof token - 1)
        token[length++] = *c;
    token[length] = '\0';
    float value = 0.0f;
    if (std::sscanf(token, "%f", &value) != 1)
      value = 0.0f;
    values[m++] = value;
    if (*c == '\0')
      return m;
    ++c;
  }
}

// Reads a real array item's text and parses it into a new block of *m values.
static int k_read_real_values(FILE *fp, std::uint32_t length, float **values, int *m) {
  char *text = nullptr;
  const int rc = k_read_value_text(fp, length, &text);
  if (rc != K_OK)
    return rc;
  const std::size_t separators = static_cast<std::size_t>(
      std::count_if(text, text + std::strlen(text), [](char c) { return c == '/' || c == '\\'; }));
  *values = static_cast<float *>(std::malloc((separators + 1) * sizeof(float)));
  if (*values == nullptr) {
    std::free(text);
    return K_NO_MEMORY;
  }
  *m = k_parse_reals(text, *values);
  std::free(text);
  return K_OK;
}

// Sets *valid when m is the expected count, else notes the item.
static void k_judge_count(std::int64_t m, std::int64_t n, const DictionaryEntry *entry, int *code,
                          int *valid) {
  if (m == n)
    *valid = 1;
  else
    k_note_missing_item(code, entry);
}

int k_read_text_item(FILE *fp, SearchState *state, const DictionaryEntry *entry, int *code,
                     char *text, int size, int *valid) {
  *valid = 0;
  std::uint32_t length = 0;
  int rc = k_open_item(fp, state, entry, code, &length);
  if (rc == K_ITEM_ABSENT)
    return K_OK;
  if (rc != K_OK)
    return rc;
  if (length == 0) {
    text[0] = '\0';
    return K_OK;
  }
  char *block = nullptr;
  rc = k_read_value_text(fp, length, &block);
  if (rc != K_OK)
    return rc;
  int k = 0;
  for (; k < size - 1 && block[k] != '\0'; ++k)
    text[k] = block[k];
  text[k] = '\0';
  std::free(block);
  *valid = 1;
  return K_OK;
}

int k_read_text_item_alloc(FILE *fp, SearchState *state, const DictionaryEntry *entry, int *code,
                           char **text, int *valid) {
  *valid = 0;
  std::uint32_t length = 0;
  int rc = k_open_item(fp, state, entry, code, &length);
  if (rc == K_ITEM_ABSENT)
    return K_OK;
  if (rc != K_OK)
    return rc;
  if (length == 0) {
    *text = nullptr;
    return K_OK;
  }
  rc = k_read_value_text(fp, length, text);
  if (rc != K_OK)
    return rc;
  *valid = 1;
  return K_OK;
}

int k_read_short_item(FILE *fp, SearchState *state, const DictionaryEntry *entry, int *code,
                      short *value, int *valid) {
  *valid = 0;
  *value = 0;
  std::uint32_t length = 0;
  const int rc = k_open_item(fp, state, entry, code, &length);
  if (rc == K_ITEM_ABSENT || (rc == K_OK && length == 0))
    return K_OK;
  if (rc != K_OK)
    return rc;
  if (k_read_values(value, 2, 1, fp) != 1)
    return K_SHORT_READ;
  *valid = 1;
  return K_OK;
}

int k_read_real_item(FILE *fp, SearchState *state, const DictionaryEntry *entry, int *code,
                     float *value, int *valid) {
  *valid = 0;
  *value = 0.0f;
  std::uint32_t length = 0;
  int rc = k_open_item(fp, state, entry, code, &length);
  if (rc == K_ITEM_ABSENT || (rc == K_OK && length == 0))
    return K_OK;
  if (rc != K_OK)
    return rc;
  char *text = nullptr;
  rc = k_read_value_text(fp, length, &text);
  if (rc != K_OK)
    return rc;
  if (std::sscanf(text, "%f", value) != 1)
    *value = 0.0f;
  std::free(text);
  *valid = 1;
  return K_OK;
}

// The int and short list readers, T being the value type; first_plus_one takes the count from
// the first value read.
template <typename T>
static int k_read_list(FILE *fp, SearchState *state, const DictionaryEntry *entry, int *code,
                       T **values, std::int64_t count, bool first_plus_one, int *valid) {
  *valid = 0;
  *values = nullptr;
  std::uint32_t length = 0;
  int rc = k_open_item(fp, state, entry, code, &length);
  if (rc == K_ITEM_ABSENT || (rc == K_OK && length == 0))
    return K_OK;
  if (rc != K_OK)
    return rc;
  if (count < 0 && !first_plus_one)
    return k_pass_over_value(fp, length, entry, code);
  void *block = nullptr;
  int m = 0;
  rc = k_read_value_array(fp, length, sizeof(T), &block, &m);
  if (rc != K_OK)
    return rc;
  const T *read = static_cast<const T *>(block);
  const std::int64_t n =
      first_plus_one ? (m > 0 ? static_cast<std::int64_t>(read[0]) : 0) + 1 : count;
  // A list counted by its own first value must have room for that value: a first value below 0
  // is malformed, and no list is kept, so nothing can later read a slot that was never written.
  if (n < (first_plus_one ? 1 : 0)) {
    k_note_missing_item(code, entry);
  } else {
    *values = k_new_list<T>(read, m, n, -1);
    if (*values == nullptr)
      rc = K_NO_MEMORY;
    else
      k_judge_count(m, n, entry, code, valid);
  }
  std::free(block);
  return rc;
}

int k_read_int_array_item(FILE *fp, SearchState *state, const DictionaryEntry *entry, int *code,
                          int **values, std::int64_t count, int *valid) {
  return k_read_list<int>(fp, state, entry, code, values, count, false, valid);
}

int k_read_short_array_item(FILE *fp, SearchState *state, const DictionaryEntry *entry, int *code,
                            short **values, std::int64_t count, bool first_plus_one, int *valid) {
  return k_read_list<short>(fp, state, entry, code, values, count, first_plus_one, valid);
}

int k_read_short_array_item_fixed(FILE *fp, SearchState *state, const DictionaryEntry *entry,
                                  int *code, short *values, int count, int *valid) {
  *valid = 0;
  std::uint32_t length = 0;
  const int rc = k_open_item(fp, state, entry, code, &length);
  if (rc == K_ITEM_ABSENT)
    return K_OK;
  if (rc != K_OK)
    return rc;
  // No block is needed: the values that fit are read in place and the rest is passed over.
  const std::int64_t m = length / 2;
  const int kept = static_cast<int>(std::min<std::int64_t>(m, count));
  if (kept > 0 && k_read_values(values, 2, kept, fp) != kept)
    return K_SHORT_READ;
  for (int k = kept; k < count; ++k)
    values[k] = -1;
  if (m > kept && std::fseek(fp, static_cast<long>((m - kept) * 2), SEEK_CUR) != 0)
    return K_SEEK_FAILED;
  if (length > 0)
    k_judge_count(m, count, entry, code, valid);
  return K_OK;
}

int k_read_real_array_item(FILE *fp, SearchState *state, const DictionaryEntry *entry, int *code,
                           float **values, std::int64_t count, int *valid) {
  *valid = 0;
  *values = nullptr;
  std::uint32_t length = 0;
  int rc = k_open_item(fp, state, entry, code, &length);
  if (rc == K_ITEM_ABSENT || (rc == K_OK && length == 0))
    return K_OK;
  if (rc != K_OK)
    return rc;
  if (count < 0)
    return k_pass_over_value(fp, length, entry, code);
  float *read = nullptr;
  int m = 0;
  rc = k_read_real_values(fp, length, &read, &m);
  if (rc != K_OK)
    return rc;
  *values = k_new_list<float>(read, m, count, -1.0f);
  if (*values == nullptr)
    rc = K_NO_MEMORY;
  else
    k_judge_count(m, count, entry, code, valid);
  std::free(read);
  return rc;
}

int k_read_real_array_item_fixed(FILE *fp, SearchState *state, const DictionaryEntry *entry,
                                 int *code, float *values, int count, int *valid) {
  *valid = 0;
  std::uint32_t length = 0;
  int rc = k_open_item(fp, state, entry, code, &length);
  if (rc == K_ITEM_ABSENT)
    return K_OK;
  if (rc != K_OK)
    return rc;
  if (length == 0) {
    std::fill(values, values + count, -1.0f);
    return K_OK;
  }
  float *read = nullptr;
  int m = 0;
  rc = k_read_real_values(fp, length, &read, &m);
  if (rc != K_OK)
    return rc;
  for (int k = 0; k < count; ++k)
    values[k] = k < m ? read[k] : -1.0f;
  std::free(read);
  k_judge_count(m, count, entry, code, valid);
  return K_OK;
}
