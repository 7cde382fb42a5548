// One run of the table: the steps from a scene to its objects that octant_table and the Python
// module take alike, whether the voxels come from files or from arrays in memory.
#pragma once

#include "label_runs.h"
#include "sector_signs.h"
#include "sector_tree.h"
#include "table_rows.h"
#include "table_scene.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

// What the table is asked to describe.
struct TableChoices {
  int levels = 1;
  bool by_label = false;   // every label as its own object, else the whole scene as one
  std::vector<int> wanted; // with by_label: only these labels; empty for every one
  const std::map<int, std::string> *names = nullptr; // the labels' names, or null for none
  const ReferenceAxes *orient = nullptr; // signs for every sector's axes, or null for the core's
};

// Where the voxels come from. Each step returns false with *why set when it cannot give them.
struct TableSource {
  // The scene's grid, depth and frame, and the voxels that kept asks for (it may keep more).
  std::function<bool(KeptVoxels kept, TableScene *scene, std::string *why)> read_scene;
  // For a table of labels: the slices of the label map that read_scene described.
  std::function<bool(const TableScene &scene, LabelSlices *slices, std::string *why)> open_labels;
  // A second image whose values every sector describes, its voxels whole; read while the labels
  // are found. Empty for none.
  std::function<bool(TableScene *image, std::string *why)> read_image;
};

// The step at which a run stopped.
enum class TableStep {
  none,
  sectors,      // the sector tables of that many levels do not fit in memory
  scene,        // read_scene failed
  labels,       // open_labels failed
  empty_object, // the whole scene as one object, and no voxel is non-zero
  image,        // read_image failed
  image_grid,   // the image is not on the scene's grid
};

struct TableRun {
  SectorTree tree;                  // the sectors' numbering (each object has its own sectors)
  std::vector<TableObject> objects; // in the table's order
  std::string names_warning;        // names_fit_warning for a table of every label, else empty
  TableStep failed = TableStep::none;
  std::string why; // why the scene, its labels or the image failed, or the object is empty
};

// Numbers the sectors, reads the scene, finds its objects (every label, or the whole scene
// weighted by its values) and describes their sectors, with the image's figures when there is
// one. May throw std::bad_alloc, and whatever the source throws.
TableRun run_octant_table(const TableChoices &choices, const TableSource &source);

// The source that reads the scene file at scene_path (and the image file at image_path, unless
// it is null) with the octant core's reader, the label map's slices from the file as the label
// pass scans them. A scene with a NIfTI name is first imported as scene_import would, into a
// scene file that lives as long as the source; warn receives the reader's warning.
TableSource table_files(const char *scene_path, const char *image_path,
                        const std::function<void(const std::string &)> &warn);
