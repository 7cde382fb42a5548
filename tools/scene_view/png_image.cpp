/*
 * Fills and edits an RGB picture in memory and writes it through libpng. write_png_file encodes
 * into a temporary file, closes it and only then renames it over the target, so each step depends
 * on the success of the one before.
 */
#include "png_image.h"

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

RgbImage make_rgb_image(int width, int height, Rgb fill) {
  RgbImage image;
  image.width = width;
  image.height = height;
  image.rgb.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
  for (size_t i = 0; i < image.rgb.size(); i += 3) {
    image.rgb[i] = fill.r;
    image.rgb[i + 1] = fill.g;
    image.rgb[i + 2] = fill.b;
  }
  return image;
}

void put_pixel(RgbImage *image, int x, int y, Rgb colour) {
  if (x < 0 || y < 0 || x >= image->width || y >= image->height)
    return;
  // Widened to size_t before multiplying, so the offset of a large picture does not overflow int.
  // In a picture 100 wide, (5, 2) starts at byte (2 * 100 + 5) * 3 = 615.
  uint8_t *p = &image->rgb[(static_cast<size_t>(y) * static_cast<size_t>(image->width) +
                            static_cast<size_t>(x)) *
                           3];
  p[0] = colour.r;
  p[1] = colour.g;
  p[2] = colour.b;
}

namespace {

// libpng reports errors by longjmp; this frame holds nothing that needs destroying.
bool encode_png(const RgbImage &image, FILE *out) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr)
    return false;
  png_infop info = png_create_info_struct(png);
  // An error in any later libpng call returns here with setjmp nonzero, and both structures are
  // freed. Neither pointer may be changed after this line, or its value would be indeterminate
  // after the jump.
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, out);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width),
               static_cast<png_uint_32>(image.height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < image.height; ++y)
    png_write_row(png, &image.rgb[static_cast<size_t>(y) * static_cast<size_t>(image.width) * 3]);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

} // namespace

bool write_png_file(const RgbImage &image, const std::string &path, std::string *error) {
  std::string temporary = path + ".XXXXXX";
  // mkstemp replaces the X's in place, so temporary holds the real name from here on.
  const int fd = mkstemp(temporary.data());
  if (fd < 0) {
    *error = "cannot create " + temporary + ": " + std::strerror(errno);
    return false;
  }
  // mkstemp makes the file private; give the picture the permissions a plain create would.
  const mode_t mask = umask(0);
  // umask can be read only by setting it, so the old value goes straight back. A mask of 022 gives
  // the file mode 0644.
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  FILE *out = fdopen(fd, "wb");
  bool ok = out != nullptr && encode_png(image, out);
  // fclose comes first in the condition so that the stream is closed even after a failed encoding;
  // its own result counts because buffered bytes may be written only now. Without a stream,
  // nothing else owns fd.
  if (out != nullptr)
    ok = std::fclose(out) == 0 && ok;
  else
    close(fd);
  if (ok && std::rename(temporary.c_str(), path.c_str()) != 0)
    ok = false;
  // The message is built before the temporary file is removed, as that call may change errno.
  if (!ok) {
    *error = "cannot write " + path + ": " + std::strerror(errno != 0 ? errno : EIO);
    std::remove(temporary.c_str());
  }
  return ok;
}
