// The NIfTI reader of a build without the NIfTI library.
#include "import_voxels.h"

bool read_nifti_scene(const ImportRequest &, ImportedScene *, std::string *, std::string *why) {
  *why = "cannot be read: NIfTI input is not available in this build (no NIfTI library)";
  return false;
}
