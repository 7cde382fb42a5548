#include "table_scene.h"

#include "scene_file.h"

#include <cstdlib>
#include <utility>

namespace {

const char *read_failure_text(Failure f) {
  switch (f) {
  case Failure::cannot_open_input:
    return scene_error_text(SceneError::cannot_open);
  case Failure::bad_header:
    // The reader does not tell a refused header from dictionaries that cannot be loaded; an unset
    // KORALIN_ENV is by far the most common cause of the latter.
    return scene_error_text(std::getenv("KORALIN_ENV") == nullptr ? SceneError::missing_dictionary
                                                                  : SceneError::not_a_scene);
  case Failure::not_image0:
    return scene_error_text(SceneError::not_image0);
  case Failure::bad_scene_size:
    return scene_error_text(SceneError::bad_geometry);
  case Failure::unreadable_depth:
    return scene_error_text(SceneError::unsupported_bits);
  case Failure::cannot_read_data:
    return scene_error_text(SceneError::short_data);
  case Failure::out_of_memory:
    return scene_error_text(SceneError::no_memory);
  default:
    return "cannot be read";
  }
}

} // namespace

bool read_table_scene(const char *path, KeptVoxels kept, TableScene *scene, std::string *why) {
  Scene read;
  if (const Failure f = read_scene(path, &read, kept); f != Failure::none) {
    *why = read_failure_text(f);
    return false;
  }
  scene->header = read.header;
  scene->geometry = std::move(read.geometry);
  scene->voxels = std::move(read.voxels);
  scene->bits = read.header.scn.num_of_bits;
  scene->frame = report_frame(read.header.scn);
  scene->object_runs = std::move(read.object_runs);
  scene->object_moments = read.object_moments;
  return true;
}
