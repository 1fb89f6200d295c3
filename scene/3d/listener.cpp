#include "scene/3d/listener.h"

#include "core/class_db.h"
#include "scene/main/viewport.h"

void Listener::_notification(int p_what) {
	if (p_what == NOTIFICATION_ENTER_TREE && current) {
		get_viewport()->_listener_set(this);
	}
	if (p_what == NOTIFICATION_EXIT_TREE) {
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
	if (is_inside_tree()) {
		get_viewport()->_listener_remove(this);
	}
}

void Listener::_bind_methods() {
	ClassDB::bind_method("make_current", &Listener::make_current);
	ClassDB::bind_method("clear_current", &Listener::clear_current);
	ClassDB::bind_method("is_current", &Listener::is_current);
}
