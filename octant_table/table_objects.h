// The objects of a scene that the table describes, computed before anything is written.
#pragma once

#include "sector_tree.h"
#include "table_rows.h"
#include "table_scene.h"

#include <map>
#include <string>
#include <vector>

// The whole scene as one object, its non-zero voxels weighted by their values, as octant_axes
// takes it; the scene may keep all its voxels or the object's rows only. Returns false when no
// voxel is non-zero.
bool whole_scene_object(const TableScene &scene, const SectorTree &tree, TableObject *object);

// Every label of the scene (or only the values in wanted, each even when absent) as its own
// unweighted object, ascending by value, named from names where they have an entry. The labels
// are found in one pass over the voxels, which turns the scene's labelled voxels into 1s; the
// scene must keep all its voxels.
std::vector<TableObject> label_objects(TableScene *scene, const SectorTree &tree,
                                       const std::vector<int> &wanted,
                                       const std::map<int, std::string> &names);
