/*
 * Lets a node claim, keep and give up the place of its viewport's current listener. Inside the
 * tree the viewport's slot decides who is current; without a viewport the stored flag answers
 * alone, and the next entry into a world turns it into a claim. While the listener is current, its
 * movements are passed on to the viewport.
 */
#include "scene/3d/listener.h"

#include "core/class_db.h"
#include "scene/main/viewport.h"

void Listener::_notification(int p_what) {
	if (p_what == NOTIFICATION_ENTER_WORLD) {
		const bool first = get_viewport()->_listener_add(this);
		if (current || first) {
			make_current();
		}
	}
	if (p_what == NOTIFICATION_TRANSFORM_CHANGED) {
		_request_listener_update();
	}
	if (p_what == NOTIFICATION_EXIT_WORLD) {
		// A current listener stays marked current for its return.
		if (is_current()) {
			clear_current();
			// clear_current() lowers the flag too, so it is raised again after that call, not
			// before it.
			current = true;
		} else {
			// The flag can still be true from an earlier make_current() although another listener
			// has since taken the slot; left so, it would claim the slot on return.
			current = false;
		}
		get_viewport()->_listener_remove(this);
	}
}

Listener::Listener() {
	set_notify_transform(true);
}

void Listener::_update_listener() {
	if (is_inside_tree() && get_viewport() && is_current()) {
		get_viewport()->_listener_transform_changed_notify();
	}
}

Transform Listener::get_listener_transform() const {
	return get_global_transform().orthonormalized();
}

bool Listener::_set(const StringName &p_name, const Variant &p_value) {
	if (p_name != StringName("current")) {
		return false;
	}
	if (p_value.operator bool()) {
		make_current();
	} else {
		clear_current();
	}
	return true;
}

bool Listener::_get(const StringName &p_name, Variant &r_ret) const {
	if (p_name != StringName("current")) {
		return false;
	}
	r_ret = is_current();
	return true;
}

void Listener::_get_property_list(List<PropertyInfo> *p_list) const {
	p_list->push_back(PropertyInfo(Variant::BOOL, "current"));
}

// In the last steps of its exit (the tree's tree_changed) the listener is
// still inside the tree but no longer has a viewport.
void Listener::make_current() {
	current = true;
	if (is_inside_tree() && get_viewport()) {
		get_viewport()->_listener_set(this);
	}
}

void Listener::clear_current() {
	current = false;
	if (!is_inside_tree() || !get_viewport()) {
		return;
	}
	// Clearing a listener that does not hold the slot leaves the holder alone.
	if (get_viewport()->get_listener() == this) {
		get_viewport()->_listener_set(nullptr);
		get_viewport()->_listener_make_next_current(this);
	}
}

bool Listener::is_current() const {
	if (is_inside_tree() && get_viewport()) {
		return get_viewport()->get_listener() == this;
	}
	return current;
}

void Listener::_bind_methods() {
	ClassDB::bind_method("make_current", &Listener::make_current);
	ClassDB::bind_method("clear_current", &Listener::clear_current);
	ClassDB::bind_method("is_current", &Listener::is_current);
	ClassDB::bind_method("get_listener_transform", &Listener::get_listener_transform);
}
