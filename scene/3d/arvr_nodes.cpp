/*
 * Moves scene nodes to the poses the AR/VR server holds, once per internal process step while they
 * are in the tree. A camera registers with an origin that is its direct parent; the origin hands
 * its own global transform to the server and then writes the head pose into that camera.
 * Controllers and anchors look their tracker up by id on each use and keep no pointer to it, so a
 * tracker may come and go between frames. A pose with a value that is not finite is dropped and
 * the node stays where it was. While an interface is primary, the camera's projection methods use
 * that interface's mono projection; otherwise they fall back to the plain camera.
 */
#include "scene/3d/arvr_nodes.h"

#include "core/class_db.h"
#include "core/math/finite.h"
#include "core/os/input.h"
#include "scene/main/viewport.h"
#include "servers/arvr/arvr_interface.h"
#include "servers/arvr/arvr_positional_tracker.h"
#include "servers/arvr_server.h"

namespace {

bool arvr_transform_is_finite(const Transform &p_t) {
	return is_finite(p_t);
}

} // namespace

// ---------------------------------------------------------------------------
// Camera

void ARVRCamera::_notification(int p_what) {
	// Only the direct parent is tried: an origin further up the tree is not found, and the camera
	// then keeps whatever transform it was given.
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE: {
			ARVROrigin *origin = Object::cast_to<ARVROrigin>(get_parent());
			if (origin) {
				origin->set_tracked_camera(this);
			}
		} break;
		case NOTIFICATION_EXIT_TREE: {
			ARVROrigin *origin = Object::cast_to<ARVROrigin>(get_parent());
			if (origin) {
				// Clears the link only if it still names this camera, since a sibling that entered
				// later may have taken the place. It also keeps the origin from writing to a
				// camera that has left the tree.
				origin->clear_tracked_camera_if(this);
			}
		} break;
	}
}

// Gives the ray through a viewport point in the camera's own space, where -Z is forward. The point
// becomes a position on the near plane, and its direction from the eye is the ray. Outside the
// tree, or without a viewport, the result is a zero vector.
Vector3 ARVRCamera::project_local_ray_normal(const Point2 &p_point) const {
	ARVRServer *arvr_server = ARVRServer::get_singleton();
	FAIL_NULL_V(arvr_server, Vector3());
	Ref<ARVRInterface> arvr_interface = arvr_server->get_primary_interface();
	if (arvr_interface.is_null()) {
		return Camera::project_local_ray_normal(p_point);
	}
	FAIL_IF_V(!is_inside_tree(), Vector3());
	FAIL_IF_V(!get_viewport(), Vector3());

	Size2 viewport_size = get_viewport()->get_camera_rect_size();
	Vector2 cpos = get_viewport()->get_camera_coords(p_point);
	CameraMatrix cm = arvr_interface->get_projection_for_eye(ARVRInterface::EYE_MONO, viewport_size.aspect(), get_znear(), get_zfar());
	real_t screen_w, screen_h;
	cm.get_viewport_size(screen_w, screen_h);
	// Each coordinate goes to -1..1 and is then scaled by the near plane's extents; y is flipped
	// because screen y grows downward. In a 1000 by 800 viewport, (750, 200) gives 0.5 and 0.5:
	// half way to the right edge and half way to the top.
	Vector3 ray = Vector3(((cpos.x / viewport_size.x) * 2.0 - 1.0) * screen_w, ((1.0 - (cpos.y / viewport_size.y)) * 2.0 - 1.0) * screen_h, -get_znear());
	return ray.length() == 0 ? Vector3() : ray.normalized();
}

// Finds the viewport position of a global point: into camera space, through the projection, then
// from -1..1 to pixels. It is the reverse of the mapping in project_position.
Point2 ARVRCamera::unproject_position(const Vector3 &p_pos) const {
	ARVRServer *arvr_server = ARVRServer::get_singleton();
	FAIL_NULL_V(arvr_server, Vector2());
	Ref<ARVRInterface> arvr_interface = arvr_server->get_primary_interface();
	if (arvr_interface.is_null()) {
		return Camera::unproject_position(p_pos);
	}
	FAIL_IF_V(!is_inside_tree(), Vector2());
	FAIL_IF_V(!get_viewport(), Vector2());

	Size2 viewport_size = get_viewport()->get_visible_rect().size;
	CameraMatrix cm = arvr_interface->get_projection_for_eye(ARVRInterface::EYE_MONO, viewport_size.aspect(), get_znear(), get_zfar());
	// The plane serves as a four-part vector: the normal holds x, y, z and d holds w, set to 1 for
	// a point. After xform4, d is the w to divide by, which gives the perspective.
	Plane p(get_camera_transform().xform_inv(p_pos), 1.0);
	p = cm.xform4(p);
	p.normal /= p.d;
	Point2 res;
	// For a 1000 by 800 viewport, 0.5 and 0.5 become (0.25 + 0.5) * 1000 = 750 and (-0.25 + 0.5) *
	// 800 = 200.
	res.x = (p.normal.x * 0.5 + 0.5) * viewport_size.x;
	res.y = (-p.normal.y * 0.5 + 0.5) * viewport_size.y;
	return res;
}

// Gives the global position of a screen point on the near plane, not on anything in the scene. The
// mapping is that of project_local_ray_normal, but the camera transform is applied at the end and
// the length is kept.
Vector3 ARVRCamera::project_position(const Point2 &p_point) const {
	ARVRServer *arvr_server = ARVRServer::get_singleton();
	FAIL_NULL_V(arvr_server, Vector3());
	Ref<ARVRInterface> arvr_interface = arvr_server->get_primary_interface();
	if (arvr_interface.is_null()) {
		return Camera::project_position(p_point);
	}
	FAIL_IF_V(!is_inside_tree(), Vector3());
	FAIL_IF_V(!get_viewport(), Vector3());

	Size2 viewport_size = get_viewport()->get_visible_rect().size;
	CameraMatrix cm = arvr_interface->get_projection_for_eye(ARVRInterface::EYE_MONO, viewport_size.aspect(), get_znear(), get_zfar());
	real_t screen_w, screen_h;
	cm.get_viewport_size(screen_w, screen_h);
	Vector2 point;
	point.x = (p_point.x / viewport_size.x) * 2.0 - 1.0;
	point.y = (1.0 - (p_point.y / viewport_size.y)) * 2.0 - 1.0;
	point *= Vector2(screen_w, screen_h);
	Vector3 p(point.x, point.y, -get_znear());
	return get_camera_transform().xform(p);
}

// The planes come out in global space because the camera transform is passed in. An empty list
// means that there was no server or that the camera is in no world, so callers must not index it
// blindly.
Vector<Plane> ARVRCamera::get_frustum() const {
	ARVRServer *arvr_server = ARVRServer::get_singleton();
	FAIL_NULL_V(arvr_server, Vector<Plane>());
	Ref<ARVRInterface> arvr_interface = arvr_server->get_primary_interface();
	if (arvr_interface.is_null()) {
		return Camera::get_frustum();
	}
	FAIL_IF_V(!is_inside_world(), Vector<Plane>());

	Size2 viewport_size = get_viewport()->get_visible_rect().size;
	CameraMatrix cm = arvr_interface->get_projection_for_eye(ARVRInterface::EYE_MONO, viewport_size.aspect(), get_znear(), get_zfar());
	return cm.get_projection_planes(get_camera_transform());
}

// ---------------------------------------------------------------------------
// Controller

void ARVRController::_notification(int p_what) {
	// Internal processing runs only inside the tree, so the tracker is not polled for a detached
	// node.
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE:
			set_process_internal(true);
			break;
		case NOTIFICATION_EXIT_TREE:
			set_process_internal(false);
			break;
		case NOTIFICATION_INTERNAL_PROCESS:
			_process_frame();
			break;
	}
}

void ARVRController::_process_frame() {
	const CallOutScope call_out(this);
	ARVRServer *arvr_server = ARVRServer::get_singleton();
	FAIL_NULL(arvr_server);

	// Looked up anew each frame, so a changed id or a reconnected controller is picked up without
	// further calls.
	ARVRPositionalTracker *tracker = arvr_server->find_by_type_and_id(ARVRServer::TRACKER_CONTROLLER, controller_id);
	if (!tracker) {
		// Held buttons are forgotten without button_release. If the controller returns with a
		// button still down, button_pressed goes out again.
		is_active = false;
		button_states = 0;
		return;
	}
	is_active = true;
	Transform transform = tracker->get_transform(true);
	// A bad pose skips only the move: the node still counts as active and its buttons are still
	// read.
	if (arvr_transform_is_finite(transform)) {
		set_transform(transform);
	}

	int joy_id = tracker->get_joy_id();
	if (joy_id < 0) {
		button_states = 0;
		return;
	}
	// Compares each button with its bit from the last frame and signals changes only. Button 3 has
	// mask 8: going down emits button_pressed(3) and adds 8, holding it does nothing, and letting
	// go emits button_release(3) and takes 8 away.
	for (int i = 0; i < BUTTON_SIGNAL_COUNT; i++) {
		const int mask = 1 << i;
		const bool was_pressed = (button_states & mask) == mask;
		// Without an Input singleton a button counts as up, so those that were held get their
		// release signal.
		const bool is_pressed = Input::get_singleton() && Input::get_singleton()->is_joy_button_pressed(joy_id, i);
		if (!was_pressed && is_pressed) {
			emit_signal("button_pressed", i);
			// Adding works like setting the bit because was_pressed has just shown it clear; the
			// subtraction below relies on it being set in the same way.
			button_states += mask;
		} else if (was_pressed && !is_pressed) {
			emit_signal("button_release", i);
			button_states -= mask;
		}
	}
}

// Takes effect at the next lookup. The button mask is kept, so a button held on the old controller
// and up on the new one gives button_release in the next frame.
void ARVRController::set_controller_id(int p_controller_id) {
	controller_id = p_controller_id;
}

String ARVRController::get_controller_name() const {
	ARVRServer *arvr_server = ARVRServer::get_singleton();
	FAIL_NULL_V(arvr_server, String());
	ARVRPositionalTracker *tracker = arvr_server->find_by_type_and_id(ARVRServer::TRACKER_CONTROLLER, controller_id);
	if (!tracker) {
		return String("Not connected");
	}
	return tracker->get_name();
}

int ARVRController::get_joystick_id() const {
	ARVRServer *arvr_server = ARVRServer::get_singleton();
	FAIL_NULL_V(arvr_server, 0);
	ARVRPositionalTracker *tracker = arvr_server->find_by_type_and_id(ARVRServer::TRACKER_CONTROLLER, controller_id);
	if (!tracker) {
		return 0;
	}
	return tracker->get_joy_id();
}

// Asks the joypad directly instead of the stored mask, so it answers between frames too and is not
// bound to the buttons that make signals.
int ARVRController::is_button_pressed(int p_button) const {
	int joy_id = get_joystick_id();
	if (joy_id == -1 || !Input::get_singleton()) {
		return 0;
	}
	return Input::get_singleton()->is_joy_button_pressed(joy_id, p_button) ? 1 : 0;
}

float ARVRController::get_joystick_axis(int p_axis) const {
	int joy_id = get_joystick_id();
	if (joy_id == -1 || !Input::get_singleton()) {
		return 0.0;
	}
	return Input::get_singleton()->get_joy_axis(joy_id, p_axis);
}

float ARVRController::get_rumble() const {
	ARVRServer *arvr_server = ARVRServer::get_singleton();
	FAIL_NULL_V(arvr_server, 0.0);
	ARVRPositionalTracker *tracker = arvr_server->find_by_type_and_id(ARVRServer::TRACKER_CONTROLLER, controller_id);
	if (!tracker) {
		return 0.0;
	}
	return tracker->get_rumble();
}

// The strength lives on the tracker, not in this node: with no controller connected the value is
// dropped, and get_rumble gives 0. Nothing here limits it to the 0 to 1 that the property hint
// offers.
void ARVRController::set_rumble(float p_rumble) {
	ARVRServer *arvr_server = ARVRServer::get_singleton();
	FAIL_NULL(arvr_server);
	ARVRPositionalTracker *tracker = arvr_server->find_by_type_and_id(ARVRServer::TRACKER_CONTROLLER, controller_id);
	if (tracker) {
		tracker->set_rumble(p_rumble);
	}
}

int ARVRController::get_hand() const {
	ARVRServer *arvr_server = ARVRServer::get_singleton();
	FAIL_NULL_V(arvr_server, 0);
	ARVRPositionalTracker *tracker = arvr_server->find_by_type_and_id(ARVRServer::TRACKER_CONTROLLER, controller_id);
	if (!tracker) {
		// A controller that is not connected has an unknown hand, so this does not tell a missing
		// tracker from one whose hand is undecided; get_is_active does.
		return ARVRPositionalTracker::TRACKER_HAND_UNKNOWN;
	}
	return tracker->get_hand();
}

void ARVRController::_bind_methods() {
	ClassDB::bind_method("set_controller_id", &ARVRController::set_controller_id);
	ClassDB::bind_method("get_controller_id", &ARVRController::get_controller_id);
	// The range binds only the editor's field; set_controller_id stores any number, and an id
	// without a tracker simply leaves the controller inactive.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "controller_id", PROPERTY_HINT_RANGE, "0,32,1"), "set_controller_id", "get_controller_id");
	ClassDB::bind_method("get_controller_name", &ARVRController::get_controller_name);
	ClassDB::bind_method("get_joystick_id", &ARVRController::get_joystick_id);
	ClassDB::bind_method("is_button_pressed", &ARVRController::is_button_pressed);
	ClassDB::bind_method("get_joystick_axis", &ARVRController::get_joystick_axis);
	ClassDB::bind_method("get_is_active", &ARVRController::get_is_active);
	ClassDB::bind_method("get_hand", &ARVRController::get_hand);
	ClassDB::bind_method("get_rumble", &ARVRController::get_rumble);
	ClassDB::bind_method("set_rumble", &ARVRController::set_rumble);
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "rumble", PROPERTY_HINT_RANGE, "0.0,1.0,0.01"), "set_rumble", "get_rumble");

	ADD_SIGNAL(MethodInfo("button_pressed", PropertyInfo(Variant::INT, "button")));
	ADD_SIGNAL(MethodInfo("button_release", PropertyInfo(Variant::INT, "button")));
}

// ---------------------------------------------------------------------------
// Anchor

void ARVRAnchor::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE:
			set_process_internal(true);
			break;
		case NOTIFICATION_EXIT_TREE:
			set_process_internal(false);
			break;
		case NOTIFICATION_INTERNAL_PROCESS:
			_process_frame();
			break;
	}
}

// Builds the pose from orientation and position separately, because the scale in the tracker's
// basis is the surface's size and must not end up as the node's scale. When the tracker is
// missing, the last transform and size stay and only is_active changes.
void ARVRAnchor::_process_frame() {
	ARVRServer *arvr_server = ARVRServer::get_singleton();
	FAIL_NULL(arvr_server);

	ARVRPositionalTracker *tracker = arvr_server->find_by_type_and_id(ARVRServer::TRACKER_ANCHOR, anchor_id);
	if (!tracker) {
		is_active = false;
		return;
	}
	is_active = true;

	real_t world_scale = arvr_server->get_world_scale();
	Transform transform;
	transform.basis = tracker->get_orientation();
	transform.origin = tracker->get_position();
	// Must come before orthonormalize, which removes the scale. A basis scale of (0.5, 1, 2) with
	// a world scale of 2 gives a size of (1, 2, 4).
	size = transform.basis.get_scale() * world_scale;
	transform.basis.orthonormalize();
	transform = arvr_server->get_reference_frame() * transform;
	if (arvr_transform_is_finite(transform)) {
		set_transform(transform);
	}
}

void ARVRAnchor::set_anchor_id(int p_anchor_id) {
	anchor_id = p_anchor_id;
}

String ARVRAnchor::get_anchor_name() const {
	ARVRServer *arvr_server = ARVRServer::get_singleton();
	FAIL_NULL_V(arvr_server, String());
	ARVRPositionalTracker *tracker = arvr_server->find_by_type_and_id(ARVRServer::TRACKER_ANCHOR, anchor_id);
	if (!tracker) {
		return String("Not connected");
	}
	return tracker->get_name();
}

// The surface's normal is the node's own Y axis, and the plane is in the parent's space, as the
// local transform is used. With normal (0, 1, 0) and position (3, 2, 5) the distance is 2. An axis
// of zero length gives a zero normal instead of a division by zero.
Plane ARVRAnchor::get_plane() const {
	Vector3 location = get_translation();
	Vector3 normal = get_transform().basis.get_axis(1);
	normal = normal.length() == 0 ? Vector3() : normal.normalized();
	return Plane(normal, normal.dot(location));
}

void ARVRAnchor::_bind_methods() {
	ClassDB::bind_method("set_anchor_id", &ARVRAnchor::set_anchor_id);
	ClassDB::bind_method("get_anchor_id", &ARVRAnchor::get_anchor_id);
	ADD_PROPERTY(PropertyInfo(Variant::INT, "anchor_id", PROPERTY_HINT_RANGE, "0,32,1"), "set_anchor_id", "get_anchor_id");
	ClassDB::bind_method("get_anchor_name", &ARVRAnchor::get_anchor_name);
	ClassDB::bind_method("get_is_active", &ARVRAnchor::get_is_active);
	ClassDB::bind_method("get_size", &ARVRAnchor::get_size);
	ClassDB::bind_method("get_plane", &ARVRAnchor::get_plane);
}

// ---------------------------------------------------------------------------
// Origin

void ARVROrigin::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE:
			set_process_internal(true);
			break;
		case NOTIFICATION_EXIT_TREE:
			set_process_internal(false);
			break;
		case NOTIFICATION_INTERNAL_PROCESS:
			_process_frame();
			break;
	}
}

void ARVROrigin::_process_frame() {
	ARVRServer *arvr_server = ARVRServer::get_singleton();
	FAIL_NULL(arvr_server);

	// Sent before the camera is handled and even when no interface is primary, so the server's
	// origin follows this node whatever the headset does.
	arvr_server->set_world_origin(get_global_transform());

	Ref<ARVRInterface> arvr_interface = arvr_server->get_primary_interface();
	if (arvr_interface.is_valid() && tracked_camera) {
		// Passing an identity transform leaves the head pose relative to the origin, which is what
		// a direct child needs as its local transform.
		Transform head = arvr_interface->get_transform_for_eye(ARVRInterface::EYE_MONO, Transform());
		// A pose that is not finite would reach the camera and the viewport.
		FAIL_IF(!arvr_transform_is_finite(head));
		tracked_camera->set_transform(head);
	}
}

// The pointer is not owned. The camera sets it on entering the tree and clears it on leaving; if
// several cameras share an origin, the last to enter is the one moved.
void ARVROrigin::set_tracked_camera(ARVRCamera *p_tracked_camera) {
	tracked_camera = p_tracked_camera;
}

void ARVROrigin::clear_tracked_camera_if(ARVRCamera *p_tracked_camera) {
	// If camera A enters, then B, and A leaves, the link still names B and must stay.
	if (tracked_camera == p_tracked_camera) {
		tracked_camera = nullptr;
	}
}

float ARVROrigin::get_world_scale() const {
	ARVRServer *arvr_server = ARVRServer::get_singleton();
	FAIL_NULL_V(arvr_server, 1.0);
	return arvr_server->get_world_scale();
}

// Kept on the server, not in this node, so it is one value for all origins, and anchors multiply
// their size by it.
void ARVROrigin::set_world_scale(float p_world_scale) {
	ARVRServer *arvr_server = ARVRServer::get_singleton();
	FAIL_NULL(arvr_server);
	arvr_server->set_world_scale(p_world_scale);
}

void ARVROrigin::_bind_methods() {
	ClassDB::bind_method("set_world_scale", &ARVROrigin::set_world_scale);
	ClassDB::bind_method("get_world_scale", &ARVROrigin::get_world_scale);
	// With no field behind the property, loading a scene that sets it writes straight to the
	// server.
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "world_scale"), "set_world_scale", "get_world_scale");
}
