/*
 * Reads the 32 general fields, which come first in the dictionary of every data kind, in the order
 * the forward-only item search needs. Each flag is stored just as its field reader returns it;
 * unlike the display reader, this one applies no defaults or discards of its own. Only the four
 * lookup lists depend on earlier fields, the descriptors. After a failure the remaining calls read
 * nothing and return flag 0, so rc needs no test between them.
 */
#include "read_fields.h"

int k_read_general_part(FILE *fp, GeneralRecord *gen, ReaderState *state) {
  RecordReader r = k_begin_record(fp, state);
  gen->recognition_code_valid = k_text_field(&r, 0, gen->recognition_code, 80);
  gen->date_valid = k_text_field(&r, 1, gen->date, 15);
  gen->time_valid = k_text_field(&r, 2, gen->time, 15);
  gen->data_type_valid = k_short_field(&r, 3, &gen->data_type);
  // The size includes the terminator: 10 keeps at most 9 characters.
  gen->identifying_code_valid = k_text_field(&r, 4, gen->identifying_code, 10);
  gen->identifying_text_1_valid = k_text_field(&r, 5, gen->identifying_text_1, 80);
  gen->identifying_text_2_valid = k_text_field(&r, 6, gen->identifying_text_2, 80);
  gen->identifying_text_3_valid = k_text_field(&r, 7, gen->identifying_text_3, 80);
  gen->identifying_text_4_valid = k_text_field(&r, 8, gen->identifying_text_4, 80);
  gen->identifying_text_5_valid = k_text_field(&r, 9, gen->identifying_text_5, 80);
  gen->private_text_1_valid = k_text_field(&r, 10, gen->private_text_1, 80);
  gen->private_text_2_valid = k_text_field(&r, 11, gen->private_text_2, 80);
  // Texts without a fixed size become heap blocks held by the record, null when absent or empty.
  gen->private_string_1_valid = k_alloc_text_field(&r, 12, &gen->private_string_1);
  gen->private_string_2_valid = k_alloc_text_field(&r, 13, &gen->private_string_2);
  gen->patient_text_1_valid = k_text_field(&r, 14, gen->patient_text_1, 80);
  gen->patient_text_2_valid = k_text_field(&r, 15, gen->patient_text_2, 80);
  gen->acquisition_value_1_valid = k_real_field(&r, 16, &gen->acquisition_value_1);
  // An empty item leaves -1.0 in both places, whereas the single reals around it become 0.0.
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
  // A red_descriptor[0] of 256 allocates 256 values; if the item holds only 200, the last 56 are
  // -1 and the item is noted in the report.
  gen->red_lookup_data_valid =
      k_short_list_field(&r, 29, &gen->red_lookup_data, gen->red_descriptor[0]);
  gen->green_lookup_data_valid =
      k_short_list_field(&r, 30, &gen->green_lookup_data, gen->green_descriptor[0]);
  gen->blue_lookup_data_valid =
      k_short_list_field(&r, 31, &gen->blue_lookup_data, gen->blue_descriptor[0]);
  // On success the position moves on by 32, to the first field of the part record.
  return k_end_record(&r, K_GENERAL_FIELD_COUNT);
}
