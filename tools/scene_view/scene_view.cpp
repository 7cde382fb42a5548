/*
 * Turns a request into one picture: the inputs are read and checked first, then the panels and
 * style are chosen, and last the panels are drawn with landmarks and axes over them. A failure
 * before the drawing returns false with a message in *error and leaves *picture untouched. The
 * scene becomes the object; an underlay, when given, is the base whose grid the panels follow, and
 * the object is resampled onto it as the overlay. Display indices therefore belong to one grid or
 * the other, and cut_through carries a point between them by way of world coordinates.
 */
#include "scene_view.h"

#include "axes_report.h"
#include "input_file.h"
#include "label_colours.h"
#include "label_names.h"
#include "library_guard.h"
#include "overlays.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

namespace {

bool read_volume(const char *path, ViewScene *scene, DisplayVolume *volume, std::string *error) {
  if (!read_view_scene(path, scene, error))
    return false;
  const SceneWorld &w = scene->world;
  if (w.uneven == K_WORLD_UNEVEN_SLICE) // the panels have one grid, with no room for each slice
    std::fprintf(stderr,
                 "scene_view: %s: slice %d lies at %g, not at %g: the slices are not evenly "
                 "spaced and are drawn at their mean spacing\n",
                 path, w.off_slice, w.off_location, w.off_expected);
  // Only this message gets the path put before it; what read_view_scene reports is passed on
  // unchanged.
  if (!make_display_volume(*scene, volume, error)) {
    *error = std::string(path) + ": " + *error;
    return false;
  }
  return true;
}

// Keeps what the picture uses of a report: the sectors whose axes are drawn, and the level of the
// sectors centred in each landmark voxel. Both are bounded by the scene, not by the report.
bool read_report(const char *path, const DisplayVolume &object, const ViewScene *landmarks,
                 std::vector<SectorAxes> *drawn, CentreLevels *levels, std::string *error) {
  FILE *in = nullptr;
  if (const InputError opened = open_input(path, &in); opened != InputError::none) {
    *error = std::string("the report ") + path + " " + input_error_text(opened);
    return false;
  }
  const auto take = [&](const SectorAxes &sector) {
    // A whole report has at most nine such sectors, the root and its eight children.
    if (sector.level <= 1)
      drawn->push_back(sector);
    int v[3];
    // v is used only once object_voxel succeeds, and it can index the landmarks because make_view
    // has checked that both images have the same size.
    if (landmarks != nullptr && object_voxel(object, sector.centre, v) &&
        voxel_at(*landmarks, v[0], v[1], v[2]) != 0)
      note_centre(object, sector, levels);
  };
  const bool ok = read_axes_report(in, take, error);
  std::fclose(in);
  if (!ok)
    *error = std::string(path) + ": " + *error;
  return ok;
}

// Clips before rounding: with ten slices 12.3 becomes 9 and -2 becomes 0. The clamp needs a size
// of at least one and would let NaN through, so cut_through first replaces values that are not
// finite.
int clipped_index(double t, int size) {
  return nearest_index(std::clamp(t, 0.0, size - 1.0));
}

// The display indices of the slices through point t of the object, on base.
void cut_through(const DisplayVolume &base, const DisplayVolume &object, const double t[3],
                 int cut[3]) {
  double on_base[3] = {t[0], t[1], t[2]};
  // Compares addresses, not contents: when base is the object itself, t already lies on its grid.
  if (&base != &object) {
    double world[3];
    world_from_display(object, t, world);
    display_from_world(base, world, on_base);
  }
  for (int w = 0; w < 3; ++w)
    cut[w] = clipped_index(std::isfinite(on_base[w]) ? on_base[w] : 0, base.size[w]);
}

bool choose_panels(const ViewRequest &req, const DisplayVolume &base, const DisplayVolume &object,
                   PanelChoice *choice, std::string *error) {
  choice->projections = req.projections;
  choice->radiological = req.radiological;
  if (req.at_point) {
    double t[3];
    // A given point goes straight from world coordinates to the base's grid. Outside it is
    // refused, not clipped, and it takes precedence over a slice.
    display_from_world(base, req.at, t);
    if (!inside_display(base, t)) {
      char text[160];
      std::snprintf(text, sizeof text, "the point (%g, %g, %g) mm lies outside the scene",
                    req.at[0], req.at[1], req.at[2]);
      *error = text;
      return false;
    }
    for (int w = 0; w < 3; ++w)
      choice->cut[w] = nearest_index(t[w]);
    return true;
  }
  double t[3];
  if (req.underlay != nullptr || req.labels)
    largest_label_centre(object, t);
  else
    weighted_centre(object, t);
  if (req.slice >= 0) {
    // The single panel is the one whose plane the scene's slices lie nearest to.
    for (int w = 0; w < 3; ++w)
      if (object.scene_axis[w] == 2) {
        choice->only = w;
        // A reversed axis counts from the other end: of ten slices, slice 2 has display index 7.
        // The other two coordinates stay at the centre.
        t[w] = object.reversed[w] ? object.size[w] - 1 - req.slice : req.slice;
      }
  }
  cut_through(base, object, t, choice->cut);
  return true;
}

// The colours and names of the labels: the colour file's, with the names file's over them.
bool read_label_look(const ViewRequest &req, LabelLook *look, std::string *error) {
  if (req.colors != nullptr && !read_label_colours(req.colors, look, error))
    return false;
  if (req.names == nullptr)
    return true;
  std::map<int, std::string> names;
  if (!read_label_names(req.names, &names, error)) {
    *error = std::string(req.names) + ": " + *error;
    return false;
  }
  // Labels missing from the names file keep the name the colour file gave them.
  for (auto &[label, name] : names)
    look->names[label] = std::move(name);
  return true;
}

std::string file_name(const char *path) {
  const std::string whole = path;
  const size_t slash = whole.find_last_of('/');
  return slash == std::string::npos ? whole : whole.substr(slash + 1);
}

} // namespace

bool make_view(const ViewRequest &req, ScenePicture *picture, std::string *error) {
  ViewScene scene;
  DisplayVolume object;
  if (!read_volume(req.scene, &scene, &object, error))
    return false;
  // Stops a slice past the end before choose_panels turns it into a display index.
  if (req.slice >= scene.grid.slices) {
    *error = "slice " + std::to_string(req.slice) + " is outside the scene, which has " +
             std::to_string(scene.grid.slices) + " slices";
    return false;
  }
  ViewScene landmarks;
  if (req.landmarks != nullptr) {
    if (!read_view_scene(req.landmarks, &landmarks, error))
      return false;
    if (landmarks.grid.width != scene.grid.width || landmarks.grid.height != scene.grid.height ||
        landmarks.grid.slices != scene.grid.slices) {
      *error = std::string("the landmark image ") + req.landmarks +
               " does not have the size of the scene";
      return false;
    }
  }
  ViewScene underlay_scene;
  DisplayVolume underlay;
  if (req.underlay != nullptr && !read_volume(req.underlay, &underlay_scene, &underlay, error))
    return false;
  // Must stay a reference to one of the two volumes, since cut_through recognises the object by
  // its address.
  const DisplayVolume &base = req.underlay != nullptr ? underlay : object;
  std::vector<SectorAxes> drawn;
  CentreLevels levels;
  if (req.report != nullptr &&
      !read_report(req.report, object, req.landmarks != nullptr ? &landmarks : nullptr, &drawn,
                   &levels, error))
    return false;
  LabelLook look;
  if (!read_label_look(req, &look, error))
    return false;
  PanelChoice choice;
  if (!choose_panels(req, base, object, &choice, error))
    return false;
  PictureStyle style;
  style.base_labels = req.underlay == nullptr && req.labels;
  style.window = req.window_set ? GreyWindow{req.window[0], req.window[1]} : robust_window(base);
  style.look = &look;
  style.width = req.width;
  style.title = req.title != nullptr ? req.title : file_name(req.scene);
  style.oblique = base.oblique || object.oblique;

  std::optional<DisplayVolume> overlay;
  if (req.underlay != nullptr)
    overlay = resample_onto(base, object);
  // Declared after the reading, so that only a crash from here on is reported as a failure of the
  // drawing library.
  const LibraryGuard guard;
  *picture = draw_scene(base, overlay ? &*overlay : nullptr, choice, style);
  // Landmarks and axes need the panels that draw_scene has placed; the axes come last and so lie
  // over the landmarks.
  if (req.landmarks != nullptr)
    draw_landmarks(picture, base, object, landmarks, req.report != nullptr ? &levels : nullptr);
  if (req.report != nullptr)
    draw_axes(picture, base, drawn);
  if (req.write_colors != nullptr)
    picture->colour_lookup = colour_lookup(volume_labels(object), look);
  return true;
}
