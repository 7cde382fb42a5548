/*
 * Writes a scene file in three steps: header, slices, then length fields. The first step stores
 * the slice size and depth in a SceneOutput, which the later calls rely on; write_scene_file runs
 * all three for voxels already in memory.
 */
#include "scene_writer.h"

#include <algorithm>
#include <cstring>

int begin_scene_output(FILE *fp, const FileHeader *vh, SceneOutput *out) {
  out->fp = fp;
  out->area = std::max(0, vh->scn.xysize[0] * vh->scn.xysize[1]); // none for a negative size
  out->bits = vh->scn.num_of_bits;
  char group[6], element[6];
  const int rc = KWriteHeader(fp, vh, group, element);
  // Codes from K_MISSING_TYPE1 up only report absent fields, so writing goes on.
  if ((rc >= K_NO_MEMORY && rc < K_MISSING_TYPE1) || rc < 0)
    return rc;
  const int seek = KSeekData(fp, 0);
  return seek != K_OK ? seek : rc;
}

int write_scene_slice(SceneOutput *out, const uint16_t *voxels) {
  if (out->area == 0)
    return K_OK;
  int written = 0;
  if (out->bits == 16)
    return KWriteData(voxels, 2, out->area, out->fp, &written);
  // Made with the first slice: a header may announce slices that are never written.
  out->packed.resize(out->bits == 1 ? (out->area + 7) / 8 : out->area);
  if (out->bits == 1) {
    // The buffer is reused and bits are only ORed in, so the last slice's bits must go. Ten voxels
    // take (10 + 7) / 8 = 2 bytes, and voxel 9 sets 0x40 in the second.
    std::memset(out->packed.data(), 0, out->packed.size());
    for (int i = 0; i < out->area; ++i)
      if (voxels[i] != 0)
        out->packed[i / 8] |= static_cast<unsigned char>(0x80 >> (i % 8));
  } else {
    for (int i = 0; i < out->area; ++i)
      out->packed[i] = static_cast<unsigned char>(voxels[i]);
  }
  return KWriteData(out->packed.data(), 1, static_cast<int>(out->packed.size()), out->fp, &written);
}

int finish_scene_output(SceneOutput *out) {
  return KCloseData(out->fp);
}

int write_scene_file(const char *path, const FileHeader *vh, const std::vector<uint16_t> &voxels) {
  FILE *fp = std::fopen(path, "wb+");
  if (fp == nullptr)
    return -2;
  SceneOutput out;
  const int header = begin_scene_output(fp, vh, &out);
  int rc = header >= K_MISSING_TYPE1 ? K_OK : header;
  // Only whole slices are written. Without the area test, a step of 0 would never end the loop.
  for (size_t at = 0; rc == K_OK && out.area > 0 && at + out.area <= voxels.size(); at += out.area)
    rc = write_scene_slice(&out, voxels.data() + at);
  if (rc == K_OK)
    rc = finish_scene_output(&out);
  if (rc != K_OK) {
    std::fclose(fp);
    return rc;
  }
  return header;
}
