/*
 * Walks the numbered tree, computing each sector and then marking its landmark, and turns the
 * walk's result into a message and an exit status.
 */
#include "sector_loop.h"

#include <cstdio>

#include "octant_codes.h"
#include "subdivision.h"

int compute_sectors(const Scene &scene, SectorTree *tree, LandmarkImage *landmark) {
  SectorWork work;
  start_sector_work(scene.geometry, scene.image, tree, &work);
  const int rc = walk_sectors(tree->nlevels, [&](const SectorVisit &visit) {
    const int computed = compute_sector(&work, visit);
    const Sector &s = tree->sectors[visit.number];
    // Empty sectors also give OCTANT_OK, so they arrive here with mass 0 and zero sums.
    if (computed == OCTANT_OK && landmark != nullptr)
      mark_landmark(landmark, s.mass, s.sums);
    return computed;
  });
  if (rc == OCTANT_EMPTY_OBJECT) {
    std::fprintf(stderr, "Object is empty!\n");
    return 1;
  }
  if (rc != OCTANT_OK) {
    std::fprintf(stderr, "Out of memory.\n");
    return 1;
  }
  return 0;
}
