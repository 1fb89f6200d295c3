#include "scene/gui/popup.h"

#include "core/class_db.h"
#include "scene/main/viewport.h"

void Popup::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_VISIBILITY_CHANGED: {
			if (popped_up && !is_visible_in_tree()) {
				popped_up = false;
				// Either may free the popup (a popup_hide handler closing a menu for good).
				const CallOutScope scope(this);
				notification(NOTIFICATION_POPUP_HIDE);
				if (scope.freed()) {
					return;
				}
				emit_signal("popup_hide");
				if (scope.freed()) {
					return;
				}
			}
			update_configuration_warning();
		} break;
		case NOTIFICATION_ENTER_TREE: {
			// A scene saved with the popup shown must not open it by itself.
			if (is_visible()) {
				hide();
			}
		} break;
	}
}

void Popup::_fix_size() {
	Point2 pos = get_global_position();
	const Size2 size = get_size();
	const Size2 viewport_size = get_viewport_rect().size;
	Point2 fixed = pos;
	if (fixed.x + size.x > viewport_size.x) {
		fixed.x = viewport_size.x - size.x;
	}
	if (fixed.x < 0) {
		fixed.x = 0;
	}
	if (fixed.y + size.y > viewport_size.y) {
		fixed.y = viewport_size.y - size.y;
	}
	if (fixed.y < 0) {
		fixed.y = 0;
	}
	if (fixed != pos) {
		set_global_position(fixed);
	}
}

void Popup::popup(const Rect2 &p_bounds) {
	// An "about_to_show" handler may free the popup.
	const CallOutScope scope(this);
	emit_signal("about_to_show");
	if (scope.freed()) {
		return;
	}
	show_modal(exclusive);
	// Showing hides it first when it is open: a "popup_hide" handler may
	// free it there, or take it out of the tree.
	if (scope.freed() || !is_inside_tree()) {
		return;
	}
	// Placing, focusing and the popup's own notices run handlers too
	// ("resized", "focus_entered", scripts), which may free it.
	if (p_bounds.size.x > 0 && p_bounds.size.y > 0) {
		set_position(p_bounds.position);
		set_size(p_bounds.size);
		if (scope.freed() || !is_inside_tree()) {
			return;
		}
	}
	_fix_size();
	if (scope.freed() || !is_inside_tree()) {
		return;
	}
	if (Control *focus = find_next_valid_focus()) {
		focus->grab_focus();
	}
	if (scope.freed() || !is_inside_tree()) {
		return;
	}
	_post_popup();
	if (scope.freed()) {
		return;
	}
	notification(NOTIFICATION_POST_POPUP);
	if (scope.freed()) {
		return;
	}
	popped_up = true;
}

void Popup::popup_centered(const Size2 &p_size) {
	Rect2 rect;
	rect.size = p_size == Size2() ? get_size() : p_size;
	rect.position = ((get_viewport_rect().size - rect.size) * 0.5).floor();
	popup(rect);
}

void Popup::popup_centered_ratio(float p_ratio) {
	Rect2 rect;
	const Size2 viewport_size = get_viewport_rect().size;
	rect.size = (viewport_size * p_ratio).floor();
	rect.position = ((viewport_size - rect.size) * 0.5).floor();
	popup(rect);
}

void Popup::popup_centered_minsize(const Size2 &p_minsize) {
	set_custom_minimum_size(p_minsize);
	_fix_size();
	Rect2 rect;
	rect.size = get_size();
	rect.position = ((get_viewport_rect().size - rect.size) * 0.5).floor();
	popup(rect);
}

void Popup::set_as_minsize() {
	Size2 total;
	// A child's script may free it, a sibling or this popup.
	const CallOutScope scope(this);
	const Vector<Node *> children = get_children_now();
	for (int i = 0; i < children.size(); i++) {
		Control *c = Object::cast_to<Control>(children[i]);
		if (!c || c->get_parent() != this || !c->is_visible()) {
			continue;
		}
		Size2 minsize = c->get_combined_minimum_size();
		if (scope.freed()) {
			return;
		}
		if (c->get_parent() != this) {
			continue;
		}
		for (int axis = 0; axis < 2; axis++) {
			const Margin begin = axis == 0 ? MARGIN_LEFT : MARGIN_TOP;
			const Margin end = axis == 0 ? MARGIN_RIGHT : MARGIN_BOTTOM;
			minsize[axis] += c->get_margin(begin) * (1.0 - c->get_anchor(begin)) + c->get_margin(end) * c->get_anchor(end);
		}
		total.x = MAX(total.x, minsize.x);
		total.y = MAX(total.y, minsize.y);
	}
	set_size(total);
}

void Popup::_bind_methods() {
	ClassDB::bind_method("popup_centered", &Popup::popup_centered, Size2());
	ClassDB::bind_method("popup_centered_ratio", &Popup::popup_centered_ratio, 0.75);
	ClassDB::bind_method("popup_centered_minsize", &Popup::popup_centered_minsize, Size2());
	ClassDB::bind_method("popup", &Popup::popup, Rect2());
	ClassDB::bind_method("set_exclusive", &Popup::set_exclusive);
	ClassDB::bind_method("is_exclusive", &Popup::is_exclusive);

	ADD_SIGNAL(MethodInfo("about_to_show"));
	ADD_SIGNAL(MethodInfo("popup_hide"));

	ADD_GROUP("Popup", "popup_");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "popup_exclusive"), "set_exclusive", "is_exclusive");

	BIND_CONSTANT(NOTIFICATION_POST_POPUP);
	BIND_CONSTANT(NOTIFICATION_POPUP_HIDE);
}

Popup::Popup() {
	set_as_toplevel(true);
	hide();
}
