/*
 * Checks where things land in the picture. Small volumes with known world positions are written as
 * scene files, several of them in unusual storage orders, and drawn; the pixels of the panels are
 * then searched for a colour. White is the object drawn alone, a reddish tint the object over an
 * underlay, and exact colours tell landmarks and axes apart. Sides are judged against a panel's
 * middle, and closer positions against panel_point. The requests hold C strings, so the
 * std::string behind each path has to live until the picture is made.
 */
#include "new_scene_header.h"
#include "run_program.h"
#include "scene_view.h"
#include "view_fixture.h"

#include <gtest/gtest.h>

namespace {

constexpr uint32_t kWhite = 0xffffff;

bool is_white(uint32_t c) {
  return c == kWhite;
}

// Overlay colour over grey: red clearly above green and blue.
bool is_tinted(uint32_t c) {
  // Grey has three equal parts and never passes. The margin of 40 asks for a clear tint: 0xa04040
  // passes, as 160 is above 64 + 40, but 0x806040 does not, as 128 is below 96 + 40.
  const int r = c >> 16 & 0xff, g = c >> 8 & 0xff, b = c & 0xff;
  return r > g + 40 && r > b + 40;
}

// A blob at the superior, anterior, left corner of the volume.
WorldVolume marker_volume() {
  // Low i is left, high j is anterior and high k is superior. The eight voxels are centred at
  // index (1.5, 8.5, 5.5).
  WorldVolume v = empty_volume();
  for (int k = 5; k <= 6; ++k)
    for (int j = 8; j <= 9; ++j)
      for (int i = 1; i <= 2; ++i)
        v.at(i, j, k) = 200;
  return v;
}

// Which side of a panel's middle the white pixels lie: -1 left or up, 1 right or down.
void white_side(const ScenePicture &picture, const Panel &panel, int *across, int *down) {
  double x = 0, y = 0;
  // ASSERT_TRUE works only in a function that returns void, hence the results through pointers.
  // When it fails only this function ends, and the caller's zeros then match neither side.
  ASSERT_TRUE(mean_position(picture, panel, is_white, &x, &y)) << panel.name;
  *across = x < panel.left + panel.width / 2.0 ? -1 : 1;
  *down = y < panel.top + panel.height / 2.0 ? -1 : 1;
}

bool same_pixels(const ScenePicture &a, const ScenePicture &b) {
  cairo_surface_t *sa = a.surface.get(), *sb = b.surface.get();
  const int w = cairo_image_surface_get_width(sa), h = cairo_image_surface_get_height(sa);
  if (w != cairo_image_surface_get_width(sb) || h != cairo_image_surface_get_height(sb))
    return false;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (pixel(a, x, y) != pixel(b, x, y))
        return false;
  return true;
}

// The same panels, drawn alike: the text above them may differ.
bool same_panels(const ScenePicture &a, const ScenePicture &b) {
  if (a.panels.size() != b.panels.size())
    return false;
  for (size_t i = 0; i < a.panels.size(); ++i) {
    const Panel &p = a.panels[i], &q = b.panels[i];
    // Once the rectangles are known to be equal, a's coordinates can be used in b as well.
    if (p.left != q.left || p.top != q.top || p.width != q.width || p.height != q.height)
      return false;
    for (int y = p.top; y < p.top + p.height; ++y)
      for (int x = p.left; x < p.left + p.width; ++x)
        if (pixel(a, x, y) != pixel(b, x, y))
          return false;
  }
  return true;
}

} // namespace

TEST(Orientation, MarkerAtSuperiorAnteriorLeftLandsWhereTheConventionPutsIt) {
  TempDir dir;
  const WorldVolume volume = marker_volume();
  // Expected side (across, down) per panel: neurological, then radiological.
  struct Expected {
    const char *panel;
    int across, down, radiological_across;
  };
  // The blob is anterior, left and superior. Axial and coronal panels swap left and right when
  // radiological, so their side across changes; the sagittal panel runs from anterior to posterior
  // and stays as it is. No panel changes from top to bottom.
  const Expected expected[] = {
      {"axial", -1, -1, 1}, {"coronal", -1, -1, 1}, {"sagittal", -1, -1, -1}};
  const auto orders = all_storage_orders();
  // The expected sides do not depend on the order, because the panels follow the world axes and
  // not the way the voxels are stored.
  for (const size_t o : {size_t(0), size_t(29), size_t(47)}) {
    const std::string path = dir.file("m" + std::to_string(o) + ".IM0");
    write_scene_in_order(path, volume, orders[o]);
    for (const bool projections : {false, true})
      for (const bool radiological : {false, true}) {
        ViewRequest r = request_for(path);
        r.projections = projections;
        r.radiological = radiological;
        const ScenePicture picture = view_of(r);
        ASSERT_EQ(picture.panels.size(), 3u);
        for (const Expected &e : expected) {
          int across = 0, down = 0;
          white_side(picture, panel_named(picture, e.panel), &across, &down);
          EXPECT_EQ(across, radiological ? e.radiological_across : e.across)
              << e.panel << " order " << o << (projections ? " projections" : " slices");
          EXPECT_EQ(down, e.down) << e.panel << " order " << o;
        }
      }
  }
}

TEST(Orientation, PanelsCarryTheirSidesAndNames) {
  TempDir dir;
  write_scene_in_order(dir.file("m.IM0"), marker_volume(), all_storage_orders()[13]);
  for (const bool radiological : {false, true}) {
    const std::string path = dir.file("m.IM0");
    ViewRequest r = request_for(path);
    r.radiological = radiological;
    const ScenePicture picture = view_of(r);
    const std::string lr = radiological ? "RL" : "LR";
    // The four letters have no terminating null, so the length must be given.
    EXPECT_EQ(std::string(panel_named(picture, "axial").letters, 4), lr + "AP");
    EXPECT_EQ(std::string(panel_named(picture, "coronal").letters, 4), lr + "SI");
    EXPECT_EQ(std::string(panel_named(picture, "sagittal").letters, 4), "APSI");
    // The letters and names are drawn: the bands around each panel are not plain background.
    for (const Panel &p : picture.panels) {
      // One changed pixel is enough in each band: twelve columns starting 14 pixels to the left of
      // the panel for the letter, and the first 40 columns above it for the name.
      bool left_letter = false, name = false;
      for (int y = p.top; y < p.top + p.height; ++y)
        for (int x = p.left - 14; x < p.left - 2; ++x)
          left_letter = left_letter || pixel(picture, x, y) != 0x303030;
      for (int y = 2; y < p.top - 18; ++y)
        for (int x = p.left; x < p.left + 40; ++x)
          name = name || pixel(picture, x, y) != 0x303030;
      EXPECT_TRUE(left_letter) << p.name;
      EXPECT_TRUE(name) << p.name;
    }
  }
}

TEST(Orientation, ObliqueSceneIsShownInTheNearestAxisAlignedOrientation) {
  TempDir dir;
  const WorldVolume volume = marker_volume();
  const StorageOrder plain;
  // The nearest axes change at 45 degrees, so 20 degrees should look like 0 and 70 like 90.
  for (const double degrees : {0.0, 20.0, 70.0, 90.0})
    write_scene_in_order(dir.file(std::to_string(int(degrees)) + ".IM0"), volume, plain, degrees);
  const auto view_titled = [&](const char *name) {
    const std::string path = dir.file(name);
    ViewRequest r = request_for(path);
    // Without a common title each picture would show its own file name, and same_pixels would find
    // a difference that has nothing to do with orientation.
    r.title = "scan";
    return view_of(r);
  };
  const ScenePicture upright = view_titled("0.IM0"), turned = view_titled("90.IM0");
  const ScenePicture slightly = view_titled("20.IM0"), mostly = view_titled("70.IM0");
  EXPECT_TRUE(same_panels(slightly, upright));
  EXPECT_TRUE(same_panels(mostly, turned));
  // Shows that the marker does tell the two orientations apart; otherwise the two matches above
  // would prove nothing.
  EXPECT_FALSE(same_panels(upright, turned));
  // The oblique pictures say so above the panels, the upright ones do not.
  EXPECT_FALSE(same_pixels(slightly, upright));
  // The same file drawn twice gives equal pixels, so the difference found above does not come from
  // the drawing itself.
  EXPECT_TRUE(same_pixels(view_titled("0.IM0"), upright));
}

TEST(Orientation, SlicesGoThroughTheCentreOrTheGivenPoint) {
  TempDir dir;
  WorldVolume v = empty_volume();
  v.at(2, 5, 1) = v.at(6, 5, 5) = 200; // one inferior voxel at the left, one superior at the right
  write_scene_in_order(dir.file("two.IM0"), v, all_storage_orders()[21]);
  const std::string path = dir.file("two.IM0");
  ViewRequest r = request_for(path);
  const auto axial_white = [&](const ViewRequest &request, double *x) {
    const ScenePicture picture = view_of(request);
    double y;
    return mean_position(picture, panel_named(picture, "axial"), is_white, x, &y);
  };
  double x = 0, left_x = 0, right_x = 0;
  // Two equal voxels at (2, 5, 1) and (6, 5, 5) have their centre at (4, 5, 3), so the axial slice
  // has index 3 and shows neither of them.
  EXPECT_FALSE(axial_white(r, &x)) << "the centre lies between the two voxels";
  r.at_point = true;
  const double left[3] = {-2, 0, -4}, right[3] = {2, 0, 4}; // world mm of the two voxels
  std::copy(left, left + 3, r.at);
  ASSERT_TRUE(axial_white(r, &left_x));
  std::copy(right, right + 3, r.at);
  ASSERT_TRUE(axial_white(r, &right_x));
  EXPECT_LT(left_x, right_x);

  r.at[2] = 100;
  ScenePicture picture;
  std::string error;
  EXPECT_FALSE(make_view(r, &picture, &error));
  EXPECT_NE(error.find("outside the scene"), std::string::npos) << error;
}

TEST(Orientation, UnderlayIsGreyWithTheObjectTintedAtItsWorldPosition) {
  TempDir dir;
  const WorldVolume object = marker_volume();
  // A finer grey scan of the same region, stored in another order.
  WorldVolume scan;
  for (int w = 0; w < 3; ++w) {
    scan.size[w] = object.size[w] * 2;
    scan.step[w] = object.step[w] / 2;
    // Origins are the centres of first voxels. Along x an object voxel at -4 with step 1 reaches
    // from -4.5 to -3.5; the two scan voxels that fill it lie at -4.25 and -3.75, half a fine step
    // from its centre.
    scan.origin[w] = object.origin[w] - scan.step[w] / 2;
  }
  scan.values.resize(static_cast<size_t>(scan.size[0] * scan.size[1] * scan.size[2]));
  // Values run from 20 to 219 and repeat, so no voxel of the scan is zero.
  for (size_t i = 0; i < scan.values.size(); ++i)
    scan.values[i] = static_cast<uint16_t>(20 + i % 200);
  write_scene_in_order(dir.file("object.BIM"), object, all_storage_orders()[9]);
  write_scene_in_order(dir.file("scan.IM0"), scan, all_storage_orders()[42]);
  const std::string path = dir.file("object.BIM");
  ViewRequest r = request_for(path);
  const std::string underlay = dir.file("scan.IM0");
  r.underlay = underlay.c_str();
  for (const bool projections : {false, true}) {
    r.projections = projections;
    const ScenePicture picture = view_of(r);
    // The blob's world centre, (-2.5, 5.25, 5) mm, in pixels of each panel.
    const double blob[3] = {-2.5, 5.25, 5};
    for (const Panel &p : picture.panels) {
      double x = 0, y = 0, want_x = 0, want_y = 0, t[3];
      ASSERT_TRUE(mean_position(picture, p, is_tinted, &x, &y)) << p.name;
      // World position to scan index: along x (-2.5 + 4.25) / 0.5 = 3.5, the middle of scan voxels
      // 2 to 5, which cover the object's voxels 1 and 2.
      for (int w = 0; w < 3; ++w)
        t[w] = (blob[w] - scan.origin[w]) / scan.step[w];
      // The underlay is the base, so panel positions are asked for on the scan's grid and not on
      // the object's; only the size is filled in.
      DisplayVolume grid;
      std::copy(scan.size, scan.size + 3, grid.size);
      ASSERT_TRUE(panel_point(p, grid, t, &want_x, &want_y));
      EXPECT_NEAR(x, want_x, 3) << p.name;
      EXPECT_NEAR(y, want_y, 3) << p.name;
      // Away from the object the scan shows in grey.
      const uint32_t far = pixel(picture, p.left + p.width - 3, p.top + p.height - 3);
      EXPECT_EQ(far >> 16 & 0xff, far & 0xff) << p.name;
      EXPECT_EQ(far >> 8 & 0xff, far & 0xff) << p.name;
    }
  }
}

TEST(Orientation, LandmarksAndAxesAreDrawnAtTheirWorldPositions) {
  TempDir dir;
  // Scene and landmarks share one storage order because make_view compares their stored sizes and
  // read_report looks up landmarks at the scene's own voxel indices.
  const StorageOrder order = all_storage_orders()[38];
  write_scene_in_order(dir.file("m.IM0"), marker_volume(), order);
  WorldVolume marks = empty_volume(1);
  marks.at(2, 8, 5) = marks.at(6, 2, 1) = 1;
  write_scene_in_order(dir.file("l.BIM"), marks, order);
  // A level-0 sector centred in voxel (2, 8, 5), at (-2, 4.5, 4) mm, its first axis along right.
  write_file(dir.file("r.txt"), "Level 0 sector 0\n"
                                "Center                  -> (-2.000000, 4.500000, 4.000000)\n"
                                "Scale Measure           -> 2.645751\n"
                                "Eigenvalues             -> {4.000000, 2.000000, 1.000000}\n"
                                "Eigenvector 1           -> (1.000000, 0.000000, 0.000000)\n"
                                "Eigenvector 2           -> (0.000000, 1.000000, 0.000000)\n"
                                "Eigenvector 3           -> (0.000000, 0.000000, 1.000000)\n");
  const std::string scene = dir.file("m.IM0"), landmarks = dir.file("l.BIM"),
                    report = dir.file("r.txt");
  ViewRequest r = request_for(scene);
  // Projections show every point, so both landmarks appear on all three panels whatever their
  // depth.
  r.projections = true;
  r.landmarks = landmarks.c_str();
  DisplayVolume grid; // the display grid of the volume, for pixel positions
  std::copy(marks.size, marks.size + 3, grid.size);
  const double centred[3] = {2, 8, 5}, other[3] = {6, 2, 1};
  const auto colour_at = [&](const ScenePicture &picture, const Panel &p, const double t[3]) {
    double x = 0, y = 0;
    EXPECT_TRUE(panel_point(p, grid, t, &x, &y));
    return pixel(picture, int(x), int(y));
  };
  const ScenePicture plain = view_of(r);
  for (const Panel &p : plain.panels) {
    EXPECT_EQ(colour_at(plain, p, centred), 0xff2828u) << p.name;
    EXPECT_EQ(colour_at(plain, p, other), 0xff2828u) << p.name;
  }
  r.report = report.c_str();
  const ScenePicture marked = view_of(r);
  const double along_first_axis[3] = {2 + 3, 8, 5}; // 3 mm to the right, within 2 sigma (4 mm)
  for (const Panel &p : marked.panels) {
    // Level 0 has the same colour as a landmark drawn without a report, so it is the other
    // landmark's change of colour that shows the report was used.
    EXPECT_EQ(colour_at(marked, p, centred), 0xff2828u) << p.name; // the sector's level 0
    EXPECT_EQ(colour_at(marked, p, other), 0xff8c00u) << p.name;   // no sector centred there
    if (p.name != "sagittal") { // the sagittal panel sees the axis end on
      EXPECT_EQ(colour_at(marked, p, along_first_axis), 0xff3c3cu) << p.name;
    }
  }
}

TEST(Orientation, RealLeftHippocampusIsDrawnOnThePatientsLeft) {
  const std::string atlas = "/usr/share/mricron/templates/aal.nii.gz",
                    scan = "/usr/share/mricron/templates/ch2bet.nii.gz";
  if (read_file(atlas).empty() || read_file(scan).empty())
    GTEST_SKIP() << "mricron-data is not installed";
  TempDir dir;
  const std::string mask = dir.file("hippocampus.BIM"), t1 = dir.file("t1.IM0");
  ASSERT_EQ(run_program(SCENE_IMPORT_BIN, {"--nifti", atlas, "--label", "37", "-o", mask}).status,
            0);
  ASSERT_EQ(run_program(SCENE_IMPORT_BIN, {"--nifti", scan, "--bits", "8", "-o", t1}).status, 0);
  ViewRequest r = request_for(mask);
  r.underlay = t1.c_str();
  r.projections = true;
  for (const bool radiological : {false, true}) {
    r.radiological = radiological;
    const ScenePicture picture = view_of(r);
    double x = 0, y = 0;
    const Panel &axial = panel_named(picture, "axial");
    ASSERT_TRUE(mean_position(picture, axial, is_tinted, &x, &y));
    // The side flips with the convention: x is in the left half when neurological and in the right
    // half when radiological. The sagittal panel does not show left and right and is not checked.
    EXPECT_EQ(x < axial.left + axial.width / 2.0, !radiological) << "left of the midline";
    const Panel &coronal = panel_named(picture, "coronal");
    ASSERT_TRUE(mean_position(picture, coronal, is_tinted, &x, &y));
    EXPECT_EQ(x < coronal.left + coronal.width / 2.0, !radiological);
    // Pixel rows count downwards, so a larger y is lower in the head, under either convention.
    EXPECT_GT(y, coronal.top + coronal.height / 2.0) << "below the middle of the head";
  }
}

TEST(Orientation, OfASeriesOfStacksTheFirstIsDrawn) {
  TempDir dir;
  const WorldVolume first = marker_volume();
  write_scene_in_order(dir.file("first.IM0"), first, StorageOrder{});
  // Two stacks of the volume's size: the marker volume, then one bright everywhere.
  const int n = first.size[2];
  const size_t stack = static_cast<size_t>(first.size[0] * first.size[1] * n);
  VoxelGrid both{first.size[0], first.size[1], 2 * n, 8, {}, {}};
  both.bytes.assign(first.values.begin(), first.values.end());
  // Resizing keeps the marker volume in the first half and fills only the new second half with
  // 250.
  both.bytes.resize(2 * stack, 250);
  SceneLayout layout{first.size[0], first.size[1], n, 8, 1, 1.5, 2, 0, 255, ""};
  layout.origin = {-4, -7.5, -6};
  SceneHeaderStore store;
  FileHeader header = make_scene_header(layout, &store);
  SceneRecord &scn = header.scn;
  scn.dimension = 4;
  // Four dimensions take 20 numbers: an origin of four, then four directions of four each.
  store.domain = {-4, -7.5, -6, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  store.measurement_unit.resize(4, store.measurement_unit.back()); // one unit per axis
  scn.measurement_unit = store.measurement_unit.data();
  store.num_of_subscenes = {2, short(n), short(n)};
  // The positions of the two stacks come first, then the n slice positions of each stack, 2 mm
  // apart: 2 + 2n numbers in all.
  store.loc_of_subscenes = {0, 1};
  for (int stack_index = 0; stack_index < 2; ++stack_index)
    for (int z = 0; z < n; ++z)
      store.loc_of_subscenes.push_back(2.0f * z);
  // The header only points into store, so these pointers are taken after the vectors have their
  // final size; a later push_back could move the numbers away from under them.
  scn.domain = store.domain.data();
  scn.num_of_subscenes = store.num_of_subscenes.data();
  scn.loc_of_subscenes = store.loc_of_subscenes.data();
  ASSERT_EQ(write_scene(dir.file("series.IM0").c_str(), header, both), SceneError::none);

  const std::string a = dir.file("first.IM0"), b = dir.file("series.IM0");
  ViewRequest first_request = request_for(a), series_request = request_for(b);
  first_request.title = series_request.title = "scan";
  // The whole picture is compared, legend included, so the bright second stack must not influence
  // the grey window, the slices chosen or the text.
  EXPECT_TRUE(same_pixels(view_of(first_request), view_of(series_request)));
}
