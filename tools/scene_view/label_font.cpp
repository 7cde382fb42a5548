#include "label_font.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

namespace {

constexpr const char *kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

cairo_font_face_t *load_font_file() {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  if (FT_Init_FreeType(&library) != 0)
    return nullptr;
  if (FT_New_Face(library, kFontFile, 0, &face) != 0) {
    FT_Done_FreeType(library);
    return nullptr;
  }
  cairo_font_face_t *font = cairo_ft_font_face_create_for_ft_face(face, 0);
  if (cairo_font_face_status(font) != CAIRO_STATUS_SUCCESS) {
    cairo_font_face_destroy(font);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return nullptr;
  }
  return font;
}

} // namespace

void use_label_font(cairo_t *cr) {
  static cairo_font_face_t *const font = load_font_file();
  if (font != nullptr)
    cairo_set_font_face(cr, font);
  else
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
}
