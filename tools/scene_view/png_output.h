// The picture's PNG file, written so that a failure never damages what was there.
#pragma once

#include <cairo.h>
#include <string>

// Writes surface as a PNG to path: to a new file beside it, renamed over path only when complete.
// An existing path keeps its permission bits; one that is not a plain regular file (a device, a
// FIFO, a folder, a symbolic link, a file with other hard links) is refused and left alone. The
// temporary name is short, so any name the filesystem takes works. False with a message in
// *error on failure, with no temporary file left.
bool write_png_file(cairo_surface_t *surface, const std::string &path, std::string *error);
