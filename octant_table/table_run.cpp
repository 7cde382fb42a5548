/*
 * Runs the steps from a source of voxels to the described objects, and builds the source that
 * reads files. The sectors are numbered first, then the scene is read, and only then can labels be
 * opened or the image compared with its grid. The image loads in a second thread while objects are
 * being made, and the object code collects it through options.image. A step that fails sets
 * run.failed and ends the run.
 */
#include "table_run.h"

#include "nifti_name.h"
#include "nifti_scene.h"
#include "table_objects.h"
#include "worker_threads.h"

#include <future>
#include <memory>
#include <string>

TableRun run_octant_table(const TableChoices &choices, const TableSource &source) {
  TableRun run;
  if (number_sectors(choices.levels, &run.tree) != Failure::none) {
    run.failed = TableStep::sectors;
    return run;
  }
  // Swapping with an empty vector releases the memory, which clear() would keep.
  std::vector<Sector>().swap(run.tree.sectors); // only the numbering is used
  // One object needs only its own rows; labels are found slice by slice as the slices are read.
  TableScene scene;
  if (!source.read_scene(choices.by_label ? KeptVoxels::none : KeptVoxels::object_rows, &scene,
                         &run.why)) {
    run.failed = TableStep::scene;
    return run;
  }
  ObjectOptions options;
  options.orient = choices.orient;
  // The image is read while the labels are found, and checked once it is wanted.
  TableScene image;
  TableStep image_step = TableStep::none; // set by the read; seen once it has been waited for
  std::string image_why;
  // Declared after scene, image, image_step and image_why, which the thread uses by reference. On
  // an early return or an exception the future is destroyed first, and its destructor waits for
  // the thread, so those variables are still alive while it runs.
  std::future<bool> image_read;
  bool image_refused = false;
  if (source.read_image) {
    // From here on scene is read by both threads, so it must not be changed.
    image_read = std::async(std::launch::async, [&] {
      if (!source.read_image(&image, &image_why))
        image_step = TableStep::image;
      else if (!on_same_grid(scene, image))
        image_step = TableStep::image_grid;
      return image_step == TableStep::none;
    });
    options.image = [&]() -> const SceneVoxels * {
      // get() waits for the thread, makes its writes to image and image_step visible and rethrows
      // what it threw. A future gives its result once, so options.image may be called only once.
      if (image_read.get())
        return &image.voxels;
      image_refused = true;
      return nullptr;
    };
  }
  static const std::map<int, std::string> no_names;
  const std::map<int, std::string> &names = choices.names != nullptr ? *choices.names : no_names;
  if (choices.by_label) {
    LabelSlices slices;
    if (!source.open_labels(scene, &slices, &run.why)) {
      run.failed = TableStep::labels;
      return run;
    }
    // Has to follow open_labels, which sets bytes_per_voxel.
    const int threads =
        label_pass_threads(scene.geometry, slices.bytes_per_voxel, usable_processors());
    run.objects = label_objects(slices, scene.geometry, scene.frame, run.tree, choices.wanted,
                                names, options, threads);
  } else {
    run.objects.resize(1);
    if (!whole_scene_object(scene, run.tree, options, &run.objects[0])) {
      run.failed = TableStep::empty_object;
      run.why = "the object is empty: no voxel is non-zero";
      return run;
    }
  }
  // The flag is set only when the objects' code asks for the image, so this test must come after
  // both branches. A grid mismatch adds no text to why; failed alone reports it.
  if (image_refused) {
    run.failed = image_step;
    run.why = image_why;
    return run;
  }
  if (choices.wanted.empty())
    run.names_warning = names_fit_warning(names, run.objects);
  return run;
}

TableSource table_files(const char *scene_path, const char *image_path,
                        const std::function<void(const std::string &)> &warn) {
  TableSource source;
  // Shared by the two functions below, so the imported scene lasts until the last of them is gone.
  // The paths are captured as bare pointers and must outlive the source.
  const auto nifti = std::make_shared<SceneOfNifti>();
  source.read_scene = [scene_path, nifti, warn](KeptVoxels kept, TableScene *scene,
                                                std::string *why) {
    const char *path = scene_path;
    if (has_nifti_name(scene_path)) {
      std::string warning;
      if (!scene_of_nifti(voxels_as_stored(scene_path), nifti.get(), &warning, why))
        return false;
      if (!warning.empty())
        warn(warning);
      path = nifti->path.c_str();
    }
    return read_table_scene(path, kept, scene, why);
  };
  source.open_labels = [scene_path, nifti](const TableScene &scene, LabelSlices *slices,
                                           std::string *why) {
    // The path is empty unless read_scene has imported a NIfTI file, so read_scene must have run
    // before this.
    return open_label_slices(nifti->path.empty() ? scene_path : nifti->path.c_str(), scene, slices,
                             why);
  };
  // A null image_path leaves read_image empty, which run_octant_table takes to mean that there is
  // no image.
  if (image_path != nullptr)
    source.read_image = [image_path](TableScene *image, std::string *why) {
      return read_table_scene(image_path, KeptVoxels::whole_scene, image, why);
    };
  return source;
}
