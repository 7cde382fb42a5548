/*
 * Runs the program from the command line to the finished files: the request is parsed, the picture
 * drawn and encoded in memory, and then the output is written. A step that fails yields one
 * message and status 1, and main turns exceptions from any step into the same form.
 */
#include "imagelib.h"
#include "koralin_version.h"
#include "library_guard.h"
#include "png_output.h"
#include "scene_view.h"
#include "view_request.h"

#include <cstdio>
#include <exception>
#include <new>
#include <string>

static int fail(const std::string &message) {
  std::fprintf(stderr, "scene_view: %s\n", message.c_str());
  return 1;
}

static int run(int argc, char **argv) {
  ViewRequest req;
  if (!parse_view_request(argc, argv, &req)) {
    std::fputs(kViewUsage, stderr);
    return 1;
  }
  if (req.info_option != nullptr)
    return print_program_info("scene_view", kViewHelp, req.info_option);
  std::string error;
  ScenePicture picture;
  if (!make_view(req, &picture, &error))
    return fail(error);
  std::string png;
  {
    const LibraryGuard guard;
    if (!encode_png(picture.surface.get(), &png))
      return fail("the picture cannot be encoded as PNG: out of memory");
  }
  if (!write_whole_file(png, req.output, &error))
    return fail(error);
  // The lookup goes last, so a failure here returns 1 with the picture already written.
  if (req.write_colors != nullptr &&
      !write_whole_file(picture.colour_lookup, req.write_colors, &error))
    return fail(error);
  return 0;
}

int main(int argc, char **argv) {
  KUseInstalledDictionaries(); // an installation finds its own when KORALIN_ENV is unset
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc &) {
    return fail("out of memory");
  } catch (const std::exception &e) {
    return fail(e.what());
  } catch (...) {
    return fail("unexpected failure");
  }
}
