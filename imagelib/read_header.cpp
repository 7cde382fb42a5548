#include "read_parts.h"

#include <algorithm>
#include <cstring>

// The probes walk group 0008 from the current position, skipping as the item search does, but
// leave the missing-item report alone: a misplaced probe item is a layout error, not an absence.
static int k_probe_item(FILE *fp, std::uint16_t element, std::uint32_t *length) {
  KSearchState state{1, {0, 0}};
  const int rc = k_seek_item(fp, &state, 0x0008, element);
  if (rc == K_ITEM_ABSENT)
    return K_BAD_LAYOUT;
  if (rc != K_OK)
    return rc;
  return k_read_values(length, 4, 1, fp) == 1 ? K_OK : K_SHORT_READ;
}

int k_probe_recognition_code(FILE *fp, char *text) {
  constexpr std::uint32_t capacity = 79;
  std::uint32_t length = 0;
  const int rc = k_probe_item(fp, 0x0010, &length);
  if (rc != K_OK)
    return rc;
  // A longer value cannot be the recognition code; its tail is skipped, not stored.
  const std::uint32_t kept = std::min(length, capacity);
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
  const int rc = k_probe_item(fp, 0x0040, &length);
  if (rc != K_OK)
    return rc;
  return k_read_values(data_type, 2, 1, fp) == 1 ? K_OK : K_SHORT_READ;
}

int k_read_general_part(FILE *fp, GeneralRecord *gen, KReaderState *state) {
  KPartReader r = k_begin_part(fp, state);
  gen->recognition_code_valid = k_text_field(&r, 0, gen->recognition_code, 80);
  gen->date_valid = k_text_field(&r, 1, gen->date, 15);
  gen->time_valid = k_text_field(&r, 2, gen->time, 15);
  gen->data_type_valid = k_short_field(&r, 3, &gen->data_type);
  gen->identifying_code_valid = k_text_field(&r, 4, gen->identifying_code, 10);
  gen->identifying_text_1_valid = k_text_field(&r, 5, gen->identifying_text_1, 80);
  gen->identifying_text_2_valid = k_text_field(&r, 6, gen->identifying_text_2, 80);
  gen->identifying_text_3_valid = k_text_field(&r, 7, gen->identifying_text_3, 80);
  gen->identifying_text_4_valid = k_text_field(&r, 8, gen->identifying_text_4, 80);
  gen->identifying_text_5_valid = k_text_field(&r, 9, gen->identifying_text_5, 80);
  gen->private_text_1_valid = k_text_field(&r, 10, gen->private_text_1, 80);
  gen->private_text_2_valid = k_text_field(&r, 11, gen->private_text_2, 80);
  gen->private_string_1_valid = k_alloc_text_field(&r, 12, &gen->private_string_1);
  gen->private_string_2_valid = k_alloc_text_field(&r, 13, &gen->private_string_2);
  gen->patient_text_1_valid = k_text_field(&r, 14, gen->patient_text_1, 80);
  gen->patient_text_2_valid = k_text_field(&r, 15, gen->patient_text_2, 80);
  gen->acquisition_value_1_valid = k_real_field(&r, 16, &gen->acquisition_value_1);
  gen->kvp_valid = k_reals_field(&r, 17, gen->kvp, 2);
  gen->acquisition_value_2_valid = k_real_field(&r, 18, &gen->acquisition_value_2);
  gen->acquisition_value_3_valid = k_real_field(&r, 19, &gen->acquisition_value_3);
  gen->acquisition_string_valid = k_alloc_text_field(&r, 20, &gen->acquisition_string);
  gen->acquisition_value_4_valid = k_real_field(&r, 21, &gen->acquisition_value_4);
  gen->relationship_code_1_valid = k_text_field(&r, 22, gen->relationship_code_1, 10);
  gen->relationship_code_2_valid = k_text_field(&r, 23, gen->relationship_code_2, 10);
  gen->gray_descriptor_valid = k_shorts_field(&r, 24, gen->gray_descriptor, 3);
  gen->red_descriptor_valid = k_shorts_field(&r, 25, gen->red_descriptor, 3);
  gen->green_descriptor_valid = k_shorts_field(&r, 26, gen->green_descriptor, 3);
  gen->blue_descriptor_valid = k_shorts_field(&r, 27, gen->blue_descriptor, 3);
  // Each lookup list holds as many values as element 0 of its descriptor says; an empty
  // descriptor item gives -1 there, a count that no list can have.
  gen->gray_lookup_data_valid =
      k_short_list_field(&r, 28, &gen->gray_lookup_data, gen->gray_descriptor[0]);
  gen->red_lookup_data_valid =
      k_short_list_field(&r, 29, &gen->red_lookup_data, gen->red_descriptor[0]);
  gen->green_lookup_data_valid =
      k_short_list_field(&r, 30, &gen->green_lookup_data, gen->green_descriptor[0]);
  gen->blue_lookup_data_valid =
      k_short_list_field(&r, 31, &gen->blue_lookup_data, gen->blue_descriptor[0]);
  return k_end_part(&r, K_GENERAL_FIELD_COUNT);
}

int k_read_header_body(FILE *fp, FileHeader *vh) {
  short data_type = 0;
  int rc = k_probe_data_type(fp, &data_type);
  if (rc != K_OK)
    return rc;
  if (std::fseek(fp, 0, SEEK_SET) != 0)
    return K_SEEK_FAILED;
  KReaderState state{{1, {0, 0}}, K_OK, 0};
  const int kind = k_data_kind(data_type);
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
  std::memset(vh, 0, sizeof *vh);
  if (std::strcmp(code, "KORALIN1.0") != 0)
    return K_BAD_RECOGNITION_CODE;
  const int result = k_read_header_body(fp, vh);
  k_copy_missing_item(group, element);
  return result;
}
