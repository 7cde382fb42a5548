// The font of the panels' names and letters.
#pragma once

#include <cairo.h>

// Sets cr's font to DejaVu Sans Bold (Debian's fonts-dejavu-core), read straight from its file
// through FreeType: the font never depends on the fontconfig setup of the machine, so a picture
// is the same everywhere, and fontconfig's thousands of allocations (which it does not survive
// failing) are skipped. Without the file, the same family is asked of fontconfig. The font is
// loaded once and kept for the life of the process.
void use_label_font(cairo_t *cr);
