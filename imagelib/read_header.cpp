/*
 * Reads a whole header in two passes over one stream: two probes look ahead for the recognition
 * code and the data type, then the stream is rewound and the general part and one kind-specific
 * part are read in full. The data type has to be known first because it picks the dictionary and
 * the part reader. One ReaderState runs through both parts, and the first step that fails ends the
 * read with its code.
 */
#include "k_internal.h"

#include <algorithm>
#include <cstring>

// The probes walk group 0008 from the current position, skipping as the item search does, but
// leave the missing-item report alone: a misplaced probe item is a layout error, not an absence.
static int k_probe_item(FILE *fp, std::uint16_t element, std::uint32_t *length) {
  SearchState state{1, {0, 0}};
  const int rc = k_seek_item(fp, &state, K_IDENTITY_GROUP, element);
  if (rc == K_ITEM_ABSENT)
    return K_BAD_LAYOUT;
  if (rc != K_OK)
    return rc;
  // On success the stream stands on the first byte of the item's value, where both callers go on
  // reading.
  return k_read_values(length, 4, 1, fp) == 1 ? K_OK : K_SHORT_READ;
}

int k_probe_recognition_code(FILE *fp, char *text) {
  constexpr std::uint32_t capacity = 79;
  std::uint32_t length = 0;
  const int rc = k_probe_item(fp, K_RECOGNITION_CODE_ELEMENT, &length);
  if (rc != K_OK)
    return rc;
  // A longer value cannot be the recognition code; its tail is skipped, not stored.
  const std::uint32_t kept = std::min(length, capacity);
  // A 100-byte value gives 79 stored bytes and a skip of 21; text needs room for 80 with the
  // terminator. An empty value counts as a short read.
  const std::size_t delivered = kept > 0 ? std::fread(text, 1, kept, fp) : 0;
  if (delivered == 0)
    return K_SHORT_READ;
  text[delivered] = '\0';
  if (length > kept && std::fseek(fp, static_cast<long>(length - kept), SEEK_CUR) != 0)
    return K_SEEK_FAILED;
  return K_OK;
}

int k_probe_data_type(FILE *fp, short *data_type) {
  std::uint32_t length = 0;
  const int rc = k_probe_item(fp, K_DATA_TYPE_ELEMENT, &length);
  if (rc != K_OK)
    return rc;
  return k_read_values(data_type, 2, 1, fp) == 1 ? K_OK : K_SHORT_READ;
}

int k_read_header_body(FILE *fp, FileHeader *vh) {
  short data_type = 0;
  int rc = k_probe_data_type(fp, &data_type);
  if (rc != K_OK)
    return rc;
  if (std::fseek(fp, 0, SEEK_SET) != 0)
    return K_SEEK_FAILED;
  ReaderState state{{1, {0, 0}}, K_OK, 0};
  const int kind = k_data_kind(data_type);
  // A negative kind has to stop here, since the switch below would send it to the display part.
  if (kind < 0)
    return K_BAD_DATA_TYPE;
  rc = k_load_dictionary("1.0", kind);
  if (rc != K_OK)
    return rc;
  rc = k_read_general_part(fp, &vh->gen, &state);
  if (rc != K_OK)
    return rc;
  switch (kind) {
  case K_KIND_SCENE:
    rc = k_read_scene_part(fp, &vh->scn, &state);
    break;
  case K_KIND_STRUCTURE:
    rc = k_read_structure_part(fp, &vh->str, &state);
    break;
  default:
    rc = k_read_display_part(fp, &vh->dsp, &state);
    break;
  }
  return rc != K_OK ? rc : state.code;
}

int KReadHeader(FILE *fp, FileHeader *vh, char *group, char *element) {
  if (fp == nullptr)
    k_print_fatal_error("KReadHeader", "The specified file pointer should not be NULL.", 0);
  if (vh == nullptr)
    k_print_fatal_error("KReadHeader", "The pointer of vh should not be NULL.", 0);
  if (group == nullptr)
    k_print_fatal_error("KReadHeader", "The pointer of group should not be NULL.", 0);
  if (element == nullptr)
    k_print_fatal_error("KReadHeader", "The pointer of element should not be NULL.", 0);
  char code[80];
  const int rc = k_probe_recognition_code(fp, code);
  if (rc != K_OK)
    return rc;
  k_clear_missing_item();
  // From here on vh holds zeros if the code turns out wrong; a failed probe above leaves it as the
  // caller had it.
  std::memset(vh, 0, sizeof *vh);
  if (std::strcmp(code, "KORALIN1.0") != 0)
    return K_BAD_RECOGNITION_CODE;
  const int result = k_read_header_body(fp, vh);
  k_copy_missing_item(group, element);
  return result;
}
