#include "table_objects.h"

#include "label_runs.h"
#include "memory_limit.h"
#include "worker_threads.h"

#include <algorithm>
#include <cstdint>
#include <new>

namespace {

// The sign targets of an object's sectors, or null for the core's signs.
const std::vector<AxisTargets> *object_targets(const ReferenceAxes *orient,
                                               const std::optional<int> &label,
                                               const std::vector<std::string> &paths,
                                               std::vector<AxisTargets> *targets) {
  if (orient == nullptr)
    return nullptr;
  *targets = targets_by_number(*orient, label, paths);
  return targets;
}

// The sectors' names, needed only to match a reference table's.
std::vector<std::string> sector_paths(const ObjectOptions &options, const SectorTree &tree) {
  std::vector<std::string> paths;
  if (options.orient == nullptr)
    return paths;
  for (SectorPlace &place : sector_places(tree))
    paths.push_back(std::move(place.path));
  return paths;
}

} // namespace

bool whole_scene_object(const TableScene &scene, const SectorTree &tree,
                        const ObjectOptions &options, TableObject *object) {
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
  std::vector<AxisTargets> targets;
  const std::vector<std::string> paths = sector_paths(options, tree);
  describe_object(runs, moments, scene.voxels, scene.geometry, tree, sector_order(tree),
                  scene.frame, object_targets(options.orient, {}, paths, &targets),
                  options.image ? options.image() : nullptr, &scratch, &object->sectors);
  return true;
}

namespace {

// Voxels that all weigh 1: every row of g is kept, its values read from one row of 1s.
SceneVoxels unit_weights(const SceneGeometry &g) {
  const std::uint64_t rows = std::uint64_t(g.slices) * std::uint64_t(g.rows);
  if (!fits_in_memory(rows * sizeof(RowSpan)))
    throw std::bad_alloc();
  SceneVoxels voxels;
  voxels.bytes_per_voxel = 1;
  voxels.bytes.assign(std::size_t(g.columns), 1);
  voxels.rows.assign(std::size_t(rows), RowSpan{0, 0, g.columns});
  return voxels;
}

} // namespace

int label_pass_threads(const SceneGeometry &g, int bytes_per_voxel, int processors) {
  // A thread pays for itself only with megabytes of voxels to read: starting threads and their
  // memory costs a small map more than sharing its work saves.
  constexpr std::uint64_t kBytesPerThread = std::uint64_t{2} << 20;
  const std::uint64_t bytes = std::uint64_t(g.columns) * std::uint64_t(g.rows) *
                              std::uint64_t(g.slices) * std::uint64_t(bytes_per_voxel);
  return int(std::clamp<std::uint64_t>(bytes / kBytesPerThread, 1, std::max(processors, 1)));
}

std::vector<TableObject> label_objects(const LabelSlices &map, const SceneGeometry &g,
                                       const SceneWorld &frame, const SectorTree &tree,
                                       const std::vector<int> &wanted,
                                       const std::map<int, std::string> &names,
                                       const ObjectOptions &options, int threads) {
  std::vector<LabelVoxels> labels = split_by_label(map, g, wanted, threads);
  const SceneVoxels *image = options.image ? options.image() : nullptr;
  // Refused before the tables are made: an allocator need not fail cleanly for a huge request.
  if (!fits_in_memory(std::uint64_t(labels.size()) * std::uint64_t(tree.count) *
                      sizeof(SectorFigures)))
    throw std::bad_alloc();
  // A label's voxels weigh alike in every sum, whatever their value in the map.
  const SceneVoxels weights = unit_weights(g);
  std::vector<TableObject> objects(labels.size());
  const std::vector<SectorVisit> order = sector_order(tree);
  std::vector<SectorScratch> scratch(std::size_t(std::max(1, threads)));
  std::vector<std::vector<AxisTargets>> targets(scratch.size());
  const std::vector<std::string> paths = sector_paths(options, tree);
  for_each_item(int(labels.size()), threads, [&](int i, int thread) {
    TableObject &object = objects[i];
    object.label = labels[i].value;
    if (const auto name = names.find(labels[i].value); name != names.end())
      object.name = name->second;
    describe_object(labels[i].runs, labels[i].moments, weights, g, tree, order, frame,
                    object_targets(options.orient, object.label, paths, &targets[thread]), image,
                    &scratch[thread], &object.sectors);
    std::vector<VoxelRun>().swap(labels[i].runs); // described: no longer needed
  });
  return objects;
}

std::string names_fit_warning(const std::map<int, std::string> &names,
                              const std::vector<TableObject> &objects) {
  if (names.empty())
    return "";
  std::size_t named = 0, unnamed = 0;
  for (const TableObject &object : objects) {
    if (!object.label || object.sectors.empty() || object.sectors[0].voxels == 0)
      continue;
    names.count(*object.label) != 0 ? ++named : ++unnamed;
  }
  if (4 * named >= 3 * names.size() && unnamed == 0)
    return "";
  return "only " + std::to_string(named) + " of its " + std::to_string(names.size()) +
         " names name a label of the scene, and " + std::to_string(unnamed) +
         " labels have no name: are they another atlas's names?";
}
