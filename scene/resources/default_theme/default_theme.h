#pragma once

// The default theme: the look every control falls back to when neither it
// nor a theme up its tree has an item, built from the pictures and the
// bitmap fonts compiled into the executable, with the process-wide fallback
// icon, style box and font. Main thread only: one build at a time.

#include "core/image.h"
#include "core/reference.h"

struct EmbeddedPNG;

class Font;
class ImageTexture;
class StyleBox;
class Texture;
class Theme;

// Builds a new default theme at scale 2 when p_hidpi, else 1, and installs
// it with its fallbacks, replacing (and releasing) what was installed. A
// valid p_font is the default and large font; otherwise the built-in font
// of the scale's density is. The scale follows p_hidpi alone.
void make_default_theme(bool p_hidpi, const Ref<Font> &p_font);

// Empties the installed default theme, icon, style box and font, and drops
// a build still pending.
void clear_default_theme();

// Puts every item of the default theme into r_theme at p_scale (pictures
// are doubled with hq2x above 1 and resized bilinearly to the scale when it
// is not 2; margins and the scaled constants are multiplied, constants
// truncated), and makes the fallback icon and style box. What
// make_default_theme does between choosing the fonts and installing; open
// to any scale for the tests.
void fill_default_theme(const Ref<Theme> &r_theme, const Ref<Font> &p_default_font, const Ref<Font> &p_large_font, Ref<Texture> &r_default_icon, Ref<StyleBox> &r_default_style, float p_scale);

// The texture of a built-in picture at p_scale (see fill_default_theme)
// with p_flags. At scales of 1 and above it answers for its size, format and
// flags at once and decodes, scales and uploads the picture on its first
// use; below 1 at once. Open for the tests.
Ref<ImageTexture> make_default_theme_texture(const EmbeddedPNG &p_png, float p_scale, uint32_t p_flags);

// The size and format the PNG decoder gives a built-in picture, from its
// header alone; false when the header is not one this reads (the picture is
// then decoded when its texture is made). Open for the tests.
bool default_theme_picture_header(const EmbeddedPNG &p_png, int *r_width, int *r_height, Image::Format *r_format);

// How many times fill_default_theme has run in this process: a build is
// otherwise seen only in the objects it makes, whose pictures wait for their
// first use. For the tests.
uint64_t default_theme_build_count();
