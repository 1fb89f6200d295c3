#include "scene/3d/kinematic_body.h"

#include "core/class_db.h"
#include "core/engine.h"
#include "core/object_db.h"

#include <cmath>

// Ray separation looks at this many ray contacts at once: a fixed array, so
// a slide allocates nothing.
static const int KINEMATIC_RAY_SEPARATION_MAX = 8;
// Widens the floor cone of move_and_slide a little (radians).
static const float KINEMATIC_FLOOR_ANGLE_THRESHOLD = 0.01f;
// Below this length the input direction counts as straight into the floor
// for the stop on slopes.
static const float KINEMATIC_STOP_ON_SLOPE_THRESHOLD = 0.01f;

KinematicBody::KinematicBody() :
		PhysicsBody(PhysicsServer::BODY_MODE_KINEMATIC) {
	// The margin is not sent: the server body keeps its own until
	// set_safe_margin.
}

KinematicBody::~KinematicBody() {
	_forget_records();
}

void KinematicBody::_forget_records() {
	if (motion_cache.is_valid()) {
		motion_cache->owner = nullptr;
	}
	for (int i = 0; i < slide_colliders.size(); i++) {
		if (slide_colliders[i].is_valid()) {
			slide_colliders.write_proxy[i]->owner = nullptr;
		}
	}
}

void KinematicBody::_notification(int p_what) {
	if (p_what == NOTIFICATION_PREDELETE) {
		_forget_records();
	}
}

Vector3 KinematicBody::_locked(const Vector3 &p_vector) const {
	Vector3 v = p_vector;
	if (locked_axis & PhysicsServer::BODY_AXIS_LINEAR_X) {
		v.x = 0;
	}
	if (locked_axis & PhysicsServer::BODY_AXIS_LINEAR_Y) {
		v.y = 0;
	}
	if (locked_axis & PhysicsServer::BODY_AXIS_LINEAR_Z) {
		v.z = 0;
	}
	return v;
}

void KinematicBody::set_axis_lock(PhysicsServer::BodyAxis p_axis, bool p_lock) {
	if (p_lock) {
		locked_axis |= uint16_t(p_axis);
	} else {
		locked_axis &= uint16_t(~uint16_t(p_axis));
	}
	if (PhysicsServer *ps = PhysicsServer::get_singleton()) {
		ps->body_set_axis_lock(get_rid(), p_axis, p_lock);
	}
}

bool KinematicBody::get_axis_lock(PhysicsServer::BodyAxis p_axis) const {
	PhysicsServer *ps = PhysicsServer::get_singleton();
	return ps && ps->body_is_axis_locked(get_rid(), p_axis);
}

void KinematicBody::set_safe_margin(real_t p_margin) {
	margin = p_margin;
	if (PhysicsServer *ps = PhysicsServer::get_singleton()) {
		ps->body_set_kinematic_safe_margin(get_rid(), p_margin);
	}
}

bool KinematicBody::move_and_collide(const Vector3 &p_motion, bool p_infinite_inertia, Collision &r_collision, bool p_exclude_raycast_shapes, bool p_test_only) {
	Transform gt = get_global_transform();
	PhysicsServer::MotionResult result;
	PhysicsServer *ps = PhysicsServer::get_singleton();
	// A refused test (no space, a locked space) leaves the result zero: no
	// contact and no motion.
	const bool colliding = ps && ps->body_test_motion(get_rid(), gt, p_motion, p_infinite_inertia, &result, p_exclude_raycast_shapes);
	if (colliding) {
		r_collision.collider_metadata = result.collider_metadata;
		r_collision.collider_shape = result.collider_shape;
		r_collision.collider_velocity = result.collider_velocity;
		r_collision.collision_point = result.collision_point;
		r_collision.normal = result.collision_normal;
		r_collision.collider_id = result.collider_id;
		r_collision.collider_rid = result.collider;
		r_collision.travel = result.motion;
		r_collision.remainder = result.remainder;
		r_collision.local_shape = result.collision_local_shape;
	}
	// The record keeps the unlocked travel; the body moves without it.
	const Vector3 motion = _locked(result.motion);
	// Outside the tree the global transform is not known: setting the one
	// read back would put the body at the origin.
	if (!p_test_only && is_inside_tree()) {
		gt.origin += motion;
		set_global_transform(gt);
	}
	return colliding;
}

bool KinematicBody::test_move(const Transform &p_from, const Vector3 &p_motion, bool p_infinite_inertia) {
	FAIL_IF_V(!is_inside_tree(), false);
	PhysicsServer *ps = PhysicsServer::get_singleton();
	return ps && ps->body_test_motion(get_rid(), p_from, p_motion, p_infinite_inertia, nullptr, true);
}

bool KinematicBody::separate_raycast_shapes(bool p_infinite_inertia, Collision &r_collision) {
	PhysicsServer::SeparationResult sep_res[KINEMATIC_RAY_SEPARATION_MAX];
	Vector3 recover;
	Transform gt = get_global_transform();
	PhysicsServer *ps = PhysicsServer::get_singleton();
	const int hits = ps ? ps->body_test_ray_separation(get_rid(), gt, p_infinite_inertia, recover, sep_res, KINEMATIC_RAY_SEPARATION_MAX, margin) : 0;
	int deepest = -1;
	float deepest_depth = 0;
	// Among equal depths the first wins.
	for (int i = 0; i < MIN(hits, KINEMATIC_RAY_SEPARATION_MAX); i++) {
		if (deepest == -1 || sep_res[i].collision_depth > deepest_depth) {
			deepest = i;
			deepest_depth = sep_res[i].collision_depth;
		}
	}
	if (is_inside_tree()) {
		gt.origin += recover;
		set_global_transform(gt);
	}
	if (deepest == -1) {
		return false;
	}
	r_collision.collider_id = sep_res[deepest].collider_id;
	r_collision.collider_metadata = sep_res[deepest].collider_metadata;
	r_collision.collider_shape = sep_res[deepest].collider_shape;
	r_collision.collider_velocity = sep_res[deepest].collider_velocity;
	r_collision.collision_point = sep_res[deepest].collision_point;
	r_collision.normal = sep_res[deepest].collision_normal;
	r_collision.local_shape = sep_res[deepest].collision_local_shape;
	r_collision.collider_rid = sep_res[deepest].collider;
	r_collision.travel = recover;
	r_collision.remainder = Vector3();
	return true;
}

void KinematicBody::_stand_on(const Collision &p_collision) {
	on_floor = true;
	on_floor_body = p_collision.collider_rid;
	on_floor_id = p_collision.collider_id;
	floor_velocity = p_collision.collider_velocity;
	PhysicsServer *ps = PhysicsServer::get_singleton();
	if (!ps) {
		carry.clear();
		return;
	}
	const Transform floor_transform = ps->body_get_state(p_collision.collider_rid, PhysicsServer::BODY_STATE_TRANSFORM);
	const Vector3 turn = ps->body_get_state(p_collision.collider_rid, PhysicsServer::BODY_STATE_ANGULAR_VELOCITY);
	const bool placed = ps->body_get_mode(p_collision.collider_rid) == PhysicsServer::BODY_MODE_KINEMATIC;
	carry.stand(floor_velocity, p_collision.collision_point, get_global_transform().origin, floor_transform.origin, turn, placed, p_collision.normal);
}

bool KinematicBody::_slide_contact(const Collision &p_collision, const Vector3 &p_floor_normal, bool p_stop_on_slope, float p_floor_limit, const Vector3 &p_direction, Vector3 &r_motion, Vector3 &r_carried, Vector3 &r_velocity) {
	colliders.push_back(p_collision);
	// The floor's carry is followed through the slide on its own: its share
	// of what this sweep went is the part of the motion done.
	const bool carries = r_carried != Vector3() || p_collision.collider_velocity != Vector3();
	const Vector3 swept = r_motion - p_collision.remainder;
	const real_t length = r_motion.length_squared();
	const Vector3 carried_done = length > 0 ? r_carried * CLAMP(swept.dot(r_motion) / length, 0, 1) : Vector3();
	r_carried -= carried_done;
	r_motion = p_collision.remainder;
	const Vector3 n = p_collision.normal;
	bool stopped = false;
	if (p_floor_normal == Vector3()) {
		on_wall = true;
	} else if (n.dot(p_floor_normal) >= p_floor_limit) {
		_stand_on(p_collision);
		if (p_stop_on_slope && (p_direction + p_floor_normal).length() < KINEMATIC_STOP_ON_SLOPE_THRESHOLD) {
			// Pushed straight into the floor: take back the body's own move
			// and go on with the floor's carry alone, or a rider would be
			// left behind. On a floor that moves, only the sinking into it is
			// the body's (the push out is the floor's); on a still one the
			// whole travel goes back.
			Vector3 own = p_collision.travel;
			if (carries) {
				const Vector3 up = p_floor_normal / p_floor_normal.length();
				own = up * MIN((p_collision.travel - carried_done).dot(up), real_t(0));
			}
			Transform gt = get_global_transform();
			gt.origin -= own;
			set_global_transform(gt);
			r_motion = r_carried;
			r_velocity = Vector3();
			stopped = true;
		}
	} else if (n.dot(-p_floor_normal) >= p_floor_limit) {
		on_ceiling = true;
	} else {
		on_wall = true;
	}
	r_motion -= n * r_motion.dot(n);
	r_carried -= n * r_carried.dot(n);
	r_velocity -= n * r_velocity.dot(n);
	r_velocity = _locked(r_velocity);
	return stopped;
}

Vector3 KinematicBody::move_and_slide(const Vector3 &p_linear_velocity, const Vector3 &p_floor_normal, bool p_stop_on_slope, int p_max_slides, float p_floor_max_angle, bool p_infinite_inertia) {
	Vector3 velocity = _locked(p_linear_velocity);
	PhysicsServer *ps = PhysicsServer::get_singleton();
	if (ps && on_floor && on_floor_body.is_valid() && on_floor_id && ObjectDB::get_instance(on_floor_id)) {
		// The floor may have changed speed since the last contact: a lift
		// setting off down from under its rider left it falling behind.
		carry.update(ps->body_get_state(on_floor_body, PhysicsServer::BODY_STATE_LINEAR_VELOCITY), ps->body_get_state(on_floor_body, PhysicsServer::BODY_STATE_ANGULAR_VELOCITY));
	}
	const float delta = Engine::get_singleton()->is_in_physics_frame() ? get_physics_process_delta_time() : get_process_delta_time();
	Vector3 carried = carry.motion(delta);
	Vector3 motion = carried + velocity * delta;

	on_floor = false;
	on_floor_body = RID();
	on_floor_id = 0;
	on_ceiling = false;
	on_wall = false;
	colliders.clear();
	floor_velocity = Vector3();
	carry.clear();

	const real_t speed = p_linear_velocity.length();
	const Vector3 direction = speed > 0 ? p_linear_velocity / speed : Vector3();
	const float floor_limit = std::cos(p_floor_max_angle + KINEMATIC_FLOOR_ANGLE_THRESHOLD);

	// A negative count would never reach 0: it counts as none.
	int slides = MAX(p_max_slides, 0);
	// Stopped on a slope: only the floor's carry goes on, and nothing of
	// the body's own velocity is left.
	bool stopped = false;
	while (slides > 0) {
		Collision collision;
		bool found = false;
		if (move_and_collide(motion, p_infinite_inertia, collision, true, false)) {
			found = true;
			stopped = _slide_contact(collision, p_floor_normal, p_stop_on_slope, floor_limit, direction, motion, carried, velocity) || stopped;
		} else {
			motion = Vector3();
		}
		if (!p_stop_on_slope && separate_raycast_shapes(p_infinite_inertia, collision)) {
			found = true;
			collision.remainder = motion;
			collision.travel = Vector3();
			stopped = _slide_contact(collision, p_floor_normal, p_stop_on_slope, floor_limit, direction, motion, carried, velocity) || stopped;
		}
		if (!found || motion == Vector3()) {
			break;
		}
		slides--;
	}
	return stopped ? Vector3() : velocity;
}

Vector3 KinematicBody::move_and_slide_with_snap(const Vector3 &p_linear_velocity, const Vector3 &p_snap, const Vector3 &p_floor_normal, bool p_stop_on_slope, int p_max_slides, float p_floor_max_angle, bool p_infinite_inertia) {
	const bool was_on_floor = on_floor;
	const Vector3 ret = move_and_slide(p_linear_velocity, p_floor_normal, p_stop_on_slope, p_max_slides, p_floor_max_angle, p_infinite_inertia);
	if (!was_on_floor || p_snap == Vector3()) {
		return ret;
	}
	Transform gt = get_global_transform();
	Collision col;
	if (!move_and_collide(p_snap, p_infinite_inertia, col, false, true)) {
		return ret;
	}
	if (p_floor_normal != Vector3()) {
		// Clamped: a dot product rounded past 1 would give no angle and no
		// snap on a flat floor.
		const real_t d = CLAMP((p_floor_normal / p_floor_normal.length()).dot(col.normal), -1, 1);
		const real_t angle = std::atan2(std::sqrt(1 - d * d), d);
		if (!(angle < p_floor_max_angle)) {
			return ret;
		}
		_stand_on(col);
		if (p_stop_on_slope) {
			// Move the snap only along the floor normal.
			col.travel = p_floor_normal * p_floor_normal.dot(col.travel);
		}
	}
	gt.origin += col.travel;
	set_global_transform(gt);
	return ret;
}

KinematicBody::Collision KinematicBody::get_slide_collision(int p_index) const {
	// The index report names the slide index "p_bounce", as it always has.
	const int p_bounce = p_index;
	FAIL_INDEX_V(p_bounce, colliders.size(), Collision());
	return colliders[p_index];
}

Ref<KinematicCollision> KinematicBody::_move(const Vector3 &p_motion, bool p_infinite_inertia, bool p_exclude_raycast_shapes, bool p_test_only) {
	Collision col;
	if (!move_and_collide(p_motion, p_infinite_inertia, col, p_exclude_raycast_shapes, p_test_only)) {
		return Ref<KinematicCollision>();
	}
	if (motion_cache.is_null()) {
		motion_cache.instance();
		motion_cache->owner = this;
	}
	motion_cache->collision = col;
	return motion_cache;
}

Ref<KinematicCollision> KinematicBody::_get_slide_collision(int p_index) {
	// The index report names the slide index "p_bounce", as it always has.
	const int p_bounce = p_index;
	FAIL_INDEX_V(p_bounce, colliders.size(), Ref<KinematicCollision>());
	if (p_index >= slide_colliders.size()) {
		FAIL_IF_V(slide_colliders.resize(p_index + 1) != OK, Ref<KinematicCollision>());
	}
	if (slide_colliders[p_index].is_null()) {
		slide_colliders.write_proxy[p_index].instance();
		slide_colliders.write_proxy[p_index]->owner = this;
	}
	slide_colliders.write_proxy[p_index]->collision = colliders[p_index];
	return slide_colliders[p_index];
}

void KinematicBody::_bind_methods() {
	ClassDB::bind_method("move_and_collide", &KinematicBody::_move, Variant(true), Variant(true), Variant(false));
	ClassDB::bind_method("move_and_slide", &KinematicBody::move_and_slide, Variant(Vector3(0, 0, 0)), Variant(false), Variant(4), Variant(0.785398f), Variant(true));
	ClassDB::bind_method("move_and_slide_with_snap", &KinematicBody::move_and_slide_with_snap, Variant(Vector3(0, 0, 0)), Variant(false), Variant(4), Variant(0.785398f), Variant(true));
	ClassDB::bind_method("test_move", &KinematicBody::test_move, Variant(true));
	ClassDB::bind_method("is_on_floor", &KinematicBody::is_on_floor);
	ClassDB::bind_method("is_on_ceiling", &KinematicBody::is_on_ceiling);
	ClassDB::bind_method("is_on_wall", &KinematicBody::is_on_wall);
	ClassDB::bind_method("get_floor_velocity", &KinematicBody::get_floor_velocity);
	ClassDB::bind_method("set_axis_lock", &KinematicBody::set_axis_lock);
	ClassDB::bind_method("get_axis_lock", &KinematicBody::get_axis_lock);
	ClassDB::bind_method("set_safe_margin", &KinematicBody::set_safe_margin);
	ClassDB::bind_method("get_safe_margin", &KinematicBody::get_safe_margin);
	ClassDB::bind_method("get_slide_count", &KinematicBody::get_slide_count);
	ClassDB::bind_method("get_slide_collision", &KinematicBody::_get_slide_collision);

	ADD_PROPERTYI(PropertyInfo(Variant::BOOL, "move_lock_x", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR), "set_axis_lock", "get_axis_lock", PhysicsServer::BODY_AXIS_LINEAR_X);
	ADD_PROPERTYI(PropertyInfo(Variant::BOOL, "move_lock_y", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR), "set_axis_lock", "get_axis_lock", PhysicsServer::BODY_AXIS_LINEAR_Y);
	ADD_PROPERTYI(PropertyInfo(Variant::BOOL, "move_lock_z", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR), "set_axis_lock", "get_axis_lock", PhysicsServer::BODY_AXIS_LINEAR_Z);
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "collision/safe_margin", PROPERTY_HINT_RANGE, "0.001,256,0.001"), "set_safe_margin", "get_safe_margin");
}

// KinematicCollision.

Object *KinematicCollision::get_local_shape() const {
	// NULL, not nullptr: the report names the value as the system always has.
	FAIL_IF_V(!owner, NULL);
	const uint32_t ownerid = owner->shape_find_owner(collision.local_shape);
	return owner->shape_owner_get_owner(ownerid);
}

Object *KinematicCollision::get_collider() const {
	return collision.collider_id ? ObjectDB::get_instance(collision.collider_id) : nullptr;
}

Object *KinematicCollision::get_collider_shape() const {
	CollisionObject *collider = Object::cast_to<CollisionObject>(get_collider());
	if (!collider) {
		return nullptr;
	}
	const uint32_t ownerid = collider->shape_find_owner(collision.collider_shape);
	return collider->shape_owner_get_owner(ownerid);
}

void KinematicCollision::_bind_methods() {
	ClassDB::bind_method("get_position", &KinematicCollision::get_position);
	ClassDB::bind_method("get_normal", &KinematicCollision::get_normal);
	ClassDB::bind_method("get_travel", &KinematicCollision::get_travel);
	ClassDB::bind_method("get_remainder", &KinematicCollision::get_remainder);
	ClassDB::bind_method("get_local_shape", &KinematicCollision::get_local_shape);
	ClassDB::bind_method("get_collider", &KinematicCollision::get_collider);
	ClassDB::bind_method("get_collider_id", &KinematicCollision::get_collider_id);
	ClassDB::bind_method("get_collider_shape", &KinematicCollision::get_collider_shape);
	ClassDB::bind_method("get_collider_shape_index", &KinematicCollision::get_collider_shape_index);
	ClassDB::bind_method("get_collider_velocity", &KinematicCollision::get_collider_velocity);
	ClassDB::bind_method("get_collider_metadata", &KinematicCollision::get_collider_metadata);

	ADD_PROPERTY(PropertyInfo(Variant::VECTOR3, "position"), "", "get_position");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR3, "normal"), "", "get_normal");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR3, "travel"), "", "get_travel");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR3, "remainder"), "", "get_remainder");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "local_shape"), "", "get_local_shape");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "collider"), "", "get_collider");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "collider_id"), "", "get_collider_id");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "collider_shape"), "", "get_collider_shape");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "collider_shape_index"), "", "get_collider_shape_index");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR3, "collider_velocity"), "", "get_collider_velocity");
	ADD_PROPERTY(PropertyInfo(Variant::NIL, "collider_metadata", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NIL_IS_VARIANT), "", "get_collider_metadata");
}
