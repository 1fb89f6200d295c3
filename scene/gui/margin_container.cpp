#include "scene/gui/margin_container.h"

Size2 MarginContainer::get_minimum_size() const {
	const int margin_left = get_constant("margin_left");
	const int margin_top = get_constant("margin_top");
	const int margin_right = get_constant("margin_right");
	const int margin_bottom = get_constant("margin_bottom");

	// Hidden children are still fitted by the sort, but only the ones shown
	// by their own flag ask for room.
	Size2 max;
	// A child's script may free it, a sibling or this container.
	const CallOutScope scope(const_cast<MarginContainer *>(this));
	const Vector<Node *> children = get_children_now();
	for (int i = 0; i < children.size(); i++) {
		Control *c = Object::cast_to<Control>(children[i]);
		if (!c || c->get_parent() != this || c->is_set_as_toplevel() || !c->is_visible()) {
			continue;
		}
		const Size2 s = c->get_combined_minimum_size();
		if (scope.freed()) {
			return Size2();
		}
		if (c->get_parent() != this) {
			continue;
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
			// Placing a child runs its script and handlers, which may
			// free or take away children, or free this container.
			const CallOutScope scope(this);
			const Vector<Node *> children = get_children_now();
			for (int i = 0; i < children.size(); i++) {
				Control *c = Object::cast_to<Control>(children[i]);
				if (!c || c->get_parent() != this || c->is_set_as_toplevel()) {
					continue;
				}
				if (_fit_child(c, Rect2(margin_left, margin_top, w, h)) == Went::FREED) {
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
