// A NIfTI file read as a scene, the one way every door of the kit takes one: scene_import, and
// octant_table, scene_info and scene_view when they are given a .nii or .nii.gz file.
#pragma once

#include "scene_file.h"
#include "scene_world.h"

#include <string>

// How NIfTI voxel values become scene voxels.
enum class ImportConversion {
  depth,     // kept as they are, in a scene of the given bits; values that do not fit are refused
  label,     // 1 where the value equals the label, else 0, in a 1-bit scene
  threshold, // 1 where the value is at least the threshold, else 0, in a 1-bit scene
};

// What to read of a NIfTI file and how.
struct NiftiRequest {
  const char *path;
  ImportConversion conversion;
  int bits;        // 8 or 16 with depth, 0 with depth for the depth of the file's type (8 for
                   // unsigned 8-bit values, else 16); 1 for label and threshold
  double level;    // the label or the threshold
  bool rescale;    // with depth: values mapped linearly from range onto the depth's range
  double range[2]; // the values that become 0 and the depth's largest value, range[0] < range[1]
  int volume;      // the one volume along t to read (from 0), or -1 for all as stacks
};

// A volume and where its voxels lie.
struct ImportedScene {
  VoxelGrid volume; // every slice of every stack
  SceneWorld world;
  std::string space;   // the source's NIfTI space as a description keeps it; empty for none
  std::string warning; // what the scene's maker should know of its geometry; empty for nothing
};

// Reads req.path as a NIfTI-1 or NIfTI-2 file (.nii, .nii.gz, or a .hdr/.img pair) of at most
// four dimensions: scene x, y, z are its i, j, k, and its volumes along t are the stacks of a 4-D
// scene, or only volume req.volume as a 3-D scene (a volume the file lacks is refused). The world
// is the one nifti_world (nifti_world.h) finds, its space kept in scene->space; a file without
// orientation codes is taken by the standard's first method and warned of in scene->warning.
// Scaled values (scl_slope) are used when the header asks for them. req.conversion says how values
// become voxels: values that the chosen depth cannot hold, fractions included, are refused with the
// voxel named in *why unless req.rescale maps them; a label or threshold that selects no voxel is
// refused. Every voxel must be in the file: a file cut short, an I/O or decompression error, or a
// header claiming more than the file holds is refused. When req.rescale is set, *mapping says how
// values were mapped. A build without the NIfTI library says so in *why.
bool read_nifti_scene(const NiftiRequest &req, ImportedScene *scene, std::string *mapping,
                      std::string *why);

// Whether a file of volumes volumes along t has volume (from 0; -1 asks for all of them); false
// with *why naming how many it has.
bool volume_exists(long long volumes, int volume, std::string *why);

// Keeps volume of a world whose volumes are its stacks: that stack's slices, as a 3-D world.
void keep_volume_world(int volume, SceneWorld *world);

// The description a scene imported from path keeps: "imported from <file name>[, <space>]".
std::string import_description(const char *path, const ImportedScene &scene);

struct SceneLayout;
// The layout of the scene an import writes: the scene's world and value range, and the
// description of its source.
SceneLayout import_layout(const ImportedScene &scene, const char *path);

// The scene file of a NIfTI file for a reader that takes scene files: the scene scene_import
// writes for it (its voxels as they are, req's conversion otherwise), in an unnamed file of the
// temporary folder, open as long as the record lives. path is a name for it that the readers open
// (/proc/self/fd/<n>); messages name the NIfTI file itself.
struct SceneOfNifti {
  SceneOfNifti() = default;
  SceneOfNifti(const SceneOfNifti &) = delete;
  SceneOfNifti &operator=(const SceneOfNifti &) = delete;
  ~SceneOfNifti();
  int fd = -1;
  std::string path;
};

// Imports the NIfTI file req.path into *out. Returns false with *why (the reader's reason, or why
// the scene file cannot be made); *warning receives the reader's warning, empty for none.
bool scene_of_nifti(const NiftiRequest &req, SceneOfNifti *out, std::string *warning,
                    std::string *why);

// The request of a reader that takes the file's voxels as they are: every volume, no mapping.
NiftiRequest voxels_as_stored(const char *path);
