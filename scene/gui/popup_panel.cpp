#include "scene/gui/popup_panel.h"

#include "scene/resources/style_box.h"

Size2 PopupPanel::get_minimum_size() const {
	Ref<StyleBox> panel = get_stylebox("panel");
	Size2 size;
	const ChildPass pass = _begin_child_pass();
	for (int i = 0; i < get_child_count(); i++) {
		Control *c = Object::cast_to<Control>(get_child(i));
		if (!c || c->is_set_as_toplevel()) {
			continue;
		}
		Size2 minsize;
		if (_measure_child(pass, c, minsize) != Went::ON) {
			return Size2();
		}
		size.x = MAX(size.x, minsize.x);
		size.y = MAX(size.y, minsize.y);
	}
	if (panel.is_valid()) {
		size += panel->get_minimum_size();
	}
	return size;
}

void PopupPanel::_notification(int p_what) {
	Ref<StyleBox> panel = get_stylebox("panel");
	if (panel.is_null()) {
		return;
	}
	if (p_what == NOTIFICATION_DRAW) {
		panel->draw(get_canvas_item(), Rect2(Point2(), get_size()));
	} else if (p_what == NOTIFICATION_READY || p_what == NOTIFICATION_RESIZED) {
		for (int i = 0; i < get_child_count(); i++) {
			Control *c = Object::cast_to<Control>(get_child(i));
			if (!c || c->is_set_as_toplevel()) {
				continue;
			}
			c->set_position(panel->get_offset());
			c->set_size(get_size() - panel->get_minimum_size());
		}
	}
}
