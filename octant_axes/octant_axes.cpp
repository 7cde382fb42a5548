#include "octant_axes.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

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
// in *landmark unless it is null. The object's runs move into the walk.
Failure compute_sectors(Scene *scene, SectorTree *tree, LandmarkImage *landmark) {
  SectorWork work;
  start_sector_work(scene->geometry, scene->voxels, std::move(scene->object_runs),
                    scene->object_moments, tree, &work);
  return walk_sectors(tree->nlevels, [&](const SectorVisit &visit) {
    const Failure f = compute_sector(&work, visit);
    const Sector &s = tree->sectors[visit.number];
    if (f == Failure::none && landmark != nullptr)
      mark_landmark(landmark, s.mass, s.sums);
    return f;
  });
}

// The steps after the tree is numbered; the caller abandons a landmark image left open.
Failure read_compute_and_mark(const OctantAxesRequest &req, Scene *scene, SectorTree *tree,
                              LandmarkImage *marks) {
  if (const Failure f = read_scene(req.in_path, scene, KeptVoxels::object_rows); f != Failure::none)
    return f;
  if (marks != nullptr)
    if (const Failure f =
            create_landmark_image(req.out_path, scene->header, scene->geometry, marks);
        f != Failure::none)
      return f;
  if (const Failure f = compute_sectors(scene, tree, marks); f != Failure::none)
    return f;
  return marks != nullptr ? finish_landmark_image(marks) : Failure::none;
}
} // namespace

Failure run_octant_axes(const OctantAxesRequest &req, Scene *scene, FILE *report) {
  LandmarkImage landmark{};
  LandmarkImage *marks = req.out_path != nullptr ? &landmark : nullptr;
  Failure f = Failure::none;
  try {
    SectorTree tree;
    f = number_sectors(req.nlevels, &tree);
    if (f == Failure::none)
      f = read_compute_and_mark(req, scene, &tree, marks);
    // Last, so that no failure can cut the report short.
    if (f == Failure::none)
      print_report(tree, report_frame(scene->header.scn), req.verbose, report);
  } catch (const std::bad_alloc &) {
    f = Failure::out_of_memory;
  } catch (const std::length_error &) {
    f = Failure::out_of_memory;
  } catch (...) {
    f = Failure::unexpected_exception;
  }
  if (f != Failure::none) {
    // An empty object leaves the landmark header it was given, and nothing else is left behind.
    if (marks != nullptr)
      abandon_landmark_image(marks, f == Failure::empty_object);
    return f;
  }
  if (std::fflush(report) != 0 || std::ferror(report))
    return Failure::cannot_write_report;
  return Failure::none;
}
