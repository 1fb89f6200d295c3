/*
 * Builds the default GUI theme from pictures embedded in the program and hands the result to Theme
 * as its process-wide defaults. make_default_theme picks a font and a scale and calls
 * fill_default_theme, which sets the static scale, opens the build cache, makes the objects that
 * several types share, and then runs three fill functions that write boxes, icons, fonts, colours
 * and constants into the theme. Style boxes and icons both get their textures from
 * make_default_theme_texture, which at scales of 1 and above normally leaves decoding to the first
 * use. Code that makes style boxes must run while the build cache exists, and pixel sizes are
 * written for scale 1 and multiplied on the way in.
 */
#include "scene/resources/default_theme/default_theme.h"

#include "core/image.h"
#include "core/map.h"
#include "scene/resources/default_theme/default_font.h"
#include "scene/resources/default_theme/default_theme_images.h"
#include "scene/resources/font.h"
#include "scene/resources/style_box.h"
#include "scene/resources/texture.h"
#include "scene/resources/theme.h"

#include <atomic>
#include <cstring>

// A theme item or type name, made once for the process: every build names
// the same few hundred strings, and looking each up afresh in the name table
// costs more than the rest of the item.
#define TN(m_text) ([]() -> const StringName & { static const StringName name(m_text); return name; }())

// The scale of the build in progress; kept after it. Only one build runs at
// a time (main thread), and nothing else reads it.
static float scale = 1.0f;

// What one build shares, keyed by the picture's address; exists only while
// fill_default_theme runs. Style boxes that use the same picture share one
// texture. Pictures made at once (scales below 1) are decoded once for all
// their textures (the server copies them and never changes the image).
struct DefaultThemeBuildCache {
	// Filled only when a picture is decoded at once. Textures made on first use decode for
	// themselves later and never put an entry here.
	Map<const EmbeddedPNG *, Ref<Image>> images;
	// Filled by make_stylebox alone, with textures of either kind. A picture used both as a box
	// and as an icon therefore has one texture here and another for each icon.
	Map<const EmbeddedPNG *, Ref<ImageTexture>> textures;
};
// Null outside fill_default_theme. make_default_theme_texture checks for that, because make_font
// calls it before the build begins; make_stylebox does not check and may be called only during a
// build.
static DefaultThemeBuildCache *build_cache = nullptr;

// Decodes a built-in picture and brings it to p_scale: above 1 it is
// doubled with hq2x (and resized bilinearly unless the scale is 2), below 1
// resized bilinearly; at 1 it keeps the decoder's format.
//
// The decoder is given the picture's length: it refuses to read a PNG of
// unknown length, as it reads outside files through the same path.
static Ref<Image> _decode_scaled_image(const EmbeddedPNG &p_png, float p_scale) {
	Ref<Image> img = memnew(Image(p_png.bytes, int(p_png.size)));
	// A picture of 10 x 20 at scale 1.5 is first doubled to 20 x 40 and then brought down to 15 x
	// 30; at scale 2 the doubled picture is already the answer.
	if (p_scale > 1.0f) {
		// The size is read before the doubling, since the final size is a multiple of the original
		// one and not of the doubled one.
		const int w = img->get_width();
		const int h = img->get_height();
		// Whatever the picture held, it leaves this branch as RGBA8. make_default_theme_texture
		// announces that format for scales above 1 before anything is decoded, so the two must
		// stay in step.
		img->convert(Image::FORMAT_RGBA8);
		img->expand_x2_hq2x();
		// The same products, truncated the same way, are computed in make_default_theme_texture. A
		// change of rounding here must be made there too, or the announced size and the real one
		// differ.
		if (p_scale != 2.0f) {
			img->resize(int(p_scale * w), int(p_scale * h), Image::INTERPOLATE_BILINEAR);
		}
	} else if (p_scale < 1.0f) {
		// Small pictures can shrink to nothing here: 1 pixel at 0.5 truncates to 0. Such results
		// are why sizes below scale 1 are not worked out ahead of decoding.
		const int w = img->get_width();
		const int h = img->get_height();
		img->convert(Image::FORMAT_RGBA8);
		img->resize(int(p_scale * w), int(p_scale * h), Image::INTERPOLATE_BILINEAR);
	}
	return img;
}

// The image maker of a theme texture made on first use.
static Ref<Image> _make_theme_image(const void *p_png, float p_scale) {
	// The untyped pointer is the address that make_default_theme_texture passed along with this
	// function, so it has to be an EmbeddedPNG that still exists when the texture is first used.
	return _decode_scaled_image(*static_cast<const EmbeddedPNG *>(p_png), p_scale);
}

// Reads four bytes with the highest first, as PNG stores its numbers: 0, 0, 1, 44 gives 256 + 44 =
// 300. Each byte is widened to unsigned before the shift, because a byte of 128 or more shifted by
// 24 as a plain int would run into the sign bit. The caller must have checked that four bytes are
// there.
static uint32_t _png_u32(const uint8_t *p_bytes) {
	return (uint32_t(p_bytes[0]) << 24) | (uint32_t(p_bytes[1]) << 16) | (uint32_t(p_bytes[2]) << 8) | uint32_t(p_bytes[3]);
}

// The size and format the decoder gives a built-in picture, read from its
// header and the chunks before its pixels: palette and RGB pictures decode
// to RGB, grey to L, each with alpha when it has its own or a transparency
// chunk. False for anything else, which is then decoded at once.
bool default_theme_picture_header(const EmbeddedPNG &p_png, int *r_width, int *r_height, Image::Format *r_format) {
	static const uint8_t signature[8] = { 137, 80, 78, 71, 13, 10, 26, 10 };
	const uint8_t *b = p_png.bytes;
	// The length bounds every read below. On a false return none of the three outputs has been
	// written, so callers must not use them then.
	const uint32_t size = p_png.size;
	// The signature, then the header chunk: length 13, "IHDR", width,
	// height, depth, colour type, three method bytes, its check word.
	if (size < 33 || memcmp(b, signature, 8) != 0 || _png_u32(b + 8) != 13 || memcmp(b + 12, "IHDR", 4) != 0) {
		return false;
	}
	// The chunk's data starts after 8 bytes of signature and 8 of length and type, which puts the
	// width at 16, the height at 20, the depth at 24 and the colour type at 25.
	const uint32_t width = _png_u32(b + 16);
	const uint32_t height = _png_u32(b + 20);
	const uint8_t color_type = b[25];
	// Zero sizes and sizes beyond what Image accepts are refused while still unsigned, so a huge
	// value cannot turn negative, and the casts to int at the end lose nothing.
	if (width < 1 || height < 1 || width > uint32_t(Image::MAX_WIDTH) || height > uint32_t(Image::MAX_HEIGHT)) {
		return false;
	}
	bool transparency = false;
	// The first chunk after the header: 8 bytes of signature, 8 of length and type, 13 of data and
	// 4 of check word make 33.
	uint32_t at = 33;
	// Walks from chunk to chunk until the first pixel chunk. The offset never passes the end of
	// the data and grows by at least 12 each turn, so the loop ends and the unsigned subtractions
	// below cannot wrap.
	for (;;) {
		// Twelve bytes are the least a chunk can take: length, type and check word of four each,
		// with no data.
		if (size - at < 12) {
			return false; // No pixels before the end.
		}
		const uint32_t length = _png_u32(b + at);
		const uint8_t *type = b + at + 4;
		// The search may stop here because PNG requires the transparency chunk to come before the
		// pixels.
		if (memcmp(type, "IDAT", 4) == 0) {
			break;
		}
		if (memcmp(type, "tRNS", 4) == 0) {
			transparency = true;
		}
		// Compared by subtraction, since adding a length close to the 32-bit limit to the offset
		// would wrap round and pass. With 100 bytes in total and a chunk at 33, the largest length
		// accepted is 100 - 33 - 12 = 55.
		if (length > size - at - 12) {
			return false;
		}
		at += 12 + length;
	}
	// The transparency chunk matters only for the types without alpha of their own. The outcome
	// must agree with what the decoder produces, because at scale 1 this format is announced for
	// the texture as it stands.
	switch (color_type) {
		case 0: // Grey.
			*r_format = transparency ? Image::FORMAT_LA8 : Image::FORMAT_L8;
			break;
		case 4: // Grey with alpha.
			*r_format = Image::FORMAT_LA8;
			break;
		case 2: // RGB.
		case 3: // Palette.
			*r_format = transparency ? Image::FORMAT_RGBA8 : Image::FORMAT_RGB8;
			break;
		case 6: // RGBA.
			*r_format = Image::FORMAT_RGBA8;
			break;
		default:
			return false;
	}
	*r_width = int(width);
	*r_height = int(height);
	return true;
}

// A texture of a built-in picture at p_scale. At 1 and above its size and
// format follow from the header, so the picture is decoded, scaled and
// uploaded by the texture's first use (most of the theme is never drawn);
// below 1 a resize may refuse a picture, which only decoding shows.
Ref<ImageTexture> make_default_theme_texture(const EmbeddedPNG &p_png, float p_scale, uint32_t p_flags) {
	int w = 0;
	int h = 0;
	Image::Format format = Image::FORMAT_L8;
	// Three things are needed to postpone decoding: a scale at which the size can be foretold, a
	// registered PNG decoder, and a header that could be read. If one is lacking, the picture is
	// decoded right here.
	if (p_scale >= 1.0f && Image::_png_mem_loader_func && default_theme_picture_header(p_png, &w, &h, &format)) {
		// Repeats the arithmetic of _decode_scaled_image without the pixels. A 16 x 16 picture is
		// announced as 32 x 32 at scale 2 and as 24 x 24 at 1.5; at scale 1 the header's size and
		// format stand unchanged.
		if (p_scale > 1.0f) {
			format = Image::FORMAT_RGBA8;
			if (p_scale == 2.0f) {
				w *= 2;
				h *= 2;
			} else {
				w = int(p_scale * w);
				h = int(p_scale * h);
			}
		}
		// The picture's address is kept until the first use, so it must outlive the texture; the
		// embedded pictures are global constants. The scale is handed over as well, because the
		// static one may belong to another build by the time the picture is decoded.
		return ImageTexture::make_on_first_use(w, h, format, p_flags, _make_theme_image, &p_png, p_scale);
	}
	Ref<Image> img;
	// The lookup uses the address and not the scale, which is enough because the cache lives for
	// one build and a build has one scale.
	Map<const EmbeddedPNG *, Ref<Image>>::Element *cached = build_cache ? build_cache->images.find(&p_png) : nullptr;
	if (cached) {
		img = cached->get();
	} else {
		img = _decode_scaled_image(p_png, p_scale);
		if (build_cache) {
			build_cache->images.insert(&p_png, img);
		}
	}
	Ref<ImageTexture> texture = memnew(ImageTexture);
	// The flags belong to the texture and not to the image, so one cached image can serve textures
	// made with different flags.
	texture->create_from_image(img, p_flags);
	return texture;
}

// Ties a texture to the build in progress by taking the current static scale, and filters it. The
// font pages do not come through here, as they keep scale 1 and use the default flags.
static Ref<ImageTexture> _make_scaled_texture(const EmbeddedPNG &p_png) {
	return make_default_theme_texture(p_png, scale, Texture::FLAG_FILTER);
}

// Always a texture of its own: icons bypass the texture cache.
static Ref<Texture> make_icon(const EmbeddedPNG &p_png) {
	return _make_scaled_texture(p_png);
}

// Margins are unscaled pixels; a content margin of -1 becomes -scale and
// still counts as not set.
static Ref<StyleBoxTexture> make_stylebox(const EmbeddedPNG &p_png, float p_left, float p_top, float p_right, float p_bottom, float p_content_left = -1, float p_content_top = -1, float p_content_right = -1, float p_content_bottom = -1, bool p_draw_center = true) {
	Ref<ImageTexture> texture;
	// Only the texture is shared; the box is new on each call. The two scroll bars ask for
	// scroll_bg_png four times in all and get four boxes on one texture, so margins can be changed
	// on one box without touching the others. The key is an address, so callers must pass the
	// embedded picture itself and not a copy of it.
	Map<const EmbeddedPNG *, Ref<ImageTexture>>::Element *cached = build_cache->textures.find(&p_png);
	if (cached) {
		texture = cached->get();
	} else {
		texture = _make_scaled_texture(p_png);
		build_cache->textures.insert(&p_png, texture);
	}
	Ref<StyleBoxTexture> style = memnew(StyleBoxTexture);
	style->set_texture(texture);
	// These borders mark the parts of the picture that keep their size when the box is stretched.
	// They scale with the picture: a border of 4 becomes 8 on a picture doubled for scale 2. They
	// are not truncated, unlike the constants that go through _scaled.
	style->set_margin_size(MARGIN_LEFT, p_left * scale);
	style->set_margin_size(MARGIN_RIGHT, p_right * scale);
	style->set_margin_size(MARGIN_BOTTOM, p_bottom * scale);
	style->set_margin_size(MARGIN_TOP, p_top * scale);
	// The distance between the box's edge and what is placed inside it. Passing 0 is not the same
	// as leaving the argument out: 0 is a margin that has been set, which the progress bar's
	// background and TextEdit use to bring the content right up to the edge.
	style->set_default_margin(MARGIN_LEFT, p_content_left * scale);
	style->set_default_margin(MARGIN_RIGHT, p_content_right * scale);
	style->set_default_margin(MARGIN_BOTTOM, p_content_bottom * scale);
	style->set_default_margin(MARGIN_TOP, p_content_top * scale);
	style->set_draw_center(p_draw_center);
	return style;
}

// Sets how far the box is drawn beyond its control's rectangle. It changes the box it was given
// and returns that same object, which lets it be wrapped round make_stylebox; handing it a shared
// box would alter that box for every item naming it.
static Ref<StyleBoxTexture> sb_expand(Ref<StyleBoxTexture> p_sbox, float p_left, float p_top, float p_right, float p_bottom) {
	p_sbox->set_expand_margin_size(MARGIN_LEFT, p_left * scale);
	p_sbox->set_expand_margin_size(MARGIN_TOP, p_top * scale);
	p_sbox->set_expand_margin_size(MARGIN_RIGHT, p_right * scale);
	p_sbox->set_expand_margin_size(MARGIN_BOTTOM, p_bottom * scale);
	return p_sbox;
}

// A box that draws nothing but still keeps its content away from the edges, for controls that need
// spacing without a background. It uses no picture, so it needs the current scale but not the
// cache.
static Ref<StyleBox> make_empty_stylebox(float p_left, float p_top, float p_right, float p_bottom) {
	Ref<StyleBox> style = memnew(StyleBoxEmpty);
	style->set_default_margin(MARGIN_LEFT, p_left * scale);
	style->set_default_margin(MARGIN_RIGHT, p_right * scale);
	style->set_default_margin(MARGIN_BOTTOM, p_bottom * scale);
	style->set_default_margin(MARGIN_TOP, p_top * scale);
	return style;
}

// A built-in bitmap font: one page, never scaled (each density has its own).
// Each record is code, x, y, width, height, vertical offset, horizontal
// offset, advance. The built-in fonts have no kerning pairs.
static Ref<BitmapFont> make_font(int p_height, int p_ascent, int p_charcount, const int (*p_char_rects)[8], int p_kerning_count, const int (*p_kernings)[3], const EmbeddedPNG &p_png) {
	(void)p_kerning_count;
	(void)p_kernings;
	Ref<BitmapFont> font = memnew(BitmapFont);
	// The page is asked for at scale 1 whatever the build's scale, because the glyph rectangles
	// are in pixels of the unscaled page and would point at the wrong places on a resized one.
	font->add_texture(make_default_theme_texture(p_png, 1.0f, Texture::FLAGS_DEFAULT));
	for (int i = 0; i < p_charcount; i++) {
		const int *c = p_char_rects[i];
		// The 0 names the page added above, the only one. The record holds the vertical offset
		// before the horizontal one, while Size2 takes x first, hence entry 6 before entry 5.
		font->add_char(c[0], 0, Rect2(c[1], c[2], c[3], c[4]), Size2(c[6], c[5]), c[7]);
	}
	font->set_height(p_height);
	font->set_ascent(p_ascent);
	return font;
}

// N x s, truncated toward zero.
static int _scaled(int p_value) {
	// At scale 2 a value of 24 becomes 48; at 0.75 a value of 3 gives 2.25 and so 2, and a value
	// of 1 gives 0. Theme constants are integers, so the fraction is lost here.
	return int(p_value * scale);
}

// The objects that items of several types name: one object each.
struct SharedThemeObjects {
	// Still without content margins when _make_shared_objects is done; _fill_buttons_labels_ranges
	// sets them later.
	Ref<StyleBoxTexture> focus;
	// These five boxes are also named by types other than the plain buttons: Tree uses three of
	// them for its custom buttons.
	Ref<StyleBoxTexture> button_normal;
	Ref<StyleBoxTexture> button_pressed;
	Ref<StyleBoxTexture> button_hover;
	Ref<StyleBoxTexture> button_disabled;
	Ref<StyleBoxTexture> button_focus;
	// Serves as the panel of TabContainer and Tabs and as the panelf item of Panel, so a change to
	// it shows in all three.
	Ref<StyleBoxTexture> tab_panel;
	// A texture object that is never given an image, used where an icon must be named but nothing
	// is to be seen.
	Ref<ImageTexture> empty_icon;
	// The two fonts are put in by fill_default_theme and not by _make_shared_objects. In a build
	// started by make_default_theme both refer to one object.
	Ref<Font> default_font;
	Ref<Font> large_font;
};

// Needs the scale and the build cache to be in place, as the boxes are made through make_stylebox.
// It has to run before the fill functions, which copy these references into the theme.
static void _make_shared_objects(SharedThemeObjects &r_shared) {
	r_shared.focus = make_stylebox(focus_png, 5, 5, 5, 5);
	// Casting 0 to 3 to Margin goes through the four sides. The outline is drawn 1 unscaled pixel
	// outside the control, which is 2 pixels at scale 2.
	for (int m = 0; m < 4; m++) {
		r_shared.focus->set_expand_margin_size(Margin(m), 1 * scale);
	}
	r_shared.button_normal = sb_expand(make_stylebox(button_normal_png, 4, 4, 4, 4, 6, 3, 6, 3), 2, 2, 2, 2);
	r_shared.button_pressed = sb_expand(make_stylebox(button_pressed_png, 4, 4, 4, 4, 6, 3, 6, 3), 2, 2, 2, 2);
	r_shared.button_hover = sb_expand(make_stylebox(button_hover_png, 4, 4, 4, 4, 6, 2, 6, 2), 2, 2, 2, 2);
	r_shared.button_disabled = sb_expand(make_stylebox(button_disabled_png, 4, 4, 4, 4, 6, 2, 6, 2), 2, 2, 2, 2);
	r_shared.button_focus = sb_expand(make_stylebox(button_focus_png, 4, 4, 4, 4, 6, 2, 6, 2), 2, 2, 2, 2);
	r_shared.tab_panel = sb_expand(make_stylebox(tab_container_bg_png, 4, 4, 4, 4, 4, 4, 4, 4), 3, 3, 3, 3);
	// These two lines must follow the calls above, since they replace values just set for the top
	// side: the expansion goes from 3 to 2 and the content margin from 4 to 8. At scale 2 the
	// panel's content then starts 16 pixels below its top edge.
	r_shared.tab_panel->set_expand_margin_size(MARGIN_TOP, 2 * scale);
	r_shared.tab_panel->set_default_margin(MARGIN_TOP, 8 * scale);
	r_shared.empty_icon.instance();
}

// The colours of text on the plain buttons.
static void _set_button_font_colors(Theme *p_theme, const StringName &p_type) {
	// The colour for disabled text is left to the callers because it differs: Button uses an alpha
	// of 0.2, ToolButton 0.3, and LinkButton sets none.
	p_theme->set_color(TN("font_color"), p_type, Color::html("e0e0e0"));
	p_theme->set_color(TN("font_color_pressed"), p_type, Color::html("ffffff"));
	p_theme->set_color(TN("font_color_hover"), p_type, Color::html("f0f0f0"));
}

// The five boxes that Button, ColorPickerButton and MenuButton share.
static void _set_shared_button_boxes(Theme *p_theme, const StringName &p_type, const SharedThemeObjects &p_shared) {
	// The theme receives references and not copies. Altering one of these boxes through Button
	// therefore alters it for the other two types as well; a type that needs its own look must be
	// given a box of its own.
	p_theme->set_stylebox(TN("normal"), p_type, p_shared.button_normal);
	p_theme->set_stylebox(TN("pressed"), p_type, p_shared.button_pressed);
	p_theme->set_stylebox(TN("hover"), p_type, p_shared.button_hover);
	p_theme->set_stylebox(TN("disabled"), p_type, p_shared.button_disabled);
	p_theme->set_stylebox(TN("focus"), p_type, p_shared.button_focus);
}

// Buttons, labels and ranges.
static void _fill_buttons_labels_ranges(Theme *t, const SharedThemeObjects &p_shared) {
	// An alias of the reference held by the shared objects, so it is valid only during this call.
	// The theme items set from it hold references of their own.
	const Ref<Font> &font = p_shared.default_font;

	_set_shared_button_boxes(t, TN("Button"), p_shared);
	t->set_font(TN("font"), TN("Button"), font);
	_set_button_font_colors(t, TN("Button"));
	t->set_color(TN("font_color_disabled"), TN("Button"), Color(0.9, 0.9, 0.9, 0.2));
	t->set_constant(TN("hseparation"), TN("Button"), _scaled(2));

	t->set_stylebox(TN("focus"), TN("LinkButton"), p_shared.focus);
	t->set_font(TN("font"), TN("LinkButton"), font);
	_set_button_font_colors(t, TN("LinkButton"));
	t->set_constant(TN("underline_spacing"), TN("LinkButton"), _scaled(2));

	_set_shared_button_boxes(t, TN("ColorPickerButton"), p_shared);
	t->set_font(TN("font"), TN("ColorPickerButton"), font);
	t->set_color(TN("font_color"), TN("ColorPickerButton"), Color(1, 1, 1, 1));
	t->set_color(TN("font_color_pressed"), TN("ColorPickerButton"), Color(0.8, 0.8, 0.8, 1));
	t->set_color(TN("font_color_hover"), TN("ColorPickerButton"), Color(1, 1, 1, 1));
	t->set_color(TN("font_color_disabled"), TN("ColorPickerButton"), Color(0.9, 0.9, 0.9, 0.3));
	t->set_constant(TN("hseparation"), TN("ColorPickerButton"), _scaled(2));
	t->set_icon(TN("bg"), TN("ColorPickerButton"), make_icon(mini_checkerboard_png));

	t->set_stylebox(TN("normal"), TN("ToolButton"), make_empty_stylebox(6, 4, 6, 4));
	// ToolButton reuses the plain button's pictures with a vertical content margin of 4, so it
	// needs boxes of its own. The normal and disabled boxes have the same content margins of 6 and
	// 4, which keeps the label from moving when the state changes.
	t->set_stylebox(TN("pressed"), TN("ToolButton"), make_stylebox(button_pressed_png, 4, 4, 4, 4, 6, 4, 6, 4));
	t->set_stylebox(TN("hover"), TN("ToolButton"), make_stylebox(button_normal_png, 4, 4, 4, 4, 6, 4, 6, 4));
	t->set_stylebox(TN("disabled"), TN("ToolButton"), make_empty_stylebox(6, 4, 6, 4));
	t->set_stylebox(TN("focus"), TN("ToolButton"), p_shared.focus);
	t->set_font(TN("font"), TN("ToolButton"), font);
	_set_button_font_colors(t, TN("ToolButton"));
	t->set_color(TN("font_color_disabled"), TN("ToolButton"), Color(0.9, 0.95, 1, 0.3));
	t->set_constant(TN("hseparation"), TN("ToolButton"), 3);

	// The right border and right content margin of 21 reserve a strip for the arrow: the border
	// keeps that part of the picture from being stretched, and the content margin keeps the text
	// out of it. At scale 2 the strip is 42 pixels wide.
	t->set_stylebox(TN("normal"), TN("OptionButton"), sb_expand(make_stylebox(option_button_normal_png, 4, 4, 21, 4, 6, 3, 21, 3), 2, 2, 2, 2));
	t->set_stylebox(TN("pressed"), TN("OptionButton"), sb_expand(make_stylebox(option_button_pressed_png, 4, 4, 21, 4, 6, 3, 21, 3), 2, 2, 2, 2));
	t->set_stylebox(TN("hover"), TN("OptionButton"), sb_expand(make_stylebox(option_button_hover_png, 4, 4, 21, 4, 6, 2, 21, 2), 2, 2, 2, 2));
	t->set_stylebox(TN("disabled"), TN("OptionButton"), sb_expand(make_stylebox(option_button_disabled_png, 4, 4, 21, 4, 6, 2, 21, 2), 2, 2, 2, 2));
	t->set_stylebox(TN("focus"), TN("OptionButton"), sb_expand(make_stylebox(button_focus_png, 4, 4, 4, 4, 6, 2, 6, 2), 2, 2, 2, 2));
	t->set_icon(TN("arrow"), TN("OptionButton"), make_icon(option_arrow_png));
	t->set_font(TN("font"), TN("OptionButton"), font);
	_set_button_font_colors(t, TN("OptionButton"));
	t->set_color(TN("font_color_disabled"), TN("OptionButton"), Color(0.9, 0.9, 0.9, 0.2));
	t->set_constant(TN("hseparation"), TN("OptionButton"), _scaled(2));
	t->set_constant(TN("arrow_margin"), TN("OptionButton"), _scaled(2));

	_set_shared_button_boxes(t, TN("MenuButton"), p_shared);
	t->set_font(TN("font"), TN("MenuButton"), font);
	_set_button_font_colors(t, TN("MenuButton"));
	t->set_color(TN("font_color_disabled"), TN("MenuButton"), Color(1, 1, 1, 0.3));
	t->set_constant(TN("hseparation"), TN("MenuButton"), _scaled(3));

	// Check boxes and check buttons: one empty box under all five states.
	const struct {
		const char *type;
		// The left and right content margin in unscaled pixels, the one value besides the name
		// that differs between the two types in this loop.
		float content_x;
	} checks[2] = { { "CheckBox", 4 }, { "CheckButton", 6 } };
	for (const auto &check_item : checks) {
		// The name is turned into a StringName once for each type here, as it is used many times
		// below. TN would not do, since it keeps a single name for each place in the code where it
		// is written.
		const struct {
			StringName type;
			float content_x;
		} check = { check_item.type, check_item.content_x };
		Ref<StyleBox> box = make_empty_stylebox(check.content_x, 4, check.content_x, 4);
		// One object stands for all five states, so the label keeps its place whatever the state,
		// and a margin changed for one state changes for the other four.
		t->set_stylebox(TN("normal"), check.type, box);
		t->set_stylebox(TN("pressed"), check.type, box);
		t->set_stylebox(TN("disabled"), check.type, box);
		t->set_stylebox(TN("hover"), check.type, box);
		t->set_stylebox(TN("hover_pressed"), check.type, box);
		t->set_font(TN("font"), check.type, font);
		_set_button_font_colors(t, check.type);
		t->set_color(TN("font_color_hover_pressed"), check.type, Color::html("ffffff"));
		t->set_color(TN("font_color_disabled"), check.type, Color(0.9, 0.9, 0.9, 0.2));
		t->set_constant(TN("hseparation"), check.type, _scaled(4));
		t->set_constant(TN("check_vadjust"), check.type, 0);
	}
	// The focus box gets its content margins here; every item that names
	// it, also those set before, shows them.
	Ref<StyleBoxTexture> focus = p_shared.focus;
	// The copied Ref points to the shared box itself, so the margin of 4, or 8 at scale 2, also
	// reaches the types that are given this box later, such as LineEdit and Tree.
	for (int m = 0; m < 4; m++) {
		focus->set_default_margin(Margin(m), 4 * scale);
	}
	t->set_stylebox(TN("focus"), TN("CheckBox"), focus);
	t->set_icon(TN("checked"), TN("CheckBox"), make_icon(checked_png));
	t->set_icon(TN("unchecked"), TN("CheckBox"), make_icon(unchecked_png));
	t->set_icon(TN("radio_checked"), TN("CheckBox"), make_icon(radio_checked_png));
	t->set_icon(TN("radio_unchecked"), TN("CheckBox"), make_icon(radio_unchecked_png));
	t->set_stylebox(TN("focus"), TN("CheckButton"), p_shared.focus);
	t->set_icon(TN("on"), TN("CheckButton"), make_icon(toggle_on_png));
	t->set_icon(TN("off"), TN("CheckButton"), make_icon(toggle_off_png));

	t->set_stylebox(TN("normal"), TN("Label"), memnew(StyleBoxEmpty));
	t->set_font(TN("font"), TN("Label"), font);
	t->set_color(TN("font_color"), TN("Label"), Color(1, 1, 1, 1));
	// An alpha of 0 keeps the shadow from showing although its offsets are set below. Giving this
	// colour some alpha is enough to bring the shadow out.
	t->set_color(TN("font_color_shadow"), TN("Label"), Color(0, 0, 0, 0));
	t->set_color(TN("font_outline_modulate"), TN("Label"), Color(1, 1, 1, 1));
	t->set_constant(TN("shadow_offset_x"), TN("Label"), _scaled(1));
	t->set_constant(TN("shadow_offset_y"), TN("Label"), _scaled(1));
	t->set_constant(TN("shadow_as_outline"), TN("Label"), 0);
	t->set_constant(TN("line_spacing"), TN("Label"), _scaled(3));

	// The background and the fill have different borders and content margins because they are
	// separate pictures drawn as separate boxes; the fill's margins are 2 at the sides and 1 above
	// and below.
	t->set_stylebox(TN("bg"), TN("ProgressBar"), make_stylebox(progress_bar_png, 4, 4, 4, 4, 0, 0, 0, 0));
	t->set_stylebox(TN("fg"), TN("ProgressBar"), make_stylebox(progress_fill_png, 6, 6, 6, 6, 2, 1, 2, 1));
	t->set_font(TN("font"), TN("ProgressBar"), font);
	t->set_color(TN("font_color"), TN("ProgressBar"), Color::html("f0f0f0"));
	t->set_color(TN("font_color_shadow"), TN("ProgressBar"), Color(0, 0, 0, 1));

	static const char *const scroll_bars[2] = { "HScrollBar", "VScrollBar" };
	for (const char *type_text : scroll_bars) {
		// A plain StringName is made on each pass, because a TN here would be filled once and
		// could not follow the loop from one type to the next.
		const StringName type(type_text);
		t->set_stylebox(TN("scroll"), type, make_stylebox(scroll_bg_png, 5, 5, 5, 5, 0, 0, 0, 0));
		t->set_stylebox(TN("scroll_focus"), type, make_stylebox(scroll_bg_png, 5, 5, 5, 5, 0, 0, 0, 0));
		t->set_stylebox(TN("grabber"), type, make_stylebox(scroll_grabber_png, 5, 5, 5, 5, 2, 2, 2, 2));
		t->set_stylebox(TN("grabber_highlight"), type, make_stylebox(scroll_grabber_hl_png, 5, 5, 5, 5, 2, 2, 2, 2));
		t->set_stylebox(TN("grabber_pressed"), type, make_stylebox(scroll_grabber_pressed_png, 5, 5, 5, 5, 2, 2, 2, 2));
		// The scroll bars show no arrow buttons by default: the four arrow items of each bar name
		// the one texture without an image.
		t->set_icon(TN("increment"), type, p_shared.empty_icon);
		t->set_icon(TN("increment_highlight"), type, p_shared.empty_icon);
		t->set_icon(TN("decrement"), type, p_shared.empty_icon);
		t->set_icon(TN("decrement_highlight"), type, p_shared.empty_icon);
	}

	const struct {
		const char *type;
		// References and not copies, because the address of the picture is what matters: it is the
		// key of the build cache, and textures made on first use keep it after this table is gone.
		const EmbeddedPNG &bg, &grabber, &grabber_hl, &grabber_disabled, &tick;
	} sliders[2] = {
		{ "HSlider", hslider_bg_png, hslider_grabber_png, hslider_grabber_hl_png, hslider_grabber_disabled_png, hslider_tick_png },
		{ "VSlider", vslider_bg_png, vslider_grabber_png, vslider_grabber_hl_png, vslider_grabber_disabled_png, vslider_tick_png },
	};
	for (const auto &s : sliders) {
		const StringName slider_type(s.type);
		t->set_stylebox(TN("slider"), slider_type, make_stylebox(s.bg, 4, 4, 4, 4));
		t->set_stylebox(TN("grabber_area"), slider_type, make_stylebox(s.bg, 4, 4, 4, 4));
		// The highlighted and the disabled grabber are set both as a box and, below, as an icon.
		// The two kinds of item are stored under the same name without clashing, and their
		// textures are separate because icons do not use the cache.
		t->set_stylebox(TN("grabber_highlight"), slider_type, make_stylebox(s.grabber_hl, 6, 6, 6, 6));
		t->set_stylebox(TN("grabber_disabled"), slider_type, make_stylebox(s.grabber_disabled, 6, 6, 6, 6));
		t->set_stylebox(TN("focus"), slider_type, p_shared.focus);
		t->set_icon(TN("grabber"), slider_type, make_icon(s.grabber));
		t->set_icon(TN("grabber_highlight"), slider_type, make_icon(s.grabber_hl));
		t->set_icon(TN("grabber_disabled"), slider_type, make_icon(s.grabber_disabled));
		t->set_icon(TN("tick"), slider_type, make_icon(s.tick));
	}

	t->set_icon(TN("updown"), TN("SpinBox"), make_icon(spinbox_updown_png));
}

// What TabContainer and Tabs hold alike: the scroll arrows (each type its
// own icons), the font, the label colours and the tab row's constants.
static void _set_tab_items(Theme *p_theme, const StringName &p_type, const Ref<Font> &p_font) {
	// The icons are made inside this function, so each of the two types gets its own four
	// textures, while the font passed in is shared between them.
	p_theme->set_icon(TN("increment"), p_type, make_icon(scroll_button_right_png));
	p_theme->set_icon(TN("increment_highlight"), p_type, make_icon(scroll_button_right_hl_png));
	p_theme->set_icon(TN("decrement"), p_type, make_icon(scroll_button_left_png));
	p_theme->set_icon(TN("decrement_highlight"), p_type, make_icon(scroll_button_left_hl_png));
	p_theme->set_font(TN("font"), p_type, p_font);
	p_theme->set_color(TN("font_color_fg"), p_type, Color::html("f0f0f0"));
	p_theme->set_color(TN("font_color_bg"), p_type, Color::html("b0b0b0"));
	p_theme->set_color(TN("font_color_disabled"), p_type, Color(0.9, 0.9, 0.9, 0.2));
	p_theme->set_constant(TN("top_margin"), p_type, _scaled(24));
	p_theme->set_constant(TN("label_valign_fg"), p_type, 0);
	// The label of a tab in the background sits 2 unscaled pixels away from that of the front tab,
	// whose own adjustment is 0.
	p_theme->set_constant(TN("label_valign_bg"), p_type, _scaled(2));
	p_theme->set_constant(TN("hseparation"), p_type, _scaled(4));
}

// Text, lists, trees and tabs.
static void _fill_text_lists_tabs(Theme *t, const SharedThemeObjects &p_shared) {
	const Ref<Font> &font = p_shared.default_font;

	t->set_stylebox(TN("normal"), TN("LineEdit"), make_stylebox(line_edit_png, 5, 5, 5, 5));
	t->set_stylebox(TN("focus"), TN("LineEdit"), p_shared.focus);
	t->set_stylebox(TN("read_only"), TN("LineEdit"), make_stylebox(line_edit_disabled_png, 6, 6, 6, 6));
	t->set_font(TN("font"), TN("LineEdit"), font);
	t->set_color(TN("font_color"), TN("LineEdit"), Color::html("e0e0e0"));
	t->set_color(TN("font_color_selected"), TN("LineEdit"), Color(0, 0, 0, 1));
	t->set_color(TN("cursor_color"), TN("LineEdit"), Color::html("f0f0f0"));
	t->set_color(TN("selection_color"), TN("LineEdit"), Color::html("7d7d7d"));
	t->set_color(TN("clear_button_color"), TN("LineEdit"), Color::html("e0e0e0"));
	t->set_color(TN("clear_button_color_pressed"), TN("LineEdit"), Color::html("ffffff"));
	t->set_constant(TN("minimum_spaces"), TN("LineEdit"), _scaled(12));
	t->set_icon(TN("clear"), TN("LineEdit"), make_icon(line_edit_clear_png));

	// The content margins are explicitly 0 in the three TextEdit boxes made from pictures, unlike
	// those of LineEdit above, where they are left unset.
	t->set_stylebox(TN("normal"), TN("TextEdit"), make_stylebox(tree_bg_png, 3, 3, 3, 3, 0, 0, 0, 0));
	t->set_stylebox(TN("focus"), TN("TextEdit"), p_shared.focus);
	t->set_stylebox(TN("read_only"), TN("TextEdit"), make_stylebox(tree_bg_disabled_png, 4, 4, 4, 4, 0, 0, 0, 0));
	t->set_stylebox(TN("completion"), TN("TextEdit"), make_stylebox(tree_bg_png, 3, 3, 3, 3, 0, 0, 0, 0));
	t->set_icon(TN("tab"), TN("TextEdit"), make_icon(tab_png));
	t->set_font(TN("font"), TN("TextEdit"), font);
	t->set_color(TN("background_color"), TN("TextEdit"), Color(0, 0, 0, 0));
	t->set_color(TN("completion_background_color"), TN("TextEdit"), Color::html("2C2A32"));
	t->set_color(TN("completion_selected_color"), TN("TextEdit"), Color::html("434244"));
	t->set_color(TN("completion_existing_color"), TN("TextEdit"), Color::html("21dfdfdf"));
	t->set_color(TN("completion_scroll_color"), TN("TextEdit"), Color::html("ffffff"));
	t->set_color(TN("completion_font_color"), TN("TextEdit"), Color::html("aaaaaa"));
	t->set_color(TN("font_color"), TN("TextEdit"), Color::html("e0e0e0"));
	t->set_color(TN("font_color_selected"), TN("TextEdit"), Color(0, 0, 0, 1));
	t->set_color(TN("selection_color"), TN("TextEdit"), Color::html("7d7d7d"));
	t->set_color(TN("mark_color"), TN("TextEdit"), Color(1.0, 0.4, 0.4, 0.4));
	t->set_color(TN("breakpoint_color"), TN("TextEdit"), Color(0.8, 0.8, 0.4, 0.2));
	t->set_color(TN("code_folding_color"), TN("TextEdit"), Color(0.8, 0.8, 0.8, 0.8));
	t->set_color(TN("current_line_color"), TN("TextEdit"), Color(0.25, 0.25, 0.26, 0.8));
	t->set_color(TN("caret_color"), TN("TextEdit"), Color::html("e0e0e0"));
	t->set_color(TN("caret_background_color"), TN("TextEdit"), Color::html("000000"));
	t->set_color(TN("symbol_color"), TN("TextEdit"), Color::html("f0f0f0"));
	t->set_color(TN("brace_mismatch_color"), TN("TextEdit"), Color(1, 0.2, 0.2, 1));
	t->set_color(TN("line_number_color"), TN("TextEdit"), Color::html("66aaaaaa"));
	t->set_color(TN("safe_line_number_color"), TN("TextEdit"), Color::html("99aac8aa"));
	t->set_color(TN("function_color"), TN("TextEdit"), Color::html("66a2ce"));
	t->set_color(TN("member_variable_color"), TN("TextEdit"), Color::html("e64e59"));
	t->set_color(TN("number_color"), TN("TextEdit"), Color::html("EB9532"));
	t->set_color(TN("word_highlighted_color"), TN("TextEdit"), Color(0.8, 0.9, 0.9, 0.15));
	// These three go in as given, so they are the same numbers at every scale, while line_spacing
	// below them grows from 4 to 8 at scale 2.
	t->set_constant(TN("completion_lines"), TN("TextEdit"), 7);
	t->set_constant(TN("completion_max_width"), TN("TextEdit"), 50);
	t->set_constant(TN("completion_scroll_width"), TN("TextEdit"), 3);
	t->set_constant(TN("line_spacing"), TN("TextEdit"), _scaled(4));

	t->set_stylebox(TN("bg"), TN("Tree"), make_stylebox(tree_bg_png, 4, 4, 4, 5));
	t->set_stylebox(TN("bg_focus"), TN("Tree"), p_shared.focus);
	// The two selection boxes have equal margins, so a row does not shift when the tree gains or
	// loses focus. ItemList uses the same pictures with 2 instead of 0 above and below.
	t->set_stylebox(TN("selected"), TN("Tree"), make_stylebox(selection_oof_png, 4, 4, 4, 4, 8, 0, 8, 0));
	t->set_stylebox(TN("selected_focus"), TN("Tree"), make_stylebox(selection_png, 4, 4, 4, 4, 8, 0, 8, 0));
	t->set_stylebox(TN("cursor"), TN("Tree"), p_shared.focus);
	t->set_stylebox(TN("cursor_unfocused"), TN("Tree"), p_shared.focus);
	t->set_stylebox(TN("button_pressed"), TN("Tree"), make_stylebox(button_pressed_png, 4, 4, 4, 4));
	t->set_stylebox(TN("title_button_normal"), TN("Tree"), make_stylebox(tree_title_png, 4, 4, 4, 4));
	t->set_stylebox(TN("title_button_pressed"), TN("Tree"), make_stylebox(tree_title_pressed_png, 4, 4, 4, 4));
	t->set_stylebox(TN("title_button_hover"), TN("Tree"), make_stylebox(tree_title_png, 4, 4, 4, 4));
	// The shared button boxes themselves, so custom buttons in a tree follow any change made to
	// the boxes of Button.
	t->set_stylebox(TN("custom_button"), TN("Tree"), p_shared.button_normal);
	t->set_stylebox(TN("custom_button_pressed"), TN("Tree"), p_shared.button_pressed);
	t->set_stylebox(TN("custom_button_hover"), TN("Tree"), p_shared.button_hover);
	t->set_icon(TN("checked"), TN("Tree"), make_icon(checked_png));
	t->set_icon(TN("unchecked"), TN("Tree"), make_icon(unchecked_png));
	t->set_icon(TN("updown"), TN("Tree"), make_icon(updown_png));
	t->set_icon(TN("select_arrow"), TN("Tree"), make_icon(dropdown_png));
	t->set_icon(TN("arrow"), TN("Tree"), make_icon(arrow_down_png));
	t->set_icon(TN("arrow_collapsed"), TN("Tree"), make_icon(arrow_right_png));
	t->set_font(TN("title_button_font"), TN("Tree"), font);
	t->set_font(TN("font"), TN("Tree"), font);
	t->set_color(TN("title_button_color"), TN("Tree"), Color::html("e0e0e0"));
	t->set_color(TN("font_color"), TN("Tree"), Color::html("b0b0b0"));
	t->set_color(TN("font_color_selected"), TN("Tree"), Color::html("ffffff"));
	t->set_color(TN("selection_color"), TN("Tree"), Color(0.1, 0.1, 1, 0.8));
	t->set_color(TN("cursor_color"), TN("Tree"), Color(0, 0, 0, 1));
	t->set_color(TN("guide_color"), TN("Tree"), Color(0, 0, 0, 0.1));
	t->set_color(TN("drop_position_color"), TN("Tree"), Color(1, 0.3, 0.2, 1));
	t->set_color(TN("relationship_line_color"), TN("Tree"), Color::html("464646"));
	t->set_color(TN("custom_button_font_highlight"), TN("Tree"), Color::html("f0f0f0"));
	t->set_constant(TN("hseparation"), TN("Tree"), _scaled(4));
	t->set_constant(TN("vseparation"), TN("Tree"), _scaled(4));
	t->set_constant(TN("guide_width"), TN("Tree"), _scaled(2));
	t->set_constant(TN("item_margin"), TN("Tree"), _scaled(12));
	t->set_constant(TN("button_margin"), TN("Tree"), _scaled(4));
	// This constant and the next are switches and not sizes, so they must not go through _scaled.
	t->set_constant(TN("draw_relationship_lines"), TN("Tree"), 0);
	t->set_constant(TN("draw_guides"), TN("Tree"), 1);
	t->set_constant(TN("scroll_border"), TN("Tree"), 4);
	t->set_constant(TN("scroll_speed"), TN("Tree"), 12);

	t->set_stylebox(TN("bg"), TN("ItemList"), make_stylebox(tree_bg_png, 4, 4, 4, 5));
	t->set_stylebox(TN("bg_focus"), TN("ItemList"), p_shared.focus);
	t->set_constant(TN("hseparation"), TN("ItemList"), 4);
	t->set_constant(TN("vseparation"), TN("ItemList"), 2);
	t->set_constant(TN("icon_margin"), TN("ItemList"), 4);
	t->set_constant(TN("line_separation"), TN("ItemList"), _scaled(2));
	t->set_font(TN("font"), TN("ItemList"), font);
	t->set_color(TN("font_color"), TN("ItemList"), Color::html("a0a0a0"));
	t->set_color(TN("font_color_selected"), TN("ItemList"), Color::html("ffffff"));
	t->set_color(TN("guide_color"), TN("ItemList"), Color(0, 0, 0, 0.1));
	t->set_stylebox(TN("selected"), TN("ItemList"), make_stylebox(selection_oof_png, 4, 4, 4, 4, 8, 2, 8, 2));
	t->set_stylebox(TN("selected_focus"), TN("ItemList"), make_stylebox(selection_png, 4, 4, 4, 4, 8, 2, 8, 2));
	t->set_stylebox(TN("cursor"), TN("ItemList"), p_shared.focus);
	t->set_stylebox(TN("cursor_unfocused"), TN("ItemList"), p_shared.focus);

	// The front tab is drawn 2 pixels above its rectangle, whereas the tabs behind it have no
	// expansion at the top and a content margin there of 6 instead of 4. At scale 2 that makes 4
	// pixels against 0, and 12 against 8. The front tab thus reaches higher than its neighbours.
	t->set_stylebox(TN("tab_fg"), TN("TabContainer"), sb_expand(make_stylebox(tab_current_png, 4, 4, 4, 1, 16, 4, 16, 4), 2, 2, 2, 2));
	t->set_stylebox(TN("tab_bg"), TN("TabContainer"), sb_expand(make_stylebox(tab_behind_png, 5, 5, 5, 1, 16, 6, 16, 4), 3, 0, 3, 3));
	t->set_stylebox(TN("tab_disabled"), TN("TabContainer"), sb_expand(make_stylebox(tab_disabled_png, 5, 5, 5, 1, 16, 6, 16, 4), 3, 0, 3, 3));
	t->set_stylebox(TN("panel"), TN("TabContainer"), p_shared.tab_panel);
	_set_tab_items(t, TN("TabContainer"), font);
	t->set_icon(TN("menu"), TN("TabContainer"), make_icon(tab_menu_png));
	t->set_icon(TN("menu_highlight"), TN("TabContainer"), make_icon(tab_menu_hl_png));
	t->set_constant(TN("side_margin"), TN("TabContainer"), _scaled(8));

	// Tabs uses the same three pictures as TabContainer but smaller vertical content margins for
	// the front and background tabs, so the boxes are made anew while the textures come from the
	// cache.
	t->set_stylebox(TN("tab_fg"), TN("Tabs"), sb_expand(make_stylebox(tab_current_png, 4, 3, 4, 1, 16, 3, 16, 2), 2, 2, 2, 2));
	t->set_stylebox(TN("tab_bg"), TN("Tabs"), sb_expand(make_stylebox(tab_behind_png, 5, 4, 5, 1, 16, 5, 16, 2), 3, 3, 3, 3));
	t->set_stylebox(TN("tab_disabled"), TN("Tabs"), sb_expand(make_stylebox(tab_disabled_png, 5, 5, 5, 1, 16, 6, 16, 4), 3, 0, 3, 3));
	t->set_stylebox(TN("panel"), TN("Tabs"), p_shared.tab_panel);
	t->set_stylebox(TN("button_pressed"), TN("Tabs"), make_stylebox(button_pressed_png, 4, 4, 4, 4));
	t->set_stylebox(TN("button"), TN("Tabs"), make_stylebox(button_normal_png, 4, 4, 4, 4));
	_set_tab_items(t, TN("Tabs"), font);
	t->set_icon(TN("close"), TN("Tabs"), make_icon(tab_close_png));

	t->set_stylebox(TN("focus"), TN("RichTextLabel"), p_shared.focus);
	t->set_stylebox(TN("normal"), TN("RichTextLabel"), make_empty_stylebox(0, 0, 0, 0));
	static const char *const rich_text_fonts[5] = { "normal_font", "bold_font", "italics_font", "bold_italics_font", "mono_font" };
	// The five styles name one and the same font, so bold, italic and monospaced text looks like
	// normal text until a theme or control supplies other fonts.
	for (const char *name : rich_text_fonts) {
		t->set_font(StringName(name), TN("RichTextLabel"), font);
	}
	t->set_color(TN("default_color"), TN("RichTextLabel"), Color::html("e0e0e0"));
	t->set_color(TN("font_color_selected"), TN("RichTextLabel"), Color::html("7d7d7d"));
	t->set_color(TN("selection_color"), TN("RichTextLabel"), Color(0.1, 0.1, 1, 0.8));
	t->set_color(TN("font_color_shadow"), TN("RichTextLabel"), Color(0, 0, 0, 0));
	t->set_constant(TN("shadow_offset_x"), TN("RichTextLabel"), _scaled(1));
	t->set_constant(TN("shadow_offset_y"), TN("RichTextLabel"), _scaled(1));
	t->set_constant(TN("shadow_as_outline"), TN("RichTextLabel"), 0);
	t->set_constant(TN("line_separation"), TN("RichTextLabel"), _scaled(1));
	t->set_constant(TN("table_hseparation"), TN("RichTextLabel"), _scaled(3));
	t->set_constant(TN("table_vseparation"), TN("RichTextLabel"), _scaled(3));
}

// Panels, containers, windows, popups, graphs, the colour picker and the
// catalogue types.
static void _fill_windows_containers(Theme *t, const SharedThemeObjects &p_shared) {
	const Ref<Font> &font = p_shared.default_font;

	// With borders of 0 no part of the picture is held fixed, so the whole of it stretches over
	// the panel.
	t->set_stylebox(TN("panel"), TN("Panel"), make_stylebox(panel_bg_png, 0, 0, 0, 0));
	Ref<StyleBoxTexture> panelnc = make_stylebox(full_panel_bg_png, 8, 8, 8, 8);
	// Only the borders are drawn, 8 unscaled pixels wide, and whatever lies behind the middle
	// stays visible.
	panelnc->set_draw_center(false);
	t->set_stylebox(TN("panelnc"), TN("Panel"), panelnc);
	t->set_stylebox(TN("panelf"), TN("Panel"), p_shared.tab_panel);

	// The picture of the shared tab panel in a box of its own, with content margins of 7 all
	// round. Changes to the shared panel do not reach it, though the two have the same texture.
	t->set_stylebox(TN("panel"), TN("PanelContainer"), make_stylebox(tab_container_bg_png, 4, 4, 4, 4, 7, 7, 7, 7));

	t->set_stylebox(TN("bg"), TN("ScrollContainer"), memnew(StyleBoxEmpty));

	// The frame is drawn outside the dialog's own rectangle, with 24 pixels above it for the title
	// bar. On each side the border is 2 larger than the expansion (26 and 24, 10 and 8, 8 and 6),
	// so 2 pixels of the frame lie inside. When the title height of 20 is changed, the top values
	// have to be looked at with it.
	t->set_stylebox(TN("panel"), TN("WindowDialog"), sb_expand(make_stylebox(popup_window_png, 10, 26, 10, 8), 8, 24, 8, 6));
	t->set_constant(TN("scaleborder_size"), TN("WindowDialog"), _scaled(4));
	t->set_font(TN("title_font"), TN("WindowDialog"), p_shared.large_font);
	t->set_color(TN("title_color"), TN("WindowDialog"), Color(0, 0, 0, 1));
	t->set_constant(TN("title_height"), TN("WindowDialog"), _scaled(20));
	t->set_icon(TN("close"), TN("WindowDialog"), make_icon(close_png));
	t->set_icon(TN("close_highlight"), TN("WindowDialog"), make_icon(close_hl_png));
	t->set_constant(TN("close_h_ofs"), TN("WindowDialog"), _scaled(18));
	t->set_constant(TN("close_v_ofs"), TN("WindowDialog"), _scaled(18));

	t->set_icon(TN("reload"), TN("FileDialog"), make_icon(icon_reload_png));
	t->set_icon(TN("parent_folder"), TN("FileDialog"), make_icon(icon_parent_folder_png));
	t->set_icon(TN("folder"), TN("FileDialog"), make_icon(icon_folder_png));
	t->set_color(TN("files_disabled"), TN("FileDialog"), Color(0, 0, 0, 0.7));

	t->set_stylebox(TN("panel"), TN("PopupPanel"), sb_expand(make_stylebox(popup_bg_png, 5, 5, 5, 5, 4, 4, 4, 4), 2, 2, 2, 2));

	t->set_stylebox(TN("panel"), TN("PopupMenu"), make_stylebox(popup_bg_png, 4, 4, 4, 4, 10, 10, 10, 10));
	t->set_stylebox(TN("panel_disabled"), TN("PopupMenu"), make_stylebox(popup_bg_disabled_png, 4, 4, 4, 4));
	Ref<StyleBoxTexture> hover = make_stylebox(selection_png, 6, 6, 6, 6);
	for (int m = 0; m < 4; m++) {
		// The highlight reaches 2 unscaled pixels beyond the item's rectangle on each side,
		// without changing the room the item takes up.
		hover->set_expand_margin_size(Margin(m), 2 * scale);
	}
	t->set_stylebox(TN("hover"), TN("PopupMenu"), hover);
	t->set_stylebox(TN("separator"), TN("PopupMenu"), make_stylebox(vseparator_png, 3, 3, 3, 3));
	// The lines beside a labelled separator use the plain separator's picture with borders of 0
	// instead of 3, so no part of it sets a fixed width and the line can be of any length.
	t->set_stylebox(TN("labeled_separator_left"), TN("PopupMenu"), make_stylebox(vseparator_png, 0, 0, 0, 0));
	t->set_stylebox(TN("labeled_separator_right"), TN("PopupMenu"), make_stylebox(vseparator_png, 0, 0, 0, 0));
	t->set_icon(TN("checked"), TN("PopupMenu"), make_icon(checked_png));
	t->set_icon(TN("unchecked"), TN("PopupMenu"), make_icon(unchecked_png));
	t->set_icon(TN("radio_checked"), TN("PopupMenu"), make_icon(radio_checked_png));
	t->set_icon(TN("radio_unchecked"), TN("PopupMenu"), make_icon(radio_unchecked_png));
	t->set_icon(TN("submenu"), TN("PopupMenu"), make_icon(submenu_png));
	t->set_font(TN("font"), TN("PopupMenu"), font);
	t->set_color(TN("font_color"), TN("PopupMenu"), Color::html("e0e0e0"));
	t->set_color(TN("font_color_accel"), TN("PopupMenu"), Color(0.7, 0.7, 0.7, 0.8));
	t->set_color(TN("font_color_disabled"), TN("PopupMenu"), Color(0.4, 0.4, 0.4, 0.8));
	t->set_color(TN("font_color_hover"), TN("PopupMenu"), Color::html("e0e0e0"));
	t->set_constant(TN("hseparation"), TN("PopupMenu"), _scaled(4));
	t->set_constant(TN("vseparation"), TN("PopupMenu"), _scaled(4));

	Ref<StyleBoxTexture> tooltip = make_stylebox(tooltip_bg_png, 4, 4, 4, 4);
	for (int m = 0; m < 4; m++) {
		// Expansion makes the tooltip's background larger than the panel itself, by 4 unscaled
		// pixels on each side.
		tooltip->set_expand_margin_size(Margin(m), 4 * scale);
	}
	t->set_stylebox(TN("panel"), TN("TooltipPanel"), tooltip);

	t->set_font(TN("font"), TN("TooltipLabel"), font);
	t->set_color(TN("font_color"), TN("TooltipLabel"), Color(0, 0, 0, 1));
	t->set_color(TN("font_color_shadow"), TN("TooltipLabel"), Color(0, 0, 0, 0.1));
	t->set_constant(TN("shadow_offset_x"), TN("TooltipLabel"), 1);
	t->set_constant(TN("shadow_offset_y"), TN("TooltipLabel"), 1);

	// Six of the eight frames have exactly these margins, so a node's content stays put when it is
	// selected, becomes a comment or is marked. The top margin of 24 makes room for the title,
	// whose offset is 20. A change to one of the six belongs in the others too; defaultframe and
	// defaultfocus form a pair with margins of their own.
	t->set_stylebox(TN("frame"), TN("GraphNode"), make_stylebox(graph_node_png, 6, 24, 6, 5, 16, 24, 16, 5));
	t->set_stylebox(TN("selectedframe"), TN("GraphNode"), make_stylebox(graph_node_selected_png, 6, 24, 6, 5, 16, 24, 16, 5));
	t->set_stylebox(TN("defaultframe"), TN("GraphNode"), make_stylebox(graph_node_default_png, 4, 4, 4, 4, 6, 4, 4, 4));
	t->set_stylebox(TN("defaultfocus"), TN("GraphNode"), make_stylebox(graph_node_default_focus_png, 4, 4, 4, 4, 6, 4, 4, 4));
	t->set_stylebox(TN("comment"), TN("GraphNode"), make_stylebox(graph_node_comment_png, 6, 24, 6, 5, 16, 24, 16, 5));
	t->set_stylebox(TN("commentfocus"), TN("GraphNode"), make_stylebox(graph_node_comment_focus_png, 6, 24, 6, 5, 16, 24, 16, 5));
	t->set_stylebox(TN("breakpoint"), TN("GraphNode"), make_stylebox(graph_node_breakpoint_png, 6, 24, 6, 5, 16, 24, 16, 5));
	t->set_stylebox(TN("position"), TN("GraphNode"), make_stylebox(graph_node_position_png, 6, 24, 6, 5, 16, 24, 16, 5));
	t->set_constant(TN("separation"), TN("GraphNode"), _scaled(1));
	t->set_icon(TN("port"), TN("GraphNode"), make_icon(graph_port_png));
	t->set_icon(TN("close"), TN("GraphNode"), make_icon(graph_node_close_png));
	t->set_icon(TN("resizer"), TN("GraphNode"), make_icon(window_resizer_png));
	t->set_font(TN("title_font"), TN("GraphNode"), font);
	t->set_color(TN("title_color"), TN("GraphNode"), Color(0, 0, 0, 1));
	t->set_color(TN("close_color"), TN("GraphNode"), Color(0, 0, 0, 1));
	t->set_constant(TN("title_offset"), TN("GraphNode"), _scaled(20));
	t->set_constant(TN("close_offset"), TN("GraphNode"), _scaled(18));
	t->set_constant(TN("port_offset"), TN("GraphNode"), _scaled(3));

	t->set_icon(TN("minus"), TN("GraphEdit"), make_icon(icon_zoom_less_png));
	t->set_icon(TN("reset"), TN("GraphEdit"), make_icon(icon_zoom_reset_png));
	t->set_icon(TN("more"), TN("GraphEdit"), make_icon(icon_zoom_more_png));
	t->set_icon(TN("snap"), TN("GraphEdit"), make_icon(icon_snap_grid_png));
	t->set_stylebox(TN("bg"), TN("GraphEdit"), make_stylebox(tree_bg_png, 4, 4, 4, 5));
	t->set_color(TN("grid_minor"), TN("GraphEdit"), Color(1, 1, 1, 0.05));
	t->set_color(TN("grid_major"), TN("GraphEdit"), Color(1, 1, 1, 0.2));
	t->set_color(TN("activity"), TN("GraphEdit"), Color(1, 1, 1, 1));
	t->set_constant(TN("bezier_len_pos"), TN("GraphEdit"), _scaled(80));
	t->set_constant(TN("bezier_len_neg"), TN("GraphEdit"), _scaled(160));
	t->set_constant(TN("port_grab_distance_horizontal"), TN("GraphEdit"), _scaled(48));
	t->set_constant(TN("port_grab_distance_vertical"), TN("GraphEdit"), _scaled(6));

	t->set_constant(TN("margin"), TN("ColorPicker"), _scaled(4));
	// The picker's square measures 256 by 256 at scale 1 and 512 by 512 at scale 2.
	t->set_constant(TN("sv_width"), TN("ColorPicker"), _scaled(256));
	t->set_constant(TN("sv_height"), TN("ColorPicker"), _scaled(256));
	t->set_constant(TN("h_width"), TN("ColorPicker"), _scaled(30));
	t->set_constant(TN("label_width"), TN("ColorPicker"), _scaled(10));
	t->set_icon(TN("screen_picker"), TN("ColorPicker"), make_icon(icon_color_pick_png));
	t->set_icon(TN("add_preset"), TN("ColorPicker"), make_icon(icon_add_png));
	t->set_icon(TN("color_hue"), TN("ColorPicker"), make_icon(color_picker_hue_png));
	t->set_icon(TN("color_sample"), TN("ColorPicker"), make_icon(color_picker_sample_png));
	// This is the checkerboard that ColorPickerButton also shows, but as a second texture, since
	// icons are not cached.
	t->set_icon(TN("preset_bg"), TN("ColorPicker"), make_icon(mini_checkerboard_png));

	// The horizontal separator draws the picture of a horizontal line,
	// which is named after the vertical one's look, and the other way round.
	t->set_stylebox(TN("separator"), TN("HSeparator"), make_stylebox(vseparator_png, 3, 3, 3, 3));
	t->set_constant(TN("separation"), TN("HSeparator"), _scaled(4));
	t->set_stylebox(TN("separator"), TN("VSeparator"), make_stylebox(hseparator_png, 3, 3, 3, 3));
	t->set_constant(TN("separation"), TN("VSeparator"), _scaled(4));

	// The two split containers differ in their pictures only; their constants are the same, so a
	// change to one set normally goes with the other.
	t->set_stylebox(TN("bg"), TN("HSplitContainer"), make_stylebox(hsplit_bg_png, 1, 1, 1, 1));
	t->set_icon(TN("grabber"), TN("HSplitContainer"), make_icon(hsplitter_png));
	t->set_constant(TN("separation"), TN("HSplitContainer"), _scaled(12));
	t->set_constant(TN("autohide"), TN("HSplitContainer"), _scaled(1));
	t->set_stylebox(TN("bg"), TN("VSplitContainer"), make_stylebox(vsplit_bg_png, 1, 1, 1, 1));
	t->set_icon(TN("grabber"), TN("VSplitContainer"), make_icon(vsplitter_png));
	t->set_constant(TN("separation"), TN("VSplitContainer"), _scaled(12));
	t->set_constant(TN("autohide"), TN("VSplitContainer"), _scaled(1));

	t->set_constant(TN("separation"), TN("HBoxContainer"), _scaled(4));
	t->set_constant(TN("separation"), TN("VBoxContainer"), _scaled(4));
	t->set_constant(TN("hseparation"), TN("GridContainer"), _scaled(4));
	t->set_constant(TN("vseparation"), TN("GridContainer"), _scaled(4));
	t->set_constant(TN("margin_left"), TN("MarginContainer"), 0);
	t->set_constant(TN("margin_top"), TN("MarginContainer"), 0);
	t->set_constant(TN("margin_right"), TN("MarginContainer"), 0);
	t->set_constant(TN("margin_bottom"), TN("MarginContainer"), 0);

	// Icons, Fonts and Dialogs hold general items under a type name of their own, to be looked up
	// by that name. Both fonts here are the objects the other types already use.
	t->set_icon(TN("close"), TN("Icons"), make_icon(icon_close_png));
	t->set_icon(TN("logo"), TN("Icons"), make_icon(logo_png));
	t->set_font(TN("normal"), TN("Fonts"), font);
	t->set_font(TN("large"), TN("Fonts"), p_shared.large_font);
	t->set_constant(TN("margin"), TN("Dialogs"), _scaled(8));
	t->set_constant(TN("button_margin"), TN("Dialogs"), _scaled(32));
}

// Atomic, so that another thread may read the count while the main thread is building.
static std::atomic<uint64_t> builds{ 0 };

// Counts builds begun and not builds finished, as the number is raised on entry to
// fill_default_theme. It never goes down, and clear_default_theme leaves it alone, so a caller can
// compare two readings to see whether a build has started in between.
uint64_t default_theme_build_count() {
	return builds.load(std::memory_order_acquire);
}

// Fills a theme the caller has made, and returns the fallback icon and style through the two
// references. It may be called with any scale, not just the 1 and 2 of make_default_theme. It must
// not be entered again before it returns, since both the scale and the cache are static.
void fill_default_theme(const Ref<Theme> &r_theme, const Ref<Font> &p_default_font, const Ref<Font> &p_large_font, Ref<Texture> &r_default_icon, Ref<StyleBox> &r_default_style, float p_scale) {
	builds.fetch_add(1, std::memory_order_acq_rel);
	// Has to come before anything is made, because the box, icon and constant helpers read the
	// static scale and take none from their callers.
	scale = p_scale;
	build_cache = memnew(DefaultThemeBuildCache);
	{
		// The shared references last for this block only; afterwards the objects live on through
		// the theme items that name them.
		SharedThemeObjects shared;
		shared.default_font = p_default_font;
		shared.large_font = p_large_font;
		_make_shared_objects(shared);
		// A reference of its own keeps the theme alive while the raw pointer is in use, even if
		// the caller's Ref, which came in by reference, were changed meanwhile.
		Ref<Theme> held = r_theme;
		Theme *theme = held.ptr();
		_fill_buttons_labels_ranges(theme, shared);
		_fill_text_lists_tabs(theme, shared);
		_fill_windows_containers(theme, shared);
	}
	// Separate textures: the icon bypasses the texture cache.
	r_default_icon = make_icon(error_icon_png);
	// Goes through the texture cache, so it must stay above the line that deletes it.
	r_default_style = make_stylebox(error_icon_png, 2, 2, 2, 2);
	// Drops the cache's references only. Textures live on in their style boxes; a decoded image
	// goes unless something else still holds it. The pointer is then cleared so that later calls
	// of make_default_theme_texture do without a cache.
	memdelete(build_cache);
	build_cache = nullptr;
}

// A font passed in is used as it is, whatever p_hidpi says; the flag then decides only the scale.
// Without one, the built-in font for the density is made, with line height 25 and ascent 19 or 14
// and 11. That happens before the build starts, when there is no cache.
void make_default_theme(bool p_hidpi, const Ref<Font> &p_font) {
	Ref<Theme> theme = memnew(Theme);
	Ref<StyleBox> default_style;
	Ref<Texture> default_icon;
	Ref<Font> default_font;
	if (p_font.is_valid()) {
		default_font = p_font;
	} else if (p_hidpi) {
		default_font = make_font(25, 19, DEFAULT_FONT_GLYPH_COUNT, _hidpi_font_charrects, 0, _hidpi_font_kerning_pairs, _hidpi_font_img_data);
	} else {
		default_font = make_font(14, 11, DEFAULT_FONT_GLYPH_COUNT, _lodpi_font_charrects, 0, _lodpi_font_kerning_pairs, _lodpi_font_img_data);
	}
	// The same object, not a second font.
	Ref<Font> large_font = default_font;
	// High density uses exactly 2, the scale at which the pictures are doubled without a second
	// resize.
	fill_default_theme(theme, default_font, large_font, default_icon, default_style, p_hidpi ? 2.0f : 1.0f);
	// The defaults are handed over only once the theme is completely filled. Theme then holds the
	// references, and the local ones end with this function.
	Theme::set_default(theme);
	Theme::set_default_icon(default_icon);
	Theme::set_default_style(default_style);
	Theme::set_default_font(default_font);
}

void clear_default_theme() {
	// A build still pending would only be made to be dropped.
	Theme::set_default_builder(nullptr);
	// Empty references let go of the four defaults that make_default_theme installed. An object
	// that a control or another theme still refers to lives until that reference goes as well.
	Theme::set_default(Ref<Theme>());
	Theme::set_default_icon(Ref<Texture>());
	Theme::set_default_style(Ref<StyleBox>());
	Theme::set_default_font(Ref<Font>());
}
