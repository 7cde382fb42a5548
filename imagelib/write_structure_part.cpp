/*
 * Writes the structure part of a header, one field after another, to the stream fp. Each list is
 * checked first, either for its storage alone or also against the count it depends on, and is then
 * handed to a field writer with a valid flag, a pointer and an element count. All writers share
 * the caller's WriterState, so the sequence of calls is the sequence of fields in the output. The
 * first nonzero code ends the function and is returned, and the fields after it are not attempted.
 */
#include "write_fields.h"

int k_write_structure_part(FILE *fp, const StructureRecord *str, WriterState *state) {
  WriterState *s = state;
  // Counts are products of three 16-bit fields, which pass the range of int: 64 bits, as read.
  const std::int64_t d = str->dimension;
  const int dv = str->dimension_valid;
  // Counts per structure take one structure, and one element, when the count is absent.
  const std::int64_t count_s = str->num_of_structures_valid ? str->num_of_structures : 1;
  const std::int64_t count_e = str->num_of_elements_valid ? str->num_of_elements : 1;
  // Widened here so that later products such as 2 * t are computed in 64 bits. The value is read
  // even when its flag is 0, so each use below goes together with a flag derived from tv.
  const std::int64_t t = str->num_of_components_in_TSE;
  const int tv = str->num_of_components_in_TSE_valid;
  const std::int64_t n = str->num_of_components_in_NTSE;
  const int nv = str->num_of_components_in_NTSE_valid;
  const int itv = str->num_of_integers_in_TSE_valid;
  const int inv = str->num_of_integers_in_NTSE_valid;
  // Comes before the first field because the field writers work on the same state. The position
  // and byte count go in by address, so the call can change them for the fields that follow.
  int rc = k_close_group(fp, &s->length_position, &s->group_bytes,
                         k_data_kinds[K_KIND_STRUCTURE].part_group);
  if (rc != K_OK)
    return rc;
  // Each call assigns rc inside the || chain, which stops at the first nonzero value, so rc holds
  // the code of the call that failed. This relies on K_OK being 0.
  if ((rc = k_write_short_field(fp, s, dv, str->dimension)) ||
      (rc = k_write_short_field(fp, s, str->num_of_structures_valid, str->num_of_structures)))
    return rc;
  // The list's own valid flag is not enough here: its length comes from dimension, so dv goes in
  // as the condition and again as the value to report. The result, not domain_valid, is what the
  // writer receives.
  int flag =
      k_dependent_list_flag(dv, str->domain_valid, str->domain, "str->domain should not be NULL.",
                            "str->dimension_valid should be 1.", dv);
  // Each structure takes d * (d + 1) values: with 2 structures in 3 dimensions, 2 * 3 * 4 = 24.
  // count_s comes first and is 64 bits wide, so no step of the product is done in int.
  if ((rc = k_write_real_list_field(fp, s, flag, str->domain, count_s * d * (d + 1))))
    return rc;
  flag = k_dependent_list_flag(dv, str->axis_label_valid, str->axis_label,
                               "str->axis_label should not be NULL.",
                               "str->dimension_valid should be 1.", dv);
  // One label per dimension, so the count is the field itself and needs no widening.
  if ((rc = k_write_label_field(fp, s, flag, str->axis_label, str->dimension)))
    return rc;
  flag = k_dependent_list_flag(dv, str->measurement_unit_valid, str->measurement_unit,
                               "str->measurement_unit should not be NULL.",
                               "str->dimension_valid should be 1.", dv);
  if ((rc = k_write_short_list_field(fp, s, flag, str->measurement_unit, d)))
    return rc;
  // Lists counted by structures need no dependent flag: count_s falls back to 1, so a count exists
  // even when num_of_structures is absent. Only the storage is checked, and the list's own flag
  // goes to the writer.
  k_check_list_storage(str->structure_label_valid, str->structure_label,
                       "str->structure_label should not be NULL.");
  // The cast loses nothing, since count_s is either a 16-bit field or 1.
  if ((rc = k_write_label_field(fp, s, str->structure_label_valid, str->structure_label,
                                static_cast<int>(count_s))))
    return rc;
  k_check_list_storage(str->num_of_TSE_valid, str->num_of_TSE,
                       "str->num_of_TSE should not be NULL.");
  if ((rc = k_write_int_list_field(fp, s, str->num_of_TSE_valid, str->num_of_TSE, count_s)))
    return rc;
  k_check_list_storage(str->num_of_NTSE_valid, str->num_of_NTSE,
                       "str->num_of_NTSE should not be NULL.");
  // Both component counts are written before the lists measured by them, the units just below and
  // the bit fields further down.
  if ((rc = k_write_int_list_field(fp, s, str->num_of_NTSE_valid, str->num_of_NTSE, count_s)) ||
      (rc = k_write_short_field(fp, s, tv, str->num_of_components_in_TSE)) ||
      (rc = k_write_short_field(fp, s, nv, str->num_of_components_in_NTSE)))
    return rc;
  flag = k_dependent_list_flag(tv, str->TSE_measurement_unit_valid, str->TSE_measurement_unit,
                               "str->TSE_measurement_unit should not be NULL.",
                               "str->num_of_components_in_TSE_valid should be 1.", tv);
  if ((rc = k_write_short_list_field(fp, s, flag, str->TSE_measurement_unit, t)))
    return rc;
  flag = k_dependent_list_flag(nv, str->NTSE_measurement_unit_valid, str->NTSE_measurement_unit,
                               "str->NTSE_measurement_unit should not be NULL.",
                               "str->num_of_components_in_NTSE_valid should be 1.", nv);
  if ((rc = k_write_short_list_field(fp, s, flag, str->NTSE_measurement_unit, n)))
    return rc;
  // The value ranges need both counts; the report carries the TSE flag, which is 1 when it is
  // num_of_structures that is absent.
  const int ranges_counted = tv && str->num_of_structures_valid;
  // Uses the field itself and not count_s, because ranges_counted already asks for a valid
  // num_of_structures and no default of 1 applies. The 64-bit t widens the product: 2 structures
  // of 5 components give 10 smallest and 10 largest values.
  const std::int64_t ranges = str->num_of_structures * t;
  flag = k_dependent_list_flag(ranges_counted, str->smallest_value_valid, str->smallest_value,
                               "str->smallest_value should not be NULL.",
                               "str->num_of_components_in_TSE_valid should be 1.", tv);
  if ((rc = k_write_real_list_field(fp, s, flag, str->smallest_value, ranges)))
    return rc;
  flag = k_dependent_list_flag(ranges_counted, str->largest_value_valid, str->largest_value,
                               "str->largest_value should not be NULL.",
                               "str->num_of_components_in_TSE_valid should be 1.", tv);
  if ((rc = k_write_real_list_field(fp, s, flag, str->largest_value, ranges)) ||
      (rc = k_write_short_field(fp, s, itv, str->num_of_integers_in_TSE)))
    return rc;
  // The sign list is measured by the number of integers, not of components, so it hangs on itv
  // where the bit fields below hang on tv.
  flag = k_dependent_list_flag(itv, str->signed_bits_in_TSE_valid, str->signed_bits_in_TSE,
                               "str->signed_bits_in_TSE should not be NULL.",
                               "str->num_of_integers_in_TSE_valid should be 1.", itv);
  if ((rc = k_write_short_list_field(fp, s, flag, str->signed_bits_in_TSE,
                                     str->num_of_integers_in_TSE)) ||
      (rc = k_write_short_field(fp, s, str->num_of_bits_in_TSE_valid, str->num_of_bits_in_TSE)))
    return rc;
  flag = k_dependent_list_flag(tv, str->bit_fields_in_TSE_valid, str->bit_fields_in_TSE,
                               "str->bit_fields_in_TSE should not be NULL.",
                               "str->num_of_components_in_TSE_valid should be 1.", tv);
  // Two shorts per component: 5 components give 10 entries.
  if ((rc = k_write_short_list_field(fp, s, flag, str->bit_fields_in_TSE, 2 * t)) ||
      (rc = k_write_short_field(fp, s, inv, str->num_of_integers_in_NTSE)))
    return rc;
  flag = k_dependent_list_flag(inv, str->signed_bits_in_NTSE_valid, str->signed_bits_in_NTSE,
                               "str->signed_bits_in_NTSE should not be NULL.",
                               "str->num_of_integers_in_NTSE_valid should be 1.", inv);
  if ((rc = k_write_short_list_field(fp, s, flag, str->signed_bits_in_NTSE,
                                     str->num_of_integers_in_NTSE)) ||
      (rc = k_write_short_field(fp, s, str->num_of_bits_in_NTSE_valid, str->num_of_bits_in_NTSE)))
    return rc;
  flag = k_dependent_list_flag(nv, str->bit_fields_in_NTSE_valid, str->bit_fields_in_NTSE,
                               "str->bit_fields_in_NTSE should not be NULL.",
                               "str->num_of_components_in_NTSE_valid should be 1.", nv);
  // The same pairing as for the TSE bit fields, counted by n: 3 components give 6 entries.
  if ((rc = k_write_short_list_field(fp, s, flag, str->bit_fields_in_NTSE, 2 * n)))
    return rc;
  // The sample array is counted, and the locations summed over it, only when it is valid.
  const short *v = str->num_of_samples;
  // Used twice: as the valid flag of the sample list itself, and further down as the condition for
  // the locations that are summed over that list.
  const int sv = str->num_of_samples_valid;
  flag = k_dependent_list_flag(dv, sv, v, "str->num_of_samples should not be NULL.",
                               "str->dimension_valid should be 1.", dv);
  // The conditional matters because the arguments are evaluated before the writer sees the flag:
  // without it, k_count_subscene_values would be given v even when the list is absent. With flag 0
  // the count is simply 0.
  if ((rc = k_write_short_list_field(fp, s, flag, v, flag ? k_count_subscene_values(d, v) : 0)) ||
      (rc = k_write_real_list_field(fp, s, str->xysize_valid, str->xysize, 2)))
    return rc;
  // From here flag speaks for the locations and no longer for the sample list, so the sum below is
  // made only when this second check passes.
  flag = k_dependent_list_flag(sv, str->loc_of_samples_valid, str->loc_of_samples,
                               "str->loc_of_samples should not be NULL.",
                               "str->num_of_samples_valid should be 1.", sv);
  if ((rc = k_write_real_list_field(fp, s, flag, str->loc_of_samples,
                                    flag ? k_sum_subscene_values(d, v) : 0)) ||
      (rc = k_write_short_field(fp, s, str->num_of_elements_valid, str->num_of_elements)))
    return rc;
  k_check_list_storage(str->description_of_element_valid, str->description_of_element,
                       "str->description_of_element should not be NULL.");
  // One entry per element, or a single one when num_of_elements is absent.
  if ((rc = k_write_short_list_field(fp, s, str->description_of_element_valid,
                                     str->description_of_element, count_e)))
    return rc;
  k_check_list_storage(str->parameter_vectors_valid, str->parameter_vectors,
                       "str->parameter_vectors should not be NULL.");
  // One value per element and structure: 3 elements and 2 structures give 6, and with both counts
  // absent a single value is left.
  if ((rc = k_write_real_list_field(fp, s, str->parameter_vectors_valid, str->parameter_vectors,
                                    count_e * count_s)))
    return rc;
  flag = k_dependent_list_flag(dv, str->min_max_coordinates_valid, str->min_max_coordinates,
                               "str->min_max_coordinates should not be NULL.",
                               "str->dimension_valid should be 1.", dv);
  // Two values per dimension for each structure: 3 dimensions and 2 structures give 2 * 3 * 2 =
  // 12.
  if ((rc = k_write_real_list_field(fp, s, flag, str->min_max_coordinates, 2 * d * count_s)))
    return rc;
  k_check_list_storage(str->volume_valid, str->volume, "str->volume should not be NULL.");
  if ((rc = k_write_real_list_field(fp, s, str->volume_valid, str->volume, count_s)))
    return rc;
  k_check_list_storage(str->surface_area_valid, str->surface_area,
                       "str->surface_area should not be NULL.");
  if ((rc = k_write_real_list_field(fp, s, str->surface_area_valid, str->surface_area, count_s)))
    return rc;
  k_check_list_storage(str->rate_of_change_volume_valid, str->rate_of_change_volume,
                       "str->rate_of_change_volume should not be NULL.");
  // One rate per structure, as for volume and surface area. The description closes the part and
  // takes no count from this record.
  if ((rc = k_write_real_list_field(fp, s, str->rate_of_change_volume_valid,
                                    str->rate_of_change_volume, count_s)) ||
      (rc = k_write_text_field(fp, s, str->description_valid, str->description)))
    return rc;
  // Reached only when every call above returned 0. No k_close_group call follows the last field,
  // so the group's position and byte count stay in the state for the caller.
  return K_OK;
}
