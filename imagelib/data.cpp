/*
 * Finds where the data starts, transfers values, and completes the length fields once the file's
 * size is known. KCloseData builds on KSeekData, which builds on the group walk of
 * KGetHeaderLength. The stream position is the state they share: KReadData and KWriteData act
 * wherever it stands, so the caller has to place it first.
 */
#include "k_internal.h"

static bool k_is_data_group(std::uint16_t group) {
  for (const DataKind &kind : k_data_kinds)
    if (group == kind.data_group)
      return true;
  return false;
}

// Steps from group to group by the length in each one's first item. On a failed scan *hdrlen stays
// 0.
int KGetHeaderLength(FILE *fp, long *hdrlen) {
  if (fp == nullptr)
    k_print_fatal_error("KGetHeaderLength", "The specified file pointer should not be NULL.", 0);
  if (hdrlen == nullptr)
    k_print_fatal_error("KGetHeaderLength", "The pointer of hdrlen should not be NULL.", 0);
  *hdrlen = 0;
  if (std::fseek(fp, 0, SEEK_SET) != 0)
    return K_SEEK_FAILED;
  // Offsets grow in 64 bits by at least 12 per group, so every step moves forward and a damaged
  // length runs into the end of the file instead of wrapping back.
  long offset = 0;
  for (;;) {
    ItemTag tag;
    const int rc = k_read_tag(fp, &tag);
    if (rc != K_OK)
      return rc;
    std::uint32_t length = 0, value = 0;
    if (k_read_values(&length, 4, 1, fp) != 1 || k_read_values(&value, 4, 1, fp) != 1)
      return K_SHORT_READ;
    if (tag.element != 0x0000 || length != 4)
      return K_BAD_LAYOUT;
    // The group's 12-byte length item and 8 more bytes precede the data; the stream itself is only
    // 12 bytes in here.
    if (k_is_data_group(tag.group)) {
      *hdrlen = offset + 20;
      return K_OK;
    }
    // The length counts what follows the 12-byte item: a group at 0 with length 100 puts the next
    // at 112.
    offset += static_cast<long>(value) + 12;
    if (std::fseek(fp, offset, SEEK_SET) != 0)
      return K_SEEK_FAILED;
  }
}

int KSeekData(FILE *fp, long offset) {
  if (fp == nullptr)
    k_print_fatal_error("KReadData", "The specified file pointer should not be NULL.", 0);
  long hdrlen = 0;
  const int rc = KGetHeaderLength(fp, &hdrlen);
  if (rc != K_OK)
    return rc;
  if (std::fseek(fp, hdrlen, SEEK_SET) != 0 || std::fseek(fp, offset, SEEK_CUR) != 0)
    return K_SEEK_FAILED;
  return K_OK;
}

// The argument checks shared by KReadData and KWriteData, in their documented order.
static void k_check_data_arguments(const char *function, const void *data, int size, int items,
                                   FILE *fp, const int *count, const char *count_message) {
  if (fp == nullptr)
    k_print_fatal_error(function, "The specified file pointer should not be NULL.", 0);
  if (data == nullptr)
    k_print_fatal_error(function, "The data pointer should not be NULL.", 0);
  if (count == nullptr)
    k_print_fatal_error(function, count_message, 0);
  if (items <= 0)
    k_print_fatal_error(function, "The value of items is greater than 0.", 0);
  if (size != 1 && size != 2 && size != 4)
    k_print_fatal_error(function, "The value of size should be 1, 2 or 4.", 0);
}

int KReadData(void *data, int size, int items, FILE *fp, int *items_read) {
  k_check_data_arguments("KReadData", data, size, items, fp, items_read,
                         "The items_read pointer should not be NULL.");
  *items_read = k_read_values(data, size, items, fp);
  return *items_read == items ? K_OK : K_SHORT_READ;
}

int KWriteData(const void *data, int size, int items, FILE *fp, int *items_written) {
  k_check_data_arguments("KWriteData", data, size, items, fp, items_written,
                         "The items_written pointer should not be NULL.");
  *items_written = k_write_values(data, size, items, fp);
  return *items_written == items ? K_OK : K_SHORT_WRITE;
}

// Writes one 32-bit length field at offset.
static int k_patch_length(FILE *fp, long offset, long value) {
  if (std::fseek(fp, offset, SEEK_SET) != 0)
    return K_SEEK_FAILED;
  const auto field = static_cast<std::uint32_t>(value);
  return k_write_values(&field, 4, 1, fp) == 1 ? K_OK : K_SHORT_WRITE;
}

int KCloseData(FILE *fp) {
  if (fp == nullptr)
    k_print_fatal_error("KCloseData", "The specified file pointer should not be NULL", 0);
  if (std::fseek(fp, 0, SEEK_END) != 0)
    return K_SEEK_FAILED;
  const long size = std::ftell(fp);
  if (size < 0)
    return K_SEEK_FAILED;
  int rc = KSeekData(fp, 0);
  if (rc != K_OK)
    return rc;
  const long data_start = std::ftell(fp);
  if (data_start < 0)
    return K_SEEK_FAILED;
  // The data group's length value sits 12 bytes before the data. With size 1000 and data at 500,
  // offset 488 receives 508: the 500 data bytes plus 8.
  if (std::fseek(fp, -12, SEEK_CUR) != 0)
    return K_CLOSE_SEEK_FAILED;
  const auto data_group_length = static_cast<std::uint32_t>(size - data_start + 8);
  if (k_write_values(&data_group_length, 4, 1, fp) != 1)
    return K_SHORT_WRITE;
  // Offset 20 is the value of the first group's second item, after a 12-byte length item and 8
  // bytes of tag and length; it counts all bytes behind itself.
  rc = k_patch_length(fp, 20, size - 24);
  if (rc != K_OK)
    return rc;
  // C requires a seek or flush between writing and reading an update stream. Offset 8 holds the
  // first group's length.
  if (std::fseek(fp, 8, SEEK_SET) != 0)
    return K_SEEK_FAILED;
  std::uint32_t g0 = 0;
  if (k_read_values(&g0, 4, 1, fp) != 1)
    return K_SHORT_READ;
  // The same field in the second group, which starts at g0 + 12. With g0 100 and size 1000, offset
  // 132 receives 864, the bytes behind that field.
  rc = k_patch_length(fp, static_cast<long>(g0) + 32, size - static_cast<long>(g0) - 36);
  if (rc != K_OK)
    return rc;
  // A buffered write that fails shows only here; the stream then stays open for the caller.
  if (std::fflush(fp) != 0)
    return K_SHORT_WRITE;
  return std::fclose(fp) == 0 ? K_OK : K_SHORT_WRITE;
}
