/*
 * Turns a Failure into a message on standard error and an exit status by way of one constant
 * table. The failure's number is the index of its row, and a check at compile time holds the table
 * to that order, so report_failure needs no search.
 */
#include "failures.h"

#include <cstdio>

namespace {

// The message carries its own line end, since fputs adds none.
struct FailureRow {
  Failure failure;
  const char *message;
  int status;
};

// Status -1 is 255 where statuses are 8 bits.
constexpr FailureRow kFailures[] = {
    {Failure::none, "", 0},
    {Failure::usage, "Usage: octant_axes <in_file> <nlevels> [<out_BIM>]\n", -1},
    {Failure::cannot_open_input, "Error in opening the files\n", -1},
    {Failure::bad_header, "Fatal error in reading header\n", -1},
    {Failure::not_image0, "Input file should be IMAGE0\n", -1},
    {Failure::bad_scene_size, "Scene size is not valid\n", -1},
    {Failure::non_finite_geometry, "Pixel sizes and slice locations must be finite\n", -1},
    {Failure::unreadable_depth, "Only scenes of 1, 8 or 16 bits per voxel can be read\n", -1},
    {Failure::cannot_read_data, "Could not read data\n", -1},
    {Failure::out_of_memory, "Out of memory.\n", 1},
    {Failure::cannot_create_output, "Could not create output file.\n", -1},
    {Failure::no_landmark_memory, "Out of memory\n", -1},
    {Failure::cannot_write_header, "Fatal error in writing header\n", -1},
    {Failure::empty_object, "Object is empty!\n", 1},
    {Failure::cannot_write_data, "Could not write data\n", -1},
    {Failure::cannot_write_report, "Could not write the report\n", -1},
    {Failure::unexpected_exception, "Unexpected failure\n", -1},
    {Failure::nifti_input, "This is a NIfTI file: import it with scene_import\n", -1},
};

// Each row sits at its failure's number, so a lookup is an index.
static_assert([] {
  // The loop runs over the rows, so two exchanged rows stop the build. A failure appended to the
  // enum needs its row appended here as well.
  for (int i = 0; i < static_cast<int>(sizeof kFailures / sizeof kFailures[0]); ++i)
    if (static_cast<int>(kFailures[i].failure) != i)
      return false;
  return true;
}());

} // namespace

int report_failure(Failure f) {
  // The index is not checked, so f must have a row: empty_object, number 13, reads row 13 and
  // returns 1.
  const FailureRow &row = kFailures[static_cast<int>(f)];
  std::fputs(row.message, stderr);
  return row.status;
}
