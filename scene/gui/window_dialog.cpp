#include "scene/gui/window_dialog.h"

#include "core/class_db.h"
#include "core/object_db.h"
#include "core/os/input_event.h"
#include "scene/gui/texture_button.h"
#include "scene/resources/bit_map.h"
#include "scene/resources/font.h"
#include "scene/resources/style_box.h"

int WindowDialog::_drag_hit_test(const Point2 &p_pos) const {
	int flags = DRAG_NONE;
	if (resizable) {
		const int title_height = get_constant("title_height", "WindowDialog");
		const int border = get_constant("scaleborder_size", "WindowDialog");
		const Size2 size = get_size();
		if (p_pos.y < border - title_height) {
			flags = DRAG_RESIZE_TOP;
		} else if (p_pos.y >= size.y - border) {
			flags = DRAG_RESIZE_BOTTOM;
		}
		if (p_pos.x < border) {
			flags |= DRAG_RESIZE_LEFT;
		} else if (p_pos.x >= size.x - border) {
			flags |= DRAG_RESIZE_RIGHT;
		}
	}
	if (flags == DRAG_NONE && p_pos.y < 0) {
		flags = DRAG_MOVE;
	}
	return flags;
}

void WindowDialog::_gui_input(const Ref<InputEvent> &p_event) {
	Ref<InputEventMouseButton> mb = p_event;
	if (mb.is_valid() && mb->get_button_index() == BUTTON_LEFT) {
		if (mb->is_pressed()) {
			drag_type = _drag_hit_test(mb->get_position());
			if (drag_type != DRAG_NONE) {
				drag_offset = get_global_mouse_position() - get_position();
			}
			drag_offset_far = get_position() + get_size() - get_global_mouse_position();
		} else if (drag_type != DRAG_NONE) {
			drag_type = DRAG_NONE;
		}
	}

	Ref<InputEventMouseMotion> mm = p_event;
	if (mm.is_null()) {
		return;
	}
	if (drag_type == DRAG_NONE) {
		CursorShape cursor = CURSOR_ARROW;
		if (resizable) {
			const int preview = _drag_hit_test(mm->get_position());
			switch (preview) {
				case DRAG_RESIZE_TOP:
				case DRAG_RESIZE_BOTTOM:
					cursor = CURSOR_VSIZE;
					break;
				case DRAG_RESIZE_LEFT:
				case DRAG_RESIZE_RIGHT:
					cursor = CURSOR_HSIZE;
					break;
				case DRAG_RESIZE_TOP + DRAG_RESIZE_RIGHT:
				case DRAG_RESIZE_BOTTOM + DRAG_RESIZE_LEFT:
					cursor = CURSOR_BDIAGSIZE;
					break;
				case DRAG_RESIZE_TOP + DRAG_RESIZE_LEFT:
				case DRAG_RESIZE_BOTTOM + DRAG_RESIZE_RIGHT:
					cursor = CURSOR_FDIAGSIZE;
					break;
			}
		}
		if (get_cursor_shape(Vector2()) != cursor) {
			set_default_cursor_shape(cursor);
		}
		return;
	}

	// The grabbed point cannot leave the viewport's top edge.
	Point2 global = get_global_mouse_position();
	global.y = MAX(global.y, 0);
	Rect2 rect = get_rect();
	const Size2 min_size = get_minimum_size();
	if (drag_type == DRAG_MOVE) {
		rect.position = global - drag_offset;
	} else {
		// Whole pixels, saturating: a pointer far off the viewport must not
		// wrap the edges.
		if (drag_type & DRAG_RESIZE_TOP) {
			const int bottom = Math::truncate_to_int(rect.position.y + rect.size.y);
			const int max_y = Math::truncate_to_int(double(bottom) - min_size.y);
			rect.position.y = MIN(global.y - drag_offset.y, max_y);
			rect.size.y = bottom - rect.position.y;
		} else if (drag_type & DRAG_RESIZE_BOTTOM) {
			rect.size.y = global.y - rect.position.y + drag_offset_far.y;
		}
		if (drag_type & DRAG_RESIZE_LEFT) {
			const int right = Math::truncate_to_int(rect.position.x + rect.size.x);
			const int max_x = Math::truncate_to_int(double(right) - min_size.x);
			rect.position.x = MIN(global.x - drag_offset.x, max_x);
			rect.size.x = right - rect.position.x;
		} else if (drag_type & DRAG_RESIZE_RIGHT) {
			rect.size.x = global.x - rect.position.x + drag_offset_far.x;
		}
	}
	set_size(rect.size);
	set_position(rect.position);
}

bool WindowDialog::has_point(const Point2 &p_point) const {
	const int title_height = get_constant("title_height", "WindowDialog");
	Rect2 r(Point2(0, -title_height), get_size() + Size2(0, title_height));
	if (resizable) {
		const int border = get_constant("scaleborder_size", "WindowDialog");
		r.position -= Vector2(border, border);
		r.size += Vector2(border * 2, border * 2);
	}
	return r.has_point(p_point);
}

TextureButton *WindowDialog::get_close_button() const {
	return ObjectDB::get_instance(close_button_id) == close_button ? close_button : nullptr;
}

Size2 WindowDialog::get_minimum_size() const {
	Ref<Font> font = get_font("title_font", "WindowDialog");
	const TextureButton *close = get_close_button();
	const int button_width = close ? int(close->get_combined_minimum_size().x) : 0;
	const int title_width = font.is_valid() ? int(font->get_string_size(title).x) : 0;
	// A button-wide area at either end keeps the centred title clear.
	return Size2(2 * (button_width + button_width / 2) + title_width, 1);
}

void WindowDialog::_fix_size() {
	// Whole pixels, truncated; sizes and places past the int range saturate,
	// and the sums below are taken in double, so they never wrap.
	const Size2 viewport_size = get_viewport_rect().size;
	const double vw = Math::truncate_to_int(viewport_size.x);
	const double vh = Math::truncate_to_int(viewport_size.y);
	const double x = Math::truncate_to_int(get_global_position().x);
	const double y = Math::truncate_to_int(get_global_position().y);
	const double w = Math::truncate_to_int(get_size().x);
	const double h = Math::truncate_to_int(get_size().y);

	float top = 0, left = 0, bottom = 0, right = 0;
	Ref<StyleBox> panel = get_stylebox("panel", "WindowDialog");
	// Only the two boxes with expand margins; another class counts none.
	if (panel.is_valid() && panel->get_class() == "StyleBoxTexture") {
		Ref<StyleBoxTexture> box = panel;
		top = box->get_expand_margin_size(MARGIN_TOP);
		left = box->get_expand_margin_size(MARGIN_LEFT);
		bottom = box->get_expand_margin_size(MARGIN_BOTTOM);
		right = box->get_expand_margin_size(MARGIN_RIGHT);
	} else if (panel.is_valid() && panel->get_class() == "StyleBoxFlat") {
		Ref<StyleBoxFlat> box = panel;
		top = box->get_expand_margin_size(MARGIN_TOP);
		left = box->get_expand_margin_size(MARGIN_LEFT);
		bottom = box->get_expand_margin_size(MARGIN_BOTTOM);
		right = box->get_expand_margin_size(MARGIN_RIGHT);
	}

	const int fixed_x = Math::truncate_to_int(MAX(double(left), MIN(x, vw - w - right)));
	const int fixed_y = Math::truncate_to_int(MAX(double(top), MIN(y, vh - h - bottom)));
	set_global_position(Point2(fixed_x, fixed_y));

	if (resizable) {
		const int fixed_w = Math::truncate_to_int(MIN(w, vw - left - right));
		const int fixed_h = Math::truncate_to_int(MIN(h, vh - top - bottom));
		set_size(Size2(fixed_w, fixed_h));
	}
}

void WindowDialog::_post_popup() {
	drag_type = DRAG_NONE;
}

void WindowDialog::set_title(const String &p_title) {
	title = tr(p_title);
	update();
}

void WindowDialog::_closed() {
	_close_pressed();
	hide();
}

void WindowDialog::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_DRAW: {
			const RID ci = get_canvas_item();
			const Size2 size = get_size();
			Ref<StyleBox> panel = get_stylebox("panel");
			if (panel.is_valid()) {
				panel->draw(ci, Rect2(Point2(), size));
			}
			Ref<Font> font = get_font("title_font", "WindowDialog");
			if (font.is_null()) {
				break;
			}
			const int title_height = get_constant("title_height", "WindowDialog");
			const int font_height = int(font->get_height() - font->get_descent() * 2);
			const int x = int((size.x - font->get_string_size(title).x) * 0.5);
			const int y = (font_height - title_height) / 2;
			const int clip = int(size.x - (panel.is_valid() ? panel->get_minimum_size().x : 0));
			font->draw(ci, Point2(x, y), title, get_color("title_color", "WindowDialog"), clip, Color(1, 1, 1));
		} break;
		case NOTIFICATION_THEME_CHANGED:
		case NOTIFICATION_ENTER_TREE: {
			TextureButton *close = get_close_button();
			if (!close) {
				break;
			}
			close->set_normal_texture(get_icon("close", "WindowDialog"));
			close->set_pressed_texture(get_icon("close", "WindowDialog"));
			close->set_hover_texture(get_icon("close_highlight", "WindowDialog"));
			close->set_anchor(MARGIN_LEFT, ANCHOR_END);
			close->set_begin(Point2(-get_constant("close_h_ofs", "WindowDialog"), -get_constant("close_v_ofs", "WindowDialog")));
		} break;
		case NOTIFICATION_MOUSE_EXIT: {
			if (resizable && drag_type == DRAG_NONE && get_default_cursor_shape() != CURSOR_ARROW) {
				set_default_cursor_shape(CURSOR_ARROW);
			}
		} break;
	}
}

void WindowDialog::_bind_methods() {
	ClassDB::bind_method("_gui_input", &WindowDialog::_gui_input);
	ClassDB::bind_method("set_title", &WindowDialog::set_title);
	ClassDB::bind_method("get_title", &WindowDialog::get_title);
	ClassDB::bind_method("set_resizable", &WindowDialog::set_resizable);
	ClassDB::bind_method("get_resizable", &WindowDialog::get_resizable);
	ClassDB::bind_method("_closed", &WindowDialog::_closed);
	ClassDB::bind_method("get_close_button", &WindowDialog::get_close_button);

	ADD_PROPERTY(PropertyInfo(Variant::STRING, "window_title", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_DEFAULT_INTL), "set_title", "get_title");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "resizable", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_DEFAULT_INTL), "set_resizable", "get_resizable");
}

WindowDialog::WindowDialog() {
	close_button = memnew(TextureButton);
	close_button_id = close_button->get_instance_id();
	add_child(close_button);
	close_button->connect("pressed", this, "_closed");
}
