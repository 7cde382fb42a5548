#include "new_scene_header.h"

#include <cstring>
#include <ctime>

namespace {

// Copies text into a header field of size bytes; false when it does not fit.
bool set_text(char *field, size_t size, const std::string &text) {
  if (text.size() >= size)
    return false;
  std::memcpy(field, text.c_str(), text.size() + 1);
  return true;
}

void set_date_and_time(const SceneLayout &layout, GeneralRecord *gen) {
  std::tm local{};
  const std::time_t now = std::time(nullptr);
  const bool clock = localtime_r(&now, &local) != nullptr;
  gen->date_valid = layout.date.empty()
                        ? clock && std::strftime(gen->date, sizeof gen->date, "%Y.%m.%d", &local)
                        : set_text(gen->date, sizeof gen->date, layout.date);
  gen->time_valid = layout.time.empty()
                        ? clock && std::strftime(gen->time, sizeof gen->time, "%H:%M:%S", &local)
                        : set_text(gen->time, sizeof gen->time, layout.time);
}

} // namespace

FileHeader make_scene_header(const SceneLayout &layout, SceneHeaderStore *store) {
  FileHeader h;
  std::memset(&h, 0, sizeof h); // every field absent until set below
  GeneralRecord &gen = h.gen;
  std::strcpy(gen.recognition_code, "KORALIN1.0");
  gen.recognition_code_valid = 1;
  set_date_and_time(layout, &gen);
  gen.data_type = K_DATA_IMAGE0;
  gen.data_type_valid = 1;

  SceneRecord &scn = h.scn;
  scn.dimension = 3;
  scn.dimension_valid = 1;
  store->domain.assign(layout.origin.begin(), layout.origin.end());
  store->domain.insert(store->domain.end(), layout.directions.begin(), layout.directions.end());
  scn.domain = store->domain.data();
  scn.domain_valid = 1;
  store->measurement_unit = {3, 3, 3}; // millimetres, the unit a header without this item means
  scn.measurement_unit = store->measurement_unit.data();
  scn.measurement_unit_valid = 1;
  scn.num_of_density_values = 1;
  scn.num_of_density_values_valid = 1;
  if (layout.density_unit.has_value()) {
    store->density_measurement_unit = {*layout.density_unit};
    scn.density_measurement_unit = store->density_measurement_unit.data();
    scn.density_measurement_unit_valid = 1;
  }
  store->smallest_density_value = {layout.smallest_value};
  store->largest_density_value = {layout.largest_value};
  scn.smallest_density_value = store->smallest_density_value.data();
  scn.smallest_density_value_valid = 1;
  scn.largest_density_value = store->largest_density_value.data();
  scn.largest_density_value_valid = 1;
  scn.num_of_integers = 1;
  scn.num_of_integers_valid = 1;
  store->signed_bits = {0}; // voxel values are unsigned
  scn.signed_bits = store->signed_bits.data();
  scn.signed_bits_valid = 1;
  scn.num_of_bits = short(layout.bits);
  scn.num_of_bits_valid = 1;
  store->bit_fileds = {0, short(layout.bits - 1)}; // the value's first and last bit
  scn.bit_fileds = store->bit_fileds.data();
  scn.bit_fileds_valid = 1;
  scn.layout_code_1 = 2; // the values a header without these items means
  scn.layout_code_1_valid = 1;
  scn.layout_code_2 = 1;
  scn.layout_code_2_valid = 1;
  scn.xysize[0] = short(layout.width);
  scn.xysize[1] = short(layout.height);
  scn.xysize_valid = 1;
  store->num_of_subscenes = {short(layout.slices)};
  scn.num_of_subscenes = store->num_of_subscenes.data();
  scn.num_of_subscenes_valid = 1;
  scn.xypixsz[0] = layout.pixel_width;
  scn.xypixsz[1] = layout.pixel_height;
  scn.xypixsz_valid = 1;
  store->loc_of_subscenes = layout.locations;
  store->loc_of_subscenes.resize(size_t(layout.slices));
  if (layout.locations.empty())
    for (int z = 0; z < layout.slices; ++z)
      store->loc_of_subscenes[size_t(z)] = layout.first_location + float(z) * layout.slice_spacing;
  scn.loc_of_subscenes = store->loc_of_subscenes.data();
  scn.loc_of_subscenes_valid = 1;
  if (!layout.description.empty()) {
    store->description = layout.description;
    scn.description = store->description.data();
    scn.description_valid = 1;
  }
  return h;
}
