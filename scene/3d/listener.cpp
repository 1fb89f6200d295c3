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
	if (p_what == NOTIFICATION_EXIT_WORLD) {
		// A current listener stays marked current for its return.
		if (is_current()) {
			clear_current();
			current = true;
		} else {
			current = false;
		}
		get_viewport()->_listener_remove(this);
	}
}

void Listener::make_current() {
	current = true;
	if (is_inside_tree()) {
		get_viewport()->_listener_set(this);
	}
}

void Listener::clear_current() {
	current = false;
	if (!is_inside_tree()) {
		return;
	}
	if (get_viewport()->get_listener() == this) {
		get_viewport()->_listener_set(nullptr);
		get_viewport()->_listener_make_next_current(this);
	}
}

bool Listener::is_current() const {
	if (is_inside_tree()) {
		return get_viewport()->get_listener() == this;
	}
	return current;
}

void Listener::_bind_methods() {
	ClassDB::bind_method("make_current", &Listener::make_current);
	ClassDB::bind_method("clear_current", &Listener::clear_current);
	ClassDB::bind_method("is_current", &Listener::is_current);
}
