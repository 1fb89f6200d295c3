#pragma once

// The default theme's two built-in bitmap fonts (default_font.gen.cpp,
// rasterised from DejaVu Sans by tools/default-theme/generate): a glyph page
// each and one record per glyph of eight integers: code, x, y, width,
// height, vertical offset, horizontal offset, advance. The low-density font
// has line height 14 and ascent 11, the high-density one 25 and 19. Neither
// has kerning pairs: each kerning table holds one all-zero entry.

#include "scene/resources/default_theme/default_theme_images.h"

// Codes 32-126 and 160-255.
static const int DEFAULT_FONT_GLYPH_COUNT = 191;

extern const EmbeddedPNG _lodpi_font_img_data;
extern const int _lodpi_font_charrects[DEFAULT_FONT_GLYPH_COUNT][8];
extern const int _lodpi_font_kerning_pairs[1][3];

extern const EmbeddedPNG _hidpi_font_img_data;
extern const int _hidpi_font_charrects[DEFAULT_FONT_GLYPH_COUNT][8];
extern const int _hidpi_font_kerning_pairs[1][3];
