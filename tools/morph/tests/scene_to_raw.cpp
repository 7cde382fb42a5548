// scene_to_raw <scene> <raw>: the voxels of a scene as raw bytes, one byte per voxel for 1- and
// 8-bit scenes and two little-endian bytes for 16-bit ones, x fastest. A test helper.
#include "scene_file.h"

#include <cstdio>

int main(int argc, char **argv) {
  if (argc != 3) {
    std::fprintf(stderr, "Usage: scene_to_raw <scene> <raw>\n");
    return 1;
  }
  FileHeader header;
  int rc = 0;
  VoxelGrid v{};
  const SceneError error = read_scene(argv[1], &header, &rc, &v);
  if (error != SceneError::none) {
    std::fprintf(stderr, "scene_to_raw: %s: %s\n", argv[1], scene_error_text(error).c_str());
    return 1;
  }
  FILE *out = std::fopen(argv[2], "wb");
  if (out == nullptr) {
    std::fprintf(stderr, "scene_to_raw: %s: cannot be created\n", argv[2]);
    return 1;
  }
  bool ok = true;
  if (v.bits == 16)
    for (const uint16_t w : v.words)
      ok = ok && std::fputc(w & 0xFF, out) != EOF && std::fputc(w >> 8, out) != EOF;
  else
    ok = std::fwrite(v.bytes.data(), 1, v.bytes.size(), out) == v.bytes.size();
  ok = std::fclose(out) == 0 && ok;
  if (!ok)
    std::fprintf(stderr, "scene_to_raw: %s: cannot be written\n", argv[2]);
  return ok ? 0 : 1;
}
