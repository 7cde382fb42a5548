/*
 * Builds a header in memory from a SceneLayout. The geometry comes from layout.world, or else
 * world_of makes a single stack from the plain fields; KSetSceneWorld then writes it into the
 * scene record. Each list is first placed in *store and only then pointed to by the header, since
 * the header owns no memory. An item counts as present only once its _valid flag is set.
 */
#include "new_scene_header.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <utility>

namespace {

// Copies text into a header field of size bytes; false when it does not fit.
bool set_text(char *field, size_t size, const std::string &text) {
  // The terminating null needs a byte too: a field of 11 bytes takes at most 10 characters. On
  // false the field is untouched and the caller's valid flag becomes 0.
  if (text.size() >= size)
    return false;
  std::memcpy(field, text.c_str(), text.size() + 1);
  return true;
}

void set_date_and_time(const SceneLayout &layout, GeneralRecord *gen) {
  std::tm local{};
  const std::time_t now = std::time(nullptr);
  // One clock reading serves both fields, so a date and time made here belong to the same moment.
  // If the conversion fails, a field without a given text is marked absent.
  const bool clock = localtime_r(&now, &local) != nullptr;
  gen->date_valid = layout.date.empty()
                        ? clock && std::strftime(gen->date, sizeof gen->date, "%Y.%m.%d", &local)
                        : set_text(gen->date, sizeof gen->date, layout.date);
  gen->time_valid = layout.time.empty()
                        ? clock && std::strftime(gen->time, sizeof gen->time, "%H:%M:%S", &local)
                        : set_text(gen->time, sizeof gen->time, layout.time);
}

// The world of a layout's own geometry fields: one stack, slice z at its given location or at
// first_location + z * slice_spacing.
SceneWorld world_of(const SceneLayout &layout) {
  SceneWorld w{};
  w.placed = 1;
  std::copy(layout.origin.begin(), layout.origin.end(), w.origin);
  std::copy(layout.directions.begin(), layout.directions.end(), w.directions);
  w.pixel_size[0] = layout.pixel_width;
  w.pixel_size[1] = layout.pixel_height;
  w.stack_slices = {layout.slices};
  w.slice_locations.assign(layout.locations.begin(), layout.locations.end());
  // Makes the list exactly one entry per slice: surplus locations are dropped, lacking ones become
  // 0, and an empty list gets the room that the loop below fills.
  w.slice_locations.resize(std::size_t(layout.slices));
  // With first_location 10 and slice_spacing 2.5, slices 0, 1 and 2 lie at 10, 12.5 and 15.
  if (layout.locations.empty())
    for (int z = 0; z < layout.slices; ++z)
      w.slice_locations[std::size_t(z)] = layout.first_location + float(z) * layout.slice_spacing;
  KSettleSceneWorld(&w);
  return w;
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
  const SceneWorld world = layout.world.has_value() ? *layout.world : world_of(layout);
  SceneWorldLists lists;
  KSetSceneWorld(&world, &scn, &lists);
  // lists ends with this function, so its vectors move into the store, which the caller keeps.
  store->domain = std::move(lists.domain);
  store->measurement_unit = std::move(lists.measurement_unit);
  store->num_of_subscenes = std::move(lists.num_of_subscenes);
  store->loc_of_subscenes = std::move(lists.loc_of_subscenes);
  // Taken after the moves, because assigning to a vector can change where its data lies.
  scn.domain = store->domain.data();
  scn.measurement_unit = store->measurement_unit.data();
  scn.num_of_subscenes = store->num_of_subscenes.data();
  scn.loc_of_subscenes = store->loc_of_subscenes.data();
  scn.num_of_density_values = 1;
  scn.num_of_density_values_valid = 1;
  // Without a unit the pointer stays null and the flag 0 from the memset.
  if (layout.density_unit.has_value()) {
    store->density_measurement_unit = {*layout.density_unit};
    scn.density_measurement_unit = store->density_measurement_unit.data();
    scn.density_measurement_unit_valid = 1;
  }
  // One density value per voxel, so the smallest and largest lists hold one entry each.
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
  // For 16 bits this is {0, 15}, for 8 bits {0, 7}, and for 1 bit {0, 0}.
  store->bit_fileds = {0, short(layout.bits - 1)}; // the value's first and last bit
  scn.bit_fileds = store->bit_fileds.data();
  scn.bit_fileds_valid = 1;
  scn.layout_code_1 = 2; // the values a header without these items means
  scn.layout_code_1_valid = 1;
  scn.layout_code_2 = 1;
  scn.layout_code_2_valid = 1;
  // Widths and heights up to 32767, the layout's limit, fit a short.
  scn.xysize[0] = short(layout.width);
  scn.xysize[1] = short(layout.height);
  scn.xysize_valid = 1;
  if (!layout.description.empty()) {
    store->description = layout.description;
    scn.description = store->description.data();
    scn.description_valid = 1;
  }
  // The copy returned carries the pointers only; the lists they lead to remain in *store.
  return h;
}
