#include "axes_report.h"
#include "overlays.h"
#include "scene_picture.h"
#include "view_request.h"
#include "view_scene.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

static int fail(const std::string &message) {
  std::fprintf(stderr, "scene_view: %s\n", message.c_str());
  return 1;
}

static bool read_text(const char *path, std::string *text) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return false;
  text->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

int main(int argc, char **argv) {
  ViewRequest req;
  if (!parse_view_request(argc, argv, &req)) {
    std::fprintf(stderr, "Usage: scene_view <scene> [-l <landmark image>] [-a <report of "
                         "octant_axes -v>] [-s <slice>] -o <out.png>\n");
    return 1;
  }
  std::string error;
  ViewScene scene;
  if (!read_view_scene(req.scene, &scene, &error))
    return fail(error);
  if (req.slice >= scene.grid.slices)
    return fail("slice " + std::to_string(req.slice) + " is outside the scene, which has " +
                std::to_string(scene.grid.slices) + " slices");
  ViewScene landmarks;
  if (req.landmarks != nullptr) {
    if (!read_view_scene(req.landmarks, &landmarks, &error))
      return fail(error);
    if (landmarks.grid.width != scene.grid.width || landmarks.grid.height != scene.grid.height ||
        landmarks.grid.slices != scene.grid.slices)
      return fail(std::string("the landmark image ") + req.landmarks +
                  " does not have the size of the scene");
  }
  std::vector<SectorAxes> sectors;
  if (req.report != nullptr) {
    std::string text;
    if (!read_text(req.report, &text))
      return fail(std::string("cannot read the report ") + req.report);
    if (!parse_axes_report(text, &sectors, &error) ||
        !report_to_scene_coordinates(scene, &sectors, &error))
      return fail(std::string(req.report) + ": " + error);
  }

  ScenePicture picture = draw_scene(scene, req.slice);
  if (req.landmarks != nullptr)
    draw_landmarks(&picture, scene, landmarks, req.report != nullptr ? &sectors : nullptr);
  if (req.report != nullptr)
    draw_axes(&picture, scene, sectors);
  if (!write_png_file(picture.image, req.output, &error))
    return fail(error);
  return 0;
}
