/*
 * Writes the part that all kinds of header share: the fixed opening items, then 32 dictionary
 * fields in groups 0008 to 0028. k_write_general_part sets length_position and group_bytes to
 * match what the opening has put in the file, and each k_close_group call then ends one group and
 * starts the next. Dates and times are normalised, and lookup data is checked against its
 * descriptor, before they reach the field writers. Group 0028 is left open at the end; the first
 * k_close_group call of the kind groups ends it.
 */
#include "write_fields.h"

#include <cstdint>
#include <cstring>

namespace {

// The fixed start of every header: group 0000 with (0000,0001), and the length item and
// (0008,0001) of group 0008. The two "bytes to the end" values stay 0 until the file is closed.
int write_opening(FILE *fp) {
  // Each item takes 12 bytes: two 16-bit tag numbers, a 32-bit length of 4 and a 32-bit value. The
  // four items fill 48 bytes, so the first dictionary field starts at offset 48.
  struct Fixed {
    std::uint16_t group, element;
    std::uint32_t value;
  };
  // The value 12 is the size of what follows the length item in group 0000, that is (0000,0001)
  // alone. The length of group 0008 is not known yet and starts as 0.
  const Fixed items[4] = {
      {0x0000, 0x0000, 12}, {0x0000, 0x0001, 0}, {0x0008, 0x0000, 0}, {0x0008, 0x0001, 0}};
  if (std::fseek(fp, 0, SEEK_SET) != 0)
    return K_SEEK_FAILED;
  for (const Fixed &item : items) {
    // Tag and value go out in separate calls because k_write_values is given one unit size: 2 for
    // the tag numbers, 4 for the length and value.
    const std::uint16_t tag[2] = {item.group, item.element};
    const std::uint32_t length_and_value[2] = {4, item.value};
    if (k_write_values(tag, 2, 2, fp) != 2 || k_write_values(length_and_value, 4, 2, fp) != 2)
      return K_SHORT_WRITE;
  }
  return K_OK;
}

// A date or time as written: digits and separators only. A text read back from a file of ours
// ends in the space that padded it to an even length; that space is dropped first, or it would
// become a '0' digit and change the value.
int write_digits_field(FILE *fp, WriterState *state, int valid, const char *text, char separator) {
  // At most 14 characters are taken; the zeroed last byte ends the text.
  char trimmed[15] = {};
  std::size_t length = strnlen(text, sizeof trimmed - 1);
  std::memcpy(trimmed, text, length);
  // The 7 characters "9:05:30" come back as 8 with the padding, which would turn into "9:05:300".
  // A leading space is kept and becomes '0'.
  if (length > 0 && length % 2 == 0 && trimmed[length - 1] == ' ')
    trimmed[length - 1] = '\0';
  char digits[20];
  k_normalise_digits(trimmed, digits, separator);
  return k_write_text_field(fp, state, valid, digits);
}

// Lookup data of one colour: as many values as the descriptor's first value, and only with a
// valid descriptor.
int write_lookup_field(FILE *fp, WriterState *state, int descriptor_valid, const short *descriptor,
                       int lookup_valid, const short *lookup, const char *storage_message,
                       const char *flag_message) {
  // Without a valid descriptor its first value is not used as a count. The field is passed on with
  // flag 0 and count 0, which still uses up its dictionary entry.
  if (!descriptor_valid) {
    if (lookup_valid)
      k_print_fatal_error("KWriteHeader", flag_message, 0);
    return k_write_short_list_field(fp, state, 0, lookup, 0);
  }
  // A first value of 0 asks for no data, so a null lookup is accepted then.
  if (lookup_valid && descriptor[0] != 0 && lookup == nullptr)
    k_print_fatal_error("KWriteHeader", storage_message, 0);
  return k_write_short_list_field(fp, state, lookup_valid, lookup, descriptor[0]);
}

} // namespace

int k_write_general_part(FILE *fp, const GeneralRecord *gen, WriterState *state) {
  int rc = write_opening(fp);
  if (rc != K_OK)
    return rc;
  // Offset of the value of (0008,0000): two items of 12 bytes, then its 4 bytes of tag and 4 of
  // length, 24 + 8 = 32. It has to change together with write_opening.
  state->length_position = 32;
  state->group_bytes = 12; // the (0008,0001) item
  // The chain below runs left to right and stops at the first nonzero rc, which relies on K_OK
  // being 0. A field added or moved here needs its dictionary entry at the same place, or the
  // fields after it get the wrong entries.
  WriterState *s = state;
  // Field by field in dictionary order; the groups open before fields 10, 14, 16, 22 and 24.
  if ((rc = k_write_text_field(fp, s, gen->recognition_code_valid, gen->recognition_code)) ||
      (rc = write_digits_field(fp, s, gen->date_valid, gen->date, '.')) ||
      (rc = write_digits_field(fp, s, gen->time_valid, gen->time, ':')) ||
      (rc = k_write_short_field(fp, s, gen->data_type_valid, gen->data_type)) ||
      (rc = k_write_text_field(fp, s, gen->identifying_code_valid, gen->identifying_code)) ||
      (rc = k_write_text_field(fp, s, gen->identifying_text_1_valid, gen->identifying_text_1)) ||
      (rc = k_write_text_field(fp, s, gen->identifying_text_2_valid, gen->identifying_text_2)) ||
      (rc = k_write_text_field(fp, s, gen->identifying_text_3_valid, gen->identifying_text_3)) ||
      (rc = k_write_text_field(fp, s, gen->identifying_text_4_valid, gen->identifying_text_4)) ||
      (rc = k_write_text_field(fp, s, gen->identifying_text_5_valid, gen->identifying_text_5)) ||
      (rc = k_close_group(fp, &s->length_position, &s->group_bytes, 0x0009)) ||
      (rc = k_write_text_field(fp, s, gen->private_text_1_valid, gen->private_text_1)) ||
      (rc = k_write_text_field(fp, s, gen->private_text_2_valid, gen->private_text_2)) ||
      (rc = k_write_text_field(fp, s, gen->private_string_1_valid, gen->private_string_1)) ||
      (rc = k_write_text_field(fp, s, gen->private_string_2_valid, gen->private_string_2)) ||
      (rc = k_close_group(fp, &s->length_position, &s->group_bytes, 0x0010)) ||
      (rc = k_write_text_field(fp, s, gen->patient_text_1_valid, gen->patient_text_1)) ||
      (rc = k_write_text_field(fp, s, gen->patient_text_2_valid, gen->patient_text_2)) ||
      (rc = k_close_group(fp, &s->length_position, &s->group_bytes, 0x0018)) ||
      (rc = k_write_real_field(fp, s, gen->acquisition_value_1_valid, gen->acquisition_value_1)) ||
      (rc = k_write_real_list_field(fp, s, gen->kvp_valid, gen->kvp, 2)) ||
      (rc = k_write_real_field(fp, s, gen->acquisition_value_2_valid, gen->acquisition_value_2)) ||
      (rc = k_write_real_field(fp, s, gen->acquisition_value_3_valid, gen->acquisition_value_3)) ||
      (rc = k_write_text_field(fp, s, gen->acquisition_string_valid, gen->acquisition_string)) ||
      (rc = k_write_real_field(fp, s, gen->acquisition_value_4_valid, gen->acquisition_value_4)) ||
      (rc = k_close_group(fp, &s->length_position, &s->group_bytes, 0x0020)) ||
      (rc = k_write_text_field(fp, s, gen->relationship_code_1_valid, gen->relationship_code_1)) ||
      (rc = k_write_text_field(fp, s, gen->relationship_code_2_valid, gen->relationship_code_2)) ||
      (rc = k_close_group(fp, &s->length_position, &s->group_bytes, 0x0028)) ||
      (rc = k_write_short_list_field(fp, s, gen->gray_descriptor_valid, gen->gray_descriptor, 3)) ||
      (rc = k_write_short_list_field(fp, s, gen->red_descriptor_valid, gen->red_descriptor, 3)) ||
      (rc = k_write_short_list_field(fp, s, gen->green_descriptor_valid, gen->green_descriptor,
                                     3)) ||
      (rc = k_write_short_list_field(fp, s, gen->blue_descriptor_valid, gen->blue_descriptor, 3)))
    return rc;
  // The lookup fields use entries 28 to 31, in the colour order of the descriptors, and leave the
  // position at 32 for the first field of the header's own kind.
  if ((rc = write_lookup_field(fp, s, gen->gray_descriptor_valid, gen->gray_descriptor,
                               gen->gray_lookup_data_valid, gen->gray_lookup_data,
                               "gen->gray_lookup_data should not be NULL.",
                               "gen->gray_descriptor_valid should be 1.")) ||
      (rc = write_lookup_field(fp, s, gen->red_descriptor_valid, gen->red_descriptor,
                               gen->red_lookup_data_valid, gen->red_lookup_data,
                               "gen->red_lookup_data should not be NULL.",
                               "gen->red_descriptor_valid should be 1.")) ||
      (rc = write_lookup_field(fp, s, gen->green_descriptor_valid, gen->green_descriptor,
                               gen->green_lookup_data_valid, gen->green_lookup_data,
                               "gen->green_lookup_data should not be NULL.",
                               "gen->green_descriptor_valid should be 1.")) ||
      (rc = write_lookup_field(fp, s, gen->blue_descriptor_valid, gen->blue_descriptor,
                               gen->blue_lookup_data_valid, gen->blue_lookup_data,
                               "gen->blue_lookup_data should not be NULL.",
                               "gen->blue_descriptor_valid should be 1.")))
    return rc;
  return K_OK;
}
