/*
 * Turns a NIfTI volume into a scene file that has no name in any folder and is reached through a
 * descriptor. scene_of_nifti reads the volume, builds a header from import_layout, writes both to
 * a temporary file and gives its /proc path to the caller. That path works only while the
 * SceneOfNifti that owns the descriptor is alive.
 */
#include "new_scene_header.h"
#include "nifti_scene.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

// Volumes count from 0, so with 1 volume, volume 1 is refused with "has 1 volume: there is no
// volume 1 (they count from 0)".
bool volume_exists(long long volumes, int volume, std::string *why) {
  if (volume < volumes)
    return true;
  *why = "has " + std::to_string(volumes) + (volumes == 1 ? " volume" : " volumes") +
         ": there is no volume " + std::to_string(volume) + " (they count from 0)";
  return false;
}

void keep_volume_world(int volume, SceneWorld *world) {
  // The locations lie volume after volume, stack_slices[0] to each: with 30 slices, volume 2 has
  // entries 60 to 89.
  const std::size_t per_volume = std::size_t(world->stack_slices[0]);
  const auto first = world->slice_locations.begin() + std::ptrdiff_t(per_volume) * volume;
  world->slice_locations.assign(first, first + std::ptrdiff_t(per_volume));
  world->stack_slices = {world->stack_slices[0]};
  world->stack_locations.clear();
  KSettleSceneWorld(world);
}

std::string import_description(const char *path, const ImportedScene &scene) {
  const std::string source = path;
  // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path is kept.
  return "imported from " + source.substr(source.rfind('/') + 1) +
         (scene.space.empty() ? "" : ", " + scene.space);
}

SceneLayout import_layout(const ImportedScene &scene, const char *path) {
  const VoxelGrid &v = scene.volume;
  const VoxelStats stats = voxel_stats(v);
  SceneLayout layout{v.width,
                     v.height,
                     v.slices,
                     v.bits,
                     0,
                     0,
                     0,
                     float(stats.smallest),
                     float(stats.largest),
                     import_description(path, scene)};
  layout.world = scene.world;
  return layout;
}

NiftiRequest voxels_as_stored(const char *path) {
  return NiftiRequest{path, ImportConversion::depth, 0, 0, false, {0, 0}, -1};
}

SceneOfNifti::~SceneOfNifti() {
  if (fd >= 0)
    close(fd);
}

bool scene_of_nifti(const NiftiRequest &req, SceneOfNifti *out, std::string *warning,
                    std::string *why) {
  ImportedScene scene{};
  std::string mapping;
  if (!read_nifti_scene(req, &scene, &mapping, why))
    return false;
  *warning = scene.warning;
  SceneHeaderStore store;
  const FileHeader header = make_scene_header(import_layout(scene, req.path), &store);
  // Unnamed from the start: nothing is left in the temporary folder, whatever ends the run.
  FILE *fp = std::tmpfile();
  // The duplicate descriptor keeps the unnamed file alive after finish_scene_stream closes fp.
  if (fp == nullptr || (out->fd = dup(fileno(fp))) < 0) {
    *why = std::string("cannot be imported: no temporary file (") + std::strerror(errno) + ")";
    if (fp != nullptr)
      std::fclose(fp);
    return false;
  }
  const int written = write_scene_content(fp, header, scene.volume);
  if (!header_result_usable(written) || !finish_scene_stream(fp)) {
    *why = "cannot be imported: its scene cannot be written in the temporary folder";
    return false;
  }
  // On Linux, opening this path opens the same file anew, at its beginning.
  out->path = "/proc/self/fd/" + std::to_string(out->fd);
  return true;
}
