/*
 * Loads a scene with the geometry needed to draw it, and works out where its voxels lie in the
 * world. Reading trims a series to its first stack, then copies slice locations, pixel sizes and
 * domain out of the header. voxel_frame later combines those copies into an origin and one step
 * vector per voxel axis, with defaults for geometry that is absent.
 */
#include "view_scene.h"

#include "imagelib.h"

#include <cmath>
#include <sys/stat.h>

namespace {

// The slice locations of the first stack: dimension-4 scenes list one value per stack before
// those of the slices.
bool slice_locations(const SceneRecord &scn, int slices, std::vector<double> *locations) {
  if (!scn.loc_of_subscenes_valid || scn.loc_of_subscenes == nullptr)
    return false;
  // With 5 stacks, the first 5 values belong to the stacks and the slices start at index 5.
  const int skipped = scn.dimension == 4 ? scn.num_of_subscenes[0] : 0;
  locations->assign(scn.loc_of_subscenes + skipped, scn.loc_of_subscenes + skipped + slices);
  return true;
}

// Keeps the first of a series of stacks: the panels show one volume.
void keep_first_stack(const SceneRecord &scn, SceneVolume *grid) {
  if (scn.dimension != 4 || scn.num_of_subscenes[0] < 1 || scn.num_of_subscenes[1] >= grid->slices)
    return;
  grid->slices = scn.num_of_subscenes[1];
  // Stacks lie one after another, so cutting the end of the array leaves the first one intact.
  const size_t voxels = static_cast<size_t>(grid->width) * static_cast<size_t>(grid->height) *
                        static_cast<size_t>(grid->slices);
  if (grid->bits == 16)
    grid->words.resize(voxels);
  else
    grid->bytes.resize(voxels);
}

// A zero or non-finite step would collapse or spoil a voxel axis, so it becomes 1. Negative steps
// are kept: locations 10, 8, 6 give a spacing of -2.
double finite_or_one(double size) {
  return std::isfinite(size) && size != 0 ? size : 1;
}

} // namespace

bool read_view_scene(const std::string &path, ViewScene *scene, std::string *error) {
  struct stat st;
  // Opening a FIFO could wait forever for a writer. A failing stat is not reported here; the path
  // goes on to read_scene.
  if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    *error = path + " is not a regular file";
    return false;
  }
  FileHeader header;
  int header_result = 0;
  const SceneError rc = read_scene(path.c_str(), &header, &header_result, &scene->grid);
  // Tested before the general case, which would report the file as not being a scene.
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
  // Must precede slice_locations, which copies one value per remaining slice: 5 stacks of 20
  // slices need 20 values, not 100.
  keep_first_stack(scn, &scene->grid);
  if (!slice_locations(scn, scene->grid.slices, &scene->locations)) {
    *error = path + " has no slice locations";
    return false;
  }
  if (scn.xypixsz_valid) {
    scene->pixel_width = scn.xypixsz[0];
    scene->pixel_height = scn.xypixsz[1];
  }
  scene->has_domain = scn.domain_valid && scn.domain != nullptr;
  if (scene->has_domain) {
    // Origin and the spatial part of the first three direction rows, whatever the dimension.
    const int d = scn.dimension;
    // Each row holds d values, of which the first three are kept. With d = 4, i = 1 and j = 2,
    // entry 4 + 4 + 2 = 10 goes to place 3 + 3 + 2 = 8.
    for (int i = 0; i < 3; ++i) {
      scene->domain[i] = scn.domain[i];
      for (int j = 0; j < 3; ++j)
        scene->domain[3 + 3 * i + j] = scn.domain[d + d * i + j];
    }
  }
  return true;
}

VoxelFrame voxel_frame(const ViewScene &scene) {
  static const double identity[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
  const double *d = scene.has_domain ? scene.domain : identity;
  const double first = scene.locations.empty() ? 0 : scene.locations.front();
  double spacing = 1;
  if (scene.grid.slices > 1)
    spacing = finite_or_one((scene.locations.back() - first) / (scene.grid.slices - 1));
  const double steps[3] = {finite_or_one(scene.pixel_width), finite_or_one(scene.pixel_height),
                           spacing};
  VoxelFrame f;
  for (int i = 0; i < 3; ++i) {
    // Entries 9 to 11 are the slice direction. The origin moves along it to the first slice: with
    // direction (0, 0, 1) and first location 10, an origin at z = -6 becomes 4.
    f.origin[i] = d[i] + first * d[9 + i];
    for (int axis = 0; axis < 3; ++axis)
      f.columns[axis][i] = steps[axis] * d[3 + 3 * axis + i];
  }
  return f;
}
