/*
 * Builds scenes in memory, writes them to disk and reads back headers or raw numbers. Voxels stay
 * 16-bit in the fixture and are narrowed to the layout's depth only on writing. The slice size
 * then comes from the header, so changing it after construction changes how many voxels are
 * written.
 */
#include "scene_file_fixture.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "scene_file.h"

void make_scene_fixture(int columns, int rows, int slices, int bits, SceneFixture *s) {
  const float largest = bits == 16 ? 65535.0f : bits == 8 ? 255.0f : 1.0f;
  s->layout = SceneLayout{columns, rows, slices, bits, 1, 1, 1, 0, largest, ""};
  s->layout.date = "2026.01.01";
  s->layout.time = "12:00:00";
  s->layout.density_unit = 0;
  s->header = make_scene_header(s->layout, &s->lists);
  s->voxels.assign(static_cast<size_t>(columns) * rows * slices, 0);
}

void set_voxel(SceneFixture *s, int x, int y, int z, uint16_t value) {
  s->voxels[(static_cast<size_t>(z) * s->layout.height + y) * s->layout.width + x] = value;
}

int write_scene_fixture(const std::string &path, const SceneFixture &s,
                        const std::string &dictionary_dir) {
  setenv("KORALIN_ENV", dictionary_dir.c_str(), 1);
  // A negative size would become huge as size_t, so it counts as 0 and no voxels are written.
  const int width = std::max<int>(0, s.header.scn.xysize[0]);
  const int height = std::max<int>(0, s.header.scn.xysize[1]);
  const size_t area = size_t(width) * size_t(height);
  // The division drops a partial last slice: 30 voxels under a 4 x 3 header give 2 slices, 24
  // voxels.
  VoxelGrid v{width, height, area > 0 ? int(s.voxels.size() / area) : 0, s.layout.bits, {}, {}};
  const size_t count = area * size_t(v.slices);
  for (size_t i = 0; i < count; ++i) {
    // At 8 bits only the low byte survives, so 256 is written as 0; at 1 bit it becomes 1.
    if (v.bits == 16)
      v.words.push_back(s.voxels[i]);
    else
      v.bytes.push_back(uint8_t(v.bits == 1 ? s.voxels[i] != 0 : s.voxels[i] & 0xFF));
  }
  FILE *fp = std::fopen(path.c_str(), "wb+");
  if (fp == nullptr)
    return -2;
  const int rc = write_scene_content(fp, s.header, v);
  if (rc != K_OK && rc < K_MISSING_TYPE1) {
    std::fclose(fp);
    return rc;
  }
  return finish_scene_stream(fp) ? rc : K_SHORT_WRITE;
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
  // The cast keeps bytes from 0x80 up from sign-extending over the higher ones; at() throws when
  // fewer than four bytes remain.
  for (size_t i = 0; i < 4; ++i)
    v = v << 8 | static_cast<unsigned char>(bytes.at(offset + i));
  return v;
}
