// The font of the panels' names and letters.
#pragma once

#include <cairo.h>

// Sets cr's font to DejaVu Sans Bold (Debian's fonts-dejavu-core), read whole from its file and
// handed to FreeType from memory: the font never depends on the fontconfig setup of the machine,
// so a picture is the same everywhere; fontconfig's thousands of allocations (which it does not
// survive failing) are skipped; and every read of the font is checked here, none left for later.
// When the file is not installed, the same family is asked of fontconfig. Throws
// std::runtime_error when the file is there but cannot be read or is no font, std::bad_alloc when
// memory runs out. The font is loaded once and kept for the life of the process.
void use_label_font(cairo_t *cr);
