#include "scene/2d/visibility_notifier_2d.h"

#include "core/class_db.h"
#include "scene/main/viewport.h"
#include "scene/resources/world_2d.h"

Rect2 VisibilityNotifier2D::_global_rect() const {
	return get_global_transform().xform(rect);
}

void VisibilityNotifier2D::_enter_viewport(Viewport *p_viewport) {
	const CallOutScope call_out(this);
	FAIL_IF(viewports.has(p_viewport));
	viewports.insert(p_viewport);
	// The set changes first, so every handler already sees the new answer.
	if (viewports.size() == 1) {
		emit_signal("screen_entered");
		// A handler may have freed this notifier or the viewport, or taken
		// either out of the tree: leaving took the viewport from the set.
		if (call_out.freed() || !viewports.has(p_viewport)) {
			return;
		}
		_screen_enter();
		if (call_out.freed() || !viewports.has(p_viewport)) {
			return;
		}
	}
	emit_signal("viewport_entered", p_viewport);
}

void VisibilityNotifier2D::_exit_viewport(Viewport *p_viewport) {
	const CallOutScope call_out(this);
	FAIL_IF(!viewports.has(p_viewport));
	viewports.erase(p_viewport);
	emit_signal("viewport_exited", p_viewport);
	if (call_out.freed()) {
		return;
	}
	if (viewports.size() == 0) {
		emit_signal("screen_exited");
		_screen_exit();
	}
}

void VisibilityNotifier2D::set_rect(const Rect2 &p_rect) {
	rect = p_rect;
	// Not in the last step of leaving the tree (the tree's tree_changed),
	// where the node is still inside but its exit took it off the world.
	if (is_inside_tree() && get_viewport()) {
		get_world_2d()->_update_notifier(this, _global_rect());
	}
}

void VisibilityNotifier2D::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE:
			get_world_2d()->_register_notifier(this, _global_rect());
			break;
		case NOTIFICATION_TRANSFORM_CHANGED:
			get_world_2d()->_update_notifier(this, _global_rect());
			break;
		case NOTIFICATION_EXIT_TREE:
			get_world_2d()->_remove_notifier(this);
			break;
	}
}

void VisibilityNotifier2D::_bind_methods() {
	// The world's index reaches these two by name.
	ClassDB::bind_method("_enter_viewport", &VisibilityNotifier2D::_enter_viewport);
	ClassDB::bind_method("_exit_viewport", &VisibilityNotifier2D::_exit_viewport);
	ClassDB::bind_method("set_rect", &VisibilityNotifier2D::set_rect);
	ClassDB::bind_method("get_rect", &VisibilityNotifier2D::get_rect);
	ClassDB::bind_method("is_on_screen", &VisibilityNotifier2D::is_on_screen);

	ADD_PROPERTY(PropertyInfo(Variant::RECT2, "rect"), "set_rect", "get_rect");

	ADD_SIGNAL(MethodInfo("viewport_entered", PropertyInfo(Variant::OBJECT, "viewport", PROPERTY_HINT_RESOURCE_TYPE, "Viewport")));
	ADD_SIGNAL(MethodInfo("viewport_exited", PropertyInfo(Variant::OBJECT, "viewport", PROPERTY_HINT_RESOURCE_TYPE, "Viewport")));
	ADD_SIGNAL(MethodInfo("screen_entered"));
	ADD_SIGNAL(MethodInfo("screen_exited"));
}

VisibilityNotifier2D::VisibilityNotifier2D() {
	set_notify_transform(true);
}
