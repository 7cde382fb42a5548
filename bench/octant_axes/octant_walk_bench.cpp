// The whole sector walk (numbering and computing every sector) on a 256^3 8-bit scene holding a
// tilted ellipsoid, so that no principal axis lies along the grid.

#include "compute_sector.h"
#include "failures.h"
#include "scene_geometry.h"
#include "scene_voxels.h"
#include "sector_tree.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

struct BenchScene {
  SceneGeometry geometry;
  SceneVoxels voxels;
};

const BenchScene &ellipsoid_scene() {
  // Built on the first call and then shared by every depth; BM_SectorWalk asks for it before its
  // loop, which keeps the construction out of the timing.
  static const BenchScene scene = [] {
    constexpr int n = 256;
    BenchScene s;
    std::vector<float> locations(n);
    for (int z = 0; z < n; ++z)
      locations[z] = 0.8f * z;
    make_scene_geometry(n, n, n, 0.7f, 0.7f, locations.data(), &s.geometry);
    allocate_scene_voxels(s.geometry, 8, &s.voxels);
    // Semi-axes of 110, 75 and 45 voxels, turned by 30 degrees about z and 20 about x.
    const double cz = std::cos(0.52), sz = std::sin(0.52), cx = std::cos(0.35), sx = std::sin(0.35);
    for (int z = 0; z < n; ++z)
      for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
          // The centre is (256 - 1) / 2 = 127.5, halfway between voxels 127 and 128.
          const double px = x - 127.5, py = y - 127.5, pz = z - 127.5;
          // The first turn mixes x and y into u and t, the second mixes t and z into v and w. The
          // angles are in radians: 0.52 is about 29.8 degrees.
          const double u = cz * px + sz * py, t = -sz * px + cz * py;
          const double v = cx * t + sx * pz, w = -sx * t + cx * pz;
          const double r = u * u / (110.0 * 110) + v * v / (75.0 * 75) + w * w / (45.0 * 45);
          // Values inside run from 1 to 255 and are never 0: at x = y = z = 128 the sum is 1408,
          // 1408 % 255 is 133 and the voxel gets 134.
          if (r <= 1)
            s.voxels.bytes[(static_cast<std::size_t>(z) * n + y) * n + x] =
                static_cast<unsigned char>(1 + (x + 3 * y + 7 * z) % 255);
        }
    return s;
  }();
  return scene;
}

void BM_SectorWalk(benchmark::State &state) {
  const BenchScene &scene = ellipsoid_scene();
  const int nlevels = static_cast<int>(state.range(0));
  for (auto _ : state) {
    // Tree and work are made afresh in each iteration, so their setup counts in the time. The
    // sectors are numbered before the work is started on the tree, and the walk must use the same
    // nlevels.
    SectorTree tree;
    number_sectors(nlevels, &tree);
    SectorWork work;
    start_sector_work(scene.geometry, scene.voxels, &tree, &work);
    const Failure rc =
        walk_sectors(nlevels, [&](const SectorVisit &v) { return compute_sector(&work, v); });
    if (rc != Failure::none)
      state.SkipWithError("the walk failed");
    benchmark::DoNotOptimize(tree.sectors.data());
  }
}

BENCHMARK(BM_SectorWalk)->DenseRange(1, 4)->Unit(benchmark::kMillisecond);

} // namespace
