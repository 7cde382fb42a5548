// octant_table: the octant sectors of a scene's object, or of every label of a label map, as one
// CSV or JSON table.
#include "close_stdout.h"
#include "failures.h"
#include "imagelib.h"
#include "koralin_version.h"
#include "label_names.h"
#include "nifti_name.h"
#include "nifti_scene.h"
#include "output_file.h"
#include "table_objects.h"
#include "table_output.h"
#include "table_request.h"
#include "table_scene.h"
#include "worker_threads.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <future>
#include <map>
#include <new>
#include <string>

static int fail(const std::string &what, const std::string &why) {
  std::fprintf(stderr, "octant_table: %s: %s\n", what.c_str(), why.c_str());
  return 1;
}

static int run(const TableRequest &req) {
  std::map<int, std::string> names;
  std::string why;
  if (req.names != nullptr && !read_label_names(req.names, &names, &why))
    return fail(req.names, why);
  ReferenceAxes reference; // empty: anterior and superior for every sector
  if (req.orient_like != nullptr && !read_reference_axes(req.orient_like, &reference, &why))
    return fail(req.orient_like, why);
  ObjectOptions options;
  options.orient = req.orient ? &reference : nullptr;
  SectorTree tree;
  if (number_sectors(req.nlevels, &tree) != Failure::none)
    return fail("--levels " + std::to_string(req.nlevels),
                "the sector tables do not fit in memory");
  std::vector<Sector>().swap(tree.sectors); // only the numbering is used: each object has its own
  // A NIfTI file is read as the scene scene_import makes of it; messages still name the file.
  SceneOfNifti nifti;
  const char *scene_path = req.scene;
  if (has_nifti_name(req.scene)) {
    std::string warning;
    if (!scene_of_nifti(voxels_as_stored(req.scene), &nifti, &warning, &why))
      return fail(req.scene, why);
    if (!warning.empty())
      std::fprintf(stderr, "octant_table: %s: %s\n", req.scene, warning.c_str());
    scene_path = nifti.path.c_str();
  }
  // One object needs only its own rows; labels are found slice by slice as the slices are read.
  TableScene scene;
  const KeptVoxels kept = req.by_label ? KeptVoxels::none : KeptVoxels::object_rows;
  if (!read_table_scene(scene_path, kept, &scene, &why))
    return fail(req.scene, why);
  // The image is read while the labels are found, and checked once it is wanted.
  TableScene image;
  std::string image_why;
  std::future<bool> image_read;
  bool image_refused = false;
  if (req.image != nullptr) {
    image_read = std::async(std::launch::async, [&] {
      if (!read_table_scene(req.image, KeptVoxels::whole_scene, &image, &image_why))
        return false;
      image_why = std::string("is not on the grid of ") + req.scene;
      return on_same_grid(scene, image);
    });
    options.image = [&]() -> const SceneVoxels * {
      if (image_read.get())
        return &image.voxels;
      image_refused = true;
      return nullptr;
    };
  }
  std::vector<TableObject> objects;
  if (req.by_label) {
    LabelSlices slices;
    if (!open_label_slices(scene_path, scene, &slices, &why))
      return fail(req.scene, why);
    const int threads =
        label_pass_threads(scene.geometry, slices.bytes_per_voxel, usable_processors());
    objects = label_objects(slices, scene.geometry, scene.frame, tree, req.labels, names, options,
                            threads);
  } else {
    objects.resize(1);
    if (!whole_scene_object(scene, tree, options, &objects[0]))
      return fail(req.scene, "the object is empty: no voxel is non-zero");
  }
  if (image_refused)
    return fail(req.image, image_why);
  warn_of_failed_axes(stderr, objects, tree);
  if (const std::string warning = req.labels.empty() ? names_fit_warning(names, objects) : "";
      !warning.empty())
    std::fprintf(stderr, "octant_table: %s: warning: %s\n", req.names, warning.c_str());
  // Last, so that no failure before it leaves a partial table.
  if (req.output == nullptr) {
    if (!write_table(stdout, req.format, objects, tree))
      return fail("standard output", std::strerror(errno));
    if (const int error = close_stdout(); error != 0)
      return fail("standard output", std::strerror(error));
    return 0;
  }
  OutputFile out;
  OutputError error = open_output(req.output, &out);
  if (error == OutputError::none && !write_table(out.stream, req.format, objects, tree)) {
    error = OutputError::cannot_write;
    out.system_error = errno;
  }
  if (error == OutputError::none)
    error = commit_output(&out);
  if (error != OutputError::none)
    return fail(req.output, with_system_reason(output_error_text(error), out.system_error));
  return 0;
}

int main(int argc, char **argv) {
  KUseInstalledDictionaries(); // an installation finds its own when KORALIN_ENV is unset
  TableRequest req;
  if (!parse_table_request(argc, argv, &req)) {
    std::fputs(kTableUsage, stderr);
    return 1;
  }
  if (req.info_option != nullptr)
    return print_program_info("octant_table", kTableHelp, req.info_option);
  try {
    return run(req);
  } catch (const std::bad_alloc &) {
    return fail(req.scene, "is too large to describe in memory");
  } catch (const std::exception &e) {
    return fail(req.scene, e.what());
  }
}
