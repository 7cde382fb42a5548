#pragma once

// Result codes of the octant core, one name each; 0 is success. The driver turns them into its
// messages, so the core itself prints only the eigenvector message.
enum : int {
  OCTANT_OK = 0,
  OCTANT_BAD_LEVELS = 1,   // nlevels below 1, or so large that sector numbers overflow an int
  OCTANT_NO_MEMORY = 2,    // a table, a level image or a voxel list cannot be allocated
  OCTANT_BAD_GEOMETRY = 3, // a negative count, or a scene whose voxel count overflows
  OCTANT_EMPTY_OBJECT = 4, // the whole object (sector 0) has mass 0
};
