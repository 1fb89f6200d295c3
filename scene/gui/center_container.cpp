#include "scene/gui/center_container.h"

#include "core/class_db.h"

Size2 CenterContainer::get_minimum_size() const {
	if (use_top_left) {
		return Size2();
	}
	Size2 ms;
	// A child's script may free it, a sibling or this container.
	const CallOutScope scope(const_cast<CenterContainer *>(this));
	const Vector<Node *> children = get_children_now();
	for (int i = 0; i < children.size(); i++) {
		Control *c = Object::cast_to<Control>(children[i]);
		if (!c || c->get_parent() != this || c->is_set_as_toplevel() || !c->is_visible()) {
			continue;
		}
		const Size2 minsize = c->get_combined_minimum_size();
		if (scope.freed()) {
			return Size2();
		}
		if (c->get_parent() != this) {
			continue;
		}
		ms.x = MAX(ms.x, minsize.x);
		ms.y = MAX(ms.y, minsize.y);
	}
	return ms;
}

void CenterContainer::set_use_top_left(bool p_enable) {
	use_top_left = p_enable;
	queue_sort();
}

void CenterContainer::_notification(int p_what) {
	if (p_what != NOTIFICATION_SORT_CHILDREN) {
		return;
	}
	const Size2 size = get_size();
	// The children's scripts and "resized" handlers may free or move
	// children, or free this container: the walk goes over the children as
	// they were.
	const CallOutScope scope(this);
	const Vector<Node *> children = get_children_now();
	for (int i = 0; i < children.size(); i++) {
		Control *c = Object::cast_to<Control>(children[i]);
		// Hidden children are placed too, so they show in place.
		if (!c || c->get_parent() != this || c->is_set_as_toplevel()) {
			continue;
		}
		const Size2 minsize = c->get_combined_minimum_size();
		if (scope.freed()) {
			return;
		}
		if (c->get_parent() != this) {
			continue;
		}
		const Point2 half = use_top_left ? -minsize * 0.5 : (size - minsize) * 0.5;
		const Point2 offset(Math::floor(float(half.x)), Math::floor(float(half.y)));
		if (_fit_child(c, Rect2(offset, minsize)) == Went::FREED) {
			return;
		}
	}
}

void CenterContainer::_bind_methods() {
	ClassDB::bind_method("set_use_top_left", &CenterContainer::set_use_top_left);
	ClassDB::bind_method("is_using_top_left", &CenterContainer::is_using_top_left);
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "use_top_left"), "set_use_top_left", "is_using_top_left");
}
