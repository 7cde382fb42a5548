// Scene files written by the octant_axes tests through the tools' scene layer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "imagelib.h"
#include "new_scene_header.h"

// A scene to write: a valid header (which a test may change) with the lists it points to, and one
// value per voxel. Not copied: the header points into lists.
struct SceneFixture {
  SceneLayout layout;
  SceneHeaderStore lists;
  FileHeader header;
  std::vector<uint16_t> voxels; // slice after slice, row after row
};

// A scene of data type 0 with pixel sizes 1, slices at 0, 1, 2, ..., origin 0 and all voxels 0.
void make_scene_fixture(int columns, int rows, int slices, int bits, SceneFixture *s);

void set_voxel(SceneFixture *s, int x, int y, int z, uint16_t value);

// Writes the header as it is, then as many whole slices of the header's slice size as voxels
// holds (none when that size is not positive), in the layout's depth, to path with the
// dictionaries of dictionary_dir (the source tree's by default). Returns the library's result:
// the header's (0, 104, 106, 107) when all was written, else the failing one. Sets KORALIN_ENV to
// dictionary_dir.
int write_scene_fixture(const std::string &path, const SceneFixture &s,
                        const std::string &dictionary_dir = KORALIN_DICTIONARY_DIR);

// Reads the header of the scene file at path into *vh; returns KReadHeader's result, or -2 when
// the file cannot be opened.
int read_scene_header(const std::string &path, FileHeader *vh,
                      const std::string &dictionary_dir = KORALIN_DICTIONARY_DIR);

// The 32-bit big-endian number at offset of bytes.
uint32_t big_endian_at(const std::string &bytes, size_t offset);
