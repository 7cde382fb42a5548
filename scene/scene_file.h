// Scenes of data type 0 as whole voxel grids: reading one from a file and writing one safely.
//
// The scene layer of the tools lives in this folder: scene_file.h (this file) reads and writes
// whole scenes, new_scene_header.h makes the header of a new scene from its layout,
// bit_packing.h packs and unpacks 1-bit slices, output_file.h writes any file whole or not at all
// beside its destination, quiet_stderr.h keeps an outside library's messages off the terminal, and
// world_axes.h names the world axes nearest to a scene's voxel axes.
#pragma once

#include "imagelib.h"
#include "output_file.h"

#include <cstdint>
#include <string>
#include <vector>

// A scene's voxels and the shape of their grid. 1-bit scenes are held unpacked, one byte of 0 or 1
// per voxel.
struct VoxelGrid {
  int width;                   // voxels in a row
  int height;                  // rows in a slice
  int slices;                  // all slices of all stacks, one after the other
  int bits;                    // 1, 8 or 16
  std::vector<uint8_t> bytes;  // the voxels of 1- and 8-bit scenes, x fastest, then y, then z
  std::vector<uint16_t> words; // the voxels of 16-bit scenes, in host order
};

enum class SceneError {
  none,
  cannot_open,        // the file cannot be opened for reading
  not_a_file,         // the scene to read is a folder, device or FIFO, not a regular file
  not_a_scene,        // KReadHeader refused the header
  missing_dictionary, // KReadHeader could not load the data dictionary
  not_image0,         // the data type is not 0
  unsupported_bits,   // a voxel depth other than 1, 8 and 16
  bad_geometry,       // no positive slice size, or no slice count
  short_data,         // the data part is shorter than the header says
  no_memory,          // the voxels do not fit in memory
  cannot_create,      // no file can be made beside the destination
  cannot_write,       // writing, finishing or renaming the file failed
  not_regular,        // the destination exists and is not a regular file (see output_file.h)
};

// A short fixed text for each error, to follow the file name in a message; the one for missing
// dictionaries names the folder looked in (KORALIN_ENV's, else the installation's own).
std::string scene_error_text(SceneError error);

// "needs the data dictionaries, which are not found in <folder>/FILES (...)".
std::string missing_dictionaries_text();

// True when KORALIN_ENV names a folder whose FILES/SCENE_V1.0.SPC is a regular file that can be
// opened.
bool scene_dictionary_found();

// The scene error for a result of open_output or commit_output.
SceneError scene_error_of(OutputError error);

// True for the KReadHeader results under which a header is complete enough to use: 0, and 106
// and 107 (only items of the lesser requirement types absent).
bool header_result_usable(int result);

// Fills width, height, slices and bits of *volume from a scene header of data type 0. The slice
// count is num_of_subscenes[0] for dimension 3 and the sum of the per-stack counts for dimension 4.
SceneError scene_geometry(const FileHeader &header, VoxelGrid *volume);

// Reads the voxels that *volume's geometry describes from the data part of fp into its bytes or
// words. The stream may stand anywhere; it is positioned with KSeekData.
SceneError read_scene_data(FILE *fp, VoxelGrid *volume);

// Opens path, reads its header into *header (KReadHeader's result in *header_result; the heap
// members are the caller's) and its voxels into *volume, and closes the file. Only a regular file
// is read: a folder, device or FIFO is refused before any read.
SceneError read_scene(const char *path, FileHeader *header, int *header_result, VoxelGrid *volume);

// Counts over all voxels of a volume.
struct VoxelStats {
  size_t voxels;
  size_t nonzero;
  unsigned smallest; // 0 and 0 for a volume without voxels
  unsigned largest;
};
VoxelStats voxel_stats(const VoxelGrid &volume);

// Writes header and the voxels of volume to a new file beside path and renames it to path only
// when all of it was written and finished with KCloseData, with the destination rules of
// output_file.h: a failure leaves no partial file and never damages a file already at path.
// header must describe volume's geometry; KWriteHeader results of 106 and 107 are accepted.
// *system_error, when given, receives the errno of the system call that failed (0 for none), for
// with_system_reason of output_file.h.
SceneError write_scene(const char *path, const FileHeader &header, const VoxelGrid &volume,
                       int *system_error = nullptr);

// Writes header at the start of fp (seekable, open for update) and leaves fp where the voxels
// begin. Returns the failing library result, or else KWriteHeader's (0, or 104, 106 or 107 for
// absent items).
int write_scene_header(FILE *fp, const FileHeader &header);

// The two steps of write_scene on an open stream, for writers of deliberately odd files (test
// fixtures). write_scene_content writes header at the start of fp (open for update) and then
// every whole slice volume holds, none for 0 slices, whatever header says; it returns the failing
// library result, or else KWriteHeader's (0, or 104, 106 or 107 for absent items).
// finish_scene_stream then fills in the lengths with KCloseData; fp must not be used after it,
// whatever it returns (true when the file is complete and closed).
int write_scene_content(FILE *fp, const FileHeader &header, const VoxelGrid &volume);
bool finish_scene_stream(FILE *fp);
