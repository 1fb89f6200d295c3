/*
 * Measures and paints a button made of a theme box, an optional icon and one line of text. The
 * setters store a value and ask for a redraw, and those that can change the space needed also
 * announce a new minimum size. The text is kept raw and translated; the translated form is
 * measured and drawn, and is refreshed when the language changes. At draw time the base class's
 * draw mode picks the box and colours, and the positions are worked out from that box.
 */
#include "scene/gui/button.h"

#include "core/class_db.h"
#include "core/math/math_funcs.h"
#include "scene/gui/layout_length.h"
#include "scene/resources/font.h"
#include "scene/resources/style_box.h"
#include "scene/resources/texture.h"

// The button's own icon wins over the theme's, and null means none. Measuring and drawing both ask
// here, so they agree on the space taken.
Ref<Texture> Button::_icon_in_use() const {
	if (icon.is_valid()) {
		return icon;
	}
	return has_icon("icon") ? get_icon("icon") : Ref<Texture>();
}

// Text of 60x14, a 16x16 icon, a gap of 4 and a box minimum of 12x8 give 60 + 16 + 4 + 12 = 92 by
// 16 + 8 = 24. Clipped text gives up its width but keeps its height, which makes it 32 by 24.
Size2 Button::get_minimum_size() const {
	const Ref<Font> font = get_font("font");
	Size2 size = font.is_valid() ? font->get_string_size(translated_text) : Size2();
	if (clip_text) {
		size.x = 0;
	}
	const Ref<Texture> shown = _icon_in_use();
	if (shown.is_valid()) {
		size.y = MAX(size.y, shown->get_height());
		size.x += shown->get_width();
		if (translated_text != "") {
			size.x += theme_length(get_constant("hseparation"));
		}
	}
	const Ref<StyleBox> style = get_stylebox("normal");
	return style.is_valid() ? style->get_minimum_size() + size : size;
}

// Width and height are taken separately: icons of 16x20 and 24x12 give 24x20. A button sized this
// way does not change size when its state icon does.
Size2 Button::_get_largest_icon(const char *const *p_names, int p_count) const {
	Size2 size;
	for (int i = 0; i < p_count; i++) {
		const Ref<Texture> state_icon = get_icon(p_names[i]);
		if (state_icon.is_valid()) {
			size.x = MAX(size.x, state_icon->get_width());
			size.y = MAX(size.y, state_icon->get_height());
		}
	}
	return size;
}

Size2 Button::_get_minimum_size_with_state_icon(const Size2 &p_icon_size) const {
	// The qualified call skips virtual dispatch, so an override of get_minimum_size can use this
	// helper without calling itself.
	Size2 size = Button::get_minimum_size();
	size.x += p_icon_size.x;
	if (text != "") {
		size.x += theme_length(get_constant("hseparation"));
	}
	const Ref<StyleBox> style = get_stylebox("normal");
	const float margins = style.is_valid() ? style->get_margin(MARGIN_TOP) + style->get_margin(MARGIN_BOTTOM) : 0;
	// The height so far already includes the box, so the icon needs its margins added before
	// comparing: 24 against 20 + 8 gives 28.
	size.y = MAX(size.y, p_icon_size.y + margins);
	return size;
}

void Button::_notification(int p_what) {
	// The new translation may have another width, so the layout is told as well as the painter.
	if (p_what == NOTIFICATION_TRANSLATION_CHANGED) {
		translated_text = String(tr(text));
		minimum_size_changed();
		update();
		return;
	}
	if (p_what != NOTIFICATION_DRAW) {
		return;
	}

	const RID ci = get_canvas_item();
	const Size2 size = get_size();
	Ref<StyleBox> style;
	Color color;
	// White leaves the texture's own colours unchanged when the theme has no icon colour for the
	// mode.
	Color icon_color(1, 1, 1, 1);
	// Each draw mode's box, text colour and icon colour (when the theme has one).
	auto pick = [&](const char *p_style, const char *p_color, const char *p_icon_color) {
		style = get_stylebox(p_style);
		color = get_color(p_color);
		if (has_color(p_icon_color)) {
			icon_color = get_color(p_icon_color);
		}
	};
	auto color_or_plain = [&](const char *p_color) {
		return has_color(p_color) ? p_color : "font_color";
	};
	switch (get_draw_mode()) {
		case DRAW_NORMAL:
			pick("normal", "font_color", "icon_color_normal");
			break;
		case DRAW_HOVER_PRESSED:
			// The combined look is used only when overridden on this very button; otherwise a
			// hovered, pressed button is painted as pressed.
			if (has_stylebox("hover_pressed") && has_stylebox_override("hover_pressed")) {
				pick("hover_pressed", color_or_plain("font_color_hover_pressed"), "icon_color_hover_pressed");
				break;
			}
			pick("pressed", color_or_plain("font_color_pressed"), "icon_color_pressed");
			break;
		case DRAW_PRESSED:
			pick("pressed", color_or_plain("font_color_pressed"), "icon_color_pressed");
			break;
		case DRAW_HOVER:
			pick("hover", "font_color_hover", "icon_color_hover");
			break;
		case DRAW_DISABLED:
			pick("disabled", "font_color_disabled", "icon_color_disabled");
			break;
	}
	// Everything below is placed by the box's margins, so without a box neither text nor icon is
	// drawn.
	if (style.is_null()) {
		return;
	}
	if (!flat) {
		style->draw(ci, Rect2(Point2(), size));
	}
	// Drawn over the box and under the text, for flat buttons too.
	if (has_focus()) {
		const Ref<StyleBox> focus = get_stylebox("focus");
		if (focus.is_valid()) {
			focus->draw(ci, Rect2(Point2(), size));
		}
	}

	const Ref<Font> font = get_font("font");
	const Ref<Texture> shown = _icon_in_use();
	const int hseparation = theme_length(get_constant("hseparation"));
	const Size2 min = style->get_minimum_size();
	const Size2 text_size = font.is_valid() ? font->get_string_size(translated_text) : Size2();
	const int icon_offset = shown.is_valid() ? int(shown->get_width()) + hseparation : 0;
	// Room left for the text, used only when clipping; otherwise -1 is passed, meaning no limit.
	const int clip_width = int(size.x - min.x - icon_offset);

	Point2 pos;
	// Half of the free space. With width 100, box minimum 12, icon offset 20, text 40 and no
	// internal margins it is 14; centring then adds the icon offset and a box offset of 6, so the
	// text starts at 40.
	pos.x = (size.x - min.x - icon_offset - text_size.x - (internal_margin[MARGIN_RIGHT] - internal_margin[MARGIN_LEFT])) * 0.5f;
	pos.y = (size.y - min.y - text_size.y) * 0.5f;
	switch (align) {
		case ALIGN_LEFT:
			pos.x = style->get_margin(MARGIN_LEFT) + icon_offset + internal_margin[MARGIN_LEFT] + hseparation;
			break;
		case ALIGN_CENTER:
			// Text too wide for the button gives a negative value; the clamp makes it start after
			// the icon instead of sliding over it.
			pos.x = MAX(pos.x, 0.0f) + icon_offset + style->get_offset().x;
			break;
		case ALIGN_RIGHT:
			pos.x = size.x - style->get_margin(MARGIN_RIGHT) - text_size.x;
			if (internal_margin[MARGIN_RIGHT] > 0) {
				pos.x -= internal_margin[MARGIN_RIGHT] + hseparation;
			}
			break;
	}
	pos.y += style->get_offset().y;
	if (font.is_valid()) {
		// draw_string places text by its baseline, so the ascent moves it down from the top edge.
		// The floor call keeps the glyphs on whole pixels.
		pos.y += font->get_ascent();
		draw_string(font, pos.floor(), translated_text, color, clip_text ? clip_width : -1);
	}

	if (shown.is_valid()) {
		const int valign = int(size.y - min.y);
		if (is_disabled()) {
			// Replaces whatever alpha the theme's icon colour had.
			icon_color.a = 0.4f;
		}
		// The icon stays at the left whatever the text alignment, centred in the content height:
		// 30 high with a box minimum of 8 leaves 22, and a 16 high icon moves down 3.
		Point2 icon_pos(style->get_offset().x, style->get_offset().y + Math::floor((valign - int(shown->get_height())) * 0.5f));
		if (internal_margin[MARGIN_LEFT] > 0) {
			icon_pos.x += internal_margin[MARGIN_LEFT] + hseparation;
		}
		draw_texture(shown, icon_pos, icon_color);
	}
}

void Button::set_text(const String &p_text) {
	// Compares the raw text; a change of language reaches the translated text through the
	// notification instead.
	if (text == p_text) {
		return;
	}
	text = p_text;
	translated_text = String(tr(p_text));
	update();
	minimum_size_changed();
}

void Button::set_button_icon(const Ref<Texture> &p_icon) {
	if (icon == p_icon) {
		return;
	}
	icon = p_icon;
	update();
	minimum_size_changed();
}

Ref<Texture> Button::get_button_icon() const {
	return icon;
}

void Button::set_flat(bool p_flat) {
	// No new minimum size is needed: the box's margins are counted whether or not it is drawn.
	flat = p_flat;
	update();
}

void Button::set_clip_text(bool p_clip) {
	clip_text = p_clip;
	update();
	minimum_size_changed();
}

void Button::set_text_align(TextAlign p_align) {
	align = p_align;
	update();
}

void Button::_bind_methods() {
	ClassDB::bind_method("set_text", &Button::set_text);
	ClassDB::bind_method("get_text", &Button::get_text);
	ClassDB::bind_method("set_button_icon", &Button::set_button_icon);
	ClassDB::bind_method("get_button_icon", &Button::get_button_icon);
	ClassDB::bind_method("set_flat", &Button::set_flat);
	ClassDB::bind_method("set_clip_text", &Button::set_clip_text);
	ClassDB::bind_method("get_clip_text", &Button::get_clip_text);
	ClassDB::bind_method("set_text_align", &Button::set_text_align);
	ClassDB::bind_method("get_text_align", &Button::get_text_align);
	ClassDB::bind_method("is_flat", &Button::is_flat);

	BIND_ENUM_CONSTANT(ALIGN_LEFT);
	BIND_ENUM_CONSTANT(ALIGN_CENTER);
	BIND_ENUM_CONSTANT(ALIGN_RIGHT);

	// The usage flag marks the text as translatable.
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "text", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_DEFAULT_INTL), "set_text", "get_text");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "icon", PROPERTY_HINT_RESOURCE_TYPE, "Texture"), "set_button_icon", "get_button_icon");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "flat"), "set_flat", "is_flat");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "clip_text"), "set_clip_text", "get_clip_text");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "align", PROPERTY_HINT_ENUM, "Left,Center,Right"), "set_text_align", "get_text_align");
}

Button::Button(const String &p_text) {
	set_mouse_filter(MOUSE_FILTER_STOP);
	// Goes through the setter so that the translated text is filled in as well.
	set_text(p_text);
}

Button::~Button() {
}
