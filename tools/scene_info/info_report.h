// The two reports of scene_info: the summary, about ten lines that say what a file holds as a
// reader of brain images expects them, and the whole header field by field (-a).
#pragma once

#include "imagelib.h"
#include "scene_file.h"

#include <cstddef>
#include <cstdio>

// What a report says about a file: its header as read and, for a scene, its voxels.
struct ReportSubject {
  const char *path;
  bool imported; // a NIfTI file, described as the scene scene_import makes of it
  const FileHeader *header;
  int header_result;       // KReadHeader's result: 0, 104, 106 or 107
  const char *missing[2];  // group and element of the most severe absent item
  const VoxelGrid *volume; // a scene's voxels; null for another kind or a scene of no geometry
  SceneError voxels;       // why a scene's voxels could not be read, or none
};

// Prints the summary to out: the file and its kind; for a scene its size, voxel size and depth,
// the orientation code and the 4 x 4 affine of its voxels in the world, the value range and the
// number of labels (distinct non-zero values).
void print_summary(FILE *out, const ReportSubject &subject);

// Where the header ends: KGetHeaderLength's result and length, and the file's size.
struct HeaderExtent {
  int length_result;
  long header_length;
  long long file_size;
};

// Prints the whole header to out: KReadHeader's result and the most severe absent item, the
// header length and data size, every field of the general and the part record with every value,
// and for a scene the voxel count, non-zero count and value range.
void print_full_header(FILE *out, const ReportSubject &subject, const HeaderExtent &extent);

// The number of distinct non-zero values of a volume (1 for a 1-bit volume with a voxel set).
std::size_t label_count(const VoxelGrid &volume);
