/*
 * Writes the display group of a header: closes the group before it, then writes 17 fields in the
 * order of their dictionary entries. Each field writer takes the next entry from the shared
 * WriterState, so a field that is not valid is still passed on with its flag, to keep the later
 * ones aligned. Lists whose length is given by another field have their flag settled by
 * k_dependent_list_flag first. The first nonzero code ends the writing and is returned.
 */
#include "write_fields.h"

int k_write_display_part(FILE *fp, const DisplayRecord *dsp, WriterState *state) {
  WriterState *s = state;
  // The counts are read whether or not they are valid; the flags nv, iv and pv decide below if the
  // lists that depend on them keep their own flags.
  const int n = dsp->num_of_elems;
  const int nv = dsp->num_of_elems_valid;
  const int iv = dsp->num_of_integers_valid;
  // This is the flag of num_of_images, not the list dsp->pv that depends on it.
  const int pv = dsp->num_of_images_valid;
  int rc = k_close_group(fp, &s->length_position, &s->group_bytes,
                         k_data_kinds[K_KIND_DISPLAY].part_group);
  if (rc != K_OK)
    return rc;
  if ((rc = k_write_short_field(fp, s, dsp->dimension_valid, dsp->dimension)) ||
      (rc = k_write_short_list_field(fp, s, dsp->measurement_unit_valid, dsp->measurement_unit,
                                     2)) ||
      (rc = k_write_short_field(fp, s, nv, dsp->num_of_elems)))
    return rc;
  // nv is both the condition and the value to report; the report is reached only when nv is 0, so
  // it shows 0.
  int flag = k_dependent_list_flag(nv, dsp->smallest_value_valid, dsp->smallest_value,
                                   "dsp->smallest_value should not be NULL.",
                                   "dsp->num_of_elems_valid should be 1.", nv);
  if ((rc = k_write_real_list_field(fp, s, flag, dsp->smallest_value, n)))
    return rc;
  flag = k_dependent_list_flag(nv, dsp->largest_value_valid, dsp->largest_value,
                               "dsp->largest_value should not be NULL.",
                               "dsp->num_of_elems_valid should be 1.", nv);
  if ((rc = k_write_real_list_field(fp, s, flag, dsp->largest_value, n)) ||
      (rc = k_write_short_field(fp, s, iv, dsp->num_of_integers)))
    return rc;
  flag = k_dependent_list_flag(iv, dsp->signed_bits_valid, dsp->signed_bits,
                               "dsp->signed_bits should not be NULL.",
                               "dsp->num_of_integers_valid should be 1.", iv);
  if ((rc = k_write_short_list_field(fp, s, flag, dsp->signed_bits, dsp->num_of_integers)) ||
      (rc = k_write_short_field(fp, s, dsp->num_of_bits_valid, dsp->num_of_bits)))
    return rc;
  // Each element has two shorts here, so 3 elements give 6 values.
  flag = k_dependent_list_flag(nv, dsp->bit_fields_valid, dsp->bit_fields,
                               "dsp->bit_fields should not be NULL.",
                               "dsp->num_of_elems_valid should be 1.", nv);
  if ((rc = k_write_short_list_field(fp, s, flag, dsp->bit_fields, 2 * n)) ||
      (rc = k_write_short_field(fp, s, dsp->layout_code_1_valid, dsp->layout_code_1)) ||
      (rc = k_write_short_field(fp, s, dsp->layout_code_2_valid, dsp->layout_code_2)) ||
      (rc = k_write_short_field(fp, s, pv, dsp->num_of_images)) ||
      (rc = k_write_short_list_field(fp, s, dsp->xysize_valid, dsp->xysize, 2)) ||
      (rc = k_write_real_list_field(fp, s, dsp->xypixsz_valid, dsp->xypixsz, 2)) ||
      (rc = k_write_text_field(fp, s, dsp->label_valid, dsp->label)))
    return rc;
  flag = k_dependent_list_flag(pv, dsp->pv_valid, dsp->pv, "dsp->pv should not be NULL.",
                               "dsp->num_of_images_valid should be 1.", pv);
  if ((rc = k_write_short_list_field(fp, s, flag, dsp->pv, dsp->num_of_images)) ||
      (rc = k_write_text_field(fp, s, dsp->description_valid, dsp->description)))
    return rc;
  return K_OK;
}
