// octant_axes: centre, scale, eigenvalues and principal axes of the object in a scene and of its
// sectors, level by level; optionally a landmark image of the sector centres.
//
// The steps of a run, in order, and where each lives:
//   parse_octant_axes_request  here           the command line
//   number_sectors             sector_tree.h  the tree's numbering and parents
//   read_scene                 read_scene.h   header, geometry, the object's rows, its runs
//                                             and first pass (scene_voxels.h holds the rows)
//   create_landmark_image      landmark_image.h
//   compute_sector per visit   compute_sector.h (moments.h, principal_axes.h, voxel_runs.h)
//   finish_landmark_image      landmark_image.h
//   print_report               report.h
// Every failure is a Failure (failures.h), printed once by report_failure.
#pragma once

#include <cstdio>

#include "failures.h"
#include "read_scene.h"

// The command line of octant_axes: in_file nlevels [out_BIM] [-v].
struct OctantAxesRequest {
  const char *in_path;  // the scene to read
  int nlevels;          // levels of the sector tree, at least 1
  const char *out_path; // the landmark image to write, or null
  bool verbose;         // "-v" given last: print scale, eigenvalues and axes too
};

// Fills *req from argv, printing nothing. A trailing "-v" counts only when more than two other
// arguments follow the program name; nlevels is the number at the start of its argument, as "%d"
// reads it. Returns false for a wrong argument count, an nlevels without a number, or an nlevels
// below 1 (a tree without a root). The pointers in *req point into argv.
bool parse_octant_axes_request(int argc, char **argv, OctantAxesRequest *req);

// Runs every step after the command line: numbers the tree, reads the scene into *scene, writes
// the landmark image when req.out_path is set, and prints the report on `report` once nothing
// can fail any more. Returns Failure::none or the first failure, having printed nothing but the
// eigenvector notices on stderr; the caller reports it. The heap members of scene->header belong
// to the caller.
Failure run_octant_axes(const OctantAxesRequest &req, Scene *scene, FILE *report);
