/*
 * Writes the scene group: closes the group before it, then writes 19 fields in dictionary order
 * through the shared WriterState. A count is written ahead of the lists it governs, and the flag
 * of such a list is settled just before the list is written. The dimension governs the domain,
 * labels, units and subscene counts; the number of density values governs the density units, value
 * ranges and bit fields; the subscene counts govern the locations. The first nonzero code is
 * returned at once.
 */
#include "write_fields.h"

int k_write_scene_part(FILE *fp, const SceneRecord *scn, WriterState *state) {
  WriterState *s = state;
  // The counts are read here before their flags are tested; a list that depends on a count not
  // marked valid gets flag 0 below.
  const int d = scn->dimension;
  const int n = scn->num_of_density_values;
  const int dv = scn->dimension_valid;
  const int nv = scn->num_of_density_values_valid;
  const int iv = scn->num_of_integers_valid;
  int rc = k_close_group(fp, &s->length_position, &s->group_bytes,
                         k_data_kinds[K_KIND_SCENE].part_group);
  if (rc != K_OK)
    return rc;
  if ((rc = k_write_short_field(fp, s, dv, scn->dimension)))
    return rc;
  int flag =
      k_dependent_list_flag(dv, scn->domain_valid, scn->domain, "scn->domain should not be NULL.",
                            "scn->dimension_valid should be 1.", dv);
  // The number of values follows from the dimension: 3 * 4 = 12 for dimension 3, 4 * 5 = 20 for
  // dimension 4.
  if ((rc = k_write_real_list_field(fp, s, flag, scn->domain, d * (d + 1))))
    return rc;
  flag = k_dependent_list_flag(dv, scn->axis_label_valid, scn->axis_label,
                               "scn->axis_label should not be NULL.",
                               "scn->dimension_valid should be 1.", dv);
  // The d labels become a single text item, so d counts labels and not items.
  if ((rc = k_write_label_field(fp, s, flag, scn->axis_label, d)))
    return rc;
  flag = k_dependent_list_flag(dv, scn->measurement_unit_valid, scn->measurement_unit,
                               "scn->measurement_unit should not be NULL.",
                               "scn->dimension_valid should be 1.", dv);
  if ((rc = k_write_short_list_field(fp, s, flag, scn->measurement_unit, d)) ||
      (rc = k_write_short_field(fp, s, nv, scn->num_of_density_values)))
    return rc;
  // nv and n govern four lists: with n = 2, the units, smallest and largest values have 2 entries
  // each and the bit fields 4.
  flag =
      k_dependent_list_flag(nv, scn->density_measurement_unit_valid, scn->density_measurement_unit,
                            "scn->density_measurement_unit should not be NULL.",
                            "scn->num_of_density_values_valid should be 1.", nv);
  if ((rc = k_write_short_list_field(fp, s, flag, scn->density_measurement_unit, n)))
    return rc;
  flag = k_dependent_list_flag(nv, scn->smallest_density_value_valid, scn->smallest_density_value,
                               "scn->smallest_density_value should not be NULL.",
                               "scn->num_of_density_values_valid should be 1.", nv);
  if ((rc = k_write_real_list_field(fp, s, flag, scn->smallest_density_value, n)))
    return rc;
  flag = k_dependent_list_flag(nv, scn->largest_density_value_valid, scn->largest_density_value,
                               "scn->largest_density_value should not be NULL.",
                               "scn->num_of_density_values_valid should be 1.", nv);
  if ((rc = k_write_real_list_field(fp, s, flag, scn->largest_density_value, n)) ||
      (rc = k_write_short_field(fp, s, iv, scn->num_of_integers)))
    return rc;
  // The length of signed_bits is num_of_integers, so it depends on iv and not on nv.
  flag = k_dependent_list_flag(iv, scn->signed_bits_valid, scn->signed_bits,
                               "scn->signed_bits should not be NULL.",
                               "scn->num_of_integers_valid should be 1.", iv);
  if ((rc = k_write_short_list_field(fp, s, flag, scn->signed_bits, scn->num_of_integers)) ||
      (rc = k_write_short_field(fp, s, scn->num_of_bits_valid, scn->num_of_bits)))
    return rc;
  flag = k_dependent_list_flag(nv, scn->bit_fileds_valid, scn->bit_fileds,
                               "scn->bit_fileds should not be NULL.",
                               "scn->num_of_density_values_valid should be 1.", nv);
  if ((rc = k_write_short_list_field(fp, s, flag, scn->bit_fileds, 2 * n)) ||
      (rc = k_write_short_field(fp, s, scn->layout_code_1_valid, scn->layout_code_1)) ||
      (rc = k_write_short_field(fp, s, scn->layout_code_2_valid, scn->layout_code_2)) ||
      (rc = k_write_short_list_field(fp, s, scn->xysize_valid, scn->xysize, 2)))
    return rc;
  // The subscene array is counted, and the locations summed over it, only when it is valid.
  const short *v = scn->num_of_subscenes;
  // sv has two roles: it is the list's own flag under dv, and then the count flag for the
  // locations.
  const int sv = scn->num_of_subscenes_valid;
  flag = k_dependent_list_flag(dv, sv, v, "scn->num_of_subscenes should not be NULL.",
                               "scn->dimension_valid should be 1.", dv);
  // The length is worked out from the array itself: 1 value for dimension 3, 3 values for
  // dimension 4 with {2, 5, 6}. With flag 0 the array, which may be null, is not read.
  if ((rc = k_write_short_list_field(fp, s, flag, v, flag ? k_count_subscene_values(d, v) : 0)) ||
      (rc = k_write_real_list_field(fp, s, scn->xypixsz_valid, scn->xypixsz, 2)))
    return rc;
  // The locations depend on sv because their number is a sum over the subscene array.
  flag = k_dependent_list_flag(sv, scn->loc_of_subscenes_valid, scn->loc_of_subscenes,
                               "scn->loc_of_subscenes should not be NULL.",
                               "scn->num_of_subscenes_valid should be 1.", sv);
  // Dimension 4 with {2, 5, 6} gives 2 + 5 + 6 = 13 locations, so the counts of every level are
  // included. A dimension below 3 gives 0.
  if ((rc = k_write_real_list_field(fp, s, flag, scn->loc_of_subscenes,
                                    flag ? k_sum_subscene_values(d, v) : 0)) ||
      (rc = k_write_text_field(fp, s, scn->description_valid, scn->description)))
    return rc;
  return K_OK;
}
