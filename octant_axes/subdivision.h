#pragma once

#include "level_image.h"
#include "octant_tree.h"
#include "scene_geometry.h"
#include "voxel_runs.h"

#include <array>
#include <vector>

// Working state of the walk that computes the sectors. Per level it keeps the voxels of the
// eight children of the sector last visited one level up, split once when the first of them is
// visited, so every level costs a pass over the object's voxels rather than over the scene.
struct SectorWork {
  const SceneGeometry *geometry;
  const LevelImage *scene; // level image 0, the whole scene
  SectorTree *tree;
  std::vector<std::array<std::vector<VoxelRun>, 8>> octants; // level 0: the root in octants[0][0]
  std::vector<int> octants_of;  // per level: the parent whose children octants holds, -1 none
  std::vector<int> child_index; // per level: child index of the sector last visited there
};

// Prepares *work for computing tree's sectors from scene, which the caller keeps alive and
// unchanged during the walk. Nothing big is allocated here.
void start_sector_work(const SceneGeometry &g, const LevelImage &scene, SectorTree *tree,
                       SectorWork *work);

// Computes sector visit.number into work->tree->sectors; meant as the visitor of the second
// walk, after number_sectors. Its parent must be computed already, as the walk ensures. Returns
// OCTANT_OK (also after the eigenvector construction has failed and printed its message),
// OCTANT_EMPTY_OBJECT when the root has mass 0, or OCTANT_NO_MEMORY.
int compute_sector(SectorWork *work, const SectorVisit &visit);
