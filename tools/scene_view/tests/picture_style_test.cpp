#include "label_colours.h"
#include "run_program.h"
#include "view_fixture.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <set>

namespace {

double colour_distance(uint32_t a, uint32_t b) {
  double sum = 0;
  for (const int shift : {16, 8, 0}) {
    const double d = double(a >> shift & 0xff) - double(b >> shift & 0xff);
    sum += d * d;
  }
  return std::sqrt(sum);
}

bool is_grey(uint32_t c) {
  const int r = c >> 16 & 0xff, g = c >> 8 & 0xff, b = c & 0xff;
  return std::max({r, g, b}) - std::min({r, g, b}) < 12;
}

// The picture's pixel at display index t of a panel.
uint32_t pixel_at(const ScenePicture &picture, const Panel &p, const DisplayVolume &grid,
                  const double t[3]) {
  double x = 0, y = 0;
  EXPECT_TRUE(panel_point(p, grid, t, &x, &y));
  return pixel(picture, int(x), int(y));
}

DisplayVolume grid_of(const WorldVolume &v) {
  DisplayVolume grid;
  std::copy(v.size, v.size + 3, grid.size);
  return grid;
}

// The first pixel below the panels whose colour is c, as (x, y); false when there is none.
bool below_panels(const ScenePicture &picture, uint32_t c) {
  int bottom = 0;
  for (const Panel &p : picture.panels)
    bottom = std::max(bottom, p.top + p.height);
  const int w = cairo_image_surface_get_width(picture.surface.get()),
            h = cairo_image_surface_get_height(picture.surface.get());
  for (int y = bottom; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (pixel(picture, x, y) == c)
        return true;
  return false;
}

// Two labels side by side: 3 on the patient's left (low i), 4 to its right, touching at i = 4.
WorldVolume two_labels() {
  WorldVolume v = empty_volume();
  for (int k = 1; k < 6; ++k)
    for (int j = 2; j < 9; ++j)
      for (int i = 1; i < 8; ++i)
        v.at(i, j, k) = i < 4 ? 3 : 4;
  return v;
}

} // namespace

TEST(LabelColours, NeighbouringLabelsDifferClearlyAndNoneRepeatsBelowSevenHundred) {
  std::set<uint32_t> seen;
  for (int n = 1; n < 1000; ++n) {
    EXPECT_GT(colour_distance(table_colour(n), table_colour(n + 1)), 100) << n;
    EXPECT_GT(colour_distance(table_colour(n), 0), 100) << n << " stands out from black";
    if (n < 700)
      seen.insert(table_colour(n));
  }
  EXPECT_EQ(seen.size(), 699u);
  EXPECT_EQ(table_colour(1) >> 16, 0xffu) << "a single mask is drawn in red";
}

TEST(PictureStyle, TouchingLabelsTakeTheirColoursAndTheLegendListsThemWithNames) {
  TempDir dir;
  const WorldVolume v = two_labels();
  write_scene_in_order(dir.file("labels.IM0"), v, all_storage_orders()[17]);
  write_file(dir.file("colours.txt"), "# an atlas's own\r\n3 caudate 10 200 30\r\n");
  write_file(dir.file("names.txt"), "4 putamen\n");
  const std::string scene = dir.file("labels.IM0"), colours = dir.file("colours.txt"),
                    names = dir.file("names.txt");
  ViewRequest r = request_for(scene);
  r.labels = true;
  r.colors = colours.c_str();
  r.names = names.c_str();
  const ScenePicture picture = view_of(r);
  const double left_voxel[3] = {3, 5, 3}, right_voxel[3] = {4, 5, 3};
  const Panel &axial = panel_named(picture, "axial");
  EXPECT_EQ(pixel_at(picture, axial, grid_of(v), left_voxel), 0x0ac81eu);
  EXPECT_EQ(pixel_at(picture, axial, grid_of(v), right_voxel), table_colour(4));
  ASSERT_EQ(picture.legend.entries.size(), 2u);
  EXPECT_EQ(picture.legend.entries[0].text, "3 caudate");
  EXPECT_EQ(picture.legend.entries[1].text, "4 putamen");
  EXPECT_FALSE(picture.legend.grey_bar);
  for (const LegendEntry &e : picture.legend.entries)
    EXPECT_TRUE(below_panels(picture, e.colour)) << e.text << ": its colour square";
}

TEST(PictureStyle, ALabelMapIsCutThroughItsLargestLabelAndEachPanelNamesItsPlane) {
  TempDir dir;
  WorldVolume v = empty_volume();
  // A larger region on the left (i 0..2) and a smaller one on the right: the weighted centre of
  // all values would fall between them.
  for (int k = 0; k < 7; ++k)
    for (int j = 0; j < 11; ++j) {
      for (int i = 0; i < 3; ++i)
        v.at(i, j, k) = 1;
      if (j < 6)
        for (int i = 6; i < 9; ++i)
          v.at(i, j, k) = 2;
    }
  write_scene_in_order(dir.file("atlas.IM0"), v, all_storage_orders()[40]);
  const std::string scene = dir.file("atlas.IM0");
  ViewRequest r = request_for(scene);
  r.labels = true;
  const ScenePicture picture = view_of(r);
  // Label 1's centre: voxel (1, 5, 3), at (-3, 0, 0) mm.
  EXPECT_DOUBLE_EQ(panel_named(picture, "sagittal").plane_mm, -3);
  EXPECT_DOUBLE_EQ(panel_named(picture, "coronal").plane_mm, 0);
  EXPECT_DOUBLE_EQ(panel_named(picture, "axial").plane_mm, 0);

  // A label on both sides, as some atlases draw a region of both hemispheres, is cut through its
  // larger side: label 1 now fills i 6..8 whole and, apart from it, j 0..3 of i 0..2.
  for (int k = 0; k < 7; ++k)
    for (int j = 0; j < 11; ++j) {
      for (int i = 0; i < 3; ++i)
        v.at(i, j, k) = j < 4 ? 1 : 3;
      for (int i = 6; i < 9; ++i)
        v.at(i, j, k) = 1;
    }
  write_scene_in_order(dir.file("bilateral.IM0"), v, all_storage_orders()[23]);
  const std::string bilateral = dir.file("bilateral.IM0");
  ViewRequest b = request_for(bilateral);
  b.labels = true;
  const ScenePicture sides = view_of(b);
  // Label 1: 3 x 4 x 7 voxels on the left, 3 x 11 x 7 on the right, centred in voxel (7, 5, 3).
  EXPECT_DOUBLE_EQ(panel_named(sides, "sagittal").plane_mm, 3);
  EXPECT_DOUBLE_EQ(panel_named(sides, "coronal").plane_mm, 0);
  r.at_point = true;
  r.at[0] = 2, r.at[1] = -4.5, r.at[2] = 4;
  const ScenePicture at = view_of(r);
  EXPECT_DOUBLE_EQ(panel_named(at, "sagittal").plane_mm, 2);
  EXPECT_DOUBLE_EQ(panel_named(at, "coronal").plane_mm, -4.5);
  EXPECT_DOUBLE_EQ(panel_named(at, "axial").plane_mm, 4);
}

TEST(PictureStyle, GreyIsWindowedOnThePercentilesNotOnBrightOutliers) {
  TempDir dir;
  WorldVolume v = empty_volume(16);
  for (int k = 0; k < 7; ++k)
    for (int j = 0; j < 11; ++j)
      for (int i = 0; i < 9; ++i)
        v.at(i, j, k) = static_cast<uint16_t>(50 + (i * 7 + j * 3 + k * 11) % 101);
  v.at(0, 0, 0) = v.at(8, 10, 6) = 4000; // two hot voxels of 693
  v.at(4, 5, 3) = 100;                   // the middle of the range, where the slices cross
  write_scene_in_order(dir.file("t1.IM0"), v, all_storage_orders()[5]);
  const std::string scene = dir.file("t1.IM0");
  ViewRequest r = request_for(scene);
  r.at_point = true;
  r.at[0] = 0, r.at[1] = 0, r.at[2] = 0; // voxel (4, 5, 3)
  const double middle[3] = {4, 5, 3};
  const auto grey_of = [&](const ScenePicture &p) {
    const uint32_t c = pixel_at(p, panel_named(p, "axial"), grid_of(v), middle);
    EXPECT_TRUE(is_grey(c));
    return int(c & 0xff);
  };
  const ScenePicture robust = view_of(r);
  EXPECT_NEAR(grey_of(robust), 128, 20);
  EXPECT_TRUE(robust.legend.grey_bar);
  EXPECT_LT(robust.legend.window.high, 160);
  r.window_set = true;
  r.window[0] = 100, r.window[1] = 4000;
  EXPECT_EQ(grey_of(view_of(r)), 0);
}

TEST(PictureStyle, AWidthIsFilledAndTextGrowsWithIt) {
  TempDir dir;
  write_scene_in_order(dir.file("l.IM0"), two_labels(), StorageOrder{});
  const std::string scene = dir.file("l.IM0");
  ViewRequest r = request_for(scene);
  const ScenePicture natural = view_of(r);
  for (const int width : {1200, 3000}) {
    r.width = width;
    const ScenePicture wide = view_of(r);
    EXPECT_EQ(cairo_image_surface_get_width(wide.surface.get()), width);
    EXPECT_GT(wide.text_scale, 1.5);
    const Panel &last = wide.panels.back();
    EXPECT_NEAR(last.left + last.width + 18 * wide.text_scale, width, 3);
    EXPECT_GT(panel_named(wide, "axial").height,
              panel_named(natural, "axial").height * width / 900);
  }
}

TEST(PictureStyle, RealAtlasOverItsTemplateShowsItsLabelsApartOverAMidGreyBrain) {
  const std::string atlas = "/usr/share/mricron/templates/aal.nii.gz",
                    names = "/usr/share/mricron/templates/aal.nii.txt",
                    scan = "/usr/share/mricron/templates/ch2bet.nii.gz";
  if (read_file(atlas).empty() || read_file(scan).empty())
    GTEST_SKIP() << "mricron-data is not installed";
  TempDir dir;
  const std::string labels = dir.file("aal.IM0"), t1 = dir.file("t1.IM0");
  ASSERT_EQ(run_program(SCENE_IMPORT_BIN, {"--nifti", atlas, "--bits", "16", "-o", labels}).status,
            0);
  ASSERT_EQ(run_program(SCENE_IMPORT_BIN, {"--nifti", scan, "--bits", "16", "-o", t1}).status, 0);
  ViewRequest r = request_for(labels);
  r.underlay = t1.c_str();
  r.names = names.c_str();
  r.width = 1200;
  const ScenePicture picture = view_of(r);
  EXPECT_EQ(cairo_image_surface_get_width(picture.surface.get()), 1200);
  // Drawn alone, where two labels meet along a row their colours differ by a clear margin.
  ViewRequest alone = request_for(labels);
  alone.labels = true;
  alone.width = 1200;
  const ScenePicture opaque = view_of(alone);
  for (const Panel &p : opaque.panels) {
    int boundaries = 0, clear = 0;
    for (int y = p.top; y < p.top + p.height; ++y)
      for (int x = p.left; x + 1 < p.left + p.width; ++x) {
        const uint32_t a = pixel(opaque, x, y), b = pixel(opaque, x + 1, y);
        if (a != b && a != 0 && b != 0) {
          ++boundaries;
          clear += colour_distance(a, b) > 60;
        }
      }
    EXPECT_GT(boundaries, 300) << p.name;
    EXPECT_GT(clear, boundaries * 0.95) << p.name;
  }
  // The legend lists the labels drawn by name, each with its square of colour.
  EXPECT_GE(picture.legend.entries.size(), 40u);
  for (const LegendEntry &e : picture.legend.entries) {
    EXPECT_GT(e.text.size(), std::to_string(e.label).size() + 2) << e.text << " has a name";
    EXPECT_TRUE(below_panels(picture, e.colour)) << e.text;
  }

  // The template alone: the median grey of its brain is near the middle of the scale.
  ViewRequest grey = request_for(t1);
  const ScenePicture brain = view_of(grey);
  std::vector<int> levels;
  const Panel &slice = panel_named(brain, "axial");
  for (int y = slice.top; y < slice.top + slice.height; ++y)
    for (int x = slice.left; x < slice.left + slice.width; ++x)
      if (const uint32_t c = pixel(brain, x, y); c != 0)
        levels.push_back(int(c & 0xff));
  ASSERT_FALSE(levels.empty());
  std::nth_element(levels.begin(), levels.begin() + levels.size() / 2, levels.end());
  EXPECT_NEAR(levels[levels.size() / 2], 128, 64);
}
