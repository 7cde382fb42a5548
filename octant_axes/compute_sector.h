// Computing the sectors of the tree (sector_tree.h) one visit at a time: a sector's voxels are
// taken from its parent's (voxel_runs.h), then its moments (moments.h) and its principal axes
// (principal_axes.h) are computed.
#pragma once

#include "failures.h"
#include "moments.h"
#include "scene_geometry.h"
#include "scene_voxels.h"
#include "sector_tree.h"
#include "voxel_runs.h"

#include <array>
#include <vector>

// Working state of the walk that computes the sectors. Per level it keeps the voxels of the
// eight children of the sector last visited one level up and the sums of their first passes,
// made once when the first of them is visited, so every level costs a pass over the object's
// voxels rather than over the scene.
struct SectorWork {
  const SceneGeometry *geometry;
  const SceneVoxels *voxels; // the scene's values
  SectorTree *tree;
  std::vector<std::array<std::vector<VoxelRun>, 8>> children; // level 0: the object in [0][0]
  std::vector<std::array<Moments, 8>> moments;                // the first pass of each of them
  std::vector<int> children_of; // per level: the parent whose children are held, -1 none
  std::vector<int> child_index; // per level: child index of the sector last visited there
};

// Prepares *work for computing tree's sectors from the scene's voxels, which the caller keeps
// alive and unchanged during the walk. object_runs are the runs of the whole object
// (collect_runs) and object_moments their first pass. Nothing big is allocated here.
void start_sector_work(const SceneGeometry &g, const SceneVoxels &voxels,
                       std::vector<VoxelRun> object_runs, const Moments &object_moments,
                       SectorTree *tree, SectorWork *work);

// The same, finding the object's runs and their first pass in the voxels first. May throw
// std::bad_alloc.
void start_sector_work(const SceneGeometry &g, const SceneVoxels &voxels, SectorTree *tree,
                       SectorWork *work);

// Computes sector visit.number into work->tree->sectors; meant as the visitor of the second
// walk, after number_sectors. Its parent must be computed already, as the walk ensures. Returns
// Failure::none (also after the eigenvector construction has failed and printed its message),
// Failure::empty_object when the root has mass 0, or Failure::out_of_memory.
Failure compute_sector(SectorWork *work, const SectorVisit &visit);
