/*
 * Computes the sectors of the tree from voxel runs, splitting a parent once and serving its
 * children from the stored result. The start functions put the whole object at level 0, and each
 * visit then selects its runs and moments and derives centre, eigenvalues and axes. A child finds
 * its parent's runs through the index last recorded one level up, so no other sector of that level
 * may be visited in between.
 */
#include "compute_sector.h"

#include "moments.h"
#include "principal_axes.h"

#include <algorithm>
#include <new>
#include <utility>

namespace {

// The parent's centre and identity axes give defined inputs when this sector is itself split for
// its children.
void make_empty(Sector *s, const double parent_centre[3]) {
  *s = Sector{};
  std::copy(parent_centre, parent_centre + 3, s->centre);
  s->axes[0] = s->axes[4] = s->axes[8] = 1;
}

} // namespace

void start_sector_work(const SceneGeometry &g, const SceneVoxels &voxels,
                       std::vector<VoxelRun> object_runs, const Moments &object_moments,
                       SectorTree *tree, SectorWork *work) {
  work->geometry = &g;
  work->voxels = &voxels;
  work->tree = tree;
  // Clearing first drops the runs of an earlier walk, which resize alone would keep.
  work->children.clear();
  work->children.resize(tree->nlevels);
  work->moments.assign(tree->nlevels, {});
  work->children[0][0] = std::move(object_runs);
  work->moments[0][0] = object_moments;
  // -1 equals no sector number, so the first visit on each level below the root splits.
  work->children_of.assign(tree->nlevels, -1);
  work->child_index.assign(tree->nlevels, 0);
}

void start_sector_work(const SceneGeometry &g, const SceneVoxels &voxels, SectorTree *tree,
                       SectorWork *work) {
  std::vector<VoxelRun> runs;
  collect_runs(voxels, g, &runs);
  const Moments m = first_pass(runs, voxels, g);
  start_sector_work(g, voxels, std::move(runs), m, tree, work);
}

Failure compute_sector(SectorWork *work, const SectorVisit &visit) {
  const SceneGeometry &g = *work->geometry;
  const int level = visit.level;
  Sector &sector = work->tree->sectors[visit.number];
  if (level > 0) {
    const int p = work->tree->parent[visit.number];
    if (work->children_of[level] != p) {
      const Sector &parent = work->tree->sectors[p];
      const auto &parent_runs = work->children[level - 1][work->child_index[level - 1]];
      try {
        split_into_children(parent_runs, g, parent.centre, parent.axes, &work->children[level],
                            work->voxels, work->moments[level].data());
      } catch (const std::bad_alloc &) {
        return Failure::out_of_memory;
      }
      // Recorded only after the split has succeeded.
      work->children_of[level] = p;
    }
  }
  work->child_index[level] = level == 0 ? 0 : visit.child_index;
  const std::vector<VoxelRun> &runs = work->children[level][work->child_index[level]];
  const Moments &m = work->moments[level][work->child_index[level]];
  if (m.mass == 0) {
    if (level == 0)
      return Failure::empty_object;
    make_empty(&sector, work->tree->sectors[work->tree->parent[visit.number]].centre);
    return Failure::none;
  }
  sector.mass = m.mass;
  sector.sums[0] = m.sx;
  sector.sums[1] = m.sy;
  sector.sums[2] = m.sz;
  centre_of(m, g, sector.centre);
  double k[9];
  covariance(runs, *work->voxels, g, sector.centre, m.mass, k);
  eigenvalues3(k, sector.eigenvalues);
  // Sorted before the eigenvectors are made, so the axes follow descending eigenvalues.
  sort3_descending(sector.eigenvalues);
  eigenvectors3(k, sector.eigenvalues, sector.axes);
  return Failure::none;
}
