#include "run_program.h"

#include "imagelib.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <png.h>
#include <vector>

namespace {

struct TestScene {
  int columns = 40, rows = 30, slices = 20, bits = 8;
  float pixel = 1;
  std::vector<uint16_t> voxels;
  std::vector<float> domain; // empty: none
};

void write_scene(const std::string &path, const TestScene &s) {
  setenv("KORALIN_ENV", KORALIN_DICTIONARY_DIR, 1);
  FileHeader h;
  std::memset(&h, 0, sizeof h);
  std::strcpy(h.gen.recognition_code, "KORALIN1.0");
  h.gen.recognition_code_valid = 1;
  h.gen.data_type_valid = 1;
  SceneRecord &scn = h.scn;
  scn.dimension = 3;
  scn.dimension_valid = 1;
  std::vector<float> domain = s.domain;
  if (!domain.empty()) {
    scn.domain = domain.data();
    scn.domain_valid = 1;
  }
  short slices = static_cast<short>(s.slices);
  std::vector<float> locations;
  for (int z = 0; z < s.slices; ++z)
    locations.push_back(static_cast<float>(z) * s.pixel);
  short bit_fields[2] = {0, static_cast<short>(s.bits - 1)};
  scn.num_of_density_values = 1;
  scn.num_of_density_values_valid = 1;
  scn.num_of_bits = static_cast<short>(s.bits);
  scn.num_of_bits_valid = 1;
  scn.bit_fileds = bit_fields;
  scn.bit_fileds_valid = 1;
  scn.xysize[0] = static_cast<short>(s.columns);
  scn.xysize[1] = static_cast<short>(s.rows);
  scn.xysize_valid = 1;
  scn.num_of_subscenes = &slices;
  scn.num_of_subscenes_valid = 1;
  scn.xypixsz[0] = scn.xypixsz[1] = s.pixel;
  scn.xypixsz_valid = 1;
  scn.loc_of_subscenes = locations.data();
  scn.loc_of_subscenes_valid = 1;

  FILE *f = std::fopen(path.c_str(), "wb+");
  ASSERT_NE(f, nullptr);
  char group[6], element[6];
  const int rc = KWriteHeader(f, &h, group, element);
  ASSERT_TRUE(rc == 0 || rc > 104) << rc;
  const size_t area = static_cast<size_t>(s.columns) * static_cast<size_t>(s.rows);
  int written = 0;
  for (int z = 0; z < s.slices; ++z) {
    const uint16_t *slice = &s.voxels[static_cast<size_t>(z) * area];
    if (s.bits == 8) {
      std::vector<unsigned char> bytes(slice, slice + area);
      ASSERT_EQ(KWriteData(bytes.data(), 1, static_cast<int>(area), f, &written), 0);
    } else {
      std::vector<unsigned char> packed((area + 7) / 8, 0);
      for (size_t i = 0; i < area; ++i)
        if (slice[i] != 0)
          packed[i / 8] |= static_cast<unsigned char>(0x80 >> (i % 8));
      ASSERT_EQ(KWriteData(packed.data(), 1, static_cast<int>(packed.size()), f, &written), 0);
    }
  }
  ASSERT_EQ(KCloseData(f), 0);
}

// An ellipsoid centred at (20, 15, 10) with semi-axes 12, 6 and 4, its long axis turned by 30
// degrees about z.
TestScene tilted_ellipsoid() {
  TestScene s;
  s.voxels.assign(static_cast<size_t>(s.columns * s.rows * s.slices), 0);
  const double c = std::cos(M_PI / 6), n = std::sin(M_PI / 6);
  for (int z = 0; z < s.slices; ++z)
    for (int y = 0; y < s.rows; ++y)
      for (int x = 0; x < s.columns; ++x) {
        const double dx = x - 20, dy = y - 15, dz = z - 10;
        const double u = c * dx + n * dy, w = -n * dx + c * dy;
        if (u * u / 144 + w * w / 36 + dz * dz / 16 <= 1)
          s.voxels[static_cast<size_t>((z * s.rows + y) * s.columns + x)] = 200;
      }
  return s;
}

struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  std::vector<uint8_t> at(int x, int y) const {
    const size_t i =
        (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
  }
};

Picture decode_png(const std::string &path) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  Picture p;
  if (!png_image_begin_read_from_file(&image, path.c_str()))
    return p;
  image.format = PNG_FORMAT_RGB;
  p.rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, p.rgb.data(), 0, nullptr))
    return p;
  p.width = static_cast<int>(image.width);
  p.height = static_cast<int>(image.height);
  return p;
}

const std::vector<uint8_t> kWhite{255, 255, 255}, kBlack{0, 0, 0}, kLevel0{255, 40, 40},
    kFirstAxis{255, 60, 60};

// A verbose level-0 block for the ellipsoid, as octant_axes prints it.
std::string ellipsoid_report(double shift_x) {
  char text[1024];
  std::snprintf(text, sizeof text,
                "Level 0 sector 0\n"
                "Center                  -> (%f, 15.000000, 10.000000)\n"
                "Scale Measure           -> 6.000000\n"
                "Eigenvalues             -> {28.800000, 7.200000, 3.200000}\n"
                "Eigenvector 1           -> (0.866025, 0.500000, 0.000000)\n"
                "Eigenvector 2           -> (-0.500000, 0.866025, 0.000000)\n"
                "Eigenvector 3           -> (0.000000, 0.000000, 1.000000)\n",
                20 + shift_x);
  return text;
}

RunOptions scene_env() {
  RunOptions options;
  options.env = {std::string("KORALIN_ENV=") + KORALIN_DICTIONARY_DIR};
  return options;
}

// Long side 40 mm at 6.4 pixels per mm (small scenes are enlarged to 256 pixels), panels along
// z (x by y), y (x by z) and x (y by z) with 8-pixel gaps.
constexpr double kScale = 6.4;
int panel_x(double x) {
  return static_cast<int>((x + 0.5) * kScale);
}

} // namespace

TEST(SceneView, DrawsThreeProjectionsWithThePhysicalAspect) {
  TempDir dir;
  write_scene(dir.file("s.IM0"), tilted_ellipsoid());
  const ProgramRun run =
      run_program(SCENE_VIEW_BIN, {dir.file("s.IM0"), "-o", dir.file("s.png")}, scene_env());
  ASSERT_EQ(run.status, 0) << run.err;
  const Picture p = decode_png(dir.file("s.png"));
  EXPECT_EQ(p.width, 256 + 8 + 256 + 8 + 192);
  EXPECT_EQ(p.height, 192);
  EXPECT_EQ(p.at(panel_x(20), panel_x(15)), kWhite);       // the centre, projected along z
  EXPECT_EQ(p.at(panel_x(1), panel_x(1)), kBlack);         // a corner outside the object
  EXPECT_EQ(p.at(264 + panel_x(20), panel_x(10)), kWhite); // the centre, projected along y
}

TEST(SceneView, DrawsOneSliceWhenAsked) {
  TempDir dir;
  write_scene(dir.file("s.IM0"), tilted_ellipsoid());
  const ProgramRun run = run_program(
      SCENE_VIEW_BIN, {dir.file("s.IM0"), "-s", "0", "-o", dir.file("s.png")}, scene_env());
  ASSERT_EQ(run.status, 0) << run.err;
  const Picture p = decode_png(dir.file("s.png"));
  EXPECT_EQ(p.width, 256);
  EXPECT_EQ(p.at(panel_x(20), panel_x(15)), kBlack); // slice 0 lies below the ellipsoid
}

TEST(SceneView, MarksLandmarksWhereTheirVoxelsAre) {
  TempDir dir;
  write_scene(dir.file("s.IM0"), tilted_ellipsoid());
  TestScene marks;
  marks.bits = 1;
  marks.voxels.assign(40 * 30 * 20, 0);
  marks.voxels[(3 * 30 + 5) * 40 + 10] = 1; // column 10, row 5, slice 3
  write_scene(dir.file("m.BIM"), marks);
  const ProgramRun run = run_program(
      SCENE_VIEW_BIN, {dir.file("s.IM0"), "-l", dir.file("m.BIM"), "-o", dir.file("s.png")},
      scene_env());
  ASSERT_EQ(run.status, 0) << run.err;
  const Picture p = decode_png(dir.file("s.png"));
  EXPECT_EQ(p.at(panel_x(10), panel_x(5)), kLevel0);
  EXPECT_EQ(p.at(264 + panel_x(10), panel_x(3)), kLevel0);
  EXPECT_NE(p.at(panel_x(20), panel_x(15)), kLevel0);
}

TEST(SceneView, DrawsTheLongAxisThroughTheCentre) {
  TempDir dir;
  TestScene scene = tilted_ellipsoid();
  write_scene(dir.file("s.IM0"), scene);
  write_file(dir.file("s.txt"), ellipsoid_report(0));
  scene.domain = {100, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
  write_scene(dir.file("d.IM0"), scene);
  write_file(dir.file("d.txt"), ellipsoid_report(100));
  for (const char *name : {"s", "d"}) {
    const std::string base = dir.file(name);
    const ProgramRun run = run_program(
        SCENE_VIEW_BIN, {base + ".IM0", "-a", base + ".txt", "-o", base + ".png"}, scene_env());
    ASSERT_EQ(run.status, 0) << run.err;
    const Picture p = decode_png(base + ".png");
    // 6 mm from the centre along the first axis, inside the 2-sigma half length of 10.7 mm.
    EXPECT_EQ(p.at(panel_x(20 + 6 * 0.866025), panel_x(15 + 6 * 0.5)), kFirstAxis) << name;
    EXPECT_EQ(p.at(panel_x(20), panel_x(15)), kLevel0) << name;
  }
}

TEST(SceneView, RefusesBadInputWithAMessage) {
  TempDir dir;
  TestScene scene = tilted_ellipsoid();
  write_scene(dir.file("s.IM0"), scene);
  TestScene small;
  small.columns = 4;
  small.voxels.assign(4 * 30 * 20, 0);
  write_scene(dir.file("small.BIM"), small);
  scene.domain = {0, 0, 0, 1, 0, 0, 2, 0, 0, 0, 0, 1};
  write_scene(dir.file("flat.IM0"), scene);
  write_file(dir.file("r.txt"), ellipsoid_report(0));
  write_file(dir.file("plain.txt"),
             "Level 0 sector 0\nCenter                  -> (1.0, 2.0, 3.0)\n");
  write_file(dir.file("junk.IM0"), "not a scene at all");
  const std::string out = dir.file("out.png");
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{dir.file("none.IM0"), "-o", out}, "cannot be opened"},
      {{dir.file("junk.IM0"), "-o", out}, "is not a readable file"},
      {{dir.file("s.IM0"), "-l", dir.file("small.BIM"), "-o", out}, "size of the scene"},
      {{dir.file("s.IM0"), "-a", dir.file("plain.txt"), "-o", out}, "run octant_axes with -v"},
      {{dir.file("flat.IM0"), "-a", dir.file("r.txt"), "-o", out}, "cannot be inverted"},
      {{dir.file("s.IM0"), "-s", "20", "-o", out}, "outside the scene"},
      {{dir.file("s.IM0"), "-o", dir.file("missing/out.png")}, "cannot create"},
      {{dir.file("s.IM0")}, "Usage: scene_view"},
      {{dir.file("s.IM0"), "-s", "x", "-o", out}, "Usage: scene_view"},
  };
  for (const auto &[args, message] : cases) {
    const ProgramRun run = run_program(SCENE_VIEW_BIN, args, scene_env());
    EXPECT_EQ(run.status, 1) << args[0];
    EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
    EXPECT_TRUE(read_file(out).empty()) << "no picture is left behind";
  }
}
