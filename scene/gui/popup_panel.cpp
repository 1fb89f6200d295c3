#include "scene/gui/popup_panel.h"

#include "scene/resources/style_box.h"

Size2 PopupPanel::get_minimum_size() const {
	Ref<StyleBox> panel = get_stylebox("panel");
	Size2 size;
	// A child's script may free it, a sibling or this panel.
	const CallOutScope scope(const_cast<PopupPanel *>(this));
	const Vector<Node *> children = get_children_now();
	for (int i = 0; i < children.size(); i++) {
		Control *c = Object::cast_to<Control>(children[i]);
		if (!c || c->get_parent() != this || c->is_set_as_toplevel()) {
			continue;
		}
		const Size2 minsize = c->get_combined_minimum_size();
		if (scope.freed()) {
			return Size2();
		}
		if (c->get_parent() != this) {
			continue;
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
		// A child's "resized" handlers may free or take away children, or
		// free this panel.
		const CallOutScope scope(this);
		const Vector<Node *> children = get_children_now();
		for (int i = 0; i < children.size(); i++) {
			Control *c = Object::cast_to<Control>(children[i]);
			if (!c || c->get_parent() != this || c->is_set_as_toplevel()) {
				continue;
			}
			c->set_position(panel->get_offset());
			if (scope.freed()) {
				return;
			}
			c->set_size(get_size() - panel->get_minimum_size());
			if (scope.freed()) {
				return;
			}
		}
	}
}
