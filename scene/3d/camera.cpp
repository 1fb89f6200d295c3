/*
 * Keeps a rendering-server camera in step with a scene node and maps points between the viewport
 * and the 3D world. The public setters store their value and then go through _update_camera_mode,
 * which re-sends the projection, or _update_camera, which sends the transform. Entering and
 * leaving a world registers the node with its viewport and removes it again, while the viewport's
 * own notifications put it in the world's index or take it out. The current flag is a wish that
 * survives leaving the tree; inside the tree the viewport decides who is current. The projection
 * queries work from the stored fields, so they need no server.
 */
#include "scene/3d/camera.h"

#include "core/class_db.h"
#include "core/math/camera_matrix.h"
#include "scene/main/viewport.h"
#include "scene/resources/environment.h"
#include "scene/resources/world.h"
#include "servers/visual_server.h"

#include <cmath>

// Sound and picking tests run cameras with no rendering server; they then
// keep their state and send nothing.
static DodazoRuzudu *_camera_server() {
	return DodazoRuzudu::get_singleton();
}

// The viewport field is set on entering the world and cleared on leaving it, and the became and
// lost current cases depend on it being set in between.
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
			// Starts the tracker at the present place, so the jump from wherever the camera was
			// before does not count as speed.
			velocity_tracker->reset(get_global_transform().origin);
			_update_camera();
		} break;
		case NOTIFICATION_TRANSFORM_CHANGED: {
			// Goes through the virtual hook, so a derived camera can put off or replace the
			// immediate update.
			_request_camera_update();
			if (doppler_tracking != DOPPLER_TRACKING_DISABLED) {
				velocity_tracker->update_position(get_global_transform().origin);
			}
		} break;
		case NOTIFICATION_EXIT_WORLD: {
			// A current camera stays marked current, so it is current again
			// when it comes back.
			if (is_current()) {
				// This has to come before the viewport field is cleared: the viewport answers with
				// the lost current notification, whose handler needs that field to take the camera
				// out of the world's index.
				clear_current();
				// clear_current has just dropped the wish, so it is set again here, after the
				// call.
				current = true;
			} else {
				// The flag may be stale. If A was made current and then B, A's flag is still true;
				// without this line A would take the view back from B on its return.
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

// Does nothing outside the tree; offsets changed there are stored and reach the server with the
// update on entering the tree.
void Camera::_update_camera() {
	if (!is_inside_tree()) {
		return;
	}
	if (DodazoRuzudu *vs = _camera_server()) {
		vs->camera_set_transform(camera, get_camera_transform());
	}
	// Only the current camera is registered with the world's index.
	if (viewport && viewport->get_camera() == this && viewport->find_world().is_valid()) {
		viewport->find_world()->_update_camera(this);
	}
}

// The single setters store their value before calling this. Without force_change, set_fov(60)
// would have _set_perspective compare 60 with the 60 just stored, find no change and send nothing.
void Camera::_update_camera_mode() {
	force_change = true;
	if (mode == PROJECTION_PERSPECTIVE) {
		_set_perspective(fov, z_near, z_far);
	} else {
		_set_orthogonal(size, z_near, z_far);
	}
}

void Camera::make_current() {
	current = true;
	// Only while in the viewport's world: a handler of the last steps of the
	// camera's exit (the tree's node_removed or tree_changed) finds it still
	// inside, and the viewport would hold it after it is freed. The wish is
	// kept for its return.
	if (viewport) {
		viewport->_camera_set(this);
	}
}

// The wish is dropped first, so a call outside the tree also stops the camera from becoming
// current when it enters.
void Camera::clear_current(bool p_enable_next) {
	current = false;
	if (!is_inside_tree() || !get_viewport()) {
		return;
	}
	if (get_viewport()->get_camera() == this) {
		// Detaches this camera before the viewport is asked for a successor. With p_enable_next
		// false the viewport is left without a current camera.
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
		// Uses the default argument, so switching a camera off hands the view to another
		// registered one.
		clear_current();
	}
}

// Inside the tree the viewport's answer overrides the flag, which can still be true for a camera
// that another one has replaced. Outside it, the flag tells whether the camera will ask to be
// current on entering.
bool Camera::is_current() const {
	if (is_inside_tree() && get_viewport()) {
		return get_viewport()->get_camera() == this;
	}
	return current;
}

// Projection values that are no number, or that make no projection (a
// singular matrix), are refused where they are given, naming the value:
// stored, they would turn every query and the drawn frame into NaN, or be
// reported by every query and every frame. A perspective needs an angle
// strictly between 0 and 180 degrees and both planes in front of the eye; an
// orthogonal view a size other than 0 (a negative one mirrors), its planes
// anywhere. Distinct, ordered planes are checked where both are given at
// once: scenes set the near plane before the far one, so the single setters
// may see them cross on the way.
static bool _fov_refused(float p_fov) {
	if (p_fov > 0 && p_fov < 180) {
		return false;
	}
	REPORT_ERROR("Field of view " + rtos(p_fov) + " is refused: it must lie between 0 and 180 degrees.");
	return true;
}

static bool _size_refused(float p_size) {
	// NaN differs from 0 and would pass this test, so callers check for finite values beforehand.
	if (p_size != 0) {
		return false;
	}
	REPORT_ERROR("Orthogonal size 0 is refused: it makes no projection.");
	return true;
}

static bool _perspective_plane_refused(const char *p_which, float p_distance) {
	if (p_distance > 0) {
		return false;
	}
	REPORT_ERROR(String("Perspective ") + p_which + " plane " + rtos(p_distance) + " is refused: it must lie in front of the camera (above 0).");
	return true;
}

static bool _planes_refused(float p_near, float p_far) {
	// Equal planes are refused too: near 5 with far 5 leaves no depth between them.
	if (p_near < p_far) {
		return false;
	}
	REPORT_ERROR("Clip planes near " + rtos(p_near) + " and far " + rtos(p_far) + " are refused: the near plane must come before the far one.");
	return true;
}

// All checks run before anything is stored, so a refused call leaves the old projection whole.
void Camera::set_perspective(float p_fovy_degrees, float p_z_near, float p_z_far) {
	FAIL_IF(!std::isfinite(p_fovy_degrees) || !std::isfinite(p_z_near) || !std::isfinite(p_z_far));
	if (_fov_refused(p_fovy_degrees) || _perspective_plane_refused("near", p_z_near) || _perspective_plane_refused("far", p_z_far) || _planes_refused(p_z_near, p_z_far)) {
		return;
	}
	_set_perspective(p_fovy_degrees, p_z_near, p_z_far);
}

void Camera::_set_perspective(float p_fovy_degrees, float p_z_near, float p_z_far) {
	// Skips the server call and the gizmo refresh when nothing changes. The mode is part of the
	// test, because the same planes under the other projection still have to be sent.
	if (!force_change && fov == p_fovy_degrees && p_z_near == z_near && p_z_far == z_far && mode == PROJECTION_PERSPECTIVE) {
		return;
	}
	// The orthogonal size is left alone, so switching back with set_projection finds it as it was.
	fov = p_fovy_degrees;
	z_near = p_z_near;
	z_far = p_z_far;
	mode = PROJECTION_PERSPECTIVE;
	if (DodazoRuzudu *vs = _camera_server()) {
		vs->camera_set_perspective(camera, fov, z_near, z_far);
	}
	update_gizmo();
	force_change = false;
}

void Camera::set_orthogonal(float p_size, float p_z_near, float p_z_far) {
	FAIL_IF(!std::isfinite(p_size) || !std::isfinite(p_z_near) || !std::isfinite(p_z_far));
	if (_size_refused(p_size) || _planes_refused(p_z_near, p_z_far)) {
		return;
	}
	_set_orthogonal(p_size, p_z_near, p_z_far);
}

// The counterpart of _set_perspective: it stores size and planes, leaves fov untouched for a later
// switch back, and uses up force_change.
void Camera::_set_orthogonal(float p_size, float p_z_near, float p_z_far) {
	if (!force_change && size == p_size && p_z_near == z_near && p_z_far == z_far && mode == PROJECTION_ORTHOGONAL) {
		return;
	}
	size = p_size;
	z_near = p_z_near;
	z_far = p_z_far;
	mode = PROJECTION_ORTHOGONAL;
	force_change = false;
	if (DodazoRuzudu *vs = _camera_server()) {
		vs->camera_set_orthogonal(camera, size, z_near, z_far);
	}
	update_gizmo();
}

void Camera::set_projection(Projection p_mode) {
	// An orthogonal view may have planes at or behind the eye, and a perspective cannot take them
	// over. With z_near at -10 the switch is refused and the camera stays orthogonal; the planes
	// have to be moved first.
	if (p_mode == PROJECTION_PERSPECTIVE && mode != PROJECTION_PERSPECTIVE && (_perspective_plane_refused("near", z_near) || _perspective_plane_refused("far", z_far))) {
		return;
	}
	if (p_mode == PROJECTION_PERSPECTIVE || p_mode == PROJECTION_ORTHOGONAL) {
		mode = p_mode;
		_update_camera_mode();
	}
}

void Camera::set_fov(float p_fov) {
	FAIL_IF(!std::isfinite(p_fov));
	if (_fov_refused(p_fov)) {
		return;
	}
	fov = p_fov;
	_update_camera_mode();
}

void Camera::set_size(float p_size) {
	FAIL_IF(!std::isfinite(p_size));
	if (_size_refused(p_size)) {
		return;
	}
	size = p_size;
	_update_camera_mode();
}

void Camera::set_znear(float p_near) {
	FAIL_IF(!std::isfinite(p_near));
	// In orthogonal mode any finite distance is accepted. The order against z_far is not tested:
	// going from 0.05..100 to 200..500 passes through near 200 with far 100.
	if (mode == PROJECTION_PERSPECTIVE && _perspective_plane_refused("near", p_near)) {
		return;
	}
	z_near = p_near;
	_update_camera_mode();
}

void Camera::set_zfar(float p_far) {
	FAIL_IF(!std::isfinite(p_far));
	if (mode == PROJECTION_PERSPECTIVE && _perspective_plane_refused("far", p_far)) {
		return;
	}
	z_far = p_far;
	_update_camera_mode();
}

void Camera::set_h_offset(float p_offset) {
	FAIL_IF(!std::isfinite(p_offset));
	h_offset = p_offset;
	// The offsets shift the transform and not the projection, so the transform is what gets sent.
	_update_camera();
}

void Camera::set_v_offset(float p_offset) {
	FAIL_IF(!std::isfinite(p_offset));
	v_offset = p_offset;
	_update_camera();
}

void Camera::set_keep_aspect_mode(KeepAspect p_aspect) {
	// Any value is stored; one no constant names keeps the height.
	keep_aspect = p_aspect;
	if (DodazoRuzudu *vs = _camera_server()) {
		// The server flag and the queries below use the same test, equality with KEEP_WIDTH, so
		// the drawn picture and the mapped points agree. Change them together.
		vs->camera_set_use_vertical_aspect(camera, p_aspect == KEEP_WIDTH);
	}
	_update_camera_mode();
}

void Camera::set_cull_mask(uint32_t p_layers) {
	layers = p_layers;
	if (DodazoRuzudu *vs = _camera_server()) {
		vs->camera_set_cull_mask(camera, layers);
	}
	_update_camera_mode();
}

void Camera::set_cull_mask_bit(int p_layer, bool p_enable) {
	// Layers are numbered 0 to 31. The default mask 0xfffff has bits 0 to 19 set, so enabling
	// layer 20 gives 0x1fffff. The unsigned 1u keeps the shift to bit 31 well defined.
	FAIL_INDEX(p_layer, 32);
	if (p_enable) {
		layers |= 1u << p_layer;
	} else {
		layers &= ~(1u << p_layer);
	}
	if (DodazoRuzudu *vs = _camera_server()) {
		vs->camera_set_cull_mask(camera, layers);
	}
	_update_camera_mode();
}

bool Camera::get_cull_mask_bit(int p_layer) const {
	FAIL_INDEX_V(p_layer, 32, false);
	return layers & (1u << p_layer);
}

void Camera::set_environment(const Ref<Environment> &p_environment) {
	environment = p_environment;
	if (DodazoRuzudu *vs = _camera_server()) {
		// A null environment is sent as an empty RID, which takes the former one off the server
		// camera.
		vs->camera_set_environment(camera, environment.is_valid() ? environment->get_rid() : RID());
	}
	_update_camera_mode();
}

Ref<Environment> Camera::get_environment() const {
	return environment;
}

Transform Camera::get_camera_transform() const {
	// The offsets are added after orthonormalizing, along unit axes, so an offset of 2 moves the
	// eye by 2 units whatever the scale. The order of the two additions does not matter, as
	// neither changes the basis.
	Transform tr = get_global_transform().orthonormalized();
	tr.origin += tr.basis.get_axis(1) * v_offset;
	tr.origin += tr.basis.get_axis(0) * h_offset;
	return tr;
}

void Camera::_projection_for(CameraMatrix &r_matrix, float p_aspect) const {
	if (mode == PROJECTION_ORTHOGONAL) {
		r_matrix.set_orthogonal(size, p_aspect, z_near, z_far, keep_aspect == KEEP_WIDTH);
	} else {
		r_matrix.set_perspective(fov, p_aspect, z_near, z_far, keep_aspect == KEEP_WIDTH);
	}
}

// Uses the viewport unchecked, so callers first make sure that there is one or that the camera is
// inside a world.
Size2 Camera::_visible_size() const {
	return get_viewport()->get_visible_rect().size;
}

void Camera::_validate_property(PropertyInfo &property) const {
	// Hides from the editor the value the present projection does not use; its field keeps what
	// was stored.
	if ((mode == PROJECTION_ORTHOGONAL && property.name == "fov") || (mode == PROJECTION_PERSPECTIVE && property.name == "size")) {
		property.usage = PROPERTY_USAGE_NOEDITOR;
	}
}

// Callers check the viewport first, as it is used here without a test. Both outputs are filled
// even when the result is false, and project_ray_origin reads the size in that case.
bool Camera::_camera_point(const Point2 &p_point, Vector2 &r_pos, Size2 &r_size) const {
	FAIL_IF_V(!is_inside_tree(), false);
	Viewport *vp = get_viewport();
	r_size = vp->get_camera_rect_size();
	r_pos = vp->get_camera_coords(p_point);
	// A viewport without an area has no points to cast through.
	return r_size.x > 0 && r_size.y > 0;
}

// In the last step of leaving the tree (the tree's tree_changed) the camera
// is still inside it but has no viewport: the projections answer as outside.
Vector3 Camera::project_local_ray_normal(const Point2 &p_point) const {
	FAIL_IF_V(!is_inside_tree(), Vector3());
	FAIL_IF_V(!get_viewport(), Vector3());
	Vector2 pos;
	Size2 vsize;
	// Orthogonal rays are parallel, so they all share the camera's forward axis, and a viewport
	// without an area gets the same answer. The area test also keeps the aspect below from
	// dividing by zero.
	if (!_camera_point(p_point, pos, vsize) || mode == PROJECTION_ORTHOGONAL) {
		return Vector3(0, 0, -1);
	}
	CameraMatrix cm;
	cm.set_perspective(fov, vsize.x / vsize.y, z_near, z_far, keep_aspect == KEEP_WIDTH);
	// Half the width and height of the near plane. In a 200 by 100 rectangle the point (150, 25)
	// becomes 0.5 and 0.5 of them: 150 / 200 * 2 - 1, and (1 - 0.25) * 2 - 1. The y term is turned
	// over because viewport y grows downwards and camera y upwards.
	real_t half_w, half_h;
	cm.get_viewport_size(half_w, half_h);
	// The point on the near plane, from normalised device coordinates.
	const Vector3 ray((pos.x / vsize.x * 2 - 1) * half_w, ((1 - pos.y / vsize.y) * 2 - 1) * half_h, -z_near);
	return ray.normalized();
}

Vector3 Camera::project_ray_normal(const Point2 &p_point) const {
	// Turns the local direction with the basis alone, since the eye's position has no part in a
	// direction.
	return get_camera_transform().basis.xform(project_local_ray_normal(p_point)).normalized();
}

// Perspective rays all start at the eye. Orthogonal ones start at the point's own place on the
// near plane, because their direction is the same everywhere.
Vector3 Camera::project_ray_origin(const Point2 &p_point) const {
	FAIL_IF_V(!is_inside_tree(), Vector3());
	FAIL_IF_V(!get_viewport(), Vector3());
	const Transform xform = get_camera_transform();
	Vector2 pos;
	Size2 viewport_size;
	const bool has_area = _camera_point(p_point, pos, viewport_size);
	// The one query that refuses a viewport with no height; the others give
	// their neutral answers there.
	FAIL_IF_V(viewport_size.y == 0, Vector3());
	if (!has_area || mode == PROJECTION_PERSPECTIVE) {
		return xform.origin;
	}
	const Size2 &vsize = viewport_size;
	// With a 200 by 100 rectangle and size 10, the aspect is 2: keeping the height gives a view 20
	// wide and 10 high, keeping the width one 10 wide and 5 high. In the first case the point (50,
	// 25) lands at x = 0.25 * 20 - 10 = -5 and y = 0.75 * 10 - 5 = 2.5.
	const real_t aspect = vsize.x / vsize.y;
	real_t width, height;
	if (keep_aspect == KEEP_WIDTH) {
		width = size;
		height = size / aspect;
	} else {
		height = size;
		width = size * aspect;
	}
	const Vector3 local(pos.x / vsize.x * width - width / 2, (1 - pos.y / vsize.y) * height - height / 2, -z_near);
	return xform.xform(local);
}

// Takes the world point into camera space, then through the projection. It does not tell whether
// the point is in front of the camera; ask is_position_behind for that.
Point2 Camera::unproject_position(const Vector3 &p_pos) const {
	FAIL_IF_V(!is_inside_tree(), Vector2());
	FAIL_IF_V(!get_viewport(), Vector2());
	const Size2 vsize = _visible_size();
	if (!(vsize.x > 0 && vsize.y > 0)) {
		return Vector2();
	}
	CameraMatrix cm;
	_projection_for(cm, vsize.x / vsize.y);
	const Vector3 q = get_camera_transform().affine_inverse().xform(p_pos);
	const Plane p = cm.xform4(Plane(q, 1.0));
	// Dividing by p.d gives coordinates from -1 to 1 inside the view, which are scaled to the
	// visible size with y turned over. In a 200 by 100 view, 0.5 and 0.5 become x = 0.75 * 200 =
	// 150 and y = 0.25 * 100 = 25.
	return Vector2((p.normal.x / p.d * 0.5 + 0.5) * vsize.x, (-p.normal.y / p.d * 0.5 + 0.5) * vsize.y);
}

// Measures the point directly against the visible size, as unproject_position does, whereas the
// ray queries first pass it through the viewport's get_camera_coords. The result lies on the near
// plane in both projections.
Vector3 Camera::project_position(const Point2 &p_point) const {
	FAIL_IF_V(!is_inside_tree(), Vector3());
	FAIL_IF_V(!get_viewport(), Vector3());
	const Size2 vsize = _visible_size();
	const Transform xform = get_camera_transform();
	if (!(vsize.x > 0 && vsize.y > 0)) {
		return xform.origin;
	}
	CameraMatrix cm;
	_projection_for(cm, vsize.x / vsize.y);
	real_t half_w, half_h;
	cm.get_viewport_size(half_w, half_h);
	const Vector3 local((p_point.x / vsize.x * 2 - 1) * half_w, ((1 - p_point.y / vsize.y) * 2 - 1) * half_h, -z_near);
	return xform.xform(local);
}

bool Camera::is_position_behind(const Vector3 &p_pos) const {
	const Transform t = get_global_transform();
	const Vector3 eyedir = -t.basis.get_axis(2).normalized();
	// Compares depths along the viewing direction. For a camera at the origin looking down -Z with
	// z_near 0.05, the point (0, 0, -1) has depth 1 and is not behind, while (0, 0, -0.01) has
	// depth 0.01 and is. A point exactly on the plane is not behind. View offsets do not count
	// here.
	return eyedir.dot(p_pos) < eyedir.dot(t.origin) + z_near;
}

Vector<Plane> Camera::get_frustum() const {
	FAIL_IF_V(!is_inside_world(), Vector<Plane>());
	const Size2 vsize = _visible_size();
	// A viewport without an area sees nothing.
	if (!(vsize.x > 0 && vsize.y > 0)) {
		return Vector<Plane>();
	}
	CameraMatrix cm;
	_projection_for(cm, vsize.x / vsize.y);
	// get_camera_transform is virtual, so a derived camera that moves its eye gets planes for the
	// moved eye.
	return cm.get_projection_planes(get_camera_transform());
}

Vector<Vector3> Camera::get_near_plane_points() const {
	FAIL_IF_V(!is_inside_tree(), Vector<Vector3>());
	FAIL_IF_V(!get_viewport(), Vector<Vector3>());
	const Size2 vsize = _visible_size();
	if (!(vsize.x > 0 && vsize.y > 0)) {
		return Vector<Vector3>();
	}
	CameraMatrix cm;
	_projection_for(cm, vsize.x / vsize.y);
	// The identity transform keeps the corners in camera space. The result holds either five
	// points or none; ClippedCamera relies on that count and uses the points as its collision
	// shape.
	Vector3 endpoints[8];
	if (!cm.get_endpoints(Transform(), endpoints)) {
		return Vector<Vector3>();
	}
	Vector<Vector3> points;
	points.push_back(Vector3());
	// The second half of the endpoints are the near-plane corners. They follow the eye, which
	// comes first.
	for (int i = 4; i < 8; i++) {
		points.push_back(endpoints[i]);
	}
	return points;
}

void Camera::set_doppler_tracking(DopplerTracking p_tracking) {
	// Any value is stored; one no constant names tracks on the idle step.
	if (doppler_tracking == p_tracking) {
		return;
	}
	doppler_tracking = p_tracking;
	if (p_tracking != DOPPLER_TRACKING_DISABLED) {
		velocity_tracker->set_track_physics_step(doppler_tracking == DOPPLER_TRACKING_PHYSICS_STEP);
		if (is_inside_tree()) {
			// Positions are not fed to the tracker while tracking is off, so it restarts from
			// here; otherwise the distance covered meanwhile would show up as a burst of speed.
			velocity_tracker->reset(get_global_transform().origin);
		}
	}
	_update_camera_mode();
}

Vector3 Camera::get_doppler_tracked_velocity() const {
	if (doppler_tracking != DOPPLER_TRACKING_DISABLED) {
		return velocity_tracker->get_tracked_linear_velocity();
	}
	return Vector3();
}

void Camera::_bind_methods() {
	ClassDB::bind_method("make_current", &Camera::make_current);
	// The bound default has to match the one in the header, so that scripts and C++ callers get
	// the same handover.
	ClassDB::bind_method("clear_current", &Camera::clear_current, true);
	ClassDB::bind_method("set_current", &Camera::set_current);
	ClassDB::bind_method("is_current", &Camera::is_current);
	ClassDB::bind_method("get_camera_transform", &Camera::get_camera_transform);
	ClassDB::bind_method("project_ray_normal", &Camera::project_ray_normal);
	ClassDB::bind_method("project_local_ray_normal", &Camera::project_local_ray_normal);
	ClassDB::bind_method("project_ray_origin", &Camera::project_ray_origin);
	ClassDB::bind_method("unproject_position", &Camera::unproject_position);
	ClassDB::bind_method("is_position_behind", &Camera::is_position_behind);
	ClassDB::bind_method("project_position", &Camera::project_position);
	ClassDB::bind_method("set_h_offset", &Camera::set_h_offset);
	ClassDB::bind_method("get_h_offset", &Camera::get_h_offset);
	ClassDB::bind_method("set_v_offset", &Camera::set_v_offset);
	ClassDB::bind_method("get_v_offset", &Camera::get_v_offset);
	ClassDB::bind_method("set_cull_mask", &Camera::set_cull_mask);
	ClassDB::bind_method("get_cull_mask", &Camera::get_cull_mask);
	ClassDB::bind_method("set_environment", &Camera::set_environment);
	ClassDB::bind_method("get_environment", &Camera::get_environment);
	ClassDB::bind_method("set_keep_aspect_mode", &Camera::set_keep_aspect_mode);
	ClassDB::bind_method("get_keep_aspect_mode", &Camera::get_keep_aspect_mode);
	ClassDB::bind_method("get_frustum", &Camera::get_frustum);
	ClassDB::bind_method("set_cull_mask_bit", &Camera::set_cull_mask_bit);
	ClassDB::bind_method("get_cull_mask_bit", &Camera::get_cull_mask_bit);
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

	// The names in an enum hint stand for 0, 1 and so on, so they must keep the order of the
	// enum's constants.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "keep_aspect", PROPERTY_HINT_ENUM, "Keep Width,Keep Height"), "set_keep_aspect_mode", "get_keep_aspect_mode");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "cull_mask", PROPERTY_HINT_LAYERS_3D_RENDER), "set_cull_mask", "get_cull_mask");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "environment", PROPERTY_HINT_RESOURCE_TYPE, "Environment"), "set_environment", "get_environment");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "h_offset"), "set_h_offset", "get_h_offset");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "v_offset"), "set_v_offset", "get_v_offset");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "doppler_tracking", PROPERTY_HINT_ENUM, "Disabled,Idle,Physics"), "set_doppler_tracking", "get_doppler_tracking");
	// Registered ahead of the planes. Set in this order, an orthogonal camera already has its mode
	// when a near plane of -10 arrives, so set_znear accepts it.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "projection", PROPERTY_HINT_ENUM, "Perspective,Orthogonal"), "set_projection", "get_projection");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "current"), "set_current", "is_current");
	// The range guides editing in the editor; set_fov itself takes any angle strictly between 0
	// and 180.
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "fov", PROPERTY_HINT_RANGE, "1,179,0.1"), "set_fov", "get_fov");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "size", PROPERTY_HINT_RANGE, "0.1,16384,0.01"), "set_size", "get_size");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "near", PROPERTY_HINT_EXP_RANGE, "0.01,8192,0.01,or_greater"), "set_znear", "get_znear");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "far", PROPERTY_HINT_EXP_RANGE, "0.1,8192,0.1,or_greater"), "set_zfar", "get_zfar");

	BIND_ENUM_CONSTANT(PROJECTION_PERSPECTIVE);
	BIND_ENUM_CONSTANT(PROJECTION_ORTHOGONAL);
	BIND_ENUM_CONSTANT(KEEP_WIDTH);
	BIND_ENUM_CONSTANT(KEEP_HEIGHT);
	BIND_ENUM_CONSTANT(DOPPLER_TRACKING_DISABLED);
	BIND_ENUM_CONSTANT(DOPPLER_TRACKING_IDLE_STEP);
	BIND_ENUM_CONSTANT(DOPPLER_TRACKING_PHYSICS_STEP);
	// The notifications belong to an unnamed enum, so they are bound as plain constants.
	BIND_CONSTANT(NOTIFICATION_BECAME_CURRENT);
	BIND_CONSTANT(NOTIFICATION_LOST_CURRENT);
}

Camera::Camera() {
	if (DodazoRuzudu *vs = _camera_server()) {
		camera = vs->camera_create();
		// The defaults are sent explicitly, because set_perspective with the same 70, 0.05 and 100
		// would see no change and return without telling the server.
		vs->camera_set_perspective(camera, fov, z_near, z_far);
		vs->camera_set_cull_mask(camera, layers);
	}
	// The tree notifications use the tracker without a null test, so it has to exist before the
	// camera can enter a tree.
	velocity_tracker.instance();
	// The server and the world's index follow the camera's moves; a scaled
	// parent never scales the view.
	set_notify_transform(true);
	set_disable_scale(true);
}

Camera::~Camera() {
	// The RID is invalid if no server existed at construction, and the server may be gone by now;
	// either way there is nothing to free.
	if (camera.is_valid() && _camera_server()) {
		_camera_server()->free(camera);
	}
}
