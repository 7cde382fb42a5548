#include "library_guard.h"
#include "scene_picture.h"

#include <csignal>
#include <gtest/gtest.h>
#include <new>

TEST(DrawingFailure, AFailedContextIsOutOfMemoryNotAPictureLackingAMark) {
  // A surface too large to make is Cairo's nil surface; contexts on it are in error.
  cairo_surface_t *nil = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1 << 30, 1 << 30);
  ASSERT_NE(cairo_surface_status(nil), CAIRO_STATUS_SUCCESS);
  EXPECT_THROW(finish_drawing(cairo_create(nil)), std::bad_alloc);
  cairo_surface_destroy(nil);

  cairo_surface_t *good = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 4, 4);
  EXPECT_NO_THROW(finish_drawing(cairo_create(good)));
  cairo_surface_destroy(good);
}

#ifndef __SANITIZE_ADDRESS__ // sanitizer builds keep their own crash reports
TEST(DrawingFailureDeathTest, ACrashInsideTheGuardEndsWithOneMessage) {
  EXPECT_EXIT(
      {
        const LibraryGuard guard;
        std::raise(SIGSEGV);
      },
      testing::ExitedWithCode(1), "^scene_view: the drawing library failed");
  // Outside a guard a crash stays a crash.
  { const LibraryGuard guard; }
  EXPECT_EXIT(std::raise(SIGSEGV), testing::KilledBySignal(SIGSEGV), "");
}
#endif
