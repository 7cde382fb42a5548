/*
 * Reads a scene or NIfTI file into voxels plus world geometry, and derives from these the affine
 * on which they are drawn. The voxels are read and cut to the first stack, then the world is cut
 * to match, so grid and world describe the same slices. On failure the scene may already hold
 * voxels and should not be used.
 */
#include "view_scene.h"

#include "imagelib.h"
#include "nifti_name.h"
#include "nifti_scene.h"

#include <cmath>
#include <memory>
#include <sys/stat.h>

namespace {

// Keeps the first of a series of stacks: the panels show one volume.
void keep_first_stack(const SceneRecord &scn, VoxelGrid *grid) {
  // Returns early when the first stack already fills the grid. Otherwise, with 3 stacks of 20
  // slices, the grid shrinks from 60 slices to 20; the stacks lie one after another, so cutting
  // the tail leaves the first.
  if (scn.dimension != 4 || scn.num_of_subscenes[0] < 1 || scn.num_of_subscenes[1] >= grid->slices)
    return;
  grid->slices = scn.num_of_subscenes[1];
  const size_t voxels = static_cast<size_t>(grid->width) * static_cast<size_t>(grid->height) *
                        static_cast<size_t>(grid->slices);
  if (grid->bits == 16)
    grid->words.resize(voxels);
  else
    grid->bytes.resize(voxels);
}

// A negative size is kept; only 0, NaN and infinity are replaced.
double finite_or_one(double size) {
  return std::isfinite(size) && size != 0 ? size : 1;
}

} // namespace

bool read_view_scene(const std::string &path, ViewScene *scene, std::string *error) {
  // A NIfTI file is drawn as the scene scene_import makes of it; messages still name the file.
  SceneOfNifti nifti;
  std::string warning, why;
  if (has_nifti_name(path.c_str()) &&
      !scene_of_nifti(voxels_as_stored(path.c_str()), &nifti, &warning, &why)) {
    *error = path + " " + why;
    return false;
  }
  const std::string &file = nifti.path.empty() ? path : nifti.path;
  // When stat itself fails, the file is left to read_scene, whose error becomes the message.
  struct stat st;
  if (stat(file.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    *error = path + " is not a regular file";
    return false;
  }
  FileHeader header{};
  // The header's lists are ours once read; whatever the outcome they go with it.
  const std::unique_ptr<FileHeader, void (*)(FileHeader *)> release(&header, KFreeHeader);
  int header_result = 0;
  const SceneError rc = read_scene(file.c_str(), &header, &header_result, &scene->grid);
  if (rc == SceneError::not_a_scene && header_result == K_NO_MEMORY) {
    *error = path + " cannot be read: out of memory for its header";
    return false;
  }
  if (rc != SceneError::none) {
    *error = path + " " + scene_error_text(rc);
    if (rc == SceneError::not_a_scene)
      *error += " (header result " + std::to_string(header_result) + ")";
    return false;
  }
  const SceneRecord &scn = header.scn;
  // Must precede the world checks below, which count slice locations against the reduced grid.
  keep_first_stack(scn, &scene->grid);
  SceneWorld &w = scene->world;
  if (!scn.loc_of_subscenes_valid || KGetSceneWorld(&scn, &w) != K_OK ||
      w.slice_locations.size() < static_cast<size_t>(scene->grid.slices)) {
    *error = path + " has no slice locations";
    return false;
  }
  // Describe a single stack. The check above ensures that the resize only drops locations and
  // never invents any.
  w.stack_slices = {scene->grid.slices};
  w.stack_locations.clear();
  w.slice_locations.resize(static_cast<size_t>(scene->grid.slices));
  KSettleSceneWorld(&w);
  if (!scn.xypixsz_valid)
    w.pixel_size[0] = w.pixel_size[1] = 1;
  return true;
}

VoxelFrame voxel_frame(const ViewScene &scene) {
  // A copy, so that the replaced sizes do not alter the caller's scene.
  SceneWorld w = scene.world;
  for (double &size : w.pixel_size)
    size = finite_or_one(size);
  double affine[16];
  KMeanSpacingAffine(&w, affine);
  VoxelFrame f;
  for (int i = 0; i < 3; ++i) {
    // The affine is stored row by row: the y origin is affine[7], and the x part of the slice step
    // is affine[2].
    f.origin[i] = affine[4 * i + 3];
    for (int axis = 0; axis < 3; ++axis)
      f.columns[axis][i] = affine[4 * i + axis];
  }
  return f;
}
