// morph: dilates or erodes a scene once and writes the result with the source's header.
#include "morph_scene.h"

#include <cstdio>
#include <new>

int main(int argc, char **argv) {
  MorphRequest req;
  if (!parse_morph_request(argc, argv, &req)) {
    std::fputs(kMorphUsage, stderr);
    return 1;
  }
  FileHeader header;
  int header_result = 0;
  SceneVolume source{};
  SceneError error = read_scene(req.source, &header, &header_result, &source);
  if (error == SceneError::not_a_scene) {
    std::fprintf(stderr, "morph: %s: %s (header result %d)\n", req.source, scene_error_text(error),
                 header_result);
    return 1;
  }
  if (error != SceneError::none) {
    std::fprintf(stderr, "morph: %s: %s\n", req.source, scene_error_text(error));
    return 1;
  }
  SceneVolume result;
  try {
    result = morph_scene(source, req.operation);
  } catch (const std::bad_alloc &) {
    std::fprintf(stderr, "morph: %s: %s\n", req.source, scene_error_text(SceneError::no_memory));
    return 1;
  }
  error = write_scene(req.destination, header, result);
  if (error != SceneError::none) {
    std::fprintf(stderr, "morph: %s: %s\n", req.destination, scene_error_text(error));
    return 1;
  }
  return 0;
}
