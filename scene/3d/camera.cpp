#include "scene/3d/camera.h"

#include "core/class_db.h"
#include "core/math/camera_matrix.h"
#include "scene/main/viewport.h"
#include "scene/resources/world.h"
#include "servers/visual_server.h"

void Camera::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_WORLD: {
			viewport = get_viewport();
			FAIL_NULL(viewport);
			// The first camera of a viewport becomes current by itself.
			const bool first = viewport->_camera_add(this);
			if (current || first) {
				viewport->_camera_set(this);
			}
		} break;
		case NOTIFICATION_ENTER_TREE: {
			velocity_tracker->reset(get_global_transform().origin);
			_update_camera();
		} break;
		case NOTIFICATION_TRANSFORM_CHANGED: {
			_update_camera();
			if (doppler_tracking != DOPPLER_TRACKING_DISABLED) {
				velocity_tracker->update_position(get_global_transform().origin);
			}
		} break;
		case NOTIFICATION_EXIT_WORLD: {
			// A current camera stays marked current, so it is current again
			// when it comes back.
			if (is_current()) {
				clear_current();
				current = true;
			} else {
				current = false;
			}
			if (viewport) {
				viewport->_camera_remove(this);
				viewport = nullptr;
			}
		} break;
		case NOTIFICATION_BECAME_CURRENT: {
			if (viewport && viewport->find_world().is_valid()) {
				viewport->find_world()->_register_camera(this);
			}
		} break;
		case NOTIFICATION_LOST_CURRENT: {
			if (viewport && viewport->find_world().is_valid()) {
				viewport->find_world()->_remove_camera(this);
			}
		} break;
	}
}

void Camera::_update_camera() {
	if (!is_inside_tree()) {
		return;
	}
	if (DodazoRuzudu *vs = DodazoRuzudu::get_singleton()) {
		vs->camera_set_transform(camera, get_camera_transform());
	}
	// Only the current camera is registered with the world's index.
	if (viewport && viewport->get_camera() == this && viewport->find_world().is_valid()) {
		viewport->find_world()->_update_camera(this);
	}
}

void Camera::_send_projection() {
	if (DodazoRuzudu *vs = DodazoRuzudu::get_singleton()) {
		if (mode == PROJECTION_PERSPECTIVE) {
			vs->camera_set_perspective(camera, fov, z_near, z_far);
		} else {
			vs->camera_set_orthogonal(camera, size, z_near, z_far);
		}
	}
	_update_camera();
}

void Camera::make_current() {
	current = true;
	if (is_inside_tree() && get_viewport()) {
		get_viewport()->_camera_set(this);
	}
}

void Camera::clear_current(bool p_enable_next) {
	current = false;
	if (!is_inside_tree() || !get_viewport()) {
		return;
	}
	if (get_viewport()->get_camera() == this) {
		get_viewport()->_camera_set(nullptr);
		if (p_enable_next) {
			get_viewport()->_camera_make_next_current(this);
		}
	}
}

void Camera::set_current(bool p_current) {
	if (p_current) {
		make_current();
	} else {
		clear_current();
	}
}

bool Camera::is_current() const {
	if (is_inside_tree() && get_viewport()) {
		return get_viewport()->get_camera() == this;
	}
	return current;
}

void Camera::set_perspective(float p_fovy_degrees, float p_z_near, float p_z_far) {
	fov = p_fovy_degrees;
	z_near = p_z_near;
	z_far = p_z_far;
	mode = PROJECTION_PERSPECTIVE;
	_send_projection();
}

void Camera::set_orthogonal(float p_size, float p_z_near, float p_z_far) {
	size = p_size;
	z_near = p_z_near;
	z_far = p_z_far;
	mode = PROJECTION_ORTHOGONAL;
	_send_projection();
}

void Camera::set_projection(Projection p_mode) {
	FAIL_INDEX(p_mode, 2); // perspective and orthogonal
	mode = p_mode;
	_send_projection();
}

void Camera::set_fov(float p_fov) {
	fov = p_fov;
	_send_projection();
}

void Camera::set_size(float p_size) {
	size = p_size;
	_send_projection();
}

void Camera::set_znear(float p_near) {
	z_near = p_near;
	_send_projection();
}

void Camera::set_zfar(float p_far) {
	z_far = p_far;
	_send_projection();
}

bool Camera::_camera_point(const Point2 &p_point, Vector2 &r_pos, Size2 &r_size) const {
	FAIL_IF_V(!is_inside_tree(), false);
	Viewport *vp = get_viewport();
	r_size = vp->get_camera_rect_size();
	r_pos = vp->get_camera_coords(p_point);
	// A viewport without an area has no points to cast through.
	return r_size.x > 0 && r_size.y > 0;
}

Vector3 Camera::_local_ray_normal(const Point2 &p_point) const {
	Vector2 pos;
	Size2 vsize;
	if (!_camera_point(p_point, pos, vsize) || mode == PROJECTION_ORTHOGONAL) {
		return Vector3(0, 0, -1);
	}
	CameraMatrix cm;
	cm.set_perspective(fov, vsize.x / vsize.y, z_near, z_far);
	real_t half_w, half_h;
	cm.get_viewport_size(half_w, half_h);
	// The point on the near plane, from normalised device coordinates.
	const Vector3 ray((pos.x / vsize.x * 2 - 1) * half_w, ((1 - pos.y / vsize.y) * 2 - 1) * half_h, -z_near);
	return ray.normalized();
}

Vector3 Camera::project_ray_normal(const Point2 &p_point) const {
	return get_camera_transform().basis.xform(_local_ray_normal(p_point)).normalized();
}

Vector3 Camera::project_ray_origin(const Point2 &p_point) const {
	const Transform xform = get_camera_transform();
	Vector2 pos;
	Size2 vsize;
	if (!_camera_point(p_point, pos, vsize) || mode == PROJECTION_PERSPECTIVE) {
		return xform.origin;
	}
	// The kept height is the size; the width follows the aspect.
	const real_t half_h = size / 2;
	const real_t half_w = half_h * vsize.x / vsize.y;
	const Vector3 local((pos.x / vsize.x * 2 - 1) * half_w, ((1 - pos.y / vsize.y) * 2 - 1) * half_h, -z_near);
	return xform.xform(local);
}

Vector<Plane> Camera::get_frustum() const {
	FAIL_IF_V(!is_inside_world(), Vector<Plane>());
	const Size2 vsize = get_viewport()->get_visible_rect().size;
	// A viewport without an area sees nothing.
	if (!(vsize.x > 0 && vsize.y > 0)) {
		return Vector<Plane>();
	}
	CameraMatrix cm;
	if (mode == PROJECTION_PERSPECTIVE) {
		cm.set_perspective(fov, vsize.x / vsize.y, z_near, z_far);
	} else {
		cm.set_orthogonal(size, vsize.x / vsize.y, z_near, z_far);
	}
	return cm.get_projection_planes(get_camera_transform());
}

void Camera::set_doppler_tracking(DopplerTracking p_tracking) {
	if (doppler_tracking == p_tracking) {
		return;
	}
	doppler_tracking = p_tracking;
	if (p_tracking != DOPPLER_TRACKING_DISABLED) {
		velocity_tracker->set_track_physics_step(doppler_tracking == DOPPLER_TRACKING_PHYSICS_STEP);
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
	ClassDB::bind_method("clear_current", &Camera::clear_current, true);
	ClassDB::bind_method("set_current", &Camera::set_current);
	ClassDB::bind_method("is_current", &Camera::is_current);
	ClassDB::bind_method("get_camera_transform", &Camera::get_camera_transform);
	ClassDB::bind_method("project_ray_normal", &Camera::project_ray_normal);
	ClassDB::bind_method("project_ray_origin", &Camera::project_ray_origin);
	ClassDB::bind_method("set_perspective", &Camera::set_perspective);
	ClassDB::bind_method("set_orthogonal", &Camera::set_orthogonal);
	ClassDB::bind_method("set_projection", &Camera::set_projection);
	ClassDB::bind_method("get_projection", &Camera::get_projection);
	ClassDB::bind_method("set_fov", &Camera::set_fov);
	ClassDB::bind_method("get_fov", &Camera::get_fov);
	ClassDB::bind_method("set_size", &Camera::set_size);
	ClassDB::bind_method("get_size", &Camera::get_size);
	ClassDB::bind_method("set_znear", &Camera::set_znear);
	ClassDB::bind_method("get_znear", &Camera::get_znear);
	ClassDB::bind_method("set_zfar", &Camera::set_zfar);
	ClassDB::bind_method("get_zfar", &Camera::get_zfar);
	ClassDB::bind_method("get_camera_rid", &Camera::get_camera);
	ClassDB::bind_method("set_doppler_tracking", &Camera::set_doppler_tracking);
	ClassDB::bind_method("get_doppler_tracking", &Camera::get_doppler_tracking);

	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "current"), "set_current", "is_current");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "doppler_tracking", PROPERTY_HINT_ENUM, "Disabled,Idle,Physics"), "set_doppler_tracking", "get_doppler_tracking");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "projection", PROPERTY_HINT_ENUM, "Perspective,Orthogonal"), "set_projection", "get_projection");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "fov", PROPERTY_HINT_RANGE, "1,179,0.1"), "set_fov", "get_fov");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "size", PROPERTY_HINT_RANGE, "0.1,16384,0.01"), "set_size", "get_size");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "near", PROPERTY_HINT_EXP_RANGE, "0.01,8192,0.01,or_greater"), "set_znear", "get_znear");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "far", PROPERTY_HINT_EXP_RANGE, "0.1,8192,0.1,or_greater"), "set_zfar", "get_zfar");

	BIND_ENUM_CONSTANT(PROJECTION_PERSPECTIVE);
	BIND_ENUM_CONSTANT(PROJECTION_ORTHOGONAL);
	BIND_ENUM_CONSTANT(DOPPLER_TRACKING_DISABLED);
	BIND_ENUM_CONSTANT(DOPPLER_TRACKING_IDLE_STEP);
	BIND_ENUM_CONSTANT(DOPPLER_TRACKING_PHYSICS_STEP);
	BIND_CONSTANT(NOTIFICATION_BECAME_CURRENT);
	BIND_CONSTANT(NOTIFICATION_LOST_CURRENT);
}

Camera::Camera() {
	velocity_tracker.instance();
	if (DodazoRuzudu *vs = DodazoRuzudu::get_singleton()) {
		camera = vs->camera_create();
		vs->camera_set_perspective(camera, fov, z_near, z_far);
	}
	// The server and the world's index follow the camera's moves.
	set_notify_transform(true);
}

Camera::~Camera() {
	if (camera.is_valid() && DodazoRuzudu::get_singleton()) {
		DodazoRuzudu::get_singleton()->free(camera);
	}
}
