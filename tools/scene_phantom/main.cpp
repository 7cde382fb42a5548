// scene_phantom: writes a synthetic scene (or wraps raw 8-bit voxels) as a scene file.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "phantom_request.h"
#include "scene_writer.h"

int main(int argc, char **argv) {
  if (argc == 2 && std::strcmp(argv[1], "-h") == 0) {
    std::fputs(phantom_usage(), stdout);
    return 0;
  }
  PhantomRequest req;
  std::string error;
  if (!parse_phantom_request(argc, argv, &req, &error)) {
    if (!error.empty())
      std::fprintf(stderr, "scene_phantom: %s\n", error.c_str());
    std::fputs(phantom_usage(), stderr);
    return 1;
  }
  FILE *raw = nullptr;
  if (req.raw_path != nullptr && (raw = std::fopen(req.raw_path, "rb")) == nullptr) {
    std::fprintf(stderr, "scene_phantom: cannot open %s\n", req.raw_path);
    return 1;
  }
  FILE *out = std::fopen(req.out_path, "wb+");
  if (out == nullptr) {
    std::fprintf(stderr, "scene_phantom: cannot create %s\n", req.out_path);
    return 1;
  }
  SceneLists lists;
  const FileHeader vh = scene_header(req.geometry, &lists);
  SceneOutput scene;
  int rc = begin_scene_output(out, &vh, &scene);
  if (rc == K_NO_ENVIRONMENT || rc == K_NO_DICTIONARY) {
    std::fprintf(stderr, "scene_phantom: KORALIN_ENV must name the folder that holds "
                         "FILES/SCENE_V1.0.SPC\n");
    return 1;
  }
  if (rc != K_OK && rc < K_MISSING_TYPE1) {
    std::fprintf(stderr, "scene_phantom: writing the header of %s failed (code %d)\n", req.out_path,
                 rc);
    return 1;
  }
  const size_t area = static_cast<size_t>(scene.area);
  std::vector<uint16_t> slice(area);
  std::vector<unsigned char> bytes(raw != nullptr ? area : 0);
  for (int z = 0; z < req.geometry.slices; ++z) {
    if (raw == nullptr) {
      phantom_slice(req.phantom, req.geometry, z, slice.data());
    } else {
      if (std::fread(bytes.data(), 1, area, raw) != area) {
        std::fprintf(stderr, "scene_phantom: %s holds fewer than %d slices\n", req.raw_path,
                     req.geometry.slices);
        return 1;
      }
      slice.assign(bytes.begin(), bytes.end());
    }
    if ((rc = write_scene_slice(&scene, slice.data())) != K_OK) {
      std::fprintf(stderr, "scene_phantom: writing %s failed (code %d)\n", req.out_path, rc);
      return 1;
    }
  }
  if ((rc = finish_scene_output(&scene)) != K_OK) {
    std::fprintf(stderr, "scene_phantom: finishing %s failed (code %d)\n", req.out_path, rc);
    return 1;
  }
  return 0;
}
