/*
 * Turns a scene layout into a header held in memory. Values that the header refers to by pointer
 * are stored in the caller's lists, and the rest go straight into its records. The lists are
 * filled first because the header then takes their data() pointers; resizing one afterwards can
 * leave the header pointing at freed memory.
 */
#include "scene_header.h"

#include <cstring>

FileHeader scene_header(const SceneLayout &g, SceneLists *lists) {
  lists->domain = {g.origin[0], g.origin[1], g.origin[2], 1, 0, 0, 0, 1, 0, 0, 0, 1};
  lists->measurement_unit = {3, 3, 3};
  lists->density_measurement_unit = {0};
  lists->smallest_density_value = {0.0f};
  lists->largest_density_value = {g.largest_value};
  lists->signed_bits = {0};
  // Both ends of the range are included, so 16 bits give {0, 15} and 1 bit gives {0, 0}.
  lists->bit_fileds = {0, static_cast<short>(g.bits - 1)};
  lists->num_of_subscenes = {static_cast<short>(g.slices)};
  lists->loc_of_subscenes.resize(g.slices);
  for (int z = 0; z < g.slices; ++z)
    lists->loc_of_subscenes[z] = g.first_location + static_cast<float>(z) * g.slice_spacing;

  FileHeader vh;
  // Clearing the whole record also clears each valid flag, so a field not set below counts as
  // absent.
  std::memset(&vh, 0, sizeof vh);
  GeneralRecord &gen = vh.gen;
  std::strcpy(gen.recognition_code, "KORALIN1.0");
  std::strcpy(gen.date, "2026.01.01");
  std::strcpy(gen.time, "12:00:00");
  gen.data_type = 0;
  gen.recognition_code_valid = gen.date_valid = gen.time_valid = gen.data_type_valid = 1;

  SceneRecord &scn = vh.scn;
  scn.dimension = 3;
  scn.domain = lists->domain.data();
  scn.measurement_unit = lists->measurement_unit.data();
  scn.num_of_density_values = 1;
  scn.density_measurement_unit = lists->density_measurement_unit.data();
  scn.smallest_density_value = lists->smallest_density_value.data();
  scn.largest_density_value = lists->largest_density_value.data();
  scn.num_of_integers = 1;
  scn.signed_bits = lists->signed_bits.data();
  scn.num_of_bits = static_cast<short>(g.bits);
  scn.bit_fileds = lists->bit_fileds.data();
  scn.layout_code_1 = 2;
  scn.layout_code_2 = 1;
  // Columns, rows, slices and bits are narrowed to short, so each must be at most 32767 to keep
  // its value.
  scn.xysize[0] = static_cast<short>(g.columns);
  scn.xysize[1] = static_cast<short>(g.rows);
  scn.num_of_subscenes = lists->num_of_subscenes.data();
  scn.xypixsz[0] = g.pixel_width;
  scn.xypixsz[1] = g.pixel_height;
  scn.loc_of_subscenes = lists->loc_of_subscenes.data();
  scn.dimension_valid = scn.domain_valid = scn.measurement_unit_valid = 1;
  scn.num_of_density_values_valid = scn.density_measurement_unit_valid = 1;
  scn.smallest_density_value_valid = scn.largest_density_value_valid = 1;
  scn.num_of_integers_valid = scn.signed_bits_valid = scn.num_of_bits_valid = 1;
  scn.bit_fileds_valid = scn.layout_code_1_valid = scn.layout_code_2_valid = 1;
  scn.xysize_valid = scn.num_of_subscenes_valid = scn.xypixsz_valid = 1;
  scn.loc_of_subscenes_valid = 1;
  return vh;
}
