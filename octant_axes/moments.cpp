#include "moments.h"

#include "voxel_values.h"

#include <cstddef>
#include <cstdint>

Moments first_pass(const std::vector<VoxelRun> &runs, const LevelImage &scene,
                   const SceneGeometry &g) {
  std::int64_t mass = 0, sx = 0, sy = 0;
  double sz = 0;
  with_voxel_values(scene, [&](const auto *values) {
    std::size_t i = 0;
    while (i < runs.size()) {
      const int z = runs[i].z;
      std::int64_t slice_sum = 0;
      for (; i < runs.size() && runs[i].z == z; ++i) {
        const VoxelRun &run = runs[i];
        const auto *row = values + row_start(g, z, run.y);
        std::int64_t row_sum = 0;
        for (int x = run.x0; x < run.x1; ++x) {
          row_sum += row[x];
          sx += static_cast<std::int64_t>(row[x]) * x;
        }
        slice_sum += row_sum;
        sy += row_sum * run.y;
      }
      mass += slice_sum;
      sz += static_cast<double>(slice_sum) * g.slice_locations[z];
    }
  });
  return {static_cast<double>(mass), static_cast<double>(sx), static_cast<double>(sy), sz};
}

void centre_of(const Moments &m, const SceneGeometry &g, double centre[3]) {
  centre[0] = m.sx * g.pixel_width / m.mass;
  centre[1] = m.sy * g.pixel_height / m.mass;
  centre[2] = m.sz / m.mass;
}

void covariance(const std::vector<VoxelRun> &runs, const LevelImage &scene, const SceneGeometry &g,
                const double centre[3], double mass, double k[9]) {
  // Local sums: k could alias centre, which would keep them out of registers.
  double sums[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
  with_voxel_values(scene, [&](const auto *values) {
    for (const VoxelRun &run : runs) {
      const auto *row = values + row_start(g, run.z, run.y);
      double d[3] = {0, run.y * g.pixel_height - centre[1], g.slice_locations[run.z] - centre[2]};
      for (int x = run.x0; x < run.x1; ++x) {
        d[0] = x * g.pixel_width - centre[0];
        const double v = row[x];
        for (int i = 0; i < 3; ++i)
          for (int j = 0; j < 3; ++j)
            sums[3 * i + j] += (v * d[i]) * d[j];
      }
    }
  });
  for (int i = 0; i < 9; ++i)
    k[i] = sums[i] / mass;
}
