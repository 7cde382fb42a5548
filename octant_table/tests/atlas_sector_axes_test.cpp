// The octant core's axes on the small, flat sectors of real atlases, read with the NIfTI library.
#include "eigen_triad_check.h"
#include "test_scene.h"

#include <gtest/gtest.h>

#ifdef KORALIN_HAVE_NIFTI
#include <nifti2_io.h>
#endif

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

#ifdef KORALIN_HAVE_NIFTI
// Every sector down five levels of the given labels of an atlas, or of its `smallest` smallest
// labels when none are given: each axis an eigenvector of its own eigenvalue.
void expect_eigen_axes_in_atlas(const std::string &path, std::vector<int> labels, int smallest) {
  // GTEST_SKIP and the fatal assertions leave this helper alone, not the test that called it, so a
  // test must do nothing after the call that relies on the atlas.
  if (!std::filesystem::exists(path))
    GTEST_SKIP() << path << " is not installed (mricron-data)";
  nifti_image *nim = nifti_image_read(path.c_str(), 1);
  ASSERT_NE(nim, nullptr);
  ASSERT_TRUE(nim->datatype == DT_UINT8 || nim->datatype == DT_INT16 || nim->datatype == DT_UINT16);
  // The cast has to follow the datatype, since the same buffer holds one or two bytes a voxel; the
  // assertion above leaves just these three cases.
  const auto value = [&](std::size_t i) -> int {
    if (nim->datatype == DT_UINT8)
      return static_cast<const unsigned char *>(nim->data)[i];
    if (nim->datatype == DT_INT16)
      return static_cast<const short *>(nim->data)[i];
    return static_cast<const unsigned short *>(nim->data)[i];
  };
  const int nx = int(nim->nx), ny = int(nim->ny), nz = int(nim->nz);
  std::map<int, long> sizes;
  // Zero is background and negative values of a signed atlas are passed over too, so neither can
  // become a label.
  for (std::size_t i = 0; i < std::size_t(nx) * ny * nz; ++i)
    if (value(i) > 0)
      ++sizes[value(i)];
  if (labels.empty()) {
    // With the size first in the pair, the sort goes by voxel count, and labels of equal size go
    // by ascending value.
    std::vector<std::pair<long, int>> by_size;
    for (const auto &[label, size] : sizes)
      by_size.push_back({size, label});
    std::sort(by_size.begin(), by_size.end());
    for (int i = 0; i < smallest && i < int(by_size.size()); ++i)
      labels.push_back(by_size[i].second);
  }
  std::vector<float> locations(nz);
  for (int z = 0; z < nz; ++z)
    locations[z] = float(nim->dz) * float(z);
  int checked = 0;
  for (const int label : labels) {
    // A fresh scene for each label keeps the voxels of the label before it out of the runs.
    TestScene s = make_test_scene(nx, ny, locations, float(nim->dx), float(nim->dy));
    for (int z = 0; z < nz; ++z)
      for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x)
          if (value((std::size_t(z) * ny + y) * nx + x) == label)
            set_voxel(&s, x, y, z, 1);
    std::vector<VoxelRun> runs;
    collect_runs(s.voxels, s.geometry, &runs);
    checked += expect_eigen_triads_in_tree(runs, s.voxels, s.geometry, 5,
                                           path + " label " + std::to_string(label) + " 0");
  }
  nifti_image_free(nim);
  // Guards against a pass in which hardly anything was checked: 12 labels must bring a total above
  // 1200.
  EXPECT_GT(checked, 100 * int(labels.size()));
}

TEST(AtlasSectorAxes, SmallAalLabelsHaveEigenAxesInEverySector) {
  expect_eigen_axes_in_atlas("/usr/share/mricron/templates/aal.nii.gz", {}, 12);
}

TEST(AtlasSectorAxes, AichaLabelTwoHasEigenAxesInEverySector) {
  expect_eigen_axes_in_atlas("/usr/share/mricron/templates/AICHAmc.nii.gz", {2}, 0);
}
#endif

} // namespace
