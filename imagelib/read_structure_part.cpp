/*
 * Reads the fields of a structure record in index order, 0 to 32, through one RecordReader. Four
 * counts drive most of the list sizes: the dimension, the number of structures, and the component
 * numbers of TSE and NTSE, so these are read before the lists that depend on them. Each count
 * keeps its value and its validity apart, because a count may hold an assumed value that was never
 * read. Absent lists may get defaults, and k_discard_unless then settles many of the flags from
 * the validity of the counts.
 */
#include "read_fields.h"

// S * elements values: 1.0 for the first structure's elements and 2.0 for every later one.
static void k_default_parameter_vectors(RecordReader *r, float **list, std::int64_t s,
                                        std::int64_t elements) {
  // Everything is filled with 2.0 first and the first structure is then overwritten: 2 structures
  // of 3 elements give 1, 1, 1, 2, 2, 2, and a single structure gives only 1.0.
  k_default_reals(r, list, s * elements, 2.0f);
  // The fill can fail or leave no list, so both are checked before the pointer is used.
  if (r->rc != K_OK || *list == nullptr)
    return;
  // The second bound matters when s is 0 or negative: the list then has no room for even one
  // structure's elements.
  for (std::int64_t k = 0; k < elements && k < s * elements; ++k)
    (*list)[k] = 1.0f;
}

int k_read_structure_part(FILE *fp, StructureRecord *str, ReaderState *state) {
  RecordReader r = k_begin_record(fp, state);
  str->dimension_valid = k_short_field(&r, 0, &str->dimension);
  const int d = str->dimension;
  const std::int64_t d64 = d;
  const bool d_valid = str->dimension_valid;

  str->num_of_structures_valid = k_short_field(&r, 1, &str->num_of_structures);
  // One structure is assumed when the count is absent. Its flag stays 0, so the lists below are
  // sized for one structure while s_valid still says that nothing was read.
  if (r.rc == K_OK && !str->num_of_structures_valid)
    str->num_of_structures = 1;
  const std::int64_t s = str->num_of_structures;
  const bool s_valid = str->num_of_structures_valid;

  // One set of (d + 1) * d values per structure: 2 structures in dimension 3 take 2 * 4 * 3 = 24.
  // Three factors of short range can exceed 32 bits, hence the 64-bit operands.
  str->domain_valid = k_real_list_field(&r, 2, &str->domain, s * (d64 + 1) * d64);
  // The dimension alone decides about this default, since s is already 1 when the structure count
  // is absent.
  if (d_valid && !str->domain_valid)
    k_default_domain(&r, &str->domain, d, s);
  str->domain_valid = k_discard_unless(&r, &str->domain, str->domain_valid, d_valid);

  str->axis_label_valid = k_label_field(&r, 3, &str->axis_label, d);

  str->measurement_unit_valid = k_short_list_field(&r, 4, &str->measurement_unit, d);
  if (d_valid && !str->measurement_unit_valid)
    k_default_shorts(&r, &str->measurement_unit, d, 3);
  str->measurement_unit_valid =
      k_discard_unless(&r, &str->measurement_unit, str->measurement_unit_valid, d_valid);

  str->structure_label_valid = k_label_field(&r, 5, &str->structure_label, str->num_of_structures);

  // One int per structure. The default of 1 needs a structure count that was really read; the
  // assumed count of 1 does not bring it about.
  str->num_of_TSE_valid = k_int_list_field(&r, 6, &str->num_of_TSE, s);
  if (s_valid && !str->num_of_TSE_valid)
    k_default_ints(&r, &str->num_of_TSE, s, 1);
  str->num_of_TSE_valid = k_discard_unless(&r, &str->num_of_TSE, str->num_of_TSE_valid, s_valid);
  str->num_of_NTSE_valid = k_int_list_field(&r, 7, &str->num_of_NTSE, s);
  if (s_valid && !str->num_of_NTSE_valid)
    k_default_ints(&r, &str->num_of_NTSE, s, 1);
  str->num_of_NTSE_valid = k_discard_unless(&r, &str->num_of_NTSE, str->num_of_NTSE_valid, s_valid);

  str->num_of_components_in_TSE_valid = k_short_field(&r, 8, &str->num_of_components_in_TSE);
  str->num_of_components_in_NTSE_valid = k_short_field(&r, 9, &str->num_of_components_in_NTSE);
  // Both component counts are copied here because fields 10 to 13 and the bit fields at 17 and 21
  // are sized from them.
  const std::int64_t t = str->num_of_components_in_TSE;
  const std::int64_t n = str->num_of_components_in_NTSE;
  const bool t_valid = str->num_of_components_in_TSE_valid;
  const bool n_valid = str->num_of_components_in_NTSE_valid;
  str->TSE_measurement_unit_valid = k_short_list_field(&r, 10, &str->TSE_measurement_unit, t);
  str->NTSE_measurement_unit_valid = k_short_list_field(&r, 11, &str->NTSE_measurement_unit, n);

  // The defaults hold one value per TSE component, not one per structure and component.
  str->smallest_value_valid = k_real_list_field(&r, 12, &str->smallest_value, s * t);
  if ((t_valid || s_valid) && !str->smallest_value_valid)
    k_default_reals(&r, &str->smallest_value, t, 0.0f);
  // The list length is a product of both counts, so both must have been read for this step to be
  // given a true condition.
  str->smallest_value_valid =
      k_discard_unless(&r, &str->smallest_value, str->smallest_value_valid, t_valid && s_valid);
  str->largest_value_valid = k_real_list_field(&r, 13, &str->largest_value, s * t);
  if ((t_valid || s_valid) && !str->largest_value_valid)
    k_default_reals(&r, &str->largest_value, t, 32767.0f);
  str->largest_value_valid =
      k_discard_unless(&r, &str->largest_value, str->largest_value_valid, t_valid && s_valid);

  str->num_of_integers_in_TSE_valid = k_short_field(&r, 14, &str->num_of_integers_in_TSE);
  // Sized by the integer count of field 14, not by the component count t, which sizes the bit
  // fields of field 17 at two shorts per component.
  str->signed_bits_in_TSE_valid =
      k_short_list_field(&r, 15, &str->signed_bits_in_TSE, str->num_of_integers_in_TSE);
  if (str->num_of_integers_in_TSE_valid && !str->signed_bits_in_TSE_valid)
    k_default_shorts(&r, &str->signed_bits_in_TSE, str->num_of_integers_in_TSE, 0);
  str->signed_bits_in_TSE_valid =
      k_discard_unless(&r, &str->signed_bits_in_TSE, str->signed_bits_in_TSE_valid,
                       str->num_of_integers_in_TSE_valid);
  str->num_of_bits_in_TSE_valid = k_short_field(&r, 16, &str->num_of_bits_in_TSE);
  str->bit_fields_in_TSE_valid = k_short_list_field(&r, 17, &str->bit_fields_in_TSE, 2 * t);
  str->bit_fields_in_TSE_valid =
      k_discard_unless(&r, &str->bit_fields_in_TSE, str->bit_fields_in_TSE_valid, t_valid);

  // Fields 18 to 21 repeat the steps of fields 14 to 17 for NTSE, with n in place of t.
  str->num_of_integers_in_NTSE_valid = k_short_field(&r, 18, &str->num_of_integers_in_NTSE);
  str->signed_bits_in_NTSE_valid =
      k_short_list_field(&r, 19, &str->signed_bits_in_NTSE, str->num_of_integers_in_NTSE);
  if (str->num_of_integers_in_NTSE_valid && !str->signed_bits_in_NTSE_valid)
    k_default_shorts(&r, &str->signed_bits_in_NTSE, str->num_of_integers_in_NTSE, 0);
  str->signed_bits_in_NTSE_valid =
      k_discard_unless(&r, &str->signed_bits_in_NTSE, str->signed_bits_in_NTSE_valid,
                       str->num_of_integers_in_NTSE_valid);
  str->num_of_bits_in_NTSE_valid = k_short_field(&r, 20, &str->num_of_bits_in_NTSE);
  str->bit_fields_in_NTSE_valid = k_short_list_field(&r, 21, &str->bit_fields_in_NTSE, 2 * n);
  str->bit_fields_in_NTSE_valid =
      k_discard_unless(&r, &str->bit_fields_in_NTSE, str->bit_fields_in_NTSE_valid, n_valid);

  str->num_of_samples_valid = k_subscene_field(&r, 22, &str->num_of_samples, d);
  str->xysize_valid = k_reals_field(&r, 23, str->xysize, 2);
  // Depends on field 22: the number of locations is computed from the sample counts and the
  // dimension.
  str->loc_of_samples_valid =
      k_real_list_field(&r, 24, &str->loc_of_samples, k_location_count(d, str->num_of_samples));

  str->num_of_elements_valid = k_short_field(&r, 25, &str->num_of_elements);
  // As with the structure count, 1 is assumed without setting the flag. The value must be in place
  // before e is taken from it, because e sizes the next two lists.
  if (r.rc == K_OK && !str->num_of_elements_valid)
    str->num_of_elements = 1;
  const std::int64_t e = str->num_of_elements;
  str->description_of_element_valid = k_short_list_field(&r, 26, &str->description_of_element, e);
  // No count validity is asked for here, since e has a usable value even when field 25 is absent:
  // the default is then a single 1.
  if (!str->description_of_element_valid)
    k_default_shorts(&r, &str->description_of_element, e, 1);

  str->parameter_vectors_valid = k_real_list_field(&r, 27, &str->parameter_vectors, s * e);
  // Made anew when S is valid and the list is not, and when the list is valid although S is not.
  if (s_valid != static_cast<bool>(str->parameter_vectors_valid))
    k_default_parameter_vectors(&r, &str->parameter_vectors, s, e);
  // A list made for an assumed structure count must not pass for one that was read, so its flag is
  // cleared.
  if (r.rc == K_OK && !s_valid)
    str->parameter_vectors_valid = 0;

  str->min_max_coordinates_valid =
      k_real_list_field(&r, 28, &str->min_max_coordinates, s * d64 * 2);
  str->min_max_coordinates_valid = k_discard_unless(
      &r, &str->min_max_coordinates, str->min_max_coordinates_valid, d_valid && s_valid);

  // This and the next two lists hold one value per structure and fall back to zeros when the
  // structure count was read.
  str->volume_valid = k_real_list_field(&r, 29, &str->volume, s);
  if (s_valid && !str->volume_valid)
    k_default_reals(&r, &str->volume, s, 0.0f);
  str->volume_valid = k_discard_unless(&r, &str->volume, str->volume_valid, s_valid);
  str->surface_area_valid = k_real_list_field(&r, 30, &str->surface_area, s);
  if (s_valid && !str->surface_area_valid)
    k_default_reals(&r, &str->surface_area, s, 0.0f);
  str->surface_area_valid =
      k_discard_unless(&r, &str->surface_area, str->surface_area_valid, s_valid);
  str->rate_of_change_volume_valid = k_real_list_field(&r, 31, &str->rate_of_change_volume, s);
  if (s_valid && !str->rate_of_change_volume_valid)
    k_default_reals(&r, &str->rate_of_change_volume, s, 0.0f);
  str->rate_of_change_volume_valid =
      k_discard_unless(&r, &str->rate_of_change_volume, str->rate_of_change_volume_valid, s_valid);

  str->description_valid = k_alloc_text_field(&r, 32, &str->description);
  // The field count comes from the table entry for this kind, not from the last index used above.
  return k_end_record(&r, k_data_kinds[K_KIND_STRUCTURE].field_count);
}
