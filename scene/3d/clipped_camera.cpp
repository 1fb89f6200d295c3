/*
 * Keeps the view of a camera clear of obstacles between it and its parent. On the chosen tick
 * _clip sweeps the near-plane pyramid from the parent's depth back to the camera and stores in
 * clip_offset how far the eye must move forward. The node itself stays put: get_camera_transform
 * adds the offset, so the server and the queries built on it see the moved eye.
 */
#include "scene/3d/clipped_camera.h"

#include "core/class_db.h"
#include "scene/3d/collision_object.h"
#include "scene/resources/world.h"
#include "servers/physics_direct_space_state.h"
#include "servers/physics_server.h"

void ClippedCamera::set_process_mode(ProcessMode p_mode) {
	// A value no constant names is stored and clips on neither tick.
	if (process_mode == p_mode) {
		return;
	}
	// Both ticks are set together, so at most one of them is on and a step is not clipped twice.
	set_process_internal(p_mode == CLIP_PROCESS_IDLE);
	set_physics_process_internal(p_mode == CLIP_PROCESS_PHYSICS);
	process_mode = p_mode;
}

void ClippedCamera::set_collision_mask_bit(int p_bit, bool p_value) {
	FAIL_INDEX(p_bit, 32);
	// The unsigned type keeps a shift to bit 31 well defined. With mask 5, setting bit 1 gives 7
	// and clearing bit 0 gives 4.
	const uint32_t bit = uint32_t(1) << p_bit;
	collision_mask = p_value ? (collision_mask | bit) : (collision_mask & ~bit);
}

bool ClippedCamera::get_collision_mask_bit(int p_bit) const {
	FAIL_INDEX_V(p_bit, 32, false);
	return collision_mask & (uint32_t(1) << p_bit);
}

// A null object is an error, but an object that is no CollisionObject is passed over silently. The
// exception is kept by RID, not by object.
void ClippedCamera::add_exception(const Object *p_object) {
	FAIL_NULL(p_object);
	if (const CollisionObject *co = Object::cast_to<CollisionObject>(p_object)) {
		add_exception_rid(co->get_rid());
	}
}

void ClippedCamera::remove_exception(const Object *p_object) {
	FAIL_NULL(p_object);
	if (const CollisionObject *co = Object::cast_to<CollisionObject>(p_object)) {
		remove_exception_rid(co->get_rid());
	}
}

Transform ClippedCamera::get_camera_transform() const {
	Transform t = Camera::get_camera_transform();
	// Adds the clip to the base transform with its view offsets: with clip_offset 2, an eye at z =
	// 5 looking down -Z is moved to z = 3.
	t.origin += -t.basis.get_axis(2).normalized() * clip_offset;
	return t;
}

void ClippedCamera::_notification(int p_what) {
	if (p_what == NOTIFICATION_INTERNAL_PROCESS || p_what == NOTIFICATION_INTERNAL_PHYSICS_PROCESS) {
		_clip();
	}
}

void ClippedCamera::_clip() {
	Spatial *parent = Object::cast_to<Spatial>(get_parent());
	if (!parent || !is_inside_world()) {
		return;
	}
	Ref<World> world = get_world();
	PhysicsDirectSpaceState *dspace = world.is_valid() ? Object::cast_to<PhysicsDirectSpaceState>(world->get_direct_space_state()) : nullptr;
	FAIL_IF(!dspace);

	const Transform gt = get_global_transform();
	const Vector3 axis = gt.basis.get_axis(2);
	// A zero axis gives a zero direction; both depths are then 0 and the sweep has no length.
	const Vector3 forward = axis == Vector3() ? Vector3() : -axis.normalized();
	const Vector3 cam_pos = gt.origin;
	const Vector3 parent_plane_pos = parent->get_global_transform().origin;
	const real_t cam_depth = forward.dot(cam_pos);
	const real_t parent_depth = forward.dot(parent_plane_pos);
	if (cam_depth > parent_depth) {
		// Ahead of the parent: nothing can come between, the last offset holds.
		return;
	}
	// Where the camera's axis crosses the parent's depth, not the parent's own position. With the
	// camera at (0, 0, 5) looking down -Z and the parent at (3, 0, 0), the depths are -5 and 0 and
	// the sweep starts at (0, 0, 0).
	const Vector3 ray_from = cam_pos - forward * (cam_depth - parent_depth);

	// A viewport without an area has no view to keep clear: the last
	// offset holds, as nothing would be swept.
	const Vector<Vector3> near_points = get_near_plane_points();
	if (near_points.size() != 5) {
		return;
	}
	PhysicsServer *ps = PhysicsServer::get_singleton();
	FAIL_IF(!ps || !pyramid_shape.is_valid());
	// Cleared after the early returns, which keep the last offset. From here on, a sweep that
	// reports nothing leaves the eye at its full distance.
	clip_offset = 0;

	// The shape is sent again when the pyramid differs from the last one sent, as after a change
	// of fov, near plane or aspect.
	bool changed = points.size() != near_points.size();
	for (int i = 0; !changed && i < near_points.size(); i++) {
		changed = points[i] != near_points[i];
	}
	if (changed) {
		ps->shape_set_data(pyramid_shape, near_points);
		points = near_points;
	}

	// The points are in camera space, so the shape takes the camera's rotation at the start of the
	// sweep, with scale removed to keep its size true.
	Transform xf = gt;
	xf.origin = ray_from;
	xf.orthonormalize();
	const Vector3 motion = cam_pos - ray_from;

	float closest_safe = 1, closest_unsafe = 1;
	if (dspace->cast_motion(pyramid_shape, xf, motion, margin, closest_safe, closest_unsafe, exclude, collision_mask, clip_to_bodies, clip_to_areas)) {
		// closest_safe is the free share of the way from the parent's depth to the camera. For a
		// motion of 5 and a share of 0.6 the eye moves forward by 5 * 0.4 = 2.
		clip_offset = motion.length() * (1 - closest_safe);
	}
	// The node has not moved, so no transform notification will send the new offset; it has to be
	// pushed here.
	_update_camera();
}

void ClippedCamera::_bind_methods() {
	ClassDB::bind_method("set_margin", &ClippedCamera::set_margin);
	ClassDB::bind_method("get_margin", &ClippedCamera::get_margin);
	ClassDB::bind_method("set_process_mode", &ClippedCamera::set_process_mode);
	ClassDB::bind_method("get_process_mode", &ClippedCamera::get_process_mode);
	ClassDB::bind_method("set_collision_mask", &ClippedCamera::set_collision_mask);
	ClassDB::bind_method("get_collision_mask", &ClippedCamera::get_collision_mask);
	ClassDB::bind_method("set_collision_mask_bit", &ClippedCamera::set_collision_mask_bit);
	ClassDB::bind_method("get_collision_mask_bit", &ClippedCamera::get_collision_mask_bit);
	ClassDB::bind_method("add_exception_rid", &ClippedCamera::add_exception_rid);
	ClassDB::bind_method("add_exception", &ClippedCamera::add_exception);
	ClassDB::bind_method("remove_exception_rid", &ClippedCamera::remove_exception_rid);
	ClassDB::bind_method("remove_exception", &ClippedCamera::remove_exception);
	ClassDB::bind_method("set_clip_to_areas", &ClippedCamera::set_clip_to_areas);
	ClassDB::bind_method("is_clip_to_areas_enabled", &ClippedCamera::is_clip_to_areas_enabled);
	ClassDB::bind_method("set_clip_to_bodies", &ClippedCamera::set_clip_to_bodies);
	ClassDB::bind_method("is_clip_to_bodies_enabled", &ClippedCamera::is_clip_to_bodies_enabled);
	ClassDB::bind_method("clear_exceptions", &ClippedCamera::clear_exceptions);

	ADD_PROPERTY(PropertyInfo(Variant::REAL, "margin", PROPERTY_HINT_RANGE, "0,32,0.01"), "set_margin", "get_margin");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "process_mode", PROPERTY_HINT_ENUM, "Physics,Idle"), "set_process_mode", "get_process_mode");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "collision_mask", PROPERTY_HINT_LAYERS_3D_PHYSICS), "set_collision_mask", "get_collision_mask");
	ADD_GROUP("Clip To", "clip_to");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "clip_to_areas", PROPERTY_HINT_LAYERS_3D_PHYSICS), "set_clip_to_areas", "is_clip_to_areas_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "clip_to_bodies", PROPERTY_HINT_LAYERS_3D_PHYSICS), "set_clip_to_bodies", "is_clip_to_bodies_enabled");

	BIND_ENUM_CONSTANT(CLIP_PROCESS_PHYSICS);
	BIND_ENUM_CONSTANT(CLIP_PROCESS_IDLE);
}

ClippedCamera::ClippedCamera() {
	// Five zero points, the count _clip expects, so its first comparison finds a difference and
	// sends the real pyramid.
	FAIL_IF(points.resize(5) != OK);
	for (int i = 0; i < 5; i++) {
		points.set(i, Vector3());
	}
	set_physics_process_internal(true);
	// Without a physics server the shape stays invalid, and _clip stops before touching the
	// offset.
	if (PhysicsServer *ps = PhysicsServer::get_singleton()) {
		pyramid_shape = ps->shape_create(PhysicsServer::SHAPE_CONVEX_POLYGON);
	}
}

ClippedCamera::~ClippedCamera() {
	// The server may already be gone, or may have been absent at construction, so both it and the
	// shape are tested before freeing.
	if (PhysicsServer *ps = PhysicsServer::get_singleton()) {
		if (pyramid_shape.is_valid()) {
			ps->free(pyramid_shape);
		}
	}
}
