/*
 * Draws one line of text in a colour chosen by the button's draw mode, with an optional underline
 * placed by hand below the baseline. The setters store a value and request a redraw; the drawing
 * code reads text and mode afresh each time.
 */
#include "scene/gui/link_button.h"

#include "core/class_db.h"
#include "scene/resources/font.h"
#include "scene/resources/style_box.h"

Size2 LinkButton::get_minimum_size() const {
	const Ref<Font> font = get_font("font");
	// Only the text is measured; the underline's offset adds no height.
	return font.is_valid() ? font->get_string_size(text) : Size2();
}

void LinkButton::_notification(int p_what) {
	if (p_what != NOTIFICATION_DRAW) {
		return;
	}
	Color color;
	bool underline = false;
	switch (get_draw_mode()) {
		case DRAW_NORMAL:
			color = get_color("font_color");
			// On-hover mode gives no line here or when disabled, but does when hovered or pressed.
			underline = underline_mode == UNDERLINE_MODE_ALWAYS;
			break;
		case DRAW_PRESSED:
		case DRAW_HOVER_PRESSED:
			// A theme without a pressed colour falls back to the normal one.
			color = get_color(has_color("font_color_pressed") ? "font_color_pressed" : "font_color");
			underline = underline_mode != UNDERLINE_MODE_NEVER;
			break;
		case DRAW_HOVER:
			color = get_color("font_color_hover");
			underline = underline_mode != UNDERLINE_MODE_NEVER;
			break;
		case DRAW_DISABLED:
			color = get_color("font_color_disabled");
			underline = underline_mode == UNDERLINE_MODE_ALWAYS;
			break;
	}
	// Drawn before the text so that the text lies on top, and before the font check, so it appears
	// even without a font.
	if (has_focus()) {
		const Ref<StyleBox> focus = get_stylebox("focus");
		if (focus.is_valid()) {
			focus->draw(get_canvas_item(), Rect2(Point2(), get_size()));
		}
	}
	const Ref<Font> font = get_font("font");
	if (font.is_null()) {
		return;
	}
	const float ascent = font->get_ascent();
	// The position is the baseline, hence the ascent as y.
	draw_string(font, Point2(0, ascent), text, color);
	if (underline) {
		const int width = int(font->get_string_size(text).x);
		// Cut to a whole pixel: ascent 11.5 with spacing 2 gives 13.
		const int y = int(ascent + get_constant("underline_spacing"));
		draw_line(Point2(0, y), Point2(width, y), color);
	}
}

void LinkButton::set_text(const String &p_text) {
	text = p_text;
	update();
	minimum_size_changed();
}

void LinkButton::set_underline_mode(UnderlineMode p_mode) {
	underline_mode = p_mode;
	// No layout request is needed, as the minimum size ignores the underline.
	update();
}

void LinkButton::_bind_methods() {
	ClassDB::bind_method("set_text", &LinkButton::set_text);
	ClassDB::bind_method("get_text", &LinkButton::get_text);
	ClassDB::bind_method("set_underline_mode", &LinkButton::set_underline_mode);
	ClassDB::bind_method("get_underline_mode", &LinkButton::get_underline_mode);

	BIND_ENUM_CONSTANT(UNDERLINE_MODE_ALWAYS);
	BIND_ENUM_CONSTANT(UNDERLINE_MODE_ON_HOVER);
	BIND_ENUM_CONSTANT(UNDERLINE_MODE_NEVER);

	ADD_PROPERTY(PropertyInfo(Variant::STRING, "text"), "set_text", "get_text");
	// The hint's names must keep the order of the enum's values, 0 to 2.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "underline", PROPERTY_HINT_ENUM, "Always,On Hover,Never"), "set_underline_mode", "get_underline_mode");
}

LinkButton::LinkButton() {
	set_enabled_focus_mode(FOCUS_NONE);
	set_default_cursor_shape(CURSOR_POINTING_HAND);
}
