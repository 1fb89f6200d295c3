#include "scene/resources/default_theme/default_theme.h"

#include "core/image.h"
#include "core/map.h"
#include "scene/resources/default_theme/default_font.h"
#include "scene/resources/default_theme/default_theme_images.h"
#include "scene/resources/font.h"
#include "scene/resources/style_box.h"
#include "scene/resources/texture.h"
#include "scene/resources/theme.h"

// The scale of the build in progress; kept after it. Only one build runs at
// a time (main thread), and nothing else reads it.
static float scale = 1.0f;

// What one build shares, keyed by the picture's address; exists only while
// fill_default_theme runs. Every picture is decoded and scaled once: icons
// still get a texture each, made from the same pixels (the server copies
// them and never changes the image it is given). Style boxes that use the
// same picture share one texture, uploaded once.
struct DefaultThemeBuildCache {
	Map<const EmbeddedPNG *, Ref<Image>> images;
	Map<const EmbeddedPNG *, Ref<ImageTexture>> textures;
};
static DefaultThemeBuildCache *build_cache = nullptr;

// Decodes a built-in picture and brings it to the build's scale: above 1 it
// is doubled with hq2x (and resized bilinearly unless the scale is 2),
// below 1 resized bilinearly; at 1 it keeps the decoder's format.
//
// The decoder is given the picture's length: it refuses to read a PNG of
// unknown length, as it reads outside files through the same path.
static Ref<Image> _make_scaled_image(const EmbeddedPNG &p_png) {
	Map<const EmbeddedPNG *, Ref<Image>>::Element *cached = build_cache->images.find(&p_png);
	if (cached) {
		return cached->get();
	}
	Ref<Image> img = memnew(Image(p_png.bytes, int(p_png.size)));
	if (scale > 1.0f) {
		const int w = img->get_width();
		const int h = img->get_height();
		img->convert(Image::FORMAT_RGBA8);
		img->expand_x2_hq2x();
		if (scale != 2.0f) {
			img->resize(int(scale * w), int(scale * h), Image::INTERPOLATE_BILINEAR);
		}
	} else if (scale < 1.0f) {
		const int w = img->get_width();
		const int h = img->get_height();
		img->convert(Image::FORMAT_RGBA8);
		img->resize(int(scale * w), int(scale * h), Image::INTERPOLATE_BILINEAR);
	}
	build_cache->images.insert(&p_png, img);
	return img;
}

static Ref<ImageTexture> _make_scaled_texture(const EmbeddedPNG &p_png) {
	Ref<ImageTexture> texture = memnew(ImageTexture);
	texture->create_from_image(_make_scaled_image(p_png), Texture::FLAG_FILTER);
	return texture;
}

// Always a texture of its own: icons bypass the texture cache.
static Ref<Texture> make_icon(const EmbeddedPNG &p_png) {
	return _make_scaled_texture(p_png);
}

// Margins are unscaled pixels; a content margin of -1 becomes -scale and
// still counts as not set.
static Ref<StyleBoxTexture> make_stylebox(const EmbeddedPNG &p_png, float p_left, float p_top, float p_right, float p_bottom, float p_content_left = -1, float p_content_top = -1, float p_content_right = -1, float p_content_bottom = -1, bool p_draw_center = true) {
	Ref<ImageTexture> texture;
	Map<const EmbeddedPNG *, Ref<ImageTexture>>::Element *cached = build_cache->textures.find(&p_png);
	if (cached) {
		texture = cached->get();
	} else {
		texture = _make_scaled_texture(p_png);
		build_cache->textures.insert(&p_png, texture);
	}
	Ref<StyleBoxTexture> style = memnew(StyleBoxTexture);
	style->set_texture(texture);
	style->set_margin_size(MARGIN_LEFT, p_left * scale);
	style->set_margin_size(MARGIN_RIGHT, p_right * scale);
	style->set_margin_size(MARGIN_BOTTOM, p_bottom * scale);
	style->set_margin_size(MARGIN_TOP, p_top * scale);
	style->set_default_margin(MARGIN_LEFT, p_content_left * scale);
	style->set_default_margin(MARGIN_RIGHT, p_content_right * scale);
	style->set_default_margin(MARGIN_BOTTOM, p_content_bottom * scale);
	style->set_default_margin(MARGIN_TOP, p_content_top * scale);
	style->set_draw_center(p_draw_center);
	return style;
}

static Ref<StyleBoxTexture> sb_expand(Ref<StyleBoxTexture> p_sbox, float p_left, float p_top, float p_right, float p_bottom) {
	p_sbox->set_expand_margin_size(MARGIN_LEFT, p_left * scale);
	p_sbox->set_expand_margin_size(MARGIN_TOP, p_top * scale);
	p_sbox->set_expand_margin_size(MARGIN_RIGHT, p_right * scale);
	p_sbox->set_expand_margin_size(MARGIN_BOTTOM, p_bottom * scale);
	return p_sbox;
}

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
	Ref<Image> img = memnew(Image(p_png.bytes, int(p_png.size)));
	Ref<ImageTexture> page = memnew(ImageTexture);
	page->create_from_image(img, Texture::FLAGS_DEFAULT);
	font->add_texture(page);
	for (int i = 0; i < p_charcount; i++) {
		const int *c = p_char_rects[i];
		font->add_char(c[0], 0, Rect2(c[1], c[2], c[3], c[4]), Size2(c[6], c[5]), c[7]);
	}
	font->set_height(p_height);
	font->set_ascent(p_ascent);
	return font;
}

// N x s, truncated toward zero.
static int _scaled(int p_value) {
	return int(p_value * scale);
}

// The objects that items of several types name: one object each.
struct SharedThemeObjects {
	Ref<StyleBoxTexture> focus;
	Ref<StyleBoxTexture> button_normal;
	Ref<StyleBoxTexture> button_pressed;
	Ref<StyleBoxTexture> button_hover;
	Ref<StyleBoxTexture> button_disabled;
	Ref<StyleBoxTexture> button_focus;
	Ref<StyleBoxTexture> tab_panel;
	Ref<ImageTexture> empty_icon;
	Ref<Font> default_font;
	Ref<Font> large_font;
};

static void _make_shared_objects(SharedThemeObjects &r_shared) {
	r_shared.focus = make_stylebox(focus_png, 5, 5, 5, 5);
	for (int m = 0; m < 4; m++) {
		r_shared.focus->set_expand_margin_size(Margin(m), 1 * scale);
	}
	r_shared.button_normal = sb_expand(make_stylebox(button_normal_png, 4, 4, 4, 4, 6, 3, 6, 3), 2, 2, 2, 2);
	r_shared.button_pressed = sb_expand(make_stylebox(button_pressed_png, 4, 4, 4, 4, 6, 3, 6, 3), 2, 2, 2, 2);
	r_shared.button_hover = sb_expand(make_stylebox(button_hover_png, 4, 4, 4, 4, 6, 2, 6, 2), 2, 2, 2, 2);
	r_shared.button_disabled = sb_expand(make_stylebox(button_disabled_png, 4, 4, 4, 4, 6, 2, 6, 2), 2, 2, 2, 2);
	r_shared.button_focus = sb_expand(make_stylebox(button_focus_png, 4, 4, 4, 4, 6, 2, 6, 2), 2, 2, 2, 2);
	r_shared.tab_panel = sb_expand(make_stylebox(tab_container_bg_png, 4, 4, 4, 4, 4, 4, 4, 4), 3, 3, 3, 3);
	r_shared.tab_panel->set_expand_margin_size(MARGIN_TOP, 2 * scale);
	r_shared.tab_panel->set_default_margin(MARGIN_TOP, 8 * scale);
	r_shared.empty_icon.instance();
}

// The colours of text on the plain buttons.
static void _set_button_font_colors(Theme *p_theme, const StringName &p_type) {
	p_theme->set_color("font_color", p_type, Color::html("e0e0e0"));
	p_theme->set_color("font_color_pressed", p_type, Color::html("ffffff"));
	p_theme->set_color("font_color_hover", p_type, Color::html("f0f0f0"));
}

// The five boxes that Button, ColorPickerButton and MenuButton share.
static void _set_shared_button_boxes(Theme *p_theme, const StringName &p_type, const SharedThemeObjects &p_shared) {
	p_theme->set_stylebox("normal", p_type, p_shared.button_normal);
	p_theme->set_stylebox("pressed", p_type, p_shared.button_pressed);
	p_theme->set_stylebox("hover", p_type, p_shared.button_hover);
	p_theme->set_stylebox("disabled", p_type, p_shared.button_disabled);
	p_theme->set_stylebox("focus", p_type, p_shared.button_focus);
}

// Buttons, labels and ranges.
static void _fill_buttons_labels_ranges(Theme *t, const SharedThemeObjects &p_shared) {
	const Ref<Font> &font = p_shared.default_font;

	_set_shared_button_boxes(t, "Button", p_shared);
	t->set_font("font", "Button", font);
	_set_button_font_colors(t, "Button");
	t->set_color("font_color_disabled", "Button", Color(0.9, 0.9, 0.9, 0.2));
	t->set_constant("hseparation", "Button", _scaled(2));

	t->set_stylebox("focus", "LinkButton", p_shared.focus);
	t->set_font("font", "LinkButton", font);
	_set_button_font_colors(t, "LinkButton");
	t->set_constant("underline_spacing", "LinkButton", _scaled(2));

	_set_shared_button_boxes(t, "ColorPickerButton", p_shared);
	t->set_font("font", "ColorPickerButton", font);
	t->set_color("font_color", "ColorPickerButton", Color(1, 1, 1, 1));
	t->set_color("font_color_pressed", "ColorPickerButton", Color(0.8, 0.8, 0.8, 1));
	t->set_color("font_color_hover", "ColorPickerButton", Color(1, 1, 1, 1));
	t->set_color("font_color_disabled", "ColorPickerButton", Color(0.9, 0.9, 0.9, 0.3));
	t->set_constant("hseparation", "ColorPickerButton", _scaled(2));
	t->set_icon("bg", "ColorPickerButton", make_icon(mini_checkerboard_png));

	t->set_stylebox("normal", "ToolButton", make_empty_stylebox(6, 4, 6, 4));
	t->set_stylebox("pressed", "ToolButton", make_stylebox(button_pressed_png, 4, 4, 4, 4, 6, 4, 6, 4));
	t->set_stylebox("hover", "ToolButton", make_stylebox(button_normal_png, 4, 4, 4, 4, 6, 4, 6, 4));
	t->set_stylebox("disabled", "ToolButton", make_empty_stylebox(6, 4, 6, 4));
	t->set_stylebox("focus", "ToolButton", p_shared.focus);
	t->set_font("font", "ToolButton", font);
	_set_button_font_colors(t, "ToolButton");
	t->set_color("font_color_disabled", "ToolButton", Color(0.9, 0.95, 1, 0.3));
	t->set_constant("hseparation", "ToolButton", 3);

	t->set_stylebox("normal", "OptionButton", sb_expand(make_stylebox(option_button_normal_png, 4, 4, 21, 4, 6, 3, 21, 3), 2, 2, 2, 2));
	t->set_stylebox("pressed", "OptionButton", sb_expand(make_stylebox(option_button_pressed_png, 4, 4, 21, 4, 6, 3, 21, 3), 2, 2, 2, 2));
	t->set_stylebox("hover", "OptionButton", sb_expand(make_stylebox(option_button_hover_png, 4, 4, 21, 4, 6, 2, 21, 2), 2, 2, 2, 2));
	t->set_stylebox("disabled", "OptionButton", sb_expand(make_stylebox(option_button_disabled_png, 4, 4, 21, 4, 6, 2, 21, 2), 2, 2, 2, 2));
	t->set_stylebox("focus", "OptionButton", sb_expand(make_stylebox(button_focus_png, 4, 4, 4, 4, 6, 2, 6, 2), 2, 2, 2, 2));
	t->set_icon("arrow", "OptionButton", make_icon(option_arrow_png));
	t->set_font("font", "OptionButton", font);
	_set_button_font_colors(t, "OptionButton");
	t->set_color("font_color_disabled", "OptionButton", Color(0.9, 0.9, 0.9, 0.2));
	t->set_constant("hseparation", "OptionButton", _scaled(2));
	t->set_constant("arrow_margin", "OptionButton", _scaled(2));

	_set_shared_button_boxes(t, "MenuButton", p_shared);
	t->set_font("font", "MenuButton", font);
	_set_button_font_colors(t, "MenuButton");
	t->set_color("font_color_disabled", "MenuButton", Color(1, 1, 1, 0.3));
	t->set_constant("hseparation", "MenuButton", _scaled(3));

	// Check boxes and check buttons: one empty box under all five states.
	const struct {
		const char *type;
		float content_x;
	} checks[2] = { { "CheckBox", 4 }, { "CheckButton", 6 } };
	for (const auto &check : checks) {
		Ref<StyleBox> box = make_empty_stylebox(check.content_x, 4, check.content_x, 4);
		t->set_stylebox("normal", check.type, box);
		t->set_stylebox("pressed", check.type, box);
		t->set_stylebox("disabled", check.type, box);
		t->set_stylebox("hover", check.type, box);
		t->set_stylebox("hover_pressed", check.type, box);
		t->set_font("font", check.type, font);
		_set_button_font_colors(t, check.type);
		t->set_color("font_color_hover_pressed", check.type, Color::html("ffffff"));
		t->set_color("font_color_disabled", check.type, Color(0.9, 0.9, 0.9, 0.2));
		t->set_constant("hseparation", check.type, _scaled(4));
		t->set_constant("check_vadjust", check.type, 0);
	}
	// The focus box gets its content margins here; every item that names
	// it, also those set before, shows them.
	Ref<StyleBoxTexture> focus = p_shared.focus;
	for (int m = 0; m < 4; m++) {
		focus->set_default_margin(Margin(m), 4 * scale);
	}
	t->set_stylebox("focus", "CheckBox", focus);
	t->set_icon("checked", "CheckBox", make_icon(checked_png));
	t->set_icon("unchecked", "CheckBox", make_icon(unchecked_png));
	t->set_icon("radio_checked", "CheckBox", make_icon(radio_checked_png));
	t->set_icon("radio_unchecked", "CheckBox", make_icon(radio_unchecked_png));
	t->set_stylebox("focus", "CheckButton", p_shared.focus);
	t->set_icon("on", "CheckButton", make_icon(toggle_on_png));
	t->set_icon("off", "CheckButton", make_icon(toggle_off_png));

	t->set_stylebox("normal", "Label", memnew(StyleBoxEmpty));
	t->set_font("font", "Label", font);
	t->set_color("font_color", "Label", Color(1, 1, 1, 1));
	t->set_color("font_color_shadow", "Label", Color(0, 0, 0, 0));
	t->set_color("font_outline_modulate", "Label", Color(1, 1, 1, 1));
	t->set_constant("shadow_offset_x", "Label", _scaled(1));
	t->set_constant("shadow_offset_y", "Label", _scaled(1));
	t->set_constant("shadow_as_outline", "Label", 0);
	t->set_constant("line_spacing", "Label", _scaled(3));

	t->set_stylebox("bg", "ProgressBar", make_stylebox(progress_bar_png, 4, 4, 4, 4, 0, 0, 0, 0));
	t->set_stylebox("fg", "ProgressBar", make_stylebox(progress_fill_png, 6, 6, 6, 6, 2, 1, 2, 1));
	t->set_font("font", "ProgressBar", font);
	t->set_color("font_color", "ProgressBar", Color::html("f0f0f0"));
	t->set_color("font_color_shadow", "ProgressBar", Color(0, 0, 0, 1));

	static const char *const scroll_bars[2] = { "HScrollBar", "VScrollBar" };
	for (const char *type : scroll_bars) {
		t->set_stylebox("scroll", type, make_stylebox(scroll_bg_png, 5, 5, 5, 5, 0, 0, 0, 0));
		t->set_stylebox("scroll_focus", type, make_stylebox(scroll_bg_png, 5, 5, 5, 5, 0, 0, 0, 0));
		t->set_stylebox("grabber", type, make_stylebox(scroll_grabber_png, 5, 5, 5, 5, 2, 2, 2, 2));
		t->set_stylebox("grabber_highlight", type, make_stylebox(scroll_grabber_hl_png, 5, 5, 5, 5, 2, 2, 2, 2));
		t->set_stylebox("grabber_pressed", type, make_stylebox(scroll_grabber_pressed_png, 5, 5, 5, 5, 2, 2, 2, 2));
		t->set_icon("increment", type, p_shared.empty_icon);
		t->set_icon("increment_highlight", type, p_shared.empty_icon);
		t->set_icon("decrement", type, p_shared.empty_icon);
		t->set_icon("decrement_highlight", type, p_shared.empty_icon);
	}

	const struct {
		const char *type;
		const EmbeddedPNG &bg, &grabber, &grabber_hl, &grabber_disabled, &tick;
	} sliders[2] = {
		{ "HSlider", hslider_bg_png, hslider_grabber_png, hslider_grabber_hl_png, hslider_grabber_disabled_png, hslider_tick_png },
		{ "VSlider", vslider_bg_png, vslider_grabber_png, vslider_grabber_hl_png, vslider_grabber_disabled_png, vslider_tick_png },
	};
	for (const auto &s : sliders) {
		t->set_stylebox("slider", s.type, make_stylebox(s.bg, 4, 4, 4, 4));
		t->set_stylebox("grabber_area", s.type, make_stylebox(s.bg, 4, 4, 4, 4));
		t->set_stylebox("grabber_highlight", s.type, make_stylebox(s.grabber_hl, 6, 6, 6, 6));
		t->set_stylebox("grabber_disabled", s.type, make_stylebox(s.grabber_disabled, 6, 6, 6, 6));
		t->set_stylebox("focus", s.type, p_shared.focus);
		t->set_icon("grabber", s.type, make_icon(s.grabber));
		t->set_icon("grabber_highlight", s.type, make_icon(s.grabber_hl));
		t->set_icon("grabber_disabled", s.type, make_icon(s.grabber_disabled));
		t->set_icon("tick", s.type, make_icon(s.tick));
	}

	t->set_icon("updown", "SpinBox", make_icon(spinbox_updown_png));
}

// What TabContainer and Tabs hold alike: the scroll arrows (each type its
// own icons), the font, the label colours and the tab row's constants.
static void _set_tab_items(Theme *p_theme, const StringName &p_type, const Ref<Font> &p_font) {
	p_theme->set_icon("increment", p_type, make_icon(scroll_button_right_png));
	p_theme->set_icon("increment_highlight", p_type, make_icon(scroll_button_right_hl_png));
	p_theme->set_icon("decrement", p_type, make_icon(scroll_button_left_png));
	p_theme->set_icon("decrement_highlight", p_type, make_icon(scroll_button_left_hl_png));
	p_theme->set_font("font", p_type, p_font);
	p_theme->set_color("font_color_fg", p_type, Color::html("f0f0f0"));
	p_theme->set_color("font_color_bg", p_type, Color::html("b0b0b0"));
	p_theme->set_color("font_color_disabled", p_type, Color(0.9, 0.9, 0.9, 0.2));
	p_theme->set_constant("top_margin", p_type, _scaled(24));
	p_theme->set_constant("label_valign_fg", p_type, 0);
	p_theme->set_constant("label_valign_bg", p_type, _scaled(2));
	p_theme->set_constant("hseparation", p_type, _scaled(4));
}

// Text, lists, trees and tabs.
static void _fill_text_lists_tabs(Theme *t, const SharedThemeObjects &p_shared) {
	const Ref<Font> &font = p_shared.default_font;

	t->set_stylebox("normal", "LineEdit", make_stylebox(line_edit_png, 5, 5, 5, 5));
	t->set_stylebox("focus", "LineEdit", p_shared.focus);
	t->set_stylebox("read_only", "LineEdit", make_stylebox(line_edit_disabled_png, 6, 6, 6, 6));
	t->set_font("font", "LineEdit", font);
	t->set_color("font_color", "LineEdit", Color::html("e0e0e0"));
	t->set_color("font_color_selected", "LineEdit", Color(0, 0, 0, 1));
	t->set_color("cursor_color", "LineEdit", Color::html("f0f0f0"));
	t->set_color("selection_color", "LineEdit", Color::html("7d7d7d"));
	t->set_color("clear_button_color", "LineEdit", Color::html("e0e0e0"));
	t->set_color("clear_button_color_pressed", "LineEdit", Color::html("ffffff"));
	t->set_constant("minimum_spaces", "LineEdit", _scaled(12));
	t->set_icon("clear", "LineEdit", make_icon(line_edit_clear_png));

	t->set_stylebox("normal", "TextEdit", make_stylebox(tree_bg_png, 3, 3, 3, 3, 0, 0, 0, 0));
	t->set_stylebox("focus", "TextEdit", p_shared.focus);
	t->set_stylebox("read_only", "TextEdit", make_stylebox(tree_bg_disabled_png, 4, 4, 4, 4, 0, 0, 0, 0));
	t->set_stylebox("completion", "TextEdit", make_stylebox(tree_bg_png, 3, 3, 3, 3, 0, 0, 0, 0));
	t->set_icon("tab", "TextEdit", make_icon(tab_png));
	t->set_font("font", "TextEdit", font);
	t->set_color("background_color", "TextEdit", Color(0, 0, 0, 0));
	t->set_color("completion_background_color", "TextEdit", Color::html("2C2A32"));
	t->set_color("completion_selected_color", "TextEdit", Color::html("434244"));
	t->set_color("completion_existing_color", "TextEdit", Color::html("21dfdfdf"));
	t->set_color("completion_scroll_color", "TextEdit", Color::html("ffffff"));
	t->set_color("completion_font_color", "TextEdit", Color::html("aaaaaa"));
	t->set_color("font_color", "TextEdit", Color::html("e0e0e0"));
	t->set_color("font_color_selected", "TextEdit", Color(0, 0, 0, 1));
	t->set_color("selection_color", "TextEdit", Color::html("7d7d7d"));
	t->set_color("mark_color", "TextEdit", Color(1.0, 0.4, 0.4, 0.4));
	t->set_color("breakpoint_color", "TextEdit", Color(0.8, 0.8, 0.4, 0.2));
	t->set_color("code_folding_color", "TextEdit", Color(0.8, 0.8, 0.8, 0.8));
	t->set_color("current_line_color", "TextEdit", Color(0.25, 0.25, 0.26, 0.8));
	t->set_color("caret_color", "TextEdit", Color::html("e0e0e0"));
	t->set_color("caret_background_color", "TextEdit", Color::html("000000"));
	t->set_color("symbol_color", "TextEdit", Color::html("f0f0f0"));
	t->set_color("brace_mismatch_color", "TextEdit", Color(1, 0.2, 0.2, 1));
	t->set_color("line_number_color", "TextEdit", Color::html("66aaaaaa"));
	t->set_color("safe_line_number_color", "TextEdit", Color::html("99aac8aa"));
	t->set_color("function_color", "TextEdit", Color::html("66a2ce"));
	t->set_color("member_variable_color", "TextEdit", Color::html("e64e59"));
	t->set_color("number_color", "TextEdit", Color::html("EB9532"));
	t->set_color("word_highlighted_color", "TextEdit", Color(0.8, 0.9, 0.9, 0.15));
	t->set_constant("completion_lines", "TextEdit", 7);
	t->set_constant("completion_max_width", "TextEdit", 50);
	t->set_constant("completion_scroll_width", "TextEdit", 3);
	t->set_constant("line_spacing", "TextEdit", _scaled(4));

	t->set_stylebox("bg", "Tree", make_stylebox(tree_bg_png, 4, 4, 4, 5));
	t->set_stylebox("bg_focus", "Tree", p_shared.focus);
	t->set_stylebox("selected", "Tree", make_stylebox(selection_oof_png, 4, 4, 4, 4, 8, 0, 8, 0));
	t->set_stylebox("selected_focus", "Tree", make_stylebox(selection_png, 4, 4, 4, 4, 8, 0, 8, 0));
	t->set_stylebox("cursor", "Tree", p_shared.focus);
	t->set_stylebox("cursor_unfocused", "Tree", p_shared.focus);
	t->set_stylebox("button_pressed", "Tree", make_stylebox(button_pressed_png, 4, 4, 4, 4));
	t->set_stylebox("title_button_normal", "Tree", make_stylebox(tree_title_png, 4, 4, 4, 4));
	t->set_stylebox("title_button_pressed", "Tree", make_stylebox(tree_title_pressed_png, 4, 4, 4, 4));
	t->set_stylebox("title_button_hover", "Tree", make_stylebox(tree_title_png, 4, 4, 4, 4));
	t->set_stylebox("custom_button", "Tree", p_shared.button_normal);
	t->set_stylebox("custom_button_pressed", "Tree", p_shared.button_pressed);
	t->set_stylebox("custom_button_hover", "Tree", p_shared.button_hover);
	t->set_icon("checked", "Tree", make_icon(checked_png));
	t->set_icon("unchecked", "Tree", make_icon(unchecked_png));
	t->set_icon("updown", "Tree", make_icon(updown_png));
	t->set_icon("select_arrow", "Tree", make_icon(dropdown_png));
	t->set_icon("arrow", "Tree", make_icon(arrow_down_png));
	t->set_icon("arrow_collapsed", "Tree", make_icon(arrow_right_png));
	t->set_font("title_button_font", "Tree", font);
	t->set_font("font", "Tree", font);
	t->set_color("title_button_color", "Tree", Color::html("e0e0e0"));
	t->set_color("font_color", "Tree", Color::html("b0b0b0"));
	t->set_color("font_color_selected", "Tree", Color::html("ffffff"));
	t->set_color("selection_color", "Tree", Color(0.1, 0.1, 1, 0.8));
	t->set_color("cursor_color", "Tree", Color(0, 0, 0, 1));
	t->set_color("guide_color", "Tree", Color(0, 0, 0, 0.1));
	t->set_color("drop_position_color", "Tree", Color(1, 0.3, 0.2, 1));
	t->set_color("relationship_line_color", "Tree", Color::html("464646"));
	t->set_color("custom_button_font_highlight", "Tree", Color::html("f0f0f0"));
	t->set_constant("hseparation", "Tree", _scaled(4));
	t->set_constant("vseparation", "Tree", _scaled(4));
	t->set_constant("guide_width", "Tree", _scaled(2));
	t->set_constant("item_margin", "Tree", _scaled(12));
	t->set_constant("button_margin", "Tree", _scaled(4));
	t->set_constant("draw_relationship_lines", "Tree", 0);
	t->set_constant("draw_guides", "Tree", 1);
	t->set_constant("scroll_border", "Tree", 4);
	t->set_constant("scroll_speed", "Tree", 12);

	t->set_stylebox("bg", "ItemList", make_stylebox(tree_bg_png, 4, 4, 4, 5));
	t->set_stylebox("bg_focus", "ItemList", p_shared.focus);
	t->set_constant("hseparation", "ItemList", 4);
	t->set_constant("vseparation", "ItemList", 2);
	t->set_constant("icon_margin", "ItemList", 4);
	t->set_constant("line_separation", "ItemList", _scaled(2));
	t->set_font("font", "ItemList", font);
	t->set_color("font_color", "ItemList", Color::html("a0a0a0"));
	t->set_color("font_color_selected", "ItemList", Color::html("ffffff"));
	t->set_color("guide_color", "ItemList", Color(0, 0, 0, 0.1));
	t->set_stylebox("selected", "ItemList", make_stylebox(selection_oof_png, 4, 4, 4, 4, 8, 2, 8, 2));
	t->set_stylebox("selected_focus", "ItemList", make_stylebox(selection_png, 4, 4, 4, 4, 8, 2, 8, 2));
	t->set_stylebox("cursor", "ItemList", p_shared.focus);
	t->set_stylebox("cursor_unfocused", "ItemList", p_shared.focus);

	t->set_stylebox("tab_fg", "TabContainer", sb_expand(make_stylebox(tab_current_png, 4, 4, 4, 1, 16, 4, 16, 4), 2, 2, 2, 2));
	t->set_stylebox("tab_bg", "TabContainer", sb_expand(make_stylebox(tab_behind_png, 5, 5, 5, 1, 16, 6, 16, 4), 3, 0, 3, 3));
	t->set_stylebox("tab_disabled", "TabContainer", sb_expand(make_stylebox(tab_disabled_png, 5, 5, 5, 1, 16, 6, 16, 4), 3, 0, 3, 3));
	t->set_stylebox("panel", "TabContainer", p_shared.tab_panel);
	_set_tab_items(t, "TabContainer", font);
	t->set_icon("menu", "TabContainer", make_icon(tab_menu_png));
	t->set_icon("menu_highlight", "TabContainer", make_icon(tab_menu_hl_png));
	t->set_constant("side_margin", "TabContainer", _scaled(8));

	t->set_stylebox("tab_fg", "Tabs", sb_expand(make_stylebox(tab_current_png, 4, 3, 4, 1, 16, 3, 16, 2), 2, 2, 2, 2));
	t->set_stylebox("tab_bg", "Tabs", sb_expand(make_stylebox(tab_behind_png, 5, 4, 5, 1, 16, 5, 16, 2), 3, 3, 3, 3));
	t->set_stylebox("tab_disabled", "Tabs", sb_expand(make_stylebox(tab_disabled_png, 5, 5, 5, 1, 16, 6, 16, 4), 3, 0, 3, 3));
	t->set_stylebox("panel", "Tabs", p_shared.tab_panel);
	t->set_stylebox("button_pressed", "Tabs", make_stylebox(button_pressed_png, 4, 4, 4, 4));
	t->set_stylebox("button", "Tabs", make_stylebox(button_normal_png, 4, 4, 4, 4));
	_set_tab_items(t, "Tabs", font);
	t->set_icon("close", "Tabs", make_icon(tab_close_png));

	t->set_stylebox("focus", "RichTextLabel", p_shared.focus);
	t->set_stylebox("normal", "RichTextLabel", make_empty_stylebox(0, 0, 0, 0));
	static const char *const rich_text_fonts[5] = { "normal_font", "bold_font", "italics_font", "bold_italics_font", "mono_font" };
	for (const char *name : rich_text_fonts) {
		t->set_font(name, "RichTextLabel", font);
	}
	t->set_color("default_color", "RichTextLabel", Color::html("e0e0e0"));
	t->set_color("font_color_selected", "RichTextLabel", Color::html("7d7d7d"));
	t->set_color("selection_color", "RichTextLabel", Color(0.1, 0.1, 1, 0.8));
	t->set_color("font_color_shadow", "RichTextLabel", Color(0, 0, 0, 0));
	t->set_constant("shadow_offset_x", "RichTextLabel", _scaled(1));
	t->set_constant("shadow_offset_y", "RichTextLabel", _scaled(1));
	t->set_constant("shadow_as_outline", "RichTextLabel", 0);
	t->set_constant("line_separation", "RichTextLabel", _scaled(1));
	t->set_constant("table_hseparation", "RichTextLabel", _scaled(3));
	t->set_constant("table_vseparation", "RichTextLabel", _scaled(3));
}

// Panels, containers, windows, popups, graphs, the colour picker and the
// catalogue types.
static void _fill_windows_containers(Theme *t, const SharedThemeObjects &p_shared) {
	const Ref<Font> &font = p_shared.default_font;

	t->set_stylebox("panel", "Panel", make_stylebox(panel_bg_png, 0, 0, 0, 0));
	Ref<StyleBoxTexture> panelnc = make_stylebox(full_panel_bg_png, 8, 8, 8, 8);
	panelnc->set_draw_center(false);
	t->set_stylebox("panelnc", "Panel", panelnc);
	t->set_stylebox("panelf", "Panel", p_shared.tab_panel);

	t->set_stylebox("panel", "PanelContainer", make_stylebox(tab_container_bg_png, 4, 4, 4, 4, 7, 7, 7, 7));

	t->set_stylebox("bg", "ScrollContainer", memnew(StyleBoxEmpty));

	t->set_stylebox("panel", "WindowDialog", sb_expand(make_stylebox(popup_window_png, 10, 26, 10, 8), 8, 24, 8, 6));
	t->set_constant("scaleborder_size", "WindowDialog", _scaled(4));
	t->set_font("title_font", "WindowDialog", p_shared.large_font);
	t->set_color("title_color", "WindowDialog", Color(0, 0, 0, 1));
	t->set_constant("title_height", "WindowDialog", _scaled(20));
	t->set_icon("close", "WindowDialog", make_icon(close_png));
	t->set_icon("close_highlight", "WindowDialog", make_icon(close_hl_png));
	t->set_constant("close_h_ofs", "WindowDialog", _scaled(18));
	t->set_constant("close_v_ofs", "WindowDialog", _scaled(18));

	t->set_icon("reload", "FileDialog", make_icon(icon_reload_png));
	t->set_icon("parent_folder", "FileDialog", make_icon(icon_parent_folder_png));
	t->set_icon("folder", "FileDialog", make_icon(icon_folder_png));
	t->set_color("files_disabled", "FileDialog", Color(0, 0, 0, 0.7));

	t->set_stylebox("panel", "PopupPanel", sb_expand(make_stylebox(popup_bg_png, 5, 5, 5, 5, 4, 4, 4, 4), 2, 2, 2, 2));

	t->set_stylebox("panel", "PopupMenu", make_stylebox(popup_bg_png, 4, 4, 4, 4, 10, 10, 10, 10));
	t->set_stylebox("panel_disabled", "PopupMenu", make_stylebox(popup_bg_disabled_png, 4, 4, 4, 4));
	Ref<StyleBoxTexture> hover = make_stylebox(selection_png, 6, 6, 6, 6);
	for (int m = 0; m < 4; m++) {
		hover->set_expand_margin_size(Margin(m), 2 * scale);
	}
	t->set_stylebox("hover", "PopupMenu", hover);
	t->set_stylebox("separator", "PopupMenu", make_stylebox(vseparator_png, 3, 3, 3, 3));
	t->set_stylebox("labeled_separator_left", "PopupMenu", make_stylebox(vseparator_png, 0, 0, 0, 0));
	t->set_stylebox("labeled_separator_right", "PopupMenu", make_stylebox(vseparator_png, 0, 0, 0, 0));
	t->set_icon("checked", "PopupMenu", make_icon(checked_png));
	t->set_icon("unchecked", "PopupMenu", make_icon(unchecked_png));
	t->set_icon("radio_checked", "PopupMenu", make_icon(radio_checked_png));
	t->set_icon("radio_unchecked", "PopupMenu", make_icon(radio_unchecked_png));
	t->set_icon("submenu", "PopupMenu", make_icon(submenu_png));
	t->set_font("font", "PopupMenu", font);
	t->set_color("font_color", "PopupMenu", Color::html("e0e0e0"));
	t->set_color("font_color_accel", "PopupMenu", Color(0.7, 0.7, 0.7, 0.8));
	t->set_color("font_color_disabled", "PopupMenu", Color(0.4, 0.4, 0.4, 0.8));
	t->set_color("font_color_hover", "PopupMenu", Color::html("e0e0e0"));
	t->set_constant("hseparation", "PopupMenu", _scaled(4));
	t->set_constant("vseparation", "PopupMenu", _scaled(4));

	Ref<StyleBoxTexture> tooltip = make_stylebox(tooltip_bg_png, 4, 4, 4, 4);
	for (int m = 0; m < 4; m++) {
		tooltip->set_expand_margin_size(Margin(m), 4 * scale);
	}
	t->set_stylebox("panel", "TooltipPanel", tooltip);

	t->set_font("font", "TooltipLabel", font);
	t->set_color("font_color", "TooltipLabel", Color(0, 0, 0, 1));
	t->set_color("font_color_shadow", "TooltipLabel", Color(0, 0, 0, 0.1));
	t->set_constant("shadow_offset_x", "TooltipLabel", 1);
	t->set_constant("shadow_offset_y", "TooltipLabel", 1);

	t->set_stylebox("frame", "GraphNode", make_stylebox(graph_node_png, 6, 24, 6, 5, 16, 24, 16, 5));
	t->set_stylebox("selectedframe", "GraphNode", make_stylebox(graph_node_selected_png, 6, 24, 6, 5, 16, 24, 16, 5));
	t->set_stylebox("defaultframe", "GraphNode", make_stylebox(graph_node_default_png, 4, 4, 4, 4, 6, 4, 4, 4));
	t->set_stylebox("defaultfocus", "GraphNode", make_stylebox(graph_node_default_focus_png, 4, 4, 4, 4, 6, 4, 4, 4));
	t->set_stylebox("comment", "GraphNode", make_stylebox(graph_node_comment_png, 6, 24, 6, 5, 16, 24, 16, 5));
	t->set_stylebox("commentfocus", "GraphNode", make_stylebox(graph_node_comment_focus_png, 6, 24, 6, 5, 16, 24, 16, 5));
	t->set_stylebox("breakpoint", "GraphNode", make_stylebox(graph_node_breakpoint_png, 6, 24, 6, 5, 16, 24, 16, 5));
	t->set_stylebox("position", "GraphNode", make_stylebox(graph_node_position_png, 6, 24, 6, 5, 16, 24, 16, 5));
	t->set_constant("separation", "GraphNode", _scaled(1));
	t->set_icon("port", "GraphNode", make_icon(graph_port_png));
	t->set_icon("close", "GraphNode", make_icon(graph_node_close_png));
	t->set_icon("resizer", "GraphNode", make_icon(window_resizer_png));
	t->set_font("title_font", "GraphNode", font);
	t->set_color("title_color", "GraphNode", Color(0, 0, 0, 1));
	t->set_color("close_color", "GraphNode", Color(0, 0, 0, 1));
	t->set_constant("title_offset", "GraphNode", _scaled(20));
	t->set_constant("close_offset", "GraphNode", _scaled(18));
	t->set_constant("port_offset", "GraphNode", _scaled(3));

	t->set_icon("minus", "GraphEdit", make_icon(icon_zoom_less_png));
	t->set_icon("reset", "GraphEdit", make_icon(icon_zoom_reset_png));
	t->set_icon("more", "GraphEdit", make_icon(icon_zoom_more_png));
	t->set_icon("snap", "GraphEdit", make_icon(icon_snap_grid_png));
	t->set_stylebox("bg", "GraphEdit", make_stylebox(tree_bg_png, 4, 4, 4, 5));
	t->set_color("grid_minor", "GraphEdit", Color(1, 1, 1, 0.05));
	t->set_color("grid_major", "GraphEdit", Color(1, 1, 1, 0.2));
	t->set_color("activity", "GraphEdit", Color(1, 1, 1, 1));
	t->set_constant("bezier_len_pos", "GraphEdit", _scaled(80));
	t->set_constant("bezier_len_neg", "GraphEdit", _scaled(160));
	t->set_constant("port_grab_distance_horizontal", "GraphEdit", _scaled(48));
	t->set_constant("port_grab_distance_vertical", "GraphEdit", _scaled(6));

	t->set_constant("margin", "ColorPicker", _scaled(4));
	t->set_constant("sv_width", "ColorPicker", _scaled(256));
	t->set_constant("sv_height", "ColorPicker", _scaled(256));
	t->set_constant("h_width", "ColorPicker", _scaled(30));
	t->set_constant("label_width", "ColorPicker", _scaled(10));
	t->set_icon("screen_picker", "ColorPicker", make_icon(icon_color_pick_png));
	t->set_icon("add_preset", "ColorPicker", make_icon(icon_add_png));
	t->set_icon("color_hue", "ColorPicker", make_icon(color_picker_hue_png));
	t->set_icon("color_sample", "ColorPicker", make_icon(color_picker_sample_png));
	t->set_icon("preset_bg", "ColorPicker", make_icon(mini_checkerboard_png));

	// The horizontal separator draws the picture of a horizontal line,
	// which is named after the vertical one's look, and the other way round.
	t->set_stylebox("separator", "HSeparator", make_stylebox(vseparator_png, 3, 3, 3, 3));
	t->set_constant("separation", "HSeparator", _scaled(4));
	t->set_stylebox("separator", "VSeparator", make_stylebox(hseparator_png, 3, 3, 3, 3));
	t->set_constant("separation", "VSeparator", _scaled(4));

	t->set_stylebox("bg", "HSplitContainer", make_stylebox(hsplit_bg_png, 1, 1, 1, 1));
	t->set_icon("grabber", "HSplitContainer", make_icon(hsplitter_png));
	t->set_constant("separation", "HSplitContainer", _scaled(12));
	t->set_constant("autohide", "HSplitContainer", _scaled(1));
	t->set_stylebox("bg", "VSplitContainer", make_stylebox(vsplit_bg_png, 1, 1, 1, 1));
	t->set_icon("grabber", "VSplitContainer", make_icon(vsplitter_png));
	t->set_constant("separation", "VSplitContainer", _scaled(12));
	t->set_constant("autohide", "VSplitContainer", _scaled(1));

	t->set_constant("separation", "HBoxContainer", _scaled(4));
	t->set_constant("separation", "VBoxContainer", _scaled(4));
	t->set_constant("hseparation", "GridContainer", _scaled(4));
	t->set_constant("vseparation", "GridContainer", _scaled(4));
	t->set_constant("margin_left", "MarginContainer", 0);
	t->set_constant("margin_top", "MarginContainer", 0);
	t->set_constant("margin_right", "MarginContainer", 0);
	t->set_constant("margin_bottom", "MarginContainer", 0);

	t->set_icon("close", "Icons", make_icon(icon_close_png));
	t->set_icon("logo", "Icons", make_icon(logo_png));
	t->set_font("normal", "Fonts", font);
	t->set_font("large", "Fonts", p_shared.large_font);
	t->set_constant("margin", "Dialogs", _scaled(8));
	t->set_constant("button_margin", "Dialogs", _scaled(32));
}

void fill_default_theme(const Ref<Theme> &r_theme, const Ref<Font> &p_default_font, const Ref<Font> &p_large_font, Ref<Texture> &r_default_icon, Ref<StyleBox> &r_default_style, float p_scale) {
	scale = p_scale;
	build_cache = memnew(DefaultThemeBuildCache);
	{
		SharedThemeObjects shared;
		shared.default_font = p_default_font;
		shared.large_font = p_large_font;
		_make_shared_objects(shared);
		Ref<Theme> held = r_theme;
		Theme *theme = held.ptr();
		_fill_buttons_labels_ranges(theme, shared);
		_fill_text_lists_tabs(theme, shared);
		_fill_windows_containers(theme, shared);
	}
	// Separate textures: the icon bypasses the texture cache.
	r_default_icon = make_icon(error_icon_png);
	r_default_style = make_stylebox(error_icon_png, 2, 2, 2, 2);
	memdelete(build_cache);
	build_cache = nullptr;
}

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
	fill_default_theme(theme, default_font, large_font, default_icon, default_style, p_hidpi ? 2.0f : 1.0f);
	Theme::set_default(theme);
	Theme::set_default_icon(default_icon);
	Theme::set_default_style(default_style);
	Theme::set_default_font(default_font);
}

void clear_default_theme() {
	Theme::set_default(Ref<Theme>());
	Theme::set_default_icon(Ref<Texture>());
	Theme::set_default_style(Ref<StyleBox>());
	Theme::set_default_font(Ref<Font>());
}
