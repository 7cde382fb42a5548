// The NIfTI reader of a build without the NIfTI library.
#include "nifti_scene.h"

bool read_nifti_scene(const NiftiRequest &, ImportedScene *, std::string *, std::string *why) {
  *why = "cannot be read: NIfTI input is not available in this build (no NIfTI library)";
  return false;
}
