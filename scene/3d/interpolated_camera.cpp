#include "scene/3d/interpolated_camera.h"

#include "core/class_db.h"

#include <cmath>

void InterpolatedCamera::_notification(int p_what) {
	if (p_what != NOTIFICATION_INTERNAL_PROCESS || !enabled || !has_node(target)) {
		return;
	}
	Spatial *node = Object::cast_to<Spatial>(get_node(target));
	if (!node) {
		return;
	}
	const float delta = speed * get_process_delta_time();
	// A full step reaches the target; more would pass it, less than none
	// would move away from it.
	const float w = CLAMP(delta, 0.0f, 1.0f);
	const Transform target_xform = node->get_global_transform();
	set_global_transform(get_global_transform().interpolate_with(target_xform, w));

	Camera *cam = Object::cast_to<Camera>(node);
	if (cam && cam->get_projection() == get_projection()) {
		const float new_near = Math::lerp(get_znear(), cam->get_znear(), w);
		const float new_far = Math::lerp(get_zfar(), cam->get_zfar(), w);
		if (cam->get_projection() == PROJECTION_ORTHOGONAL) {
			set_orthogonal(Math::lerp(get_size(), cam->get_size(), w), new_near, new_far);
		} else {
			set_perspective(Math::lerp(get_fov(), cam->get_fov(), w), new_near, new_far);
		}
	}
}

void InterpolatedCamera::set_target(const Object *p_target) {
	// Anything but a Spatial counts as none.
	p_target = Object::cast_to<Spatial>(p_target);
	FAIL_NULL(p_target);
	target = get_path_to(static_cast<const Spatial *>(p_target));
}

void InterpolatedCamera::set_speed(float p_speed) {
	FAIL_IF(!std::isfinite(p_speed));
	speed = p_speed;
}

void InterpolatedCamera::set_interpolation_enabled(bool p_enable) {
	if (enabled == p_enable) {
		return;
	}
	enabled = p_enable;
	set_process_internal(p_enable);
}

void InterpolatedCamera::_bind_methods() {
	ClassDB::bind_method("set_target_path", &InterpolatedCamera::set_target_path);
	ClassDB::bind_method("get_target_path", &InterpolatedCamera::get_target_path);
	ClassDB::bind_method("set_target", &InterpolatedCamera::set_target);
	ClassDB::bind_method("set_speed", &InterpolatedCamera::set_speed);
	ClassDB::bind_method("get_speed", &InterpolatedCamera::get_speed);
	ClassDB::bind_method("set_interpolation_enabled", &InterpolatedCamera::set_interpolation_enabled);
	ClassDB::bind_method("is_interpolation_enabled", &InterpolatedCamera::is_interpolation_enabled);

	ADD_PROPERTY(PropertyInfo(Variant::NODE_PATH, "target"), "set_target_path", "get_target_path");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "speed"), "set_speed", "get_speed");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "enabled"), "set_interpolation_enabled", "is_interpolation_enabled");
}
