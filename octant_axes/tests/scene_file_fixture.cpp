#include "scene_file_fixture.h"

#include <cstdio>
#include <cstdlib>

#include "scene_writer.h"

void make_scene_fixture(int columns, int rows, int slices, int bits, SceneFixture *s) {
  s->layout = SceneLayout{
      columns, rows, slices, bits,      1.0f,
      1.0f,    0.0f, 1.0f,   {0, 0, 0}, bits == 16 ? 65535.0f : bits == 8 ? 255.0f : 1.0f};
  s->header = scene_header(s->layout, &s->lists);
  s->voxels.assign(static_cast<size_t>(columns) * rows * slices, 0);
}

void set_voxel(SceneFixture *s, int x, int y, int z, uint16_t value) {
  s->voxels[(static_cast<size_t>(z) * s->layout.rows + y) * s->layout.columns + x] = value;
}

int write_scene_fixture(const std::string &path, const SceneFixture &s,
                        const std::string &dictionary_dir) {
  setenv("KORALIN_ENV", dictionary_dir.c_str(), 1);
  return write_scene_file(path.c_str(), &s.header, s.voxels);
}

int read_scene_header(const std::string &path, FileHeader *vh, const std::string &dictionary_dir) {
  setenv("KORALIN_ENV", dictionary_dir.c_str(), 1);
  FILE *fp = std::fopen(path.c_str(), "rb");
  if (fp == nullptr)
    return -2;
  char group[6], element[6];
  const int rc = KReadHeader(fp, vh, group, element);
  std::fclose(fp);
  return rc;
}

uint32_t big_endian_at(const std::string &bytes, size_t offset) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4; ++i)
    v = v << 8 | static_cast<unsigned char>(bytes.at(offset + i));
  return v;
}
