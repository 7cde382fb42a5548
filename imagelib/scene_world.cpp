/*
 * Converts between a scene record's position fields and a SceneWorld, which maps slice coordinates
 * and voxel indices to world points. KGetSceneWorld takes the frame from KGetSceneFrame, copies
 * the slice counts and locations, and lets KSettleSceneWorld judge their evenness;
 * KSceneWorldFromAffine builds the same structure from a matrix and ends in the same check.
 * KSetSceneWorld goes the other way and fills a record from a world. The point and vector
 * functions need a filled world. A return of K_OK does not mean even slices: w->uneven tells that,
 * and the check sets w->affine only when it finds nothing uneven.
 */
#include "scene_world.h"

#include <cmath>

namespace {

// An affine of voxel steps along the directions, voxel (0, 0, 0) at the first slice's location.
void affine_of(const SceneWorld &w, double spacing, double affine[16]) {
  // Without slices the affine starts at the origin itself instead of reading an empty vector.
  const double first = w.slice_locations.empty() ? 0 : w.slice_locations.front();
  const double steps[3] = {w.pixel_size[0], w.pixel_size[1], spacing};
  for (int row = 0; row < 3; ++row) {
    for (int axis = 0; axis < 3; ++axis)
      affine[4 * row + axis] = w.directions[3 * axis + row] * steps[axis];
    // Row-major translation column: the first slice need not lie at 0, so its location is carried
    // along the third direction.
    affine[4 * row + 3] = w.origin[row] + first * w.directions[6 + row];
  }
  affine[12] = affine[13] = affine[14] = 0;
  affine[15] = 1;
}

void mark_off(SceneWorld *w, int reason, int stack, int slice, double location, double expected) {
  w->uneven = reason;
  w->off_stack = stack;
  w->off_slice = slice;
  w->off_location = location;
  w->off_expected = expected;
}

} // namespace

// Fills placement and pixel size only. The domain holds d origin values, then d direction vectors
// of d values each, so for d = 4 vector 1 starts at index 8 and its fourth value is skipped.
// Without a usable domain the frame is origin 0 with identity directions.
int KGetSceneFrame(const SceneRecord *scn, SceneWorld *w) {
  const int d = scn->dimension;
  const bool spatial = d == 3 || d == 4;
  w->placed = spatial && scn->domain_valid && scn->domain != nullptr;
  for (int i = 0; i < 3; ++i) {
    w->origin[i] = w->placed ? scn->domain[i] : 0;
    for (int j = 0; j < 3; ++j)
      w->directions[3 * i + j] = w->placed ? scn->domain[d + d * i + j] : i == j;
  }
  w->pixel_size[0] = scn->xypixsz[0];
  w->pixel_size[1] = scn->xypixsz[1];
  return spatial ? int(K_OK) : int(K_WORLD_NO_SLICES);
}

int KGetSceneWorld(const SceneRecord *scn, SceneWorld *w) {
  const int d = scn->dimension;
  if (KGetSceneFrame(scn, w) != K_OK || scn->num_of_subscenes == nullptr ||
      scn->loc_of_subscenes == nullptr)
    return K_WORLD_NO_SLICES;
  // Dimension 4 lists the stack count, then each stack's slices; its locations start with the
  // stacks' own.
  const int stacks = d == 4 ? scn->num_of_subscenes[0] : 1;
  if (stacks < 1)
    return K_WORLD_NO_SLICES;
  // For dimension 4, counts {2, 3, 3} give stacks = 2 and stack_slices {3, 3}, and the location
  // list must then hold 2 + 6 values. The array lengths are not checked here, so they must agree
  // with the counts.
  w->stack_slices.assign(scn->num_of_subscenes + (d == 4),
                         scn->num_of_subscenes + (d == 4) + stacks);
  long slices = 0;
  for (int n : w->stack_slices) {
    if (n < 0)
      return K_WORLD_NO_SLICES;
    slices += n;
  }
  const float *loc = scn->loc_of_subscenes;
  w->stack_locations.assign(loc, loc + (d == 4 ? stacks : 0));
  w->slice_locations.assign(loc + (d == 4 ? stacks : 0), loc + (d == 4 ? stacks : 0) + slices);
  KSettleSceneWorld(w);
  return K_OK;
}

// Needs stack_slices and slice_locations already filled and matching. It stops at the first
// irregularity, leaving its place in the off_ fields, spacing at 1 and affine untouched.
void KSettleSceneWorld(SceneWorld *w) {
  const std::vector<double> &loc = w->slice_locations;
  const int per_stack = w->stack_slices.empty() ? 0 : w->stack_slices.front();
  mark_off(w, K_WORLD_EVEN, 0, 0, 0, 0);
  w->spacing = 1;
  for (std::size_t s = 0; s < w->stack_slices.size(); ++s)
    if (w->stack_slices[s] != per_stack || per_stack < 1) {
      mark_off(w, K_WORLD_UNEQUAL_STACKS, int(s), 0, 0, 0);
      return;
    }
  // The first two slices of the first stack set the step for all stacks; a single slice has no
  // step, so 1 stands in.
  const double step = per_stack > 1 ? loc[1] - loc[0] : 1.0;
  if (!std::isfinite(step) || step == 0) {
    mark_off(w, K_WORLD_STILL, 0, 1, loc[per_stack > 1 ? 1 : 0], loc[0]);
    return;
  }
  for (std::size_t s = 0; s < w->stack_slices.size(); ++s)
    for (int k = 0; k < per_stack; ++k) {
      const double location = loc[s * std::size_t(per_stack) + std::size_t(k)];
      // Every stack is held to the first stack's positions, not just to the same spacing. With
      // locations 0, 3, 7 the step is 3, slice 2 is expected at 6, and its deviation of 1 is
      // weighed against the tolerance times 3.
      const double even = loc[0] + k * step;
      // The negated comparison also catches a NaN location, which a plain greater-than test would
      // let pass.
      if (!(std::fabs(location - even) <= K_WORLD_EVEN_TOLERANCE * std::fabs(step))) {
        mark_off(w, K_WORLD_UNEVEN_SLICE, int(s), k, location, even);
        return;
      }
    }
  // The mean spacing, which spreads the rounding of single-precision locations over the stack.
  w->spacing = per_stack > 1 ? (loc[std::size_t(per_stack) - 1] - loc[0]) / (per_stack - 1) : 1.0;
  affine_of(*w, w->spacing, w->affine);
}

void KWorldPoint(const SceneWorld *w, const double s[3], double world[3]) {
  // The input is copied first so that s and world may be the same array.
  const double c[3] = {s[0], s[1], s[2]};
  const double *d = w->directions;
  for (int j = 0; j < 3; ++j)
    world[j] = w->placed ? w->origin[j] + c[0] * d[j] + c[1] * d[3 + j] + c[2] * d[6 + j] : c[j];
}

// Like KWorldPoint but without the origin, since a displacement does not depend on position.
void KWorldVector(const SceneWorld *w, const double v[3], double world[3]) {
  const double c[3] = {v[0], v[1], v[2]};
  const double *d = w->directions;
  for (int j = 0; j < 3; ++j)
    world[j] = w->placed ? c[0] * d[j] + c[1] * d[3 + j] + c[2] * d[6 + j] : c[j];
}

// z counts slices through all stacks in turn and must be a valid index of slice_locations. The
// listed location is used instead of z times the spacing, so unevenly spaced slices are placed
// correctly too.
void KVoxelWorld(const SceneWorld *w, double x, double y, int z, double world[3]) {
  const double s[3] = {x * w->pixel_size[0], y * w->pixel_size[1],
                       w->slice_locations[std::size_t(z)]};
  KWorldPoint(w, s, world);
}

// Gives an affine even for a world found uneven, from the ends of the first stack: locations 0, 2,
// 6 give a spacing of 3. A zero or non-finite mean becomes 1 so that the third column does not
// vanish.
void KMeanSpacingAffine(const SceneWorld *w, double affine[16]) {
  const int n = w->stack_slices.empty() ? 0 : w->stack_slices.front();
  const std::vector<double> &loc = w->slice_locations;
  const double mean = n > 1 ? (loc[std::size_t(n) - 1] - loc[0]) / (n - 1) : 1.0;
  affine_of(*w, std::isfinite(mean) && mean != 0 ? mean : 1.0, affine);
}

int KSceneWorldFromAffine(const double affine[16], const int *stack_slices, int stacks,
                          double stack_spacing, SceneWorld *w) {
  if (stacks < 1)
    return K_WORLD_NO_SLICES;
  double lengths[3];
  for (int column = 0; column < 3; ++column) {
    const double *a = affine + column;
    // A column's length is the voxel size along that axis and the rest is its direction: (0, 0.5,
    // 0) gives size 0.5 and direction (0, 1, 0). A zero or non-finite length has no direction and
    // is refused.
    lengths[column] = std::sqrt(a[0] * a[0] + a[4] * a[4] + a[8] * a[8]);
    if (!(std::isfinite(lengths[column]) && lengths[column] > 0))
      return K_WORLD_NO_AFFINE;
    for (int row = 0; row < 3; ++row)
      w->directions[3 * column + row] = affine[4 * row + column] / lengths[column];
  }
  for (int row = 0; row < 3; ++row) {
    w->origin[row] = affine[4 * row + 3];
    if (!std::isfinite(w->origin[row]))
      return K_WORLD_NO_AFFINE;
  }
  w->placed = 1;
  w->pixel_size[0] = lengths[0];
  w->pixel_size[1] = lengths[1];
  w->stack_slices.assign(stack_slices, stack_slices + stacks);
  w->stack_locations.clear();
  w->slice_locations.clear();
  // Formed in single precision, as the header holds them, so that a scene written from this
  // world and the world itself place every slice alike.
  for (int t = 0; t < stacks; ++t) {
    if (stacks > 1)
      w->stack_locations.push_back(float(t) * float(stack_spacing));
    // Locations restart at 0 in each stack, so the affine's translation serves unchanged as the
    // origin.
    for (int k = 0; k < stack_slices[t]; ++k)
      w->slice_locations.push_back(float(k) * float(lengths[2]));
  }
  KSettleSceneWorld(w);
  return K_OK;
}

// The record's pointers are set into the vectors of lists, which keep ownership: lists must
// outlive the record's use and stay unchanged meanwhile, and these arrays must not be freed
// through scn.
void KSetSceneWorld(const SceneWorld *w, SceneRecord *scn, SceneWorldLists *lists) {
  const int stacks = int(w->stack_slices.size());
  const int d = stacks > 1 ? 4 : 3;
  scn->dimension = short(d);
  scn->dimension_valid = 1;
  // Origin plus square matrix: 12 values for dimension 3, 20 for dimension 4, where the stack
  // axis's 1 lands at index 19.
  lists->domain.assign(std::size_t(d * (d + 1)), 0.0f);
  for (int i = 0; i < 3; ++i) {
    lists->domain[std::size_t(i)] = float(w->origin[i]);
    for (int j = 0; j < 3; ++j)
      lists->domain[std::size_t(d + d * i + j)] = float(w->directions[3 * i + j]);
  }
  if (d == 4)
    lists->domain[std::size_t(d + d * 3 + 3)] = 1; // the stacks' own axis
  scn->domain = lists->domain.data();
  scn->domain_valid = 1;
  lists->measurement_unit.assign(std::size_t(d), 3); // millimetres
  scn->measurement_unit = lists->measurement_unit.data();
  scn->measurement_unit_valid = 1;
  lists->num_of_subscenes.clear();
  if (d == 4)
    lists->num_of_subscenes.push_back(short(stacks));
  for (int n : w->stack_slices)
    lists->num_of_subscenes.push_back(short(n));
  scn->num_of_subscenes = lists->num_of_subscenes.data();
  scn->num_of_subscenes_valid = 1;
  scn->xypixsz[0] = float(w->pixel_size[0]);
  scn->xypixsz[1] = float(w->pixel_size[1]);
  scn->xypixsz_valid = 1;
  lists->loc_of_subscenes.assign(w->stack_locations.begin(), w->stack_locations.end());
  // A record of dimension 3 has no stack locations, so its list must begin directly with the
  // slices.
  if (d == 3)
    lists->loc_of_subscenes.clear();
  lists->loc_of_subscenes.insert(lists->loc_of_subscenes.end(), w->slice_locations.begin(),
                                 w->slice_locations.end());
  scn->loc_of_subscenes = lists->loc_of_subscenes.data();
  scn->loc_of_subscenes_valid = 1;
}
