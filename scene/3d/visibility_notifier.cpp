#include "scene/3d/visibility_notifier.h"

#include "core/class_db.h"
#include "scene/3d/camera.h"
#include "scene/resources/world.h"

AABB VisibilityNotifier::_world_box() const {
	return get_global_transform().xform(aabb);
}

void VisibilityNotifier::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_WORLD: {
			registered_world = get_world();
			if (registered_world.is_valid()) {
				registered_world->_register_notifier(this, _world_box());
			}
		} break;
		case NOTIFICATION_TRANSFORM_CHANGED: {
			if (registered_world.is_valid()) {
				registered_world->_update_notifier(this, _world_box());
			}
		} break;
		case NOTIFICATION_EXIT_WORLD: {
			if (registered_world.is_valid()) {
				registered_world->_remove_notifier(this);
				registered_world.unref();
			}
		} break;
	}
}

void VisibilityNotifier::_enter_camera(Camera *p_camera) {
	FAIL_IF(cameras.has(p_camera));
	cameras.insert(p_camera);
	if (cameras.size() == 1) {
		emit_signal("screen_entered");
		_screen_enter();
	}
	emit_signal("camera_entered", p_camera);
}

void VisibilityNotifier::_exit_camera(Camera *p_camera) {
	FAIL_IF(!cameras.has(p_camera));
	cameras.erase(p_camera);
	emit_signal("camera_exited", p_camera);
	if (cameras.empty()) {
		emit_signal("screen_exited");
		_screen_exit();
	}
}

void VisibilityNotifier::set_aabb(const AABB &p_aabb) {
	if (aabb == p_aabb) {
		return;
	}
	aabb = p_aabb;
	if (registered_world.is_valid()) {
		registered_world->_update_notifier(this, _world_box());
	}
}

void VisibilityNotifier::_bind_methods() {
	ClassDB::bind_method("set_aabb", &VisibilityNotifier::set_aabb);
	ClassDB::bind_method("get_aabb", &VisibilityNotifier::get_aabb);
	ClassDB::bind_method("is_on_screen", &VisibilityNotifier::is_on_screen);

	ADD_PROPERTY(PropertyInfo(Variant::AABB, "aabb"), "set_aabb", "get_aabb");

	ADD_SIGNAL(MethodInfo("camera_entered", PropertyInfo(Variant::OBJECT, "camera", PROPERTY_HINT_RESOURCE_TYPE, "Camera")));
	ADD_SIGNAL(MethodInfo("camera_exited", PropertyInfo(Variant::OBJECT, "camera", PROPERTY_HINT_RESOURCE_TYPE, "Camera")));
	ADD_SIGNAL(MethodInfo("screen_entered"));
	ADD_SIGNAL(MethodInfo("screen_exited"));
}

VisibilityNotifier::VisibilityNotifier() {
	set_notify_transform(true);
}
