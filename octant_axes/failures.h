// Every way a run of octant_axes can fail, one name each, and the one table that gives each its
// message and exit status. Core routines return a Failure; only report_failure prints one.
#pragma once

enum class Failure {
  none,                 // success
  usage,                // wrong arguments, or nlevels below 1 (a tree without a root)
  cannot_open_input,    // the scene cannot be opened for reading, or is not a regular file
  bad_header,           // the header cannot be read, or lacks a list the slices need
  not_image0,           // the scene is not of data type 0
  bad_scene_size,       // a negative count, or a voxel count that overflows
  non_finite_geometry,  // a pixel size or slice location that is infinite or not a number
  unreadable_depth,     // voxels of a depth other than 1, 8 or 16 bits
  cannot_read_data,     // the slices cannot be read in full
  out_of_memory,        // a table, the scene's voxels or a voxel list cannot be held
  cannot_create_output, // the landmark image cannot be created
  no_landmark_memory,   // the landmark bitmap cannot be held
  cannot_write_header,  // the landmark header cannot be written
  empty_object,         // the whole object (sector 0) has mass 0
  cannot_write_data,    // the landmark data cannot be written
  cannot_write_report,  // standard output does not take the whole report
  unexpected_exception, // something was thrown that no step expects
  nifti_input,          // the scene's header cannot be read and its name is a NIfTI file's
};

// Prints the message of failure f on standard error and returns its exit status; for
// Failure::none prints nothing and returns 0.
int report_failure(Failure f);
