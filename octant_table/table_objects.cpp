#include "table_objects.h"

#include "label_runs.h"
#include "memory_limit.h"

#include <new>

bool whole_scene_object(const TableScene &scene, const SectorTree &tree, TableObject *object) {
  std::vector<VoxelRun> found;
  Moments moments = scene.object_moments;
  if (scene.voxels.rows.empty()) { // the whole scene is kept: its object is still to be found
    collect_runs(scene.voxels, scene.geometry, &found);
    moments = first_pass(found, scene.voxels, scene.geometry);
  }
  const std::vector<VoxelRun> &runs = scene.voxels.rows.empty() ? found : scene.object_runs;
  if (runs.empty())
    return false;
  SectorScratch scratch;
  describe_object(runs, moments, scene.voxels, scene.geometry, tree, sector_order(tree),
                  scene.frame, &scratch, &object->sectors);
  return true;
}

std::vector<TableObject> label_objects(TableScene *scene, const SectorTree &tree,
                                       const std::vector<int> &wanted,
                                       const std::map<int, std::string> &names) {
  const std::vector<LabelVoxels> labels = split_by_label(&scene->voxels, scene->geometry, wanted);
  // Refused before the tables are made: an allocator need not fail cleanly for a huge request.
  if (!fits_in_memory(std::uint64_t(labels.size()) * std::uint64_t(tree.count) *
                      sizeof(SectorFigures)))
    throw std::bad_alloc();
  std::vector<TableObject> objects(labels.size());
  const std::vector<SectorVisit> order = sector_order(tree);
  SectorScratch scratch;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    TableObject &object = objects[i];
    object.label = labels[i].value;
    if (const auto name = names.find(labels[i].value); name != names.end())
      object.name = name->second;
    describe_object(labels[i].runs, labels[i].moments, scene->voxels, scene->geometry, tree, order,
                    scene->frame, &scratch, &object.sectors);
  }
  return objects;
}
