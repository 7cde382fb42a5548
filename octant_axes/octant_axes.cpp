#include "octant_axes.h"

#include <cstdio>
#include <cstring>

#include "compute_sector.h"
#include "landmark_image.h"
#include "report.h"
#include "sector_tree.h"

bool parse_octant_axes_request(int argc, char **argv, OctantAxesRequest *req) {
  req->verbose = false;
  if (argc > 3 && std::strcmp(argv[argc - 1], "-v") == 0) {
    req->verbose = true;
    --argc;
  }
  if (argc != 3 && argc != 4)
    return false;
  if (std::sscanf(argv[2], "%d", &req->nlevels) != 1 || req->nlevels < 1)
    return false;
  req->in_path = argv[1];
  req->out_path = argc == 4 ? argv[3] : nullptr;
  return true;
}

namespace {

// Computes every sector of tree in preorder, marking the centre voxel of each non-empty sector
// in *landmark unless it is null.
Failure compute_sectors(const Scene &scene, SectorTree *tree, LandmarkImage *landmark) {
  SectorWork work;
  start_sector_work(scene.geometry, scene.voxels, tree, &work);
  return walk_sectors(tree->nlevels, [&](const SectorVisit &visit) {
    const Failure f = compute_sector(&work, visit);
    const Sector &s = tree->sectors[visit.number];
    if (f == Failure::none && landmark != nullptr)
      mark_landmark(landmark, s.mass, s.sums);
    return f;
  });
}

} // namespace

Failure run_octant_axes(const OctantAxesRequest &req, Scene *scene, FILE *report) {
  SectorTree tree;
  if (const Failure f = number_sectors(req.nlevels, &tree); f != Failure::none)
    return f;
  if (const Failure f = read_scene(req.in_path, scene); f != Failure::none)
    return f;
  LandmarkImage landmark{};
  LandmarkImage *marks = req.out_path != nullptr ? &landmark : nullptr;
  Failure f = Failure::none;
  if (marks != nullptr)
    f = create_landmark_image(req.out_path, scene->header, scene->geometry, marks);
  if (f == Failure::none)
    f = compute_sectors(*scene, &tree, marks);
  if (f == Failure::none && marks != nullptr)
    f = finish_landmark_image(marks);
  else if (marks != nullptr && marks->fp != nullptr)
    std::fclose(marks->fp); // the file keeps what was written: the header when the object is empty
  if (f != Failure::none)
    return f;
  // Last, so that no failure can cut the report short.
  print_report(tree, report_frame(scene->header.scn), req.verbose, report);
  return Failure::none;
}
