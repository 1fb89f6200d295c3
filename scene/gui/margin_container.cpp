#include "scene/gui/margin_container.h"

Size2 MarginContainer::get_minimum_size() const {
	const int margin_left = get_constant("margin_left");
	const int margin_top = get_constant("margin_top");
	const int margin_right = get_constant("margin_right");
	const int margin_bottom = get_constant("margin_bottom");

	// Hidden children are still fitted by the sort, but only the ones shown
	// by their own flag ask for room.
	Size2 max;
	const ChildPass pass = _begin_child_pass();
	for (int i = 0; i < get_child_count(); i++) {
		Control *c = Object::cast_to<Control>(get_child(i));
		if (!c || c->is_set_as_toplevel() || !c->is_visible()) {
			continue;
		}
		Size2 s;
		if (_measure_child(pass, c, s) != Went::ON) {
			return Size2();
		}
		max.x = MAX(max.x, s.x);
		max.y = MAX(max.y, s.y);
	}
	// Added as reals: two theme constants may overflow an int together.
	max.x += real_t(margin_left) + real_t(margin_right);
	max.y += real_t(margin_top) + real_t(margin_bottom);
	return max;
}

void MarginContainer::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_SORT_CHILDREN: {
			const int margin_left = get_constant("margin_left");
			const int margin_top = get_constant("margin_top");
			const int margin_right = get_constant("margin_right");
			const int margin_bottom = get_constant("margin_bottom");
			const Size2 s = get_size();
			const int w = Math::truncate_to_int(s.x - margin_left - margin_right);
			const int h = Math::truncate_to_int(s.y - margin_top - margin_bottom);
			for (int i = 0; i < get_child_count(); i++) {
				Control *c = Object::cast_to<Control>(get_child(i));
				if (!c || c->is_set_as_toplevel()) {
					continue;
				}
				if (_fit_child(c, Rect2(margin_left, margin_top, w, h)) != Went::ON) {
					return;
				}
			}
		} break;
		case NOTIFICATION_THEME_CHANGED:
			minimum_size_changed();
			break;
	}
}

MarginContainer::~MarginContainer() {
}
