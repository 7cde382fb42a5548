// The run step under allocation failure: whichever allocation of a run fails, the run ends with
// a failure of its own (never an exception that escapes, which would end the program with
// SIGABRT), and no temporary landmark file is left behind.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>

#include "octant_axes.h"
#include "run_program.h"
#include "scene_file_fixture.h"

namespace {

// Counts the allocations made through operator new while armed; the one numbered fail_at throws.
long allocations = 0;
long fail_at = 0; // 0: none fails
bool armed = false;

void *counted_allocation(std::size_t size) {
  if (armed && ++allocations == fail_at)
    throw std::bad_alloc();
  if (void *block = std::malloc(size != 0 ? size : 1))
    return block;
  throw std::bad_alloc();
}

} // namespace

void *operator new(std::size_t size) {
  return counted_allocation(size);
}
void *operator new[](std::size_t size) {
  return counted_allocation(size);
}
void operator delete(void *block) noexcept {
  std::free(block);
}
void operator delete[](void *block) noexcept {
  std::free(block);
}
void operator delete(void *block, std::size_t) noexcept {
  std::free(block);
}
void operator delete[](void *block, std::size_t) noexcept {
  std::free(block);
}

namespace {

// One run of "octant_axes scene 3 landmark -v" with the allocation numbered k failing.
Failure run_failing_at(long k, const std::string &scene, const std::string &landmark) {
  std::FILE *report = std::fopen("/dev/null", "w");
  EXPECT_NE(report, nullptr);
  const OctantAxesRequest req = {scene.c_str(), 3, landmark.c_str(), true};
  Scene read;
  allocations = 0;
  fail_at = k;
  armed = true;
  const Failure f = run_octant_axes(req, &read, report);
  armed = false;
  std::fclose(report);
  return f;
}

TEST(RunAllocationFailure, EveryFailedAllocationEndsTheRunWithOutOfMemory) {
  TempDir dir;
  SceneFixture s;
  make_scene_fixture(6, 5, 4, 8, &s);
  for (int z = 0; z < 4; ++z)
    for (int x = 1; x < 5; ++x)
      set_voxel(&s, x, (x + z) % 5, z, static_cast<uint16_t>(10 * x + z));
  const std::string scene = dir.file("scene"), landmark = dir.file("landmark");
  ASSERT_GE(write_scene_fixture(scene, s), K_MISSING_TYPE1);
  setenv("KORALIN_ENV", KORALIN_DICTIONARY_DIR, 1);

  testing::internal::CaptureStderr(); // eigenvector notices of the small sectors
  ASSERT_EQ(run_failing_at(0, scene, landmark), Failure::none);
  const long total = allocations;
  const std::string complete = read_file(landmark);
  ASSERT_GT(total, 10);
  for (long k = 1; k <= total; ++k) {
    std::filesystem::remove(landmark);
    // The landmark bitmap has its own message, the other allocations share one.
    const Failure f = run_failing_at(k, scene, landmark);
    EXPECT_TRUE(f == Failure::out_of_memory || f == Failure::no_landmark_memory)
        << "allocation " << k << ": failure " << static_cast<int>(f);
    // Either no landmark image, or (after the last allocation it needs) the complete one.
    if (std::filesystem::exists(landmark)) {
      EXPECT_EQ(read_file(landmark), complete) << "allocation " << k;
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path),
                            std::filesystem::directory_iterator()),
              std::filesystem::exists(landmark) ? 2 : 1)
        << "allocation " << k;
  }
  testing::internal::GetCapturedStderr();
}

} // namespace
