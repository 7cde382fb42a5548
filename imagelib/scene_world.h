// Where the voxels of a scene lie in the world: the one record of a scene's geometry and the
// functions that every reader, writer and binding of the kit uses, so that a world position is
// worked out in one place. An addition beside the format's K operations of imagelib.h.
//
// Voxel (x, y, z) of a scene has the scene coordinates (x * pixel width, y * pixel height,
// location of slice z), and lies in the world at origin + each scene coordinate times the
// direction of its axis. A 4-D scene holds its stacks one after another; each slice has its own
// location, and the stacks' own locations (along time) place no voxel.
#pragma once

#include "imagelib.h"

#include <vector>

// Results of KGetSceneWorld and KSceneWorldFromAffine beside those of imagelib.h.
enum : int {
  K_WORLD_NO_SLICES = 130, // dimension other than 3 and 4, or the slice counts or locations absent
  K_WORLD_NO_AFFINE = 131, // an affine with a column of length 0 or a value that is not finite
};

// Why a scene's slices have no affine (SceneWorld.uneven); 0 when they have one.
enum : int {
  K_WORLD_EVEN = 0,
  K_WORLD_STILL = 1,          // the first two slices of stack 0 do not advance (or are not finite)
  K_WORLD_UNEVEN_SLICE = 2,   // a slice lies off the even spacing of stack 0's first two
  K_WORLD_UNEQUAL_STACKS = 3, // a stack holds another slice count than stack 0, or none
};

// Slices count as evenly spaced while each lies within this fraction of the spacing from its
// even place: locations are single-precision numbers, so a long stack's positions round.
constexpr double K_WORLD_EVEN_TOLERANCE = 1e-3;

struct SceneWorld {
  int placed;           // 1 when a domain places the scene; 0: origin 0 and the world's axes
  double origin[3];     // where scene coordinates (0, 0, 0) lie
  double directions[9]; // the world directions of the scene's x, y and z axes, three values each
  double pixel_size[2]; // xypixsz: the distance of neighbouring voxels along x and along y
  std::vector<int> stack_slices;       // slices of each stack; one entry for a 3-D scene
  std::vector<double> stack_locations; // a 4-D scene's location of each stack; empty for 3-D
  std::vector<double> slice_locations; // the location of every slice, stack after stack
  // Whether an affine holds every voxel: equal stacks, each slice of each at stack 0's evenly
  // spaced locations. When uneven is K_WORLD_EVEN, spacing is that spacing (1 for stacks of one
  // slice) and affine maps voxel (i, j, k, 1) of any stack to the world, 4 x 4 row by row; else
  // off_stack and off_slice name the first slice off the spacing (or the stack of another count),
  // off_location its location and off_expected where the spacing would put it.
  int uneven;
  double spacing;
  double affine[16];
  int off_stack, off_slice;
  double off_location, off_expected;
};

// Fills *w from a scene record of dimension 3 or 4: the domain (origin, then the first three
// values of the first three directions) when domain_valid is 1, pixel sizes, slice counts and
// locations as the record holds them (widened to double), then the affine as
// KSettleSceneWorld makes it. Returns K_OK, or K_WORLD_NO_SLICES (*w then undefined) for another
// dimension, an absent or negative slice count or absent slice locations.
int KGetSceneWorld(const SceneRecord *scn, SceneWorld *w);

// The part of KGetSceneWorld that needs no list of slices and allocates nothing: placed, origin,
// directions and pixel sizes, for a caller that takes the slices' locations elsewhere. Returns
// K_OK, or K_WORLD_NO_SLICES for a dimension other than 3 and 4 (*w then unplaced).
int KGetSceneFrame(const SceneRecord *scn, SceneWorld *w);

// Works out w->uneven, spacing, affine and the off_ fields from the other fields of *w.
void KSettleSceneWorld(SceneWorld *w);

// The world position of scene coordinates s: origin + s[0] * direction of x + s[1] * direction
// of y + s[2] * direction of z, in that order; s itself when w is not placed. s and world may be
// the same array.
void KWorldPoint(const SceneWorld *w, const double s[3], double world[3]);

// The world vector of a vector v in scene coordinates (the directions' combination, unscaled);
// v itself when w is not placed. v and world may be the same array.
void KWorldVector(const SceneWorld *w, const double v[3], double world[3]);

// The world position of voxel (x, y) of slice z (an index over all stacks), x and y possibly
// fractional: KWorldPoint of (x * pixel width, y * pixel height, location of slice z).
void KVoxelWorld(const SceneWorld *w, double x, double y, int z, double world[3]);

// The affine of evenly spaced slices from the first slice of stack 0 to its last, at their mean
// spacing (1 for one slice, or where the mean is 0 or not finite): w->affine when the slices are
// even, and for uneven ones the grid on which a picture must place them when it cannot place each
// slice where it lies.
void KMeanSpacingAffine(const SceneWorld *w, double affine[16]);

// The world of voxels placed by affine (4 x 4 row by row; world = affine * (i, j, k, 1)), in
// stacks of stack_slices[0 .. stacks) slices at stack locations t * stack_spacing: origin the
// translation, directions the first three columns made unit, pixel sizes and slice spacing their
// lengths, slice k of every stack at k times that spacing (the product formed in single
// precision, as a scene header holds it; so are the stack locations). Returns K_OK, or
// K_WORLD_NO_AFFINE for a column of length 0 or a value that is not finite, or K_WORLD_NO_SLICES
// for no stack.
int KSceneWorldFromAffine(const double affine[16], const int *stack_slices, int stacks,
                          double stack_spacing, SceneWorld *w);

// The header lists of a scene record that KSetSceneWorld points into. It must outlive every use
// of the record.
struct SceneWorldLists {
  std::vector<float> domain;
  std::vector<short> num_of_subscenes;
  std::vector<float> loc_of_subscenes;
  std::vector<short> measurement_unit;
};

// Sets the geometry fields of *scn from w, rounded to the record's single precision: dimension 3
// (one stack) or 4, the domain (the world's axes at origin 0 when w is not placed), millimetres
// for every axis, num_of_subscenes, xypixsz and loc_of_subscenes, each marked valid, their lists
// in *lists. Slice counts must fit a short.
void KSetSceneWorld(const SceneWorld *w, SceneRecord *scn, SceneWorldLists *lists);
