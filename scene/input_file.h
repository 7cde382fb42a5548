// Opening the files a program reads (scenes, NIfTI images, raw voxels, names files, reports):
// only a regular file is read. A FIFO without a writer would block the open itself, a device may
// never end, and a folder or socket holds no file; each is refused before anything is read.
// Depends on nothing but the C library, so that every reader can use it.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

enum class InputError {
  none,
  cannot_open, // the path cannot be opened for reading (see system_error)
  not_regular, // a folder, device, FIFO or socket
  too_large,   // a text file longer than its reader takes
  cannot_read, // a read failed
};

// A short fixed text for each error, to follow the file's name in a message.
const char *input_error_text(InputError error);

// Opens path for reading ("rb") into *fp when it is a regular file; the open does not wait on a
// FIFO. On failure *fp is null and *system_error (when given) holds the errno of the call that
// failed, 0 for a file that is not regular.
InputError open_input(const char *path, FILE **fp, int *system_error = nullptr);

// Reads the whole regular file at path, of at most limit bytes, into *text. A file that grows
// past limit while it is read is refused too.
InputError read_input_text(const char *path, std::size_t limit, std::string *text,
                           int *system_error = nullptr);

// The reason for an error of open_input or read_input_text, to follow the file's name in a
// message: the system's words where a call failed, input_error_text otherwise.
std::string input_error_reason(InputError error, int system_error);
