// morph: dilates or erodes a scene once and writes the result with the source's header.
#include "imagelib.h"
#include "koralin_version.h"
#include "morph_scene.h"
#include "report_failures.h"

#include <cstdio>

int main(int argc, char **argv) {
  KUseInstalledDictionaries(); // an installation finds its own when KORALIN_ENV is unset
  // A full call of four arguments is always a call: iterop may pass any file name, even --help.
  for (int i = 1; argc != 5 && i < argc; ++i)
    if (is_info_option(argv[i]))
      return print_program_info("morph", kMorphUsage, argv[i]);
  MorphRequest req;
  if (!parse_morph_request(argc, argv, &req)) {
    std::fputs(kMorphUsage, stderr);
    return 1;
  }
  MorphOutcome outcome;
  if (run_reporting_failures("morph", req.source, [&] {
        outcome = morph_file(req);
        return 0;
      }) != 0)
    return 1;
  const char *path = outcome.at_destination ? req.destination : req.source;
  if (outcome.error == SceneError::not_a_scene)
    std::fprintf(stderr, "morph: %s: %s (header result %d)\n", path,
                 scene_error_text(outcome.error).c_str(), outcome.header_result);
  else if (outcome.error != SceneError::none)
    std::fprintf(stderr, "morph: %s: %s\n", path, scene_error_text(outcome.error).c_str());
  return outcome.error == SceneError::none ? 0 : 1;
}
