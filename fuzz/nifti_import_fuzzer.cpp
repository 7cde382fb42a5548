// Arbitrary bytes as the NIfTI file of `scene_import --nifti FILE --bits 16`: the header checks,
// the world, the voxel reads and the conversion, through the scene layer's reader that the tool
// calls. The NIfTI library tells the kind of file by its name, so the input is a file `in.nii` in a
// folder of this process's own, removed at exit.
#include "nifti_scene.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

char folder[] = "/tmp/nifti_import_fuzz.XXXXXX";
std::string input_path;

void remove_folder() {
  unlink(input_path.c_str());
  rmdir(folder);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  setenv("KORALIN_ENV", KORALIN_DICTIONARY_DIR, 0);
  if (mkdtemp(folder) == nullptr)
    std::abort();
  input_path = std::string(folder) + "/in.nii";
  std::atexit(remove_folder);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  FILE *out = std::fopen(input_path.c_str(), "wb");
  if (out == nullptr || std::fwrite(data, 1, size, out) != size || std::fclose(out) != 0)
    std::abort();
  NiftiRequest req = voxels_as_stored(input_path.c_str());
  req.bits = 16;
  ImportedScene scene;
  std::string mapping, why;
  if (!read_nifti_scene(req, &scene, &mapping, &why))
    return 0;
  // A scene read is as large as its sides say.
  const VoxelGrid &v = scene.volume;
  if (v.width < 1 || v.height < 1 || v.slices < 1 ||
      v.words.size() != std::size_t(v.width) * std::size_t(v.height) * std::size_t(v.slices))
    std::abort();
  return 0;
}
