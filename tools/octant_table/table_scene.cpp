#include "table_scene.h"

#include "failures.h"
#include "read_scene.h"
#include "scene_file.h"

#include <algorithm>

bool read_table_scene(const char *path, TableScene *scene, std::string *why) {
  SceneVolume volume;
  int header_result = 0;
  const SceneError error = read_scene(path, &scene->header, &header_result, &volume);
  if (error != SceneError::none) {
    *why = scene_error_text(error);
    return false;
  }
  const SceneRecord &scn = scene->header.scn;
  SliceLayout layout;
  if (!slice_layout(scn, &layout) || layout.slices != volume.slices) {
    *why = "has no slice location for every slice";
    return false;
  }
  scene->bits = volume.bits;
  if (make_scene_geometry(volume.width, volume.height, volume.slices, scn.xypixsz[0],
                          scn.xypixsz[1], scn.loc_of_subscenes + layout.first_location,
                          &scene->geometry) != Failure::none ||
      allocate_scene_voxels(scene->geometry, volume.bits, &scene->voxels) != Failure::none) {
    *why = scene_error_text(SceneError::no_memory); // the size itself was checked by read_scene
    return false;
  }
  // The volume is let go as soon as it is copied, so that only one copy of the voxels is kept.
  if (volume.bits == 16) {
    std::copy(volume.words.begin(), volume.words.end(), scene->voxels.words.begin());
    volume.words = {};
  } else {
    std::copy(volume.bytes.begin(), volume.bytes.end(), scene->voxels.bytes.begin());
    volume.bytes = {};
  }
  scene->frame = report_frame(scn);
  return true;
}
