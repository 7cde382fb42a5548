/*
 * Prints the records of a file header field by field through a FieldPrinter. print_header_fields
 * starts with the general record, whose data type decides which one of the scene, display and
 * structure records follows. Each call passes a printed name, the value and its valid flag, and a
 * list also needs its length, which is either fixed or worked out from counts in the same record.
 * These lengths must agree with how the lists were filled, since a larger one would read past the
 * end of a list.
 */
#include "field_printer.h"

namespace {

// The reader's length of num_of_subscenes and num_of_samples: for dimension 4 the first value
// (the stack count) plus one, else 1.
long subscene_count(short dimension, const short *subscenes) {
  // A null list has no first value to read, so its length is 0.
  if (subscenes == nullptr)
    return 0;
  // In dimension 4 the list {2, 5, 4} means two stacks of 5 and 4 slices, and its own length is 2
  // + 1 = 3. In the other dimensions the list is a single slice count.
  return dimension == 4 ? long(subscenes[0]) + 1 : 1;
}

// The reader's length of loc_of_subscenes and loc_of_samples: the first value, and for dimension
// 4 also the slices of every stack.
long location_count(short dimension, const short *subscenes) {
  if (subscenes == nullptr)
    return 0;
  // For dimension 3 and the list {20} this is already the answer, 20 locations. For dimension 4
  // and {2, 5, 4} it counts the 2 stack locations, and the loop adds 5 and 4 slice locations to
  // make 11.
  long count = subscenes[0];
  if (dimension == 4)
    for (long stack = 1; stack <= subscenes[0]; ++stack)
      count += subscenes[stack];
  return count;
}

} // namespace

// Needs no counts from the other records: its lists have fixed lengths, except the lookup tables,
// which are measured by their descriptors.
void print_general_record(const FieldPrinter &p, const GeneralRecord &g) {
  print_text(p, "gen.recognition_code", g.recognition_code, g.recognition_code_valid);
  print_text(p, "gen.date", g.date, g.date_valid);
  print_text(p, "gen.time", g.time, g.time_valid);
  print_short(p, "gen.data_type", g.data_type, g.data_type_valid);
  print_text(p, "gen.identifying_code", g.identifying_code, g.identifying_code_valid);
  print_text(p, "gen.identifying_text_1", g.identifying_text_1, g.identifying_text_1_valid);
  print_text(p, "gen.identifying_text_2", g.identifying_text_2, g.identifying_text_2_valid);
  print_text(p, "gen.identifying_text_3", g.identifying_text_3, g.identifying_text_3_valid);
  print_text(p, "gen.identifying_text_4", g.identifying_text_4, g.identifying_text_4_valid);
  print_text(p, "gen.identifying_text_5", g.identifying_text_5, g.identifying_text_5_valid);
  print_text(p, "gen.private_text_1", g.private_text_1, g.private_text_1_valid);
  print_text(p, "gen.private_text_2", g.private_text_2, g.private_text_2_valid);
  print_text(p, "gen.private_string_1", g.private_string_1, g.private_string_1_valid);
  print_text(p, "gen.private_string_2", g.private_string_2, g.private_string_2_valid);
  print_text(p, "gen.patient_text_1", g.patient_text_1, g.patient_text_1_valid);
  print_text(p, "gen.patient_text_2", g.patient_text_2, g.patient_text_2_valid);
  print_real(p, "gen.acquisition_value_1", g.acquisition_value_1, g.acquisition_value_1_valid);
  print_reals(p, "gen.kvp", g.kvp, 2, g.kvp_valid);
  print_real(p, "gen.acquisition_value_2", g.acquisition_value_2, g.acquisition_value_2_valid);
  print_real(p, "gen.acquisition_value_3", g.acquisition_value_3, g.acquisition_value_3_valid);
  print_text(p, "gen.acquisition_string", g.acquisition_string, g.acquisition_string_valid);
  print_real(p, "gen.acquisition_value_4", g.acquisition_value_4, g.acquisition_value_4_valid);
  print_text(p, "gen.relationship_code_1", g.relationship_code_1, g.relationship_code_1_valid);
  print_text(p, "gen.relationship_code_2", g.relationship_code_2, g.relationship_code_2_valid);
  print_shorts(p, "gen.gray_descriptor", g.gray_descriptor, 3, g.gray_descriptor_valid);
  print_shorts(p, "gen.red_descriptor", g.red_descriptor, 3, g.red_descriptor_valid);
  print_shorts(p, "gen.green_descriptor", g.green_descriptor, 3, g.green_descriptor_valid);
  print_shorts(p, "gen.blue_descriptor", g.blue_descriptor, 3, g.blue_descriptor_valid);
  // The first value of each colour's descriptor is the length of that colour's table, so a
  // descriptor that starts with 256 prints 256 entries. Each table must be paired with its own
  // descriptor, as the four may differ in length.
  print_shorts(p, "gen.gray_lookup_data", g.gray_lookup_data, g.gray_descriptor[0],
               g.gray_lookup_data_valid);
  print_shorts(p, "gen.red_lookup_data", g.red_lookup_data, g.red_descriptor[0],
               g.red_lookup_data_valid);
  print_shorts(p, "gen.green_lookup_data", g.green_lookup_data, g.green_descriptor[0],
               g.green_lookup_data_valid);
  print_shorts(p, "gen.blue_lookup_data", g.blue_lookup_data, g.blue_descriptor[0],
               g.blue_lookup_data_valid);
}

// Nearly every list here is measured by the dimension, the number of density values or the number
// of integers; xysize and xypixsz always hold two values.
void print_scene_record(const FieldPrinter &p, const SceneRecord &s) {
  // Held as long, so that the products below are worked out in long.
  const long d = s.dimension, n = s.num_of_density_values;
  print_short(p, "scn.dimension", s.dimension, s.dimension_valid);
  // Dimension 3 gives 3 * 4 = 12 values and dimension 4 gives 4 * 5 = 20.
  print_reals(p, "scn.domain", s.domain, d * (d + 1), s.domain_valid);
  print_labels(p, "scn.axis_label", s.axis_label, d, s.axis_label_valid);
  print_shorts(p, "scn.measurement_unit", s.measurement_unit, d, s.measurement_unit_valid);
  print_short(p, "scn.num_of_density_values", s.num_of_density_values,
              s.num_of_density_values_valid);
  // This list and the smallest and largest values below hold one entry for each density value.
  print_shorts(p, "scn.density_measurement_unit", s.density_measurement_unit, n,
               s.density_measurement_unit_valid);
  print_reals(p, "scn.smallest_density_value", s.smallest_density_value, n,
              s.smallest_density_value_valid);
  print_reals(p, "scn.largest_density_value", s.largest_density_value, n,
              s.largest_density_value_valid);
  print_short(p, "scn.num_of_integers", s.num_of_integers, s.num_of_integers_valid);
  // Counted by the integers, not by the density values: the two numbers are separate fields and
  // may differ.
  print_shorts(p, "scn.signed_bits", s.signed_bits, s.num_of_integers, s.signed_bits_valid);
  print_short(p, "scn.num_of_bits", s.num_of_bits, s.num_of_bits_valid);
  // Two entries for each density value, so 3 density values give 6. The printed name keeps the
  // spelling of the member.
  print_shorts(p, "scn.bit_fileds", s.bit_fileds, 2 * n, s.bit_fileds_valid);
  print_short(p, "scn.layout_code_1", s.layout_code_1, s.layout_code_1_valid);
  print_short(p, "scn.layout_code_2", s.layout_code_2, s.layout_code_2_valid);
  print_shorts(p, "scn.xysize", s.xysize, 2, s.xysize_valid);
  // The length depends on the content of the list itself, so the helper reads the first value
  // before the list is printed.
  print_shorts(p, "scn.num_of_subscenes", s.num_of_subscenes,
               subscene_count(s.dimension, s.num_of_subscenes), s.num_of_subscenes_valid);
  print_reals(p, "scn.xypixsz", s.xypixsz, 2, s.xypixsz_valid);
  // Measured by num_of_subscenes, not by a count of its own: a change to the layout of that list
  // changes this length too.
  print_reals(p, "scn.loc_of_subscenes", s.loc_of_subscenes,
              location_count(s.dimension, s.num_of_subscenes), s.loc_of_subscenes_valid);
  print_text(p, "scn.description", s.description, s.description_valid);
}

// Works like the scene record, but many lists hold a set of values for each structure, so their
// lengths are multiplied by the number of structures.
void print_structure_record(const FieldPrinter &p, const StructureRecord &s) {
  // S counts structures, T and N the components of a TSE and an NTSE, and E the elements; d is the
  // dimension.
  const long d = s.dimension, S = s.num_of_structures, T = s.num_of_components_in_TSE;
  const long N = s.num_of_components_in_NTSE, E = s.num_of_elements;
  // A smallest or largest value list read from the file holds S * T values, a default one T;
  // an invalid list may be either, so only the shorter length is safe to show.
  auto range_count = [&](bool valid) { return valid ? S * T : (S * T < T ? S * T : T); };
  print_short(p, "str.dimension", s.dimension, s.dimension_valid);
  print_short(p, "str.num_of_structures", s.num_of_structures, s.num_of_structures_valid);
  // One domain for each structure, unlike the scene record's single one: 2 structures in dimension
  // 3 give 2 * 3 * 4 = 24 values.
  print_reals(p, "str.domain", s.domain, S * d * (d + 1), s.domain_valid);
  // Axis labels and their units are shared by all structures, so the dimension alone measures
  // them.
  print_labels(p, "str.axis_label", s.axis_label, d, s.axis_label_valid);
  print_shorts(p, "str.measurement_unit", s.measurement_unit, d, s.measurement_unit_valid);
  print_labels(p, "str.structure_label", s.structure_label, S, s.structure_label_valid);
  // One count for each structure, and printed as ints where most other counts in these records are
  // shorts.
  print_ints(p, "str.num_of_TSE", s.num_of_TSE, S, s.num_of_TSE_valid);
  print_ints(p, "str.num_of_NTSE", s.num_of_NTSE, S, s.num_of_NTSE_valid);
  print_short(p, "str.num_of_components_in_TSE", s.num_of_components_in_TSE,
              s.num_of_components_in_TSE_valid);
  print_short(p, "str.num_of_components_in_NTSE", s.num_of_components_in_NTSE,
              s.num_of_components_in_NTSE_valid);
  print_shorts(p, "str.TSE_measurement_unit", s.TSE_measurement_unit, T,
               s.TSE_measurement_unit_valid);
  print_shorts(p, "str.NTSE_measurement_unit", s.NTSE_measurement_unit, N,
               s.NTSE_measurement_unit_valid);
  // Each of the two lists is measured by its own valid flag, because one may be valid while the
  // other is not.
  print_reals(p, "str.smallest_value", s.smallest_value, range_count(s.smallest_value_valid),
              s.smallest_value_valid);
  print_reals(p, "str.largest_value", s.largest_value, range_count(s.largest_value_valid),
              s.largest_value_valid);
  print_short(p, "str.num_of_integers_in_TSE", s.num_of_integers_in_TSE,
              s.num_of_integers_in_TSE_valid);
  print_shorts(p, "str.signed_bits_in_TSE", s.signed_bits_in_TSE, s.num_of_integers_in_TSE,
               s.signed_bits_in_TSE_valid);
  print_short(p, "str.num_of_bits_in_TSE", s.num_of_bits_in_TSE, s.num_of_bits_in_TSE_valid);
  // Two entries for each component, so 3 components give 6; the NTSE list below follows the same
  // rule with N.
  print_shorts(p, "str.bit_fields_in_TSE", s.bit_fields_in_TSE, 2 * T, s.bit_fields_in_TSE_valid);
  print_short(p, "str.num_of_integers_in_NTSE", s.num_of_integers_in_NTSE,
              s.num_of_integers_in_NTSE_valid);
  print_shorts(p, "str.signed_bits_in_NTSE", s.signed_bits_in_NTSE, s.num_of_integers_in_NTSE,
               s.signed_bits_in_NTSE_valid);
  print_short(p, "str.num_of_bits_in_NTSE", s.num_of_bits_in_NTSE, s.num_of_bits_in_NTSE_valid);
  print_shorts(p, "str.bit_fields_in_NTSE", s.bit_fields_in_NTSE, 2 * N,
               s.bit_fields_in_NTSE_valid);
  // The samples are laid out like the subscenes of a scene record, so the same two helpers measure
  // this list and loc_of_samples.
  print_shorts(p, "str.num_of_samples", s.num_of_samples,
               subscene_count(s.dimension, s.num_of_samples), s.num_of_samples_valid);
  // Real numbers here, while the xysize of the scene and display records is printed as shorts.
  print_reals(p, "str.xysize", s.xysize, 2, s.xysize_valid);
  print_reals(p, "str.loc_of_samples", s.loc_of_samples,
              location_count(s.dimension, s.num_of_samples), s.loc_of_samples_valid);
  print_short(p, "str.num_of_elements", s.num_of_elements, s.num_of_elements_valid);
  print_shorts(p, "str.description_of_element", s.description_of_element, E,
               s.description_of_element_valid);
  // A vector of E values for each structure: 2 structures with 5 elements give 10.
  print_reals(p, "str.parameter_vectors", s.parameter_vectors, S * E, s.parameter_vectors_valid);
  // Two values for each axis of each structure, so 2 structures in dimension 3 give 12.
  print_reals(p, "str.min_max_coordinates", s.min_max_coordinates, S * d * 2,
              s.min_max_coordinates_valid);
  // From here to the rate of change, each list holds one value for each structure.
  print_reals(p, "str.volume", s.volume, S, s.volume_valid);
  print_reals(p, "str.surface_area", s.surface_area, S, s.surface_area_valid);
  print_reals(p, "str.rate_of_change_volume", s.rate_of_change_volume, S,
              s.rate_of_change_volume_valid);
  print_text(p, "str.description", s.description, s.description_valid);
}

// The only one of the three records after the general one that has no domain, and its dimension
// measures no list.
void print_display_record(const FieldPrinter &p, const DisplayRecord &s) {
  const long n = s.num_of_elems;
  print_short(p, "dsp.dimension", s.dimension, s.dimension_valid);
  // Always two units, whatever the dimension says.
  print_shorts(p, "dsp.measurement_unit", s.measurement_unit, 2, s.measurement_unit_valid);
  print_short(p, "dsp.num_of_elems", s.num_of_elems, s.num_of_elems_valid);
  // The element count measures the smallest and largest values, and twice that count the bit
  // fields.
  print_reals(p, "dsp.smallest_value", s.smallest_value, n, s.smallest_value_valid);
  print_reals(p, "dsp.largest_value", s.largest_value, n, s.largest_value_valid);
  print_short(p, "dsp.num_of_integers", s.num_of_integers, s.num_of_integers_valid);
  print_shorts(p, "dsp.signed_bits", s.signed_bits, s.num_of_integers, s.signed_bits_valid);
  print_short(p, "dsp.num_of_bits", s.num_of_bits, s.num_of_bits_valid);
  print_shorts(p, "dsp.bit_fields", s.bit_fields, 2 * n, s.bit_fields_valid);
  print_short(p, "dsp.layout_code_1", s.layout_code_1, s.layout_code_1_valid);
  print_short(p, "dsp.layout_code_2", s.layout_code_2, s.layout_code_2_valid);
  print_short(p, "dsp.num_of_images", s.num_of_images, s.num_of_images_valid);
  print_shorts(p, "dsp.xysize", s.xysize, 2, s.xysize_valid);
  print_reals(p, "dsp.xypixsz", s.xypixsz, 2, s.xypixsz_valid);
  print_text(p, "dsp.label", s.label, s.label_valid);
  // One entry for each image, so the image count measures it and not the element count.
  print_shorts(p, "dsp.pv", s.pv, s.num_of_images, s.pv_valid);
  print_text(p, "dsp.description", s.description, s.description_valid);
}

// The general record comes first for every file; exactly one other record follows it.
void print_header_fields(const FieldPrinter &p, const FileHeader &header) {
  print_general_record(p, header.gen);
  const short type = header.gen.data_type;
  // Both image types share the scene record. The last branch takes every remaining type, so a new
  // data type with a record of its own needs a test before it, or its header is printed as a
  // structure record.
  if (type == K_DATA_IMAGE0 || type == K_DATA_IMAGE1)
    print_scene_record(p, header.scn);
  else if (type == K_DATA_DISPLAY_200)
    print_display_record(p, header.dsp);
  else
    print_structure_record(p, header.str);
}
