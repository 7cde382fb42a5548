#include "label_font.h"

#include <cairo-ft.h>
#include <cerrno>
#include <cstdio>
#include <ft2build.h>
#include <new>
#include <stdexcept>
#include <string>
#include FT_FREETYPE_H

namespace {

constexpr const char *kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr size_t kLargestFont = size_t(16) << 20; // a font file is well under this

// The font's bytes, empty when the file is absent; throws when it is there but cannot be read.
std::string read_font_file() {
  FILE *in = std::fopen(kFontFile, "rb");
  if (in == nullptr) {
    if (errno == ENOENT)
      return {};
    throw std::runtime_error(std::string("the label font ") + kFontFile + " cannot be opened");
  }
  std::string bytes;
  char block[65536];
  size_t got = 0;
  while (bytes.size() < kLargestFont && (got = std::fread(block, 1, sizeof block, in)) > 0)
    bytes.append(block, got);
  const bool failed = std::ferror(in) != 0 || bytes.empty() || bytes.size() >= kLargestFont;
  std::fclose(in);
  if (failed)
    throw std::runtime_error(std::string("the label font ") + kFontFile + " cannot be read");
  return bytes;
}

// The Cairo face of the font's bytes, which must outlive it. Throws std::bad_alloc when FreeType
// or Cairo runs out of memory, std::runtime_error when the bytes are no font.
cairo_font_face_t *face_of(const std::string &bytes) {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  FT_Error rc = FT_Init_FreeType(&library);
  if (rc == 0) {
    rc = FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte *>(bytes.data()),
                            static_cast<FT_Long>(bytes.size()), 0, &face);
    if (rc != 0)
      FT_Done_FreeType(library);
  }
  if (rc == FT_Err_Out_Of_Memory)
    throw std::bad_alloc();
  if (rc != 0)
    throw std::runtime_error(std::string("the label font ") + kFontFile + " cannot be used");
  cairo_font_face_t *font = cairo_ft_font_face_create_for_ft_face(face, 0);
  if (cairo_font_face_status(font) != CAIRO_STATUS_SUCCESS) {
    cairo_font_face_destroy(font);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    throw std::bad_alloc();
  }
  return font;
}

} // namespace

void use_label_font(cairo_t *cr) {
  // A failed initialisation throws and is tried again on the next call.
  static const std::string bytes = read_font_file();
  static cairo_font_face_t *const font = bytes.empty() ? nullptr : face_of(bytes);
  if (font != nullptr)
    cairo_set_font_face(cr, font);
  else
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
}
