// An RGB picture in memory and its PNG file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb; // width * height * 3 bytes, row after row from the top
};

struct Rgb {
  uint8_t r, g, b;
};

// A width × height picture filled with one colour.
RgbImage make_rgb_image(int width, int height, Rgb fill);

// Sets one pixel; points outside the picture are ignored, so callers may draw past the edges.
void put_pixel(RgbImage *image, int x, int y, Rgb colour);

// Writes image as an 8-bit RGB PNG. The picture goes to a temporary file beside path that is
// renamed over path only when complete, so a failure never leaves a half-written PNG in its place.
// On failure returns false with a message in *error.
bool write_png_file(const RgbImage &image, const std::string &path, std::string *error);
