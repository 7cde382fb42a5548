/*
 * Releases the heap blocks hanging off a file header, record by record through one variadic
 * helper, and ends by zeroing the structure.
 */
#include "imagelib.h"

#include <cstdlib>
#include <cstring>

namespace {

// The comma fold expands to one std::free per argument; absent fields need no test, since
// std::free ignores null.
template <typename... Blocks> void free_all(Blocks... blocks) {
  (std::free(blocks), ...);
}

} // namespace

void KFreeHeader(FileHeader *vh) {
  if (vh == nullptr)
    return;
  GeneralRecord &g = vh->gen;
  // The _valid flags are not consulted, so a block whose flag is 0 is released too.
  free_all(g.private_string_1, g.private_string_2, g.acquisition_string, g.gray_lookup_data,
           g.red_lookup_data, g.green_lookup_data, g.blue_lookup_data);
  SceneRecord &s = vh->scn;
  // A label block is a single allocation holding consecutive slots, so one free releases every
  // label.
  free_all(s.domain, s.axis_label, s.measurement_unit, s.density_measurement_unit,
           s.smallest_density_value, s.largest_density_value, s.signed_bits, s.bit_fileds,
           s.num_of_subscenes, s.loc_of_subscenes, s.description);
  StructureRecord &t = vh->str;
  free_all(t.domain, t.axis_label, t.measurement_unit, t.structure_label, t.num_of_TSE,
           t.num_of_NTSE, t.TSE_measurement_unit, t.NTSE_measurement_unit, t.smallest_value,
           t.largest_value, t.signed_bits_in_TSE, t.bit_fields_in_TSE, t.signed_bits_in_NTSE,
           t.bit_fields_in_NTSE, t.num_of_samples, t.loc_of_samples, t.description_of_element,
           t.parameter_vectors, t.min_max_coordinates, t.volume, t.surface_area,
           t.rate_of_change_volume, t.description);
  DisplayRecord &d = vh->dsp;
  free_all(d.smallest_value, d.largest_value, d.signed_bits, d.bit_fields, d.label, d.pv,
           d.description);
  // Must come after the frees, which read these pointers; a second call then finds only nulls.
  std::memset(vh, 0, sizeof *vh);
}
