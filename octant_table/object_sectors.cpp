#include "object_sectors.h"

#include "moments.h"
#include "principal_axes.h"

#include <algorithm>

namespace {

std::int64_t voxel_count(const std::vector<VoxelRun> &runs) {
  std::int64_t count = 0;
  for (const VoxelRun &run : runs)
    count += run.x1 - run.x0;
  return count;
}

// The statistics of the sector with the voxels `voxels` and their first pass m, in scene
// coordinates, into *s and *f. An empty sector keeps zeros: with no voxels its children are split
// from nothing.
void compute_sector(const std::vector<VoxelRun> &voxels, const Moments &m,
                    const SceneVoxels &values, const SceneGeometry &g, Sector *s,
                    SectorFigures *f) {
  *s = Sector{};
  *f = SectorFigures{};
  f->voxels = voxel_count(voxels);
  if (m.mass == 0)
    return;
  s->mass = f->mass = m.mass;
  centre_of(m, g, s->centre);
  double k[9];
  covariance(voxels, values, g, s->centre, m.mass, k);
  eigenvalues3(k, s->eigenvalues);
  sort3_descending(s->eigenvalues);
  // After a failure the core still completes the axes, and the children are split along them.
  f->axes_failed = eigen_axes(k, s->eigenvalues, s->axes) != 0;
  std::copy(s->centre, s->centre + 3, f->centre);
  std::copy(s->eigenvalues, s->eigenvalues + 3, f->eigenvalues);
  std::copy(s->axes, s->axes + 9, f->axes);
}

} // namespace

std::vector<SectorVisit> sector_order(const SectorTree &tree) {
  std::vector<SectorVisit> order;
  order.reserve(tree.count);
  walk_sectors(tree.nlevels, [&](const SectorVisit &v) {
    order.push_back(v);
    return Failure::none;
  });
  return order;
}

void describe_object(const std::vector<VoxelRun> &root, const Moments &root_moments,
                     const SceneVoxels &values, const SceneGeometry &g, const SectorTree &tree,
                     const std::vector<SectorVisit> &order, const SceneWorld &frame,
                     const std::vector<AxisTargets> *targets, const SceneVoxels *image,
                     SectorScratch *scratch, std::vector<SectorFigures> *figures) {
  const double voxel_mm3 = voxel_volume(g, frame);
  const int nlevels = tree.nlevels;
  scratch->octants.resize(nlevels); // level 0 holds nothing: its one sector is root
  scratch->moments.resize(nlevels);
  scratch->sectors.assign(tree.count, Sector{});
  figures->assign(tree.count, SectorFigures{});
  // Per level: the parent whose children the level's octants hold, and the voxels of the sector
  // visited there last, which the walk's next level splits.
  std::vector<int> split_of(nlevels, -1);
  std::vector<const std::vector<VoxelRun> *> visited(nlevels, nullptr);
  for (const SectorVisit &v : order) {
    const std::vector<VoxelRun> *voxels = &root;
    const Moments *moments = &root_moments;
    if (v.level > 0) {
      const int p = tree.parent[v.number];
      auto &children = scratch->octants[v.level];
      if (split_of[v.level] != p) {
        const Sector &parent = scratch->sectors[p];
        split_into_children(*visited[v.level - 1], g, parent.centre, parent.axes, &children,
                            &values, scratch->moments[v.level].data());
        split_of[v.level] = p;
      }
      voxels = &children[v.child_index];
      moments = &scratch->moments[v.level][v.child_index];
    }
    visited[v.level] = voxels;
    Sector &sector = scratch->sectors[v.number];
    SectorFigures &f = (*figures)[v.number];
    compute_sector(*voxels, *moments, values, g, &sector, &f);
    f.volume_mm3 = double(f.voxels) * voxel_mm3;
    if (f.voxels > 0) {
      world_box(*voxels, g, frame, f.box);
      if (image != nullptr) {
        f.has_image = true;
        f.image = image_figures(*voxels, *image, g, frame, &scratch->image_values);
      }
    }
    if (targets != nullptr && f.mass > 0) {
      const AxisTargets &toward = (*targets)[v.number];
      f.oriented = true;
      f.orient_margin =
          orient_axes(frame, toward.present ? toward : kAnteriorSuperior, sector.axes);
      std::copy(sector.axes, sector.axes + 9, f.axes);
    }
  }
  for (SectorFigures &f : *figures)
    if (f.mass > 0)
      convert_to_frame(frame, f.centre, f.axes);
}
