// The objects of a scene that the table describes, computed before anything is written.
#pragma once

#include "label_runs.h"
#include "report.h"
#include "scene_geometry.h"
#include "sector_signs.h"
#include "sector_tree.h"
#include "table_rows.h"
#include "table_scene.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

// What the table adds to the octant core's description of every object.
struct ObjectOptions {
  const ReferenceAxes *orient = nullptr; // signs for the axes (describe_object); null: the core's
  // A second image on the scene's grid, whole, or null for none; asked for once, when the objects'
  // voxels are known, so that the image may be read while the labels are found.
  std::function<const SceneVoxels *()> image;
};

// The whole scene as one object, its non-zero voxels weighted by their values, as octant_axes
// takes it; the scene may keep all its voxels or the object's rows only. With options.orient,
// every sector's axes are given signs before it is split (describe_object), toward the same
// sector of the reference where it has one (an empty reference: anterior and superior
// throughout); with options.image, every sector has its figures. Returns false when no voxel is
// non-zero.
bool whole_scene_object(const TableScene &scene, const SectorTree &tree,
                        const ObjectOptions &options, TableObject *object);

// The threads worth starting for the label pass over a map of g, with `processors` to run on:
// one for each 2 MiB of voxels, at least one and at most one a processor.
int label_pass_threads(const SceneGeometry &g, int bytes_per_voxel, int processors);

// Every label of the label map (or only the values in wanted, each even when absent) as its own
// unweighted object, ascending by value, named from names where they have an entry: the labels
// are found in one pass over the map's slices, and each label's sectors are then walked over its
// own runs alone, labels shared out among up to `threads` threads; options as for
// whole_scene_object, each label oriented toward its own sectors in the reference. Every number is
// the same whatever the number of threads. May throw std::bad_alloc, and whatever map.read throws.
std::vector<TableObject> label_objects(const LabelSlices &map, const SceneGeometry &g,
                                       const SceneWorld &frame, const SectorTree &tree,
                                       const std::vector<int> &wanted,
                                       const std::map<int, std::string> &names,
                                       const ObjectOptions &options, int threads);

// A warning when names look like another atlas's: fewer than three quarters of them name a label
// among objects (all the scene's labels), or labels that have voxels have no name; empty when they
// fit, or for no names. For a table of every label: a list of labels chosen leaves names out.
std::string names_fit_warning(const std::map<int, std::string> &names,
                              const std::vector<TableObject> &objects);
