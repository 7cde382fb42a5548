#include "morph_scene.h"

#include <cstring>

const char *const kMorphUsage =
    "Usage: morph <source> <destination> <operation> <mode>\n"
    " operation: [+|-][5|7|9|19|27]\n"
    "   + dilates, - erodes; 5 and 9: in-slice 4- and 8-neighbours with the centre,\n"
    "   7, 19 and 27: 3-D 6-, 18- and 26-neighbours with the centre\n"
    " mode: 2, the only mode (reserved; any other value is refused)\n";

bool parse_morph_request(int argc, char **argv, MorphRequest *req) {
  if (argc != 5 || std::strcmp(argv[4], "2") != 0)
    return false;
  if (!parse_morph_operation(argv[3], &req->operation))
    return false;
  req->source = argv[1];
  req->destination = argv[2];
  return true;
}

SceneVolume morph_scene(const SceneVolume &source, MorphOperation op) {
  SceneVolume out{source.width, source.height, source.slices, source.bits, {}, {}};
  const GridSize size{source.width, source.height, source.slices};
  if (source.bits == 16) {
    out.words.resize(source.words.size());
    morph_voxels(source.words.data(), out.words.data(), size, op);
  } else {
    out.bytes.resize(source.bytes.size());
    morph_voxels(source.bytes.data(), out.bytes.data(), size, op);
  }
  return out;
}
