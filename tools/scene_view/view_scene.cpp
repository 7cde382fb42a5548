#include "view_scene.h"

#include "imagelib.h"

namespace {

// The slice locations: dimension-4 scenes list one value per stack before those of the slices.
bool slice_locations(const SceneRecord &scn, int slices, std::vector<double> *locations) {
  if (!scn.loc_of_subscenes_valid || scn.loc_of_subscenes == nullptr)
    return false;
  const int skipped = scn.dimension == 4 ? scn.num_of_subscenes[0] : 0;
  locations->assign(scn.loc_of_subscenes + skipped, scn.loc_of_subscenes + skipped + slices);
  return true;
}

} // namespace

bool read_view_scene(const std::string &path, ViewScene *scene, std::string *error) {
  FileHeader header;
  int header_result = 0;
  const SceneError rc = read_scene(path.c_str(), &header, &header_result, &scene->grid);
  if (rc != SceneError::none) {
    *error = path + " " + scene_error_text(rc);
    if (rc == SceneError::not_a_scene)
      *error += " (header result " + std::to_string(header_result) + ")";
    return false;
  }
  const SceneRecord &scn = header.scn;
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
    for (int i = 0; i < 3; ++i) {
      scene->domain[i] = scn.domain[i];
      for (int j = 0; j < 3; ++j)
        scene->domain[3 + 3 * i + j] = scn.domain[d + d * i + j];
    }
  }
  return true;
}
