// The item writers and group closers of KWriteHeader: one field per item, every multi-byte number
// through k_write_values, and each group's length counted as its items go out.
#include "k_internal.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Room for one real printed with "%e" and a separator, with plenty to spare.
constexpr int K_REAL_TEXT_SIZE = 100;

int write_tag(FILE *fp, std::uint16_t group, std::uint16_t element) {
  const std::uint16_t tag[2] = {group, element};
  return k_write_values(tag, 2, 2, fp) == 2 ? K_OK : K_SHORT_WRITE;
}

int write_u32(FILE *fp, std::uint32_t value) {
  return k_write_values(&value, 4, 1, fp) == 1 ? K_OK : K_SHORT_WRITE;
}

int write_chars(FILE *fp, const char *chars, std::uint32_t count) {
  if (count == 0)
    return K_OK;
  const int n = static_cast<int>(count);
  return k_write_values(chars, 1, n, fp) == n ? K_OK : K_SHORT_WRITE;
}

// Notes an absent field and writes the item's tag and value length.
int write_head(FILE *fp, const DictionaryEntry *entry, int valid, std::uint32_t length, int *code) {
  if (!valid)
    k_note_missing_item(code, entry);
  const int rc = write_tag(fp, entry->group, entry->element);
  if (rc != K_OK)
    return rc;
  return write_u32(fp, length);
}

// Appends a space to an odd-length text so that every text value has an even length; chars has
// room for it.
std::uint32_t pad_to_even(char *chars, std::uint32_t length) {
  if (length % 2 != 0)
    chars[length++] = ' ';
  return length;
}

// Writes a group-length item with value 0, to be patched when the group is closed.
int write_group_length_item(FILE *fp, std::uint16_t group) {
  int rc = write_tag(fp, group, 0x0000);
  if (rc == K_OK)
    rc = write_u32(fp, 4);
  if (rc == K_OK)
    rc = write_u32(fp, 0);
  return rc;
}

// Patches the open group's length and moves to the group's end.
int patch_group_length(FILE *fp, long length_position, std::uint32_t group_bytes, long *end) {
  if (std::fseek(fp, length_position, SEEK_SET) != 0)
    return K_SEEK_FAILED;
  const int rc = write_u32(fp, group_bytes);
  if (rc != K_OK)
    return rc;
  *end = length_position + 4 + static_cast<long>(group_bytes);
  return std::fseek(fp, *end, SEEK_SET) == 0 ? K_OK : K_SEEK_FAILED;
}

// The value length of count values of value_size bytes; a list too long for the 32-bit length
// field is a caller's mistake.
std::uint32_t list_length(std::int64_t count, std::int64_t value_size) {
  if (count > static_cast<std::int64_t>(UINT32_MAX) / value_size)
    k_print_fatal_error("KWriteHeader", "The values of a list do not fit one item.", 0);
  return static_cast<std::uint32_t>(count * value_size);
}

// Writes the value bytes of a real array item: the values printed with "%e" and joined by
// backslashes, padded to an even total, which is stored in *total.
int write_real_texts(FILE *fp, const float *values, std::int64_t count, std::uint32_t *total) {
  *total = 0;
  for (std::int64_t i = 0; i < count; ++i) {
    char text[K_REAL_TEXT_SIZE] = {};
    const bool last = i == count - 1;
    std::snprintf(text, sizeof text - 1, last ? "%e" : "%e\\", static_cast<double>(values[i]));
    std::uint32_t length = static_cast<std::uint32_t>(std::strlen(text));
    if (last && (*total + length) % 2 != 0)
      text[length++] = ' ';
    if (length > UINT32_MAX - *total)
      k_print_fatal_error("KWriteHeader", "The values of a list do not fit one item.", 0);
    const int rc = write_chars(fp, text, length);
    if (rc != K_OK)
      return rc;
    *total += length;
  }
  return K_OK;
}

} // namespace

int k_write_text_item(FILE *fp, const DictionaryEntry *entry, int valid, const char *text,
                      int *code, std::uint32_t *group_bytes) {
  const std::size_t text_length = valid && text != nullptr ? std::strlen(text) : 0;
  char *value = nullptr;
  std::uint32_t length = 0;
  if (text_length > 0) {
    value = static_cast<char *>(std::malloc(text_length + 1));
    if (value == nullptr)
      return K_NO_MEMORY;
    std::memcpy(value, text, text_length);
    length = pad_to_even(value, static_cast<std::uint32_t>(text_length));
  }
  int rc = write_head(fp, entry, valid, length, code);
  if (rc == K_OK)
    rc = write_chars(fp, value, length);
  std::free(value);
  if (rc != K_OK)
    return rc;
  *group_bytes += 8 + length;
  return K_OK;
}

int k_write_short_item(FILE *fp, const DictionaryEntry *entry, int valid, short value, int *code,
                       std::uint32_t *group_bytes) {
  const std::uint32_t length = valid ? 2 : 0;
  int rc = write_head(fp, entry, valid, length, code);
  if (rc == K_OK && valid && k_write_values(&value, 2, 1, fp) != 1)
    rc = K_SHORT_WRITE;
  if (rc != K_OK)
    return rc;
  *group_bytes += 8 + length;
  return K_OK;
}

int k_write_real_item(FILE *fp, const DictionaryEntry *entry, int valid, float value, int *code,
                      std::uint32_t *group_bytes) {
  char text[K_REAL_TEXT_SIZE] = {};
  std::uint32_t length = 0;
  if (valid) {
    std::snprintf(text, sizeof text - 1, "%e", static_cast<double>(value));
    length = pad_to_even(text, static_cast<std::uint32_t>(std::strlen(text)));
  }
  int rc = write_head(fp, entry, valid, length, code);
  if (rc == K_OK)
    rc = write_chars(fp, text, length);
  if (rc != K_OK)
    return rc;
  *group_bytes += 8 + length;
  return K_OK;
}

int k_write_int_array_item(FILE *fp, const DictionaryEntry *entry, int valid, const int *values,
                           std::int64_t count, int *code, std::uint32_t *group_bytes) {
  const bool present = valid && values != nullptr && count >= 0;
  const std::uint32_t length = present ? list_length(count, 4) : 0;
  const int n = static_cast<int>(length / 4);
  int rc = write_head(fp, entry, valid, length, code);
  if (rc == K_OK && n > 0 && k_write_values(values, 4, n, fp) != n)
    rc = K_SHORT_WRITE;
  if (rc != K_OK)
    return rc;
  *group_bytes += 8 + length;
  return K_OK;
}

int k_write_short_array_item(FILE *fp, const DictionaryEntry *entry, int valid, const short *values,
                             std::int64_t count, int *code, std::uint32_t *group_bytes) {
  const bool present = valid && values != nullptr && count >= 0;
  const std::uint32_t length = present ? list_length(count, 2) : 0;
  const int n = static_cast<int>(length / 2);
  int rc = write_head(fp, entry, valid, length, code);
  if (rc == K_OK && n > 0 && k_write_values(values, 2, n, fp) != n)
    rc = K_SHORT_WRITE;
  if (rc != K_OK)
    return rc;
  *group_bytes += 8 + length;
  return K_OK;
}

// The length goes out as 0 and is patched once the texts are written, so the values are printed
// only once and need no buffer of their own.
int k_write_real_array_item(FILE *fp, const DictionaryEntry *entry, int valid, const float *values,
                            std::int64_t count, int *code, std::uint32_t *group_bytes) {
  int rc = write_head(fp, entry, valid, 0, code);
  if (rc != K_OK)
    return rc;
  std::uint32_t total = 0;
  if (valid && values != nullptr && count > 0) {
    list_length(count, 4); // every value takes four characters at least ("inf" and a separator)
    rc = write_real_texts(fp, values, count, &total);
    if (rc != K_OK)
      return rc;
    if (std::fseek(fp, -static_cast<long>(total + 4), SEEK_CUR) != 0)
      return K_SEEK_FAILED;
    rc = write_u32(fp, total);
    if (rc != K_OK)
      return rc;
    if (std::fseek(fp, static_cast<long>(total), SEEK_CUR) != 0)
      return K_SEEK_FAILED;
  }
  *group_bytes += 8 + total;
  return K_OK;
}

int k_close_group(FILE *fp, long *length_position, std::uint32_t *group_bytes,
                  std::uint16_t next_group) {
  long end = 0;
  int rc = patch_group_length(fp, *length_position, *group_bytes, &end);
  if (rc == K_OK)
    rc = write_group_length_item(fp, next_group);
  if (rc != K_OK)
    return rc;
  *length_position = end + 8;
  *group_bytes = 0;
  return K_OK;
}

int k_close_last_group(FILE *fp, long *length_position, std::uint32_t *group_bytes, int data_type) {
  long end = 0;
  int rc = patch_group_length(fp, *length_position, *group_bytes, &end);
  if (rc != K_OK)
    return rc;
  const int kind = k_data_kind(data_type);
  if (kind < 0)
    return K_BAD_DATA_TYPE;
  const DataKind &data = k_data_kinds[kind];
  rc = write_group_length_item(fp, data.data_group);
  if (rc == K_OK)
    rc = write_tag(fp, data.data_group, data.data_element);
  if (rc == K_OK)
    rc = write_u32(fp, 0);
  return rc;
}
