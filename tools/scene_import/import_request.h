// The command line of scene_import.
#pragma once

#include "nifti_scene.h"

enum class ImportSource { raw, nifti };

struct ImportRequest {
  ImportSource source;
  const char *input;  // the raw or NIfTI file
  const char *output; // the scene to write
  ImportConversion conversion;
  int bits;        // 1, 8 or 16 (raw: the file's depth; NIfTI: 8 or 16 with depth)
  double level;    // the label or the threshold
  int size[3];     // raw: voxels along x, y and z, 1 to 32767 each
  double pixel[2]; // raw: pixel width and height, positive
  double spacing;  // raw: distance between slices, positive
  bool big_endian; // raw 16-bit voxels: most significant byte first
  bool rescale;    // NIfTI with --bits: values mapped linearly from range onto the depth's range
  double range[2]; // the values that become 0 and the depth's largest value, range[0] < range[1]
  int volume;      // NIfTI: --volume N, the one volume of a 4-D file to import; -1 for all
  const char *info_option; // "--help" or "--version" when one was given anywhere, else nullptr
};

// Fills *req from the command line: either
//   --raw FILE --size X Y Z --bits 1|8|16 [--pixel W H] [--spacing S] [--big-endian] -o OUT
//   --nifti FILE (--bits 8|16 [--rescale LOW HIGH] | --label L | --threshold T) [--volume N]
//           -o OUT
// with the options in any order, each at most once; --help or --version anywhere makes the rest
// irrelevant. Returns false, printing nothing, for anything
// else: a missing or repeated option, a number that does not read or is out of range, or an
// option of the other kind of input.
bool parse_import_request(int argc, char **argv, ImportRequest *req);

// The usage text, printed on standard error after a bad command line.
extern const char *const kImportUsage;
