// The picture's PNG file, written whole or not at all.
#pragma once

#include <cairo.h>
#include <string>

// The PNG encoding of surface in memory; false when the encoder fails (out of memory).
bool encode_png(cairo_surface_t *surface, std::string *png);

// Writes bytes (the PNG, or the colour lookup) to path through the tools' output file (see
// output_file.h: a temporary file beside path renamed over it when complete; an existing plain file
// keeps its mode bits, anything else at path is refused untouched). False with a message in *error
// on failure.
bool write_whole_file(const std::string &bytes, const std::string &path, std::string *error);
