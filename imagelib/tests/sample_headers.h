// Complete headers with every field valid, one of each kind of data, for the writer's tests and
// for write_sample_header. Lists and label blocks point to storage that lives for the whole run;
// pydicom_check.py holds the same values, written out in their file encodings.
#pragma once

#include "imagelib.h"

#include <cstring>

// Copies each name with its terminator into a row of K_LABEL_SIZE chars. Nothing is checked: slots
// needs at least count rows, and a name may have at most K_LABEL_SIZE - 1 characters.
inline void set_sample_labels(char (*slots)[K_LABEL_SIZE], const char *const *labels, int count) {
  for (int i = 0; i < count; ++i)
    std::strcpy(slots[i], labels[i]);
}

// Texts of even length, so that each reads back without a pad space, and reals that "%e" prints
// exactly.
inline void set_sample_general(GeneralRecord &gen, short data_type) {
  // The record takes pointers to these arrays, so they must be static: automatic arrays would be
  // gone once the function returns. Headers made by separate calls share them, and a write through
  // one header's pointer shows in the others.
  static short gray_lookup[2] = {5, 9};
  static short red_lookup[1] = {1};
  static short green_lookup[1] = {2};
  static short blue_lookup[1] = {3};
  static char private_1[] = "pstring1";
  static char private_2[] = "pstring2";
  static char acquisition[] = "acq-text";
  // Clears values and flags left from an earlier use, so it has to come before the assignments
  // below.
  gen = GeneralRecord{};
  // The code has to be exact: in the death tests of write_header_test.cpp a changed digit, a
  // trailing space or small letters end the program.
  std::strcpy(gen.recognition_code, "KORALIN1.0");
  std::strcpy(gen.date, "2024.01.15");
  std::strcpy(gen.time, "10:30:00");
  gen.data_type = data_type;
  std::strcpy(gen.identifying_code, "ID42");
  std::strcpy(gen.identifying_text_1, "ident-01");
  std::strcpy(gen.identifying_text_2, "ident-02");
  std::strcpy(gen.identifying_text_3, "ident-03");
  std::strcpy(gen.identifying_text_4, "ident-04");
  std::strcpy(gen.identifying_text_5, "ident-05");
  std::strcpy(gen.private_text_1, "priv01");
  std::strcpy(gen.private_text_2, "priv02");
  gen.private_string_1 = private_1;
  gen.private_string_2 = private_2;
  std::strcpy(gen.patient_text_1, "patient1");
  std::strcpy(gen.patient_text_2, "patient2");
  gen.acquisition_value_1 = 1.5f;
  gen.kvp[0] = 120.0f;
  gen.kvp[1] = 2.5f;
  gen.acquisition_value_2 = -0.25f;
  gen.acquisition_value_3 = 1000.0f;
  gen.acquisition_string = acquisition;
  gen.acquisition_value_4 = 3.0f;
  std::strcpy(gen.relationship_code_1, "rel1");
  std::strcpy(gen.relationship_code_2, "rel2");
  // The first entry is the number of lookup values: 2 for gray and 1 for each colour table.
  // Raising it without enlarging the array would make users of the table run past its end.
  const short gray[3] = {2, 0, 8}, colour[3] = {1, 0, 8};
  std::memcpy(gen.gray_descriptor, gray, sizeof gray);
  std::memcpy(gen.red_descriptor, colour, sizeof colour);
  std::memcpy(gen.green_descriptor, colour, sizeof colour);
  std::memcpy(gen.blue_descriptor, colour, sizeof colour);
  // Static storage again, so a sample header must not go to release() in write_header_test.cpp,
  // which calls free on these members.
  gen.gray_lookup_data = gray_lookup;
  gen.red_lookup_data = red_lookup;
  gen.green_lookup_data = green_lookup;
  gen.blue_lookup_data = blue_lookup;
  // A value counts only with its flag at 1. Tests clear a flag to make a field absent while its
  // value stays in place.
  gen.recognition_code_valid = gen.date_valid = gen.time_valid = gen.data_type_valid = 1;
  gen.identifying_code_valid = gen.identifying_text_1_valid = gen.identifying_text_2_valid = 1;
  gen.identifying_text_3_valid = gen.identifying_text_4_valid = gen.identifying_text_5_valid = 1;
  gen.private_text_1_valid = gen.private_text_2_valid = 1;
  gen.private_string_1_valid = gen.private_string_2_valid = 1;
  gen.patient_text_1_valid = gen.patient_text_2_valid = 1;
  gen.acquisition_value_1_valid = gen.kvp_valid = gen.acquisition_value_2_valid = 1;
  gen.acquisition_value_3_valid = gen.acquisition_string_valid = 1;
  gen.acquisition_value_4_valid = 1;
  gen.relationship_code_1_valid = gen.relationship_code_2_valid = 1;
  gen.gray_descriptor_valid = gen.red_descriptor_valid = 1;
  gen.green_descriptor_valid = gen.blue_descriptor_valid = 1;
  gen.gray_lookup_data_valid = gen.red_lookup_data_valid = 1;
  gen.green_lookup_data_valid = gen.blue_lookup_data_valid = 1;
}

// Data type 0, dimension 4: two stacks of 2 and 3 slices.
inline FileHeader sample_scene_header() {
  // Dimension 4 needs 4 x (4 + 1) = 20 values: the vector 1, 2, 3, 0 followed by the four rows of
  // the unit matrix.
  static float domain[20] = {1, 2, 3, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  static char axis_label[4][K_LABEL_SIZE];
  static const char *const axis_names[4] = {"x", "y", "z", "time"};
  static short measurement_unit[4] = {1, 2, 3, 4};
  static short density_unit[1] = {4};
  static float smallest[1] = {0.0f};
  static float largest[1] = {255.0f};
  static short signed_bits[1] = {0};
  // One pair, first and last bit, for the single density value; 0 to 7 covers the 8 bits given in
  // num_of_bits.
  static short bit_fields[2] = {0, 7};
  // The first entry is the number of stacks and the others are the slices in each, so the array
  // has 1 + 2 entries.
  static short subscenes[3] = {2, 2, 3};
  // Two stack locations, 0 and 10, then the slices of each stack, 0 to 1 and 0 to 2: 2 + 2 + 3 = 7
  // values.
  static float locations[7] = {0, 10, 0, 1, 0, 1, 2};
  static char description[] = "scene-sample";
  set_sample_labels(axis_label, axis_names, 4);
  // Value-initialised, so the structure and display records stay zero, with their flags clear and
  // their pointers null.
  FileHeader vh{};
  set_sample_general(vh.gen, 0);
  SceneRecord &scn = vh.scn;
  scn.dimension = 4;
  scn.domain = domain;
  scn.axis_label = axis_label;
  scn.measurement_unit = measurement_unit;
  scn.num_of_density_values = 1;
  scn.density_measurement_unit = density_unit;
  scn.smallest_density_value = smallest;
  scn.largest_density_value = largest;
  scn.num_of_integers = 1;
  scn.signed_bits = signed_bits;
  scn.num_of_bits = 8;
  scn.bit_fileds = bit_fields;
  scn.layout_code_1 = 2;
  scn.layout_code_2 = 1;
  scn.xysize[0] = 4;
  scn.xysize[1] = 3;
  scn.num_of_subscenes = subscenes;
  scn.xypixsz[0] = 0.5f;
  scn.xypixsz[1] = 0.75f;
  scn.loc_of_subscenes = locations;
  scn.description = description;
  // These 19 flags are the part_fields of the scene entry in k_kinds; one more or one less changes
  // the item count that the layout test expects.
  scn.dimension_valid = scn.domain_valid = scn.axis_label_valid = 1;
  scn.measurement_unit_valid = scn.num_of_density_values_valid = 1;
  scn.density_measurement_unit_valid = scn.smallest_density_value_valid = 1;
  scn.largest_density_value_valid = scn.num_of_integers_valid = scn.signed_bits_valid = 1;
  scn.num_of_bits_valid = scn.bit_fileds_valid = 1;
  scn.layout_code_1_valid = scn.layout_code_2_valid = scn.xysize_valid = 1;
  scn.num_of_subscenes_valid = scn.xypixsz_valid = scn.loc_of_subscenes_valid = 1;
  scn.description_valid = 1;
  return vh;
}

// Data type 110: two structures of dimension 3, two TSE and one NTSE component, two elements.
inline FileHeader sample_structure_header() {
  // Each structure has 3 x (3 + 1) = 12 values: a first vector, 0, 0, 0 or 5, 5, 5, and then the
  // three unit vectors.
  static float domain[24] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1,
                             5, 5, 5, 1, 0, 0, 0, 1, 0, 0, 0, 1};
  static char axis_label[3][K_LABEL_SIZE];
  static const char *const axis_names[3] = {"xx", "yy", "zz"};
  static char structure_label[2][K_LABEL_SIZE];
  static const char *const structure_names[2] = {"bones", "skin"};
  static short measurement_unit[3] = {3, 3, 3};
  // 100000 does not fit in 16 bits, so a count narrowed to short on the way to the file or back
  // would show up in the comparison.
  static int tse[2] = {100000, 7};
  static int ntse[2] = {3, 4};
  static short tse_unit[2] = {1, 2};
  static short ntse_unit[1] = {5};
  // Two structures times two TSE components give four values; the NTSE component has no entry
  // here.
  static float smallest[4] = {0, 0, -1, -2};
  static float largest[4] = {10, 20, 30, 40};
  static short tse_signed[1] = {1};
  // One bit range per TSE component, 0 to 7 and 8 to 15; together they fill the 16 bits of
  // num_of_bits_in_TSE.
  static short tse_bits[4] = {0, 7, 8, 15};
  static short ntse_signed[1] = {0};
  static short ntse_bits[2] = {0, 7};
  // A list of one entry, whose value 5 is the number of entries in sample_locations.
  static short samples[1] = {5};
  static float sample_locations[5] = {0, 1, 2, 3, 4};
  static short element_description[2] = {1, 2};
  static float parameters[4] = {1, 1, 2, 2};
  // A lowest and a highest value for each of three axes, first for one structure and then for the
  // other: 2 x 3 x 2 = 12.
  static float min_max[12] = {0, 9, 0, 9, 0, 9, 1, 8, 1, 8, 1, 8};
  static float volume[2] = {10.5f, 20.25f};
  static float surface[2] = {5, 6};
  static float rate[2] = {0, -1};
  static char description[] = "structures";
  set_sample_labels(axis_label, axis_names, 3);
  set_sample_labels(structure_label, structure_names, 2);
  FileHeader vh{};
  set_sample_general(vh.gen, 110);
  StructureRecord &str = vh.str;
  str.dimension = 3;
  str.num_of_structures = 2;
  str.domain = domain;
  str.axis_label = axis_label;
  str.measurement_unit = measurement_unit;
  str.structure_label = structure_label;
  str.num_of_TSE = tse;
  str.num_of_NTSE = ntse;
  str.num_of_components_in_TSE = 2;
  str.num_of_components_in_NTSE = 1;
  str.TSE_measurement_unit = tse_unit;
  str.NTSE_measurement_unit = ntse_unit;
  str.smallest_value = smallest;
  str.largest_value = largest;
  str.num_of_integers_in_TSE = 1;
  str.signed_bits_in_TSE = tse_signed;
  str.num_of_bits_in_TSE = 16;
  str.bit_fields_in_TSE = tse_bits;
  str.num_of_integers_in_NTSE = 1;
  str.signed_bits_in_NTSE = ntse_signed;
  str.num_of_bits_in_NTSE = 8;
  str.bit_fields_in_NTSE = ntse_bits;
  str.num_of_samples = samples;
  str.xysize[0] = 0.5f;
  str.xysize[1] = 0.5f;
  str.loc_of_samples = sample_locations;
  str.num_of_elements = 2;
  str.description_of_element = element_description;
  str.parameter_vectors = parameters;
  str.min_max_coordinates = min_max;
  str.volume = volume;
  str.surface_area = surface;
  str.rate_of_change_volume = rate;
  str.description = description;
  // The 33 flags here, like the 17 of the display sample, are the part_fields of the matching
  // entry in k_kinds.
  str.dimension_valid = str.num_of_structures_valid = str.domain_valid = 1;
  str.axis_label_valid = str.measurement_unit_valid = str.structure_label_valid = 1;
  str.num_of_TSE_valid = str.num_of_NTSE_valid = 1;
  str.num_of_components_in_TSE_valid = str.num_of_components_in_NTSE_valid = 1;
  str.TSE_measurement_unit_valid = str.NTSE_measurement_unit_valid = 1;
  str.smallest_value_valid = str.largest_value_valid = 1;
  str.num_of_integers_in_TSE_valid = str.signed_bits_in_TSE_valid = 1;
  str.num_of_bits_in_TSE_valid = str.bit_fields_in_TSE_valid = 1;
  str.num_of_integers_in_NTSE_valid = str.signed_bits_in_NTSE_valid = 1;
  str.num_of_bits_in_NTSE_valid = str.bit_fields_in_NTSE_valid = 1;
  str.num_of_samples_valid = str.xysize_valid = str.loc_of_samples_valid = 1;
  str.num_of_elements_valid = str.description_of_element_valid = 1;
  str.parameter_vectors_valid = str.min_max_coordinates_valid = 1;
  str.volume_valid = str.surface_area_valid = str.rate_of_change_volume_valid = 1;
  str.description_valid = 1;
  return vh;
}

// Data type 200: two images of one element each.
inline FileHeader sample_display_header() {
  static float smallest[1] = {0};
  static float largest[1] = {255};
  static short signed_bits[1] = {0};
  static short bit_fields[2] = {0, 7};
  // One entry per image, so its length must agree with num_of_images below.
  static short pv[2] = {1, 2};
  static char label[] = "render";
  static char description[] = "displays";
  FileHeader vh{};
  set_sample_general(vh.gen, 200);
  DisplayRecord &dsp = vh.dsp;
  dsp.dimension = 2;
  // The two units are held in the record itself, so this kind needs no outside storage for them.
  dsp.measurement_unit[0] = 3;
  dsp.measurement_unit[1] = 3;
  dsp.num_of_elems = 1;
  dsp.smallest_value = smallest;
  dsp.largest_value = largest;
  dsp.num_of_integers = 1;
  dsp.signed_bits = signed_bits;
  dsp.num_of_bits = 8;
  dsp.bit_fields = bit_fields;
  dsp.layout_code_1 = 2;
  dsp.layout_code_2 = 1;
  dsp.num_of_images = 2;
  dsp.xysize[0] = 64;
  dsp.xysize[1] = 32;
  dsp.xypixsz[0] = 1;
  dsp.xypixsz[1] = 1;
  dsp.label = label;
  dsp.pv = pv;
  dsp.description = description;
  dsp.dimension_valid = dsp.measurement_unit_valid = dsp.num_of_elems_valid = 1;
  dsp.smallest_value_valid = dsp.largest_value_valid = dsp.num_of_integers_valid = 1;
  dsp.signed_bits_valid = dsp.num_of_bits_valid = dsp.bit_fields_valid = 1;
  dsp.layout_code_1_valid = dsp.layout_code_2_valid = dsp.num_of_images_valid = 1;
  dsp.xysize_valid = dsp.xypixsz_valid = dsp.label_valid = dsp.pv_valid = 1;
  dsp.description_valid = 1;
  return vh;
}
