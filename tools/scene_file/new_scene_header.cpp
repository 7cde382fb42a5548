/*
 * Builds the header of a new scene from its layout, field by field, setting a valid flag beside
 * each value it supplies. Lists are placed in the caller's store first and the header is then
 * pointed at their storage, so resizing or replacing a list in the store afterwards can leave the
 * header with a dangling pointer.
 */
#include "new_scene_header.h"

#include <cstring>
#include <ctime>

FileHeader make_scene_header(const SceneLayout &layout, SceneHeaderStore *store) {
  FileHeader h;
  std::memset(&h, 0, sizeof h); // every field absent until set below
  GeneralRecord &gen = h.gen;
  std::strcpy(gen.recognition_code, "KORALIN1.0");
  gen.recognition_code_valid = 1;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // Without a local time both date and time stay absent. strftime returns 0 when the text does not
  // fit, which leaves that one flag at 0.
  if (localtime_r(&now, &local) != nullptr) {
    gen.date_valid = std::strftime(gen.date, sizeof gen.date, "%Y.%m.%d", &local) != 0;
    gen.time_valid = std::strftime(gen.time, sizeof gen.time, "%H:%M:%S", &local) != 0;
  }
  gen.data_type = 0;
  gen.data_type_valid = 1;

  SceneRecord &scn = h.scn;
  scn.dimension = 3;
  scn.dimension_valid = 1;
  store->domain = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1}; // origin 0, the axes along x, y and z
  scn.domain = store->domain.data();
  scn.domain_valid = 1;
  store->units = {3, 3, 3}; // the unit a header without this item defaults to
  scn.measurement_unit = store->units.data();
  scn.measurement_unit_valid = 1;
  // One density value per voxel, so the lists of smallest and largest values below hold one entry
  // each.
  scn.num_of_density_values = 1;
  scn.num_of_density_values_valid = 1;
  store->smallest = {layout.smallest_value};
  store->largest = {layout.largest_value};
  scn.smallest_density_value = store->smallest.data();
  scn.smallest_density_value_valid = 1;
  scn.largest_density_value = store->largest.data();
  scn.largest_density_value_valid = 1;
  scn.num_of_integers = 1;
  scn.num_of_integers_valid = 1;
  store->signed_bits = {0}; // voxel values are unsigned
  scn.signed_bits = store->signed_bits.data();
  scn.signed_bits_valid = 1;
  scn.num_of_bits = short(layout.bits);
  scn.num_of_bits_valid = 1;
  // A 16-bit scene gives 0 and 15, a 1-bit scene 0 and 0.
  store->bit_fields = {0, short(layout.bits - 1)}; // the value's first and last bit
  scn.bit_fileds = store->bit_fields.data();
  scn.bit_fileds_valid = 1;
  scn.layout_code_1 = 2; // the values a header without these items defaults to
  scn.layout_code_1_valid = 1;
  scn.layout_code_2 = 1;
  scn.layout_code_2_valid = 1;
  // The header holds sizes as short, hence the limit of 32767 on width, height and slices.
  scn.xysize[0] = short(layout.width);
  scn.xysize[1] = short(layout.height);
  scn.xysize_valid = 1;
  store->subscenes = {short(layout.slices)};
  scn.num_of_subscenes = store->subscenes.data();
  scn.num_of_subscenes_valid = 1;
  scn.xypixsz[0] = layout.pixel_width;
  scn.xypixsz[1] = layout.pixel_height;
  scn.xypixsz_valid = 1;
  // Sized before data() is taken, since resizing may move the storage. Four slices at spacing 2
  // lie at 0, 2, 4 and 6.
  store->locations.resize(size_t(layout.slices));
  for (int z = 0; z < layout.slices; ++z)
    store->locations[size_t(z)] = float(z) * layout.slice_spacing;
  scn.loc_of_subscenes = store->locations.data();
  scn.loc_of_subscenes_valid = 1;
  // The text is copied into the store, so the header does not depend on the lifetime of layout.
  if (!layout.description.empty()) {
    store->description = layout.description;
    scn.description = store->description.data();
    scn.description_valid = 1;
  }
  return h;
}
