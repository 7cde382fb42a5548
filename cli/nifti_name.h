// Whether a path names a NIfTI file: the programs that take NIfTI straight in read such a file
// as scene_import does, and octant_axes, which reads scene files alone, points it there.
#pragma once

#include <cstring>

// True for a name that ends in .nii or .nii.gz.
inline bool has_nifti_name(const char *path) {
  const std::size_t length = std::strlen(path);
  auto ends_with = [&](const char *end) {
    const std::size_t n = std::strlen(end);
    return length > n && std::strcmp(path + length - n, end) == 0;
  };
  return ends_with(".nii") || ends_with(".nii.gz");
}
