/*
 * Reads the 17 fields of a display record in field order, which the forward-only item search
 * needs. Each count is read before the lists it sizes. Some missing fields then get a default
 * while their flag stays 0, so a caller can still tell a default from a value in the file. A
 * failure stays in r.rc, makes the remaining field reads do nothing and is returned at the end.
 */
#include "read_fields.h"

#include <cstdlib>

int k_read_display_part(FILE *fp, DisplayRecord *dsp, ReaderState *state) {
  RecordReader r = k_begin_record(fp, state);
  dsp->dimension_valid = k_short_field(&r, 0, &dsp->dimension);

  dsp->measurement_unit_valid = k_shorts_field(&r, 1, dsp->measurement_unit, 2);
  // A flag of 0 also comes back after a failure, so rc is tested too: the default is for a missing
  // value, not for a failed read.
  if (r.rc == K_OK && !dsp->measurement_unit_valid)
    dsp->measurement_unit[0] = dsp->measurement_unit[1] = 3;

  dsp->num_of_elems_valid = k_short_field(&r, 2, &dsp->num_of_elems);
  const std::int64_t n = dsp->num_of_elems;
  const bool n_valid = dsp->num_of_elems_valid;
  dsp->smallest_value_valid = k_real_list_field(&r, 3, &dsp->smallest_value, n);
  // k_default_reals tests rc itself. The list's flag stays 0, so the discard below leaves the new
  // default list alone.
  if (n_valid && !dsp->smallest_value_valid)
    k_default_reals(&r, &dsp->smallest_value, n, 0.0f);
  dsp->smallest_value_valid =
      k_discard_unless(&r, &dsp->smallest_value, dsp->smallest_value_valid, n_valid);
  // The largest values have a default but are kept without a valid count.
  dsp->largest_value_valid = k_real_list_field(&r, 4, &dsp->largest_value, n);
  if (n_valid && !dsp->largest_value_valid)
    k_default_reals(&r, &dsp->largest_value, n, 32767.0f);

  dsp->num_of_integers_valid = k_short_field(&r, 5, &dsp->num_of_integers);
  dsp->signed_bits_valid = k_short_list_field(&r, 6, &dsp->signed_bits, dsp->num_of_integers);
  if (dsp->num_of_integers_valid && !dsp->signed_bits_valid)
    k_default_shorts(&r, &dsp->signed_bits, dsp->num_of_integers, 0);
  dsp->signed_bits_valid =
      k_discard_unless(&r, &dsp->signed_bits, dsp->signed_bits_valid, dsp->num_of_integers_valid);

  dsp->num_of_bits_valid = k_short_field(&r, 7, &dsp->num_of_bits);
  // Two values per element: num_of_elems 3 asks for 6. A negative count leaves the list null.
  dsp->bit_fields_valid = k_short_list_field(&r, 8, &dsp->bit_fields, 2 * n);
  dsp->bit_fields_valid = k_discard_unless(&r, &dsp->bit_fields, dsp->bit_fields_valid, n_valid);

  dsp->layout_code_1_valid = k_short_field(&r, 9, &dsp->layout_code_1);
  if (r.rc == K_OK && !dsp->layout_code_1_valid)
    dsp->layout_code_1 = 2;
  dsp->layout_code_2_valid = k_short_field(&r, 10, &dsp->layout_code_2);
  if (r.rc == K_OK && !dsp->layout_code_2_valid)
    dsp->layout_code_2 = 1;

  dsp->num_of_images_valid = k_short_field(&r, 11, &dsp->num_of_images);
  dsp->xysize_valid = k_shorts_field(&r, 12, dsp->xysize, 2);
  dsp->xypixsz_valid = k_reals_field(&r, 13, dsp->xypixsz, 2);
  if (r.rc == K_OK && !dsp->xypixsz_valid)
    dsp->xypixsz[0] = dsp->xypixsz[1] = 1.0f;

  dsp->label_valid = k_alloc_text_field(&r, 14, &dsp->label);
  // The label is kept only with a valid dimension; free accepts the null of an absent label.
  if (r.rc == K_OK && !dsp->dimension_valid) {
    std::free(dsp->label);
    dsp->label = nullptr;
    dsp->label_valid = 0;
  }

  dsp->pv_valid = k_short_list_field(&r, 15, &dsp->pv, dsp->num_of_images);
  dsp->pv_valid = k_discard_unless(&r, &dsp->pv, dsp->pv_valid, dsp->num_of_images_valid);
  dsp->description_valid = k_alloc_text_field(&r, 16, &dsp->description);
  return k_end_record(&r, k_data_kinds[K_KIND_DISPLAY].field_count);
}
