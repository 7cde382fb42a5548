#include "voxel_runs.h"

#include "voxel_values.h"

namespace {

// Appends voxel x of row (z, y) to runs, extending the last run when it ends just before x.
void append_voxel(std::vector<VoxelRun> *runs, int z, int y, int x) {
  if (!runs->empty()) {
    VoxelRun &last = runs->back();
    if (last.z == z && last.y == y && last.x1 == x) {
      last.x1 = x + 1;
      return;
    }
  }
  runs->push_back({z, y, x, x + 1});
}

// Children whose octant lies on the non-negative side of axis j (bit j of the child index clear)
// and on the non-positive side (bit j set).
constexpr unsigned kPositiveSide[3] = {0x55, 0x33, 0x0F};
constexpr unsigned kNegativeSide[3] = {0xAA, 0xCC, 0xF0};

} // namespace

void collect_runs(const LevelImage &scene, const SceneGeometry &g, std::vector<VoxelRun> *runs) {
  runs->clear();
  with_voxel_values(scene, [&](const auto *values) {
    for (int z = 0; z < g.slices; ++z)
      for (int y = 0; y < g.rows; ++y) {
        const auto *row = values + row_start(g, z, y);
        int x = 0;
        while (x < g.columns) {
          while (x < g.columns && row[x] == 0)
            ++x;
          const int x0 = x;
          while (x < g.columns && row[x] != 0)
            ++x;
          if (x > x0)
            runs->push_back({z, y, x0, x});
        }
      }
  });
}

void split_into_octants(const std::vector<VoxelRun> &parent, const SceneGeometry &g,
                        const double centre[3], const double axes[9],
                        std::array<std::vector<VoxelRun>, 8> *octants) {
  for (auto &octant : *octants)
    octant.clear();
  for (const VoxelRun &run : parent) {
    const double d1 = run.y * g.pixel_height - centre[1];
    const double d2 = g.slice_locations[run.z] - centre[2];
    for (int x = run.x0; x < run.x1; ++x) {
      const double d0 = x * g.pixel_width - centre[0];
      // Reversing an axis negates its dot product exactly, so one product per axis decides
      // both sides; a product of 0 puts the voxel on both.
      unsigned members = 0xFF;
      for (int j = 0; j < 3; ++j) {
        const double dot = d0 * axes[3 * j] + d1 * axes[3 * j + 1] + d2 * axes[3 * j + 2];
        if (!(dot >= 0))
          members &= ~kPositiveSide[j];
        if (!(dot <= 0))
          members &= ~kNegativeSide[j];
      }
      for (int k = 0; k < 8; ++k)
        if (members & (1u << k))
          append_voxel(&(*octants)[k], run.z, run.y, x);
    }
  }
}
