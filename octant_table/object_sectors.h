// The octant sectors of one object, described as octant_axes describes them, with voxel counts.
#pragma once

#include "moments.h"
#include "report.h"
#include "scene_geometry.h"
#include "scene_voxels.h"
#include "sector_measures.h"
#include "sector_signs.h"
#include "sector_tree.h"
#include "voxel_runs.h"

#include <array>
#include <cstdint>
#include <vector>

// What the table reports of one sector. Positions and axes are in the scene's domain.
struct SectorFigures {
  std::int64_t voxels;   // voxels of the sector (non-zero ones of its parent's octant)
  double mass;           // sum of their values
  double centre[3];      // meaningful when mass > 0
  double eigenvalues[3]; // largest first; meaningful when mass > 0
  double axes[9];        // axis by axis; meaningful when mass > 0
  bool axes_failed;      // whether the core's construction needed other rows (eigen_axes)
  bool oriented;         // whether the axes were given signs (sector_signs.h) before the split
  double orient_margin;  // with oriented: the margin of those signs
  double volume_mm3;     // voxels times the voxel's volume
  double box[6];         // with voxels: the world box of their centres, xmin, xmax, ... zmax
  bool has_image;        // with voxels and an image: the image's figures
  ImageFigures image;
};

// The per-level voxel lists of a walk, kept between objects so that their memory is reused.
struct SectorScratch {
  std::vector<std::array<std::vector<VoxelRun>, 8>> octants; // per level: the children's voxels
  std::vector<std::array<Moments, 8>> moments;               // and their first passes
  std::vector<Sector> sectors;                               // scene coordinates, by number
  std::vector<std::uint16_t> image_values;                   // a sector's values of the image
};

// The visits of the sector walk of tree, in preorder: walked once, and followed for every object.
std::vector<SectorVisit> sector_order(const SectorTree &tree);

// Describes the object made of the voxels `root` of the scene, weighted by their values, with
// root_moments their first pass, and its sectors down to tree.nlevels levels, visited in `order`
// (sector_order(tree)), into *figures (tree.count entries, by preorder number): the split of each
// sector into octants, its statistics, and the octants of sectors without axes follow the octant
// core exactly, so every number equals the one octant_axes computes for a scene of this object
// alone. With targets (by preorder number), every sector's axes are given signs by orient_axes
// before it is split, toward its entry where that is present and anterior and superior elsewhere;
// the numbers are then octant_axes' for the sectors whose parents kept the core's signs. An empty
// root gives empty sectors throughout. Every sector gets its volume and box, and with image (a
// whole scene on grid g) the figures of image's values over its voxels. May throw std::bad_alloc.
void describe_object(const std::vector<VoxelRun> &root, const Moments &root_moments,
                     const SceneVoxels &values, const SceneGeometry &g, const SectorTree &tree,
                     const std::vector<SectorVisit> &order, const SceneWorld &frame,
                     const std::vector<AxisTargets> *targets, const SceneVoxels *image,
                     SectorScratch *scratch, std::vector<SectorFigures> *figures);
