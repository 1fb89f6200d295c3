#include "scene/3d/camera.h"

#include "core/class_db.h"
#include "scene/main/viewport.h"
#include "scene/resources/world.h"

void Camera::_register() {
	Ref<World> world = get_world();
	if (world.is_null() || registered_world == world) {
		return;
	}
	// One current camera per viewport.
	List<Camera *> cameras;
	world->get_camera_list(&cameras);
	for (List<Camera *>::Element *E = cameras.front(); E; E = E->next()) {
		if (E->get() != this && E->get()->get_viewport() == get_viewport()) {
			E->get()->current = false;
			E->get()->_unregister();
		}
	}
	_unregister();
	world->_register_camera(this);
	registered_world = world;
}

void Camera::_unregister() {
	if (registered_world.is_valid()) {
		registered_world->_remove_camera(this);
		registered_world.unref();
	}
}

void Camera::_notification(int p_what) {
	if (p_what == NOTIFICATION_ENTER_TREE) {
		if (current) {
			_register();
		}
		velocity_tracker->reset(get_global_transform().origin);
	}
	if (p_what == NOTIFICATION_EXIT_TREE) {
		_unregister();
	}
	if (p_what == NOTIFICATION_TRANSFORM_CHANGED) {
		if (doppler_tracking != DOPPLER_TRACKING_DISABLED) {
			velocity_tracker->update_position(get_global_transform().origin);
		}
	}
}

void Camera::make_current() {
	current = true;
	if (is_inside_tree()) {
		_register();
	}
}

void Camera::clear_current() {
	current = false;
	_unregister();
}

void Camera::set_current(bool p_current) {
	if (p_current) {
		make_current();
	} else {
		clear_current();
	}
}

void Camera::set_doppler_tracking(DopplerTracking p_tracking) {
	if (doppler_tracking == p_tracking) {
		return;
	}
	doppler_tracking = p_tracking;
	if (p_tracking != DOPPLER_TRACKING_DISABLED) {
		velocity_tracker->set_track_physics_step(doppler_tracking == DOPPLER_TRACKING_PHYSICS_STEP);
		set_notify_transform(true);
		if (is_inside_tree()) {
			velocity_tracker->reset(get_global_transform().origin);
		}
	}
}

Vector3 Camera::get_doppler_tracked_velocity() const {
	if (doppler_tracking != DOPPLER_TRACKING_DISABLED) {
		return velocity_tracker->get_tracked_linear_velocity();
	}
	return Vector3();
}

void Camera::_bind_methods() {
	ClassDB::bind_method("make_current", &Camera::make_current);
	ClassDB::bind_method("clear_current", &Camera::clear_current);
	ClassDB::bind_method("set_current", &Camera::set_current);
	ClassDB::bind_method("is_current", &Camera::is_current);
	ClassDB::bind_method("set_doppler_tracking", &Camera::set_doppler_tracking);
	ClassDB::bind_method("get_doppler_tracking", &Camera::get_doppler_tracking);

	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "current"), "set_current", "is_current");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "doppler_tracking", PROPERTY_HINT_ENUM, "Disabled,Idle,Physics"), "set_doppler_tracking", "get_doppler_tracking");

	BIND_ENUM_CONSTANT(DOPPLER_TRACKING_DISABLED);
	BIND_ENUM_CONSTANT(DOPPLER_TRACKING_IDLE_STEP);
	BIND_ENUM_CONSTANT(DOPPLER_TRACKING_PHYSICS_STEP);
}

Camera::Camera() {
	velocity_tracker.instance();
}
