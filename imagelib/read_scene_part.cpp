/*
 * Reads the fields of a scene in fixed order, indices 0 to 18, through one RecordReader that
 * carries the error state from call to call. Counts come before the lists they size, so fields
 * cannot be reordered freely. Several lists share a pattern: read the list, fill in a default if
 * it is absent although its count was read, then pass it through k_discard_unless together with
 * the validity of that count.
 */
#include "read_fields.h"

int k_read_scene_part(FILE *fp, SceneRecord *scn, ReaderState *state) {
  RecordReader r = k_begin_record(fp, state);
  scn->dimension_valid = k_short_field(&r, 0, &scn->dimension);
  const int d = scn->dimension;
  const std::int64_t d64 = d;

  // The count is formed in 64 bits: dimension 3 gives 3 * 4 = 12 values.
  scn->domain_valid = k_real_list_field(&r, 1, &scn->domain, d64 * (d64 + 1));
  if (scn->dimension_valid && !scn->domain_valid)
    k_default_domain(&r, &scn->domain, d, 1);
  scn->domain_valid = k_discard_unless(&r, &scn->domain, scn->domain_valid, scn->dimension_valid);

  scn->axis_label_valid = k_label_field(&r, 2, &scn->axis_label, d);

  scn->measurement_unit_valid = k_short_list_field(&r, 3, &scn->measurement_unit, d);
  if (scn->dimension_valid && !scn->measurement_unit_valid)
    k_default_shorts(&r, &scn->measurement_unit, d, 3);
  scn->measurement_unit_valid = k_discard_unless(&r, &scn->measurement_unit,
                                                 scn->measurement_unit_valid, scn->dimension_valid);

  scn->num_of_density_values_valid = k_short_field(&r, 4, &scn->num_of_density_values);
  // This count sizes fields 5 to 7 and, doubled, field 11, so it has to be read before them.
  const std::int64_t n = scn->num_of_density_values;
  const bool n_valid = scn->num_of_density_values_valid;
  scn->density_measurement_unit_valid =
      k_short_list_field(&r, 5, &scn->density_measurement_unit, n);

  scn->smallest_density_value_valid = k_real_list_field(&r, 6, &scn->smallest_density_value, n);
  if (n_valid && !scn->smallest_density_value_valid)
    k_default_reals(&r, &scn->smallest_density_value, n, 0.0f);
  scn->smallest_density_value_valid = k_discard_unless(&r, &scn->smallest_density_value,
                                                       scn->smallest_density_value_valid, n_valid);

  scn->largest_density_value_valid = k_real_list_field(&r, 7, &scn->largest_density_value, n);
  if (n_valid && !scn->largest_density_value_valid)
    k_default_reals(&r, &scn->largest_density_value, n, 32767.0f);
  scn->largest_density_value_valid =
      k_discard_unless(&r, &scn->largest_density_value, scn->largest_density_value_valid, n_valid);

  scn->num_of_integers_valid = k_short_field(&r, 8, &scn->num_of_integers);
  scn->signed_bits_valid = k_short_list_field(&r, 9, &scn->signed_bits, scn->num_of_integers);
  if (scn->num_of_integers_valid && !scn->signed_bits_valid)
    k_default_shorts(&r, &scn->signed_bits, scn->num_of_integers, 0);
  scn->signed_bits_valid =
      k_discard_unless(&r, &scn->signed_bits, scn->signed_bits_valid, scn->num_of_integers_valid);

  scn->num_of_bits_valid = k_short_field(&r, 10, &scn->num_of_bits);
  // Two shorts per density value. This list has no default, so an absent one goes straight to the
  // discard step.
  scn->bit_fileds_valid = k_short_list_field(&r, 11, &scn->bit_fileds, 2 * n);
  scn->bit_fileds_valid = k_discard_unless(&r, &scn->bit_fileds, scn->bit_fileds_valid, n_valid);

  scn->layout_code_1_valid = k_short_field(&r, 12, &scn->layout_code_1);
  // The default is stored only while no error is pending, and the flag stays 0, so a caller can
  // tell an assumed 2 from one that was read.
  if (r.rc == K_OK && !scn->layout_code_1_valid)
    scn->layout_code_1 = 2;
  scn->layout_code_2_valid = k_short_field(&r, 13, &scn->layout_code_2);
  if (r.rc == K_OK && !scn->layout_code_2_valid)
    scn->layout_code_2 = 1;

  scn->xysize_valid = k_shorts_field(&r, 14, scn->xysize, 2);
  scn->num_of_subscenes_valid = k_subscene_field(&r, 15, &scn->num_of_subscenes, d);
  scn->xypixsz_valid = k_reals_field(&r, 16, scn->xypixsz, 2);
  // Must follow field 15, because the number of locations is worked out from the subscene counts
  // just read.
  scn->loc_of_subscenes_valid =
      k_real_list_field(&r, 17, &scn->loc_of_subscenes, k_location_count(d, scn->num_of_subscenes));
  scn->description_valid = k_alloc_text_field(&r, 18, &scn->description);
  return k_end_record(&r, k_data_kinds[K_KIND_SCENE].field_count);
}
