/*
 * Shows a colour on a button and keeps a pop-up colour picker in step with it. _update_picker
 * makes the pop-up and the picker when they are needed. After that, a colour set from code goes
 * from the button to the picker, and one chosen in the picker comes back through _color_changed,
 * which also emits the button's own signal. Code that uses popup or picker runs _forget_freed
 * first, directly or through _update_picker, since a script may have freed either.
 */
#include "scene/gui/color_picker_button.h"

#include "core/class_db.h"
#include "core/math/finite.h"
#include "core/object_db.h"
#include "core/os/main_loop.h"
#include "scene/gui/color_picker.h"
#include "scene/gui/popup_panel.h"
#include "scene/resources/style_box.h"
#include "scene/resources/texture.h"

void ColorPickerButton::_color_changed(const Color &p_color) {
	color = p_color;
	update();
	emit_signal("color_changed", color);
}

void ColorPickerButton::_modal_closed() {
	emit_signal("popup_closed");
}

// The picker must exist before its size is read. The pop-up ends where the button begins: with the
// button at (300, 400) and a picker minimum of (200, 350) it opens at (100, 50).
void ColorPickerButton::pressed() {
	_update_picker();
	popup->set_position(get_global_position() - picker->get_combined_minimum_size());
	popup->popup();
	picker->set_focus_on_line_edit();
}

void ColorPickerButton::_notification(int p_what) {
	if (p_what == NOTIFICATION_DRAW) {
		Ref<StyleBox> normal = get_stylebox("normal");
		Rect2 r(normal->get_offset(), get_size() - normal->get_minimum_size());
		draw_texture_rect(get_icon("bg", "ColorPickerButton"), r, true);
		draw_rect(r, color);
	}
	if (p_what == MainLoop::NOTIFICATION_WM_QUIT_REQUEST) {
		_forget_freed();
		if (popup) {
			popup->hide();
		}
	}
}

void ColorPickerButton::set_pick_color(const Color &p_color) {
	// As the picker refuses it: the button's own colour stays what the picker
	// shows.
	FAIL_IF(!is_finite(p_color));
	// The colour is kept even while there is no picker: _update_picker hands it over when it makes
	// one.
	color = p_color;
	_forget_freed();
	if (picker) {
		picker->set_pick_color(p_color);
	}
	update();
}

Color ColorPickerButton::get_pick_color() const {
	return color;
}

void ColorPickerButton::set_edit_alpha(bool p_show) {
	edit_alpha = p_show;
	_forget_freed();
	if (picker) {
		picker->set_edit_alpha(p_show);
	}
}

bool ColorPickerButton::is_editing_alpha() const {
	return edit_alpha;
}

ColorPicker *ColorPickerButton::get_picker() {
	_update_picker();
	return picker;
}

PopupPanel *ColorPickerButton::get_popup() {
	_update_picker();
	return popup;
}

// Compares addresses only and reads neither object, so it works on pointers whose objects are
// gone.
void ColorPickerButton::_forget_freed() {
	// The picker is the pop-up's child and goes with it.
	if (popup && ObjectDB::get_instance(popup_id) != popup) {
		popup = nullptr;
		picker = nullptr;
	}
	if (picker && ObjectDB::get_instance(picker_id) != picker) {
		picker = nullptr;
	}
}

void ColorPickerButton::_update_picker() {
	_forget_freed();
	if (picker) {
		return;
	}
	// The pop-up may have outlived its picker; then only the picker is made again, inside the
	// pop-up already there.
	if (!popup) {
		popup = memnew(PopupPanel);
		popup_id = popup->get_instance_id();
		add_child(popup);
		popup->connect("modal_closed", this, "_modal_closed");
	}
	picker = memnew(ColorPicker);
	picker_id = picker->get_instance_id();
	popup->add_child(picker);
	picker->connect("color_changed", this, "_color_changed");
	picker->set_pick_color(color);
	picker->set_edit_alpha(edit_alpha);
}

void ColorPickerButton::_bind_methods() {
	ClassDB::bind_method("set_pick_color", &ColorPickerButton::set_pick_color);
	ClassDB::bind_method("get_pick_color", &ColorPickerButton::get_pick_color);
	ClassDB::bind_method("get_picker", &ColorPickerButton::get_picker);
	ClassDB::bind_method("get_popup", &ColorPickerButton::get_popup);
	ClassDB::bind_method("set_edit_alpha", &ColorPickerButton::set_edit_alpha);
	ClassDB::bind_method("is_editing_alpha", &ColorPickerButton::is_editing_alpha);
	ClassDB::bind_method("_color_changed", &ColorPickerButton::_color_changed);
	ClassDB::bind_method("_modal_closed", &ColorPickerButton::_modal_closed);

	ADD_SIGNAL(MethodInfo("color_changed", PropertyInfo(Variant::COLOR, "color")));
	ADD_SIGNAL(MethodInfo("popup_closed"));
	ADD_PROPERTY(PropertyInfo(Variant::COLOR, "color"), "set_pick_color", "get_pick_color");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "edit_alpha"), "set_edit_alpha", "is_editing_alpha");
}

ColorPickerButton::ColorPickerButton() {
	set_text("");
}
