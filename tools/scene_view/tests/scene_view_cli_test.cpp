/*
 * Runs the built scene_view program as a child process and judges it from outside: by exit status,
 * by the text on its two output streams and by the files it leaves. Tests write small volumes,
 * reports and tables into a temporary folder, pass their paths through view(), and decode the
 * resulting PNG with png_pixels() when the picture itself matters. asymmetric_volume() supplies
 * the usual scene, and report_at() the text of an axes report. Checks of a picture come after a
 * check of the exit status, so that a failed run reports its own message.
 */
#include "koralin_version.h"
#include "label_colours.h"
#include "run_program.h"
#include "view_fixture.h"

#include <cairo.h>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Kept apart from view() because two tests start the program differently, one through a shell and
// one with another standard output, and still need the same environment.
RunOptions scene_env() {
  RunOptions options;
  options.env = {std::string("KORALIN_ENV=") + KORALIN_DICTIONARY_DIR};
  return options;
}

ProgramRun view(const std::vector<std::string> &args) {
  return run_program(SCENE_VIEW_BIN, args, scene_env());
}

// The pixels of a PNG file, empty when it cannot be read.
std::vector<uint32_t> png_pixels(const std::string &path, int *width = nullptr) {
  // Cairo returns a surface object even when loading fails, so the status has to be asked for, and
  // the surface is destroyed on both paths.
  cairo_surface_t *s = cairo_image_surface_create_from_png(path.c_str());
  std::vector<uint32_t> pixels;
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
    const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    // Rows may be padded, so a row starts at y * stride bytes and not at y * w pixels. The mask
    // then drops the top byte, leaving 0xRRGGBB, the form table_colour() uses.
    const int stride = cairo_image_surface_get_stride(s);
    const unsigned char *data = cairo_image_surface_get_data(s);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        pixels.push_back(reinterpret_cast<const uint32_t *>(data + y * stride)[x] & 0xffffff);
    // Written only on success: a caller that starts its width at 0 still finds 0 after a failed
    // read.
    if (width != nullptr)
      *width = w;
  }
  cairo_surface_destroy(s);
  return pixels;
}

// A verbose level-0 block centred at c (world mm) with axes along the world's axes.
std::string report_at(double x, double y, double z) {
  char text[4096]; // %f of 1e300 takes 308 characters
  // The numbers agree with one another: the scale measure 2.645751 is the square root of 4 + 2 +
  // 1, the sum of the eigenvalues.
  std::snprintf(text, sizeof text,
                "Level 0 sector 0\n"
                "Center                  -> (%f, %f, %f)\n"
                "Scale Measure           -> 2.645751\n"
                "Eigenvalues             -> {4.000000, 2.000000, 1.000000}\n"
                "Eigenvector 1           -> (1.000000, 0.000000, 0.000000)\n"
                "Eigenvector 2           -> (0.000000, 1.000000, 0.000000)\n"
                "Eigenvector 3           -> (0.000000, 0.000000, 1.000000)\n",
                x, y, z);
  return text;
}

// An asymmetric object: a bright blob at the superior, anterior, left corner on a dimmer body
// that reaches to the right and inferior.
WorldVolume asymmetric_volume() {
  WorldVolume v = empty_volume();
  // The body is cut by a slanted plane, so that mirroring or swapping axes changes the volume. Its
  // values run from 80 at i = 2 to 140 at i = 8; voxel (6, 2, 1) has 6 + 2 + 2 = 10 < 16 and gets
  // 120.
  for (int k = 0; k < 7; ++k)
    for (int j = 0; j < 11; ++j)
      for (int i = 0; i < 9; ++i)
        if (i + 2 * k + j < 16 && i > 1)
          v.at(i, j, k) = 60 + i * 10;
  // The blob lies clear of the body: its smallest i + 2k + j is 1 + 10 + 8 = 19, beyond the limit
  // of 16. It therefore overwrites no body voxel.
  for (int k = 5; k <= 6; ++k)
    for (int j = 8; j <= 9; ++j)
      for (int i = 1; i <= 2; ++i)
        v.at(i, j, k) = 250;
  return v;
}

} // namespace

TEST(SceneView, EveryStorageOrderDrawsTheSamePicture) {
  TempDir dir;
  const WorldVolume volume = asymmetric_volume();
  WorldVolume marks = empty_volume(1);
  // One mark lies in the bright blob, at the very voxel where the report puts its centre, and one
  // in the dimmer body. A landmark or an axis placed by the wrong storage order would move against
  // the scene.
  marks.at(2, 8, 5) = marks.at(6, 2, 1) = 1;
  write_file(dir.file("r.txt"), report_at(-2, 4.5, 4)); // the world position of voxel (2, 8, 5)
  const auto orders = all_storage_orders();
  for (const char *mode : {"--radiological", "--mip"}) {
    // Starts afresh for each mode, since the two modes need not look alike; within a mode the
    // picture of order 0 is the reference for the rest.
    std::vector<uint32_t> first;
    for (size_t o = 0; o < orders.size(); ++o) {
      const std::string scene = dir.file("s.IM0"), landmarks = dir.file("l.BIM");
      write_scene_in_order(scene, volume, orders[o]);
      write_scene_in_order(landmarks, marks, orders[o]);
      const ProgramRun run =
          view({scene, "-l", landmarks, "-a", dir.file("r.txt"), mode, "-o", dir.file("p.png")});
      ASSERT_EQ(run.status, 0) << run.err;
      const std::vector<uint32_t> pixels = png_pixels(dir.file("p.png"));
      // png_pixels() returns an empty vector on failure, and two failures would compare equal
      // below, so an empty result has to stop the test here.
      ASSERT_FALSE(pixels.empty());
      if (o == 0)
        first = pixels;
      else
        EXPECT_TRUE(pixels == first) << "storage order " << o << " with " << mode;
    }
  }
}

TEST(SceneView, OneSliceIsDrawnInTheOrientationItLiesIn) {
  TempDir dir;
  const auto orders = all_storage_orders();
  // Slices of order 0 are axial; order 8 stores the world's anterior axis as z: coronal slices.
  for (const size_t o : {size_t(0), size_t(8)}) {
    // Slice 3 exists in both orders: order 0 stacks the 7 axial slices, order 8 the 11 coronal
    // ones.
    write_scene_in_order(dir.file("s.IM0"), asymmetric_volume(), orders[o]);
    const ProgramRun run = view({dir.file("s.IM0"), "-s", "3", "-o", dir.file("one.png")});
    ASSERT_EQ(run.status, 0) << run.err;
    const ProgramRun all = view({dir.file("s.IM0"), "-o", dir.file("all.png")});
    ASSERT_EQ(all.status, 0) << all.err;
    // The zeros stay if a PNG cannot be read, which the check that one_width is above 0 then
    // catches.
    int one_width = 0, all_width = 0;
    png_pixels(dir.file("one.png"), &one_width);
    png_pixels(dir.file("all.png"), &all_width);
    EXPECT_GT(one_width, 0);
    EXPECT_LT(one_width, all_width / 2) << "one panel, not three";
  }
}

TEST(SceneView, RefusesBadInputWithAMessage) {
  TempDir dir;
  write_scene_in_order(dir.file("s.IM0"), asymmetric_volume(), StorageOrder{});
  WorldVolume small = empty_volume(1);
  // The size and the number of values must be changed together: 4 * 11 * 7 = 308 values for 4
  // voxels along i where the scene has 9.
  small.size[0] = 4;
  small.values.resize(4 * 11 * 7);
  write_scene_in_order(dir.file("small.BIM"), small, StorageOrder{});
  write_file(dir.file("r.txt"), report_at(0, 0, 0));
  // Has a centre but no eigenvalues or eigenvectors, so there are no axes to draw from it.
  write_file(dir.file("plain.txt"),
             "Level 0 sector 0\nCenter                  -> (1.0, 2.0, 3.0)\n");
  write_file(dir.file("junk.IM0"), "not a scene at all");
  write_file(dir.file("colours.txt"), "# value name r g b\n1 a 255 0 0\n2 b 0 300 0\n");
  // Both rows are well formed by themselves; the second is refused because label 1 already has a
  // colour.
  write_file(dir.file("twice.txt"), "1 a 255 0 0\n1 b 0 255 0\n");
  write_file(dir.file("names.txt"), "1 a\nx b\n");
  const std::string out = dir.file("out.png"), s = dir.file("s.IM0");
  // Arguments paired with a part of the expected message. Several sit just past a limit: the scene
  // has slices 0 to 6, so 7 is the first one outside, and a window from 5 to 5 has no width.
  // /dev/zero never ends, so it must be refused by its file type before anything tries to read it
  // whole.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{dir.file("none.IM0"), "-o", out}, "cannot be opened"},
      {{dir.file("junk.IM0"), "-o", out}, "is not a readable file"},
      {{"/dev/zero", "-o", out}, "not a regular file"},
      {{dir.path, "-o", out}, "not a regular file"},
      {{s, "-u", "/dev/zero", "-o", out}, "not a regular file"},
      {{s, "-l", dir.file("small.BIM"), "-o", out}, "size of the scene"},
      {{s, "-l", "/dev/zero", "-o", out}, "not a regular file"},
      {{s, "-a", dir.file("plain.txt"), "-o", out}, "run octant_axes with -v"},
      {{s, "-a", "/dev/zero", "-o", out}, "not a regular file"},
      {{s, "-a", dir.path, "-o", out}, "not a regular file"},
      {{s, "-a", dir.file("none.txt"), "-o", out}, "cannot be opened"},
      {{s, "-s", "7", "-o", out}, "outside the scene"},
      {{s, "--at", "0", "0", "99", "-o", out}, "outside the scene"},
      {{s, "-o", dir.file("missing/out.png")}, "cannot be created"},
      {{s}, "Usage: scene_view"},
      {{s, "-s", "x", "-o", out}, "Usage: scene_view"},
      {{s, "-s", "1", "--mip", "-o", out}, "Usage: scene_view"},
      {{s, "--at", "1", "2", "-o", out}, "Usage: scene_view"},
      {{s, "--at", "1", "2"}, "Usage: scene_view"},
      {{s, s, "-o", out}, "Usage: scene_view"},
      {{s, "--colors", dir.file("colours.txt"), "-o", out}, "colours.txt: line 3 is not"},
      {{s, "--colors", dir.file("twice.txt"), "-o", out}, "twice.txt: line 2 is not"},
      {{s, "--colors", dir.file("none.txt"), "-o", out}, "cannot be opened"},
      {{s, "--names", dir.file("names.txt"), "-o", out}, "names.txt: "},
      {{s, "--window", "5", "5", "-o", out}, "Usage: scene_view"},
      {{s, "--window", "5", "-o", out}, "Usage: scene_view"},
      {{s, "--size", "199", "-o", out}, "Usage: scene_view"},
      {{s, "--size", "800px", "-o", out}, "Usage: scene_view"},
      {{s, "--title", "a", "--title", "b", "-o", out}, "Usage: scene_view"},
  };
  for (const auto &[args, message] : cases) {
    const ProgramRun run = view(args);
    EXPECT_EQ(run.status, 1) << args[1];
    EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
    // Exactly one newline: usage errors too must fit on a single line, with no second message from
    // a later stage.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    // The cases share one output path, so a picture left by one of them would make the following
    // cases fail as well.
    EXPECT_TRUE(read_file(out).empty()) << "no picture is left behind";
  }
}

TEST(SceneView, AcceptsOptionsInAnyOrderAndNegativeCoordinates) {
  TempDir dir;
  write_scene_in_order(dir.file("s.IM0"), asymmetric_volume(), StorageOrder{});
  // The scene's name comes after options that take values, and the numbers after --at begin with a
  // minus sign, so they must be read as coordinates and not as options. The point is the centre of
  // voxel (2, 4, 1).
  const ProgramRun run = view(
      {"--at", "-2", "-1.5", "-4", "-o", dir.file("p.png"), dir.file("s.IM0"), "--radiological"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_FALSE(png_pixels(dir.file("p.png")).empty());
}

TEST(SceneView, CentresFarOutsideTheSceneAreClippedNotConverted) {
  TempDir dir;
  write_scene_in_order(dir.file("s.IM0"), asymmetric_volume(), StorageOrder{});
  write_scene_in_order(dir.file("l.BIM"), empty_volume(1), StorageOrder{});
  // The values exceed a 32-bit integer, a 64-bit integer and a float in turn. Converting a double
  // to an integer type that cannot hold it is undefined in C++, so clipping has to happen while
  // the centre is still a double.
  for (const double far : {1e12, -1e30, 1e300}) {
    write_file(dir.file("r.txt"), report_at(far, -far, far));
    for (const char *mode : {"--mip", "--radiological"}) {
      const ProgramRun run = view({dir.file("s.IM0"), "-l", dir.file("l.BIM"), "-a",
                                   dir.file("r.txt"), mode, "-o", dir.file("p.png")});
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_TRUE(run.err.empty()) << run.err; // no sanitizer report either
    }
  }
}

TEST(SceneView, LeavesDestinationsThatAreNotPlainFilesAlone) {
  TempDir dir;
  write_scene_in_order(dir.file("s.IM0"), asymmetric_volume(), StorageOrder{});
  ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0644), 0);
  write_file(dir.file("target"), "keep me");
  ASSERT_EQ(symlink(dir.file("target").c_str(), dir.file("link").c_str()), 0);
  ASSERT_EQ(link(dir.file("target").c_str(), dir.file("hard").c_str()), 0);
  ASSERT_EQ(mkdir(dir.file("folder").c_str(), 0755), 0);
  // The symbolic link and the hard link both lead to target, so reading target afterwards shows
  // whether either run wrote through its link.
  for (const char *name : {"link", "hard", "folder"}) {
    const ProgramRun run = view({dir.file("s.IM0"), "-o", dir.file(name)});
    EXPECT_EQ(run.status, 1) << name;
    EXPECT_NE(run.err.find("not replaced"), std::string::npos) << run.err;
  }
  // A FIFO takes the picture straight through and stays a FIFO.
  std::string piped;
  // Opening a FIFO blocks until the other end is opened too, so the reader needs its own thread
  // while the program writes. The text it reads may be looked at only after join().
  std::thread reader([&] { piped = read_file(dir.file("fifo")); });
  const ProgramRun through = view({dir.file("s.IM0"), "-o", dir.file("fifo")});
  reader.join();
  EXPECT_EQ(through.status, 0) << through.err;
  EXPECT_EQ(piped.substr(0, 4), "\x89PNG");
  struct stat st;
  ASSERT_EQ(lstat(dir.file("fifo").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  // lstat describes the link itself; stat would follow it and report the plain file behind it.
  ASSERT_EQ(lstat(dir.file("link").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(read_file(dir.file("target")), "keep me");
  ASSERT_EQ(lstat(dir.file("folder").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
}

TEST(SceneView, ReplacesAPlainFileKeepingItsModeAndTakesLongNames) {
  TempDir dir;
  write_scene_in_order(dir.file("s.IM0"), asymmetric_volume(), StorageOrder{});
  write_file(dir.file("old.png"), "old picture");
  // 0600 is narrower than the mode a new file usually gets, so a replacement that did not copy the
  // old mode would show.
  ASSERT_EQ(chmod(dir.file("old.png").c_str(), 0600), 0);
  // 250 + 4 = 254 characters, one short of the 255 that common Linux file systems allow. A
  // temporary name made by adding a suffix to this one would be too long.
  const std::string long_name = dir.file(std::string(250, 'n') + ".png");
  for (const std::string &out : {dir.file("old.png"), long_name}) {
    const ProgramRun run = view({dir.file("s.IM0"), "-o", out});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_FALSE(png_pixels(out).empty()) << out;
  }
  struct stat st;
  ASSERT_EQ(stat(dir.file("old.png").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  // Nothing else is left in the folder: no temporary file.
  const ProgramRun ls = run_program("/bin/ls", {"-A", dir.path});
  // The three entries are s.IM0, old.png and the long name. The option -A lists hidden files too,
  // so a leftover starting with a dot would be counted.
  EXPECT_EQ(std::count(ls.out.begin(), ls.out.end(), '\n'), 3) << ls.out;
}

#ifndef __SANITIZE_ADDRESS__ // the sanitizer's shadow memory needs more address space than this
TEST(SceneView, RunningOutOfMemoryEndsWithOneMessage) {
  TempDir dir;
  // 64 MB of voxels, which the picture needs twice over more than the limit leaves.
  WorldVolume big;
  big.size[0] = big.size[1] = 1024;
  big.size[2] = 64;
  big.values.assign(size_t(1024) * 1024 * 64, 7);
  write_scene_in_order(dir.file("big.IM0"), big, StorageOrder{});
  // The shell's limit is in units of 1024 bytes, about 156 MB of address space. The first argument
  // after the script becomes $0 and the rest $@, and exec puts the program in the shell's place,
  // so the status and any signal seen here are its own.
  const ProgramRun run = run_program("/bin/sh",
                                     {"-c", "ulimit -v 160000; exec \"$0\" \"$@\"", SCENE_VIEW_BIN,
                                      dir.file("big.IM0"), "-o", dir.file("big.png")},
                                     scene_env());
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_FALSE(run.signalled);
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_NE(run.err.find("memory"), std::string::npos) << run.err;
  EXPECT_TRUE(read_file(dir.file("big.png")).empty());
}
#endif

TEST(SceneView, AnswersHelpAndVersionAnywhere) {
  const std::string version = "scene_view (Koralin) " KORALIN_VERSION "\n";
  // None of these command lines could draw a picture: s.IM0 is never written, and the last names
  // no scene at all. The version must therefore be answered before such things are checked.
  for (const std::vector<std::string> &args : {std::vector<std::string>{"--version"},
                                               {"s.IM0", "--version"},
                                               {"-o", "x.png", "--version"}}) {
    const ProgramRun run = view(args);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, version);
    EXPECT_EQ(run.err, "");
  }
  const ProgramRun help = view({"s.IM0", "--help"});
  EXPECT_EQ(help.status, 0);
  // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(help.out.rfind("Usage: scene_view", 0), 0u) << help.out;
  EXPECT_NE(help.out.find("--radiological"), std::string::npos);
  RunOptions full = scene_env();
  // Every write to /dev/full fails for lack of space, so the program must notice that its output
  // was lost and not end with 0.
  full.stdout_path = "/dev/full";
  EXPECT_EQ(run_program(SCENE_VIEW_BIN, {"--version"}, full).status, 1);
}

TEST(SceneView, WritesTheColoursOfItsLabelsAsALookupItReadsBack) {
  TempDir dir;
  WorldVolume v = empty_volume();
  v.at(2, 2, 2) = 7;
  v.at(3, 2, 2) = 8;
  write_scene_in_order(dir.file("l.IM0"), v, StorageOrder{});
  write_file(dir.file("names.txt"), "7 hippocampus\n8 amygdala\n");
  const ProgramRun run = view({dir.file("l.IM0"), "--names", dir.file("names.txt"),
                               "--write-colors", dir.file("colours.txt"), "-o", dir.file("a.png")});
  ASSERT_EQ(run.status, 0) << run.err;
  // Builds the expected row, label, name, red, green, blue: a colour of 0x0ac81e would end it with
  // 10 200 30. The shift by 16 has no mask because the top byte of a table colour is zero.
  const auto line = [](int label, const char *name) {
    const uint32_t c = table_colour(label);
    return std::to_string(label) + " " + name + " " + std::to_string(c >> 16) + " " +
           std::to_string(c >> 8 & 0xff) + " " + std::to_string(c & 0xff) + "\n";
  };
  EXPECT_EQ(read_file(dir.file("colours.txt")), line(7, "hippocampus") + line(8, "amygdala"));
  // The second run gets no --names, so both names and colours have to come from the written file
  // for the pictures to match.
  ASSERT_EQ(view({dir.file("l.IM0"), "--colors", dir.file("colours.txt"), "-o", dir.file("b.png")})
                .status,
            0);
  EXPECT_EQ(png_pixels(dir.file("b.png")), png_pixels(dir.file("a.png")));
}
