/*
 * Computes one sector per visit from lists of voxel runs kept per level. A sector's runs come from
 * splitting its parent's runs by the parent's centre and axes, so visits must come in preorder,
 * parents first.
 */
#include "subdivision.h"

#include "moments.h"
#include "octant_codes.h"
#include "principal_axes.h"

#include <algorithm>
#include <new>

namespace {

void make_empty(Sector *s, const double parent_centre[3]) {
  *s = Sector{};
  std::copy(parent_centre, parent_centre + 3, s->centre);
  s->axes[0] = s->axes[4] = s->axes[8] = 1;
}

} // namespace

void start_sector_work(const SceneGeometry &g, const LevelImage &scene, SectorTree *tree,
                       SectorWork *work) {
  work->geometry = &g;
  work->scene = &scene;
  work->tree = tree;
  // Clearing first drops the runs of an earlier walk, which resize alone would keep.
  work->octants.clear();
  work->octants.resize(tree->nlevels);
  work->octants_of.assign(tree->nlevels, -1);
  work->child_index.assign(tree->nlevels, 0);
}

int compute_sector(SectorWork *work, const SectorVisit &visit) {
  const SceneGeometry &g = *work->geometry;
  const int level = visit.level;
  Sector &sector = work->tree->sectors[visit.number];
  try {
    if (level == 0) {
      collect_runs(*work->scene, g, &work->octants[0][0]);
    } else {
      const int p = work->tree->parent[visit.number];
      // Only the first child visited splits the parent. With 3 levels, sector 1 splits the root;
      // sectors 2 to 9 touch level 2 only, so sector 10 still finds its runs.
      if (work->octants_of[level] != p) {
        const Sector &parent = work->tree->sectors[p];
        const auto &parent_voxels = work->octants[level - 1][work->child_index[level - 1]];
        split_into_octants(parent_voxels, g, parent.centre, parent.axes, &work->octants[level]);
        work->octants_of[level] = p;
      }
    }
  } catch (const std::bad_alloc &) {
    return OCTANT_NO_MEMORY;
  }
  // Must be set before deeper visits, which use it to find their parent's runs.
  work->child_index[level] = level == 0 ? 0 : visit.child_index;
  const std::vector<VoxelRun> &voxels = work->octants[level][work->child_index[level]];

  const Moments m = first_pass(voxels, *work->scene, g);
  // Returns before the centre and covariance are formed, as they need a non-zero mass.
  if (m.mass == 0) {
    if (level == 0)
      return OCTANT_EMPTY_OBJECT;
    // The parent may be empty itself, so a centre is handed down through empty generations.
    make_empty(&sector, work->tree->sectors[work->tree->parent[visit.number]].centre);
    return OCTANT_OK;
  }
  sector.mass = m.mass;
  sector.sums[0] = m.sx;
  sector.sums[1] = m.sy;
  sector.sums[2] = m.sz;
  centre_of(m, g, sector.centre);
  double k[9];
  covariance(voxels, *work->scene, g, sector.centre, m.mass, k);
  eigenvalues3(k, sector.eigenvalues);
  // Sorted before the eigenvectors are built, so that axis 0 belongs to the largest eigenvalue.
  sort3_descending(sector.eigenvalues);
  eigenvectors3(k, sector.eigenvalues, sector.axes);
  return OCTANT_OK;
}
