/*
 * Moves a scripted body through the 2D physics server and turns what it meets into contacts that
 * scripts can read. The sweep in move_and_collide is the base: move_and_slide repeats it, with a
 * ray separation after each sweep, and the snap variant adds one test sweep towards the floor.
 * Each slide leaves its floor, its contact list and the floor's carry in members, and the next
 * slide reads the floor and carry before it resets them. Script-facing records are made on demand
 * and point back at the body, so the body clears those pointers as it goes away. With sync to
 * physics on, the server's transform leads, and a transform set on the node is only a request.
 */
#include "scene/2d/kinematic_body_2d.h"

#include "core/class_db.h"
#include "core/engine.h"
#include "core/object_db.h"
#include "servers/physics_2d_direct_body_state.h"
#include "servers/physics_2d_server.h"

// Ray separation looks at this many ray contacts at once: a fixed array, so
// a slide allocates nothing.
static const int KINEMATIC_RAY_SEPARATION_MAX = 8;
// Widens the floor cone of move_and_slide a little (radians).
static const float KINEMATIC_FLOOR_ANGLE_THRESHOLD = 0.01;

KinematicBody2D::KinematicBody2D() :
		PhysicsBody2D(Physics2DServer::BODY_MODE_KINEMATIC) {
}

KinematicBody2D::~KinematicBody2D() {
	// Runs after the predelete notification has done the same. A second pass only writes null over
	// null.
	_forget_records();
}

// Records that scripts keep outlive the body: they forget it as its
// deletion starts, since a free inside a handler keeps the memory, and so
// a record's answers, until the step ends.
void KinematicBody2D::_forget_records() {
	// The cache exists only once a scripted move has hit something.
	if (motion_cache.is_valid()) {
		motion_cache->owner = nullptr;
	}
	for (int i = 0; i < slide_colliders.size(); i++) {
		// Entries can be null: asking for contact 2 first grows the list to three and fills only
		// the last.
		if (slide_colliders[i].is_valid()) {
			slide_colliders.write_proxy[i]->owner = nullptr;
		}
	}
}

// Sweeps the body from its global transform by p_motion and returns whether something was hit.
// r_collision is written only on a hit, so on a miss the caller keeps whatever it passed in.
bool KinematicBody2D::move_and_collide(const Vector2 &p_motion, bool p_infinite_inertia, Collision &r_collision, bool p_exclude_raycast_shapes, bool p_test_only) {
	// This only reports. The sweep and the move below still run.
	if (sync_to_physics) {
		REPORT_ERROR("Functions move_and_slide and move_and_collide do not work together with 'sync to physics' option. Please read the documentation.");
	}
	Transform2D gt = get_global_transform();
	Physics2DServer::MotionResult result;
	const bool colliding = Physics2DServer::get_singleton()->body_test_motion(get_rid(), gt, p_motion, p_infinite_inertia, margin, &result, p_exclude_raycast_shapes);
	if (colliding) {
		r_collision.collider_metadata = result.collider_metadata;
		r_collision.collider_shape = result.collider_shape;
		r_collision.collider_vel = result.collider_velocity;
		r_collision.collision = result.collision_point;
		r_collision.normal = result.collision_normal;
		r_collision.collider = result.collider_id;
		r_collision.collider_rid = result.collider;
		r_collision.travel = result.motion;
		r_collision.remainder = result.remainder;
		r_collision.local_shape = result.collision_local_shape;
	}
	if (!p_test_only) {
		// Column 2 is the transform's origin. The server's motion is applied on a hit and on a
		// miss alike, and p_test_only leaves the node in place while the contact is still filled
		// in.
		gt.columns[2] += result.motion;
		set_global_transform(gt);
	}
	return colliding;
}

// Pushes the body out of what its ray shapes touch and reports one contact, the deepest. Depths of
// 0.2, 0.5 and 0.3 report the second one; on a tie the earlier one stays.
bool KinematicBody2D::separate_raycast_shapes(bool p_infinite_inertia, Collision &r_collision) {
	Physics2DServer::SeparationResult sep_res[KINEMATIC_RAY_SEPARATION_MAX];
	Vector2 recover;
	Transform2D gt = get_global_transform();
	const int hits = Physics2DServer::get_singleton()->body_test_ray_separation(get_rid(), gt, p_infinite_inertia, recover, sep_res, KINEMATIC_RAY_SEPARATION_MAX, margin);
	int deepest = -1;
	float deepest_depth = 0;
	// The count is held to the array's size, so no entry past the buffer is read.
	for (int i = 0; i < MIN(hits, KINEMATIC_RAY_SEPARATION_MAX); i++) {
		// The test for -1 takes the first contact whatever its depth, even 0.
		if (deepest == -1 || sep_res[i].collision_depth > deepest_depth) {
			deepest = i;
			deepest_depth = sep_res[i].collision_depth;
		}
	}
	// The push is applied before the test for a contact, so it counts even when false is returned.
	gt.columns[2] += recover;
	set_global_transform(gt);
	if (deepest == -1) {
		return false;
	}
	r_collision.collider = sep_res[deepest].collider_id;
	r_collision.collider_metadata = sep_res[deepest].collider_metadata;
	r_collision.collider_shape = sep_res[deepest].collider_shape;
	r_collision.collider_vel = sep_res[deepest].collider_velocity;
	r_collision.collision = sep_res[deepest].collision_point;
	r_collision.normal = sep_res[deepest].collision_normal;
	r_collision.local_shape = sep_res[deepest].collision_local_shape;
	r_collision.travel = recover;
	// A separation has no motion of its own left over. move_and_slide replaces both this and the
	// travel with values that suit its loop.
	r_collision.remainder = Vector2();
	r_collision.collider_rid = sep_res[deepest].collider;
	return true;
}

// Records the contact as the floor for is_on_floor and get_floor_velocity, and hands the carry
// what it needs for the next slide. Both the slide and the snap come through here, so a floor
// found by either one carries the body in the same way.
void KinematicBody2D::_stand_on(const Collision &p_collision) {
	on_floor = true;
	on_floor_body = p_collision.collider_rid;
	floor_velocity = p_collision.collider_vel;
	Physics2DServer *ps = Physics2DServer::get_singleton();
	// Position, turning speed and mode are asked of the server by RID, so no scene node is needed
	// for the floor.
	const Transform2D floor_transform = ps->body_get_state(on_floor_body, Physics2DServer::BODY_STATE_TRANSFORM);
	const real_t turn = ps->body_get_state(on_floor_body, Physics2DServer::BODY_STATE_ANGULAR_VELOCITY);
	const bool placed = ps->body_get_mode(on_floor_body) == Physics2DServer::BODY_MODE_KINEMATIC;
	carry.stand(floor_velocity, p_collision.collision, get_global_transform().get_origin(), floor_transform.get_origin(), turn, placed, p_collision.normal);
}

// Moves the body for one frame and returns the velocity left after sliding. The velocity is per
// second and is scaled by the frame time here, so callers must not multiply it by delta. Contacts
// are compared with a cosine, which takes p_floor_direction to be of unit length.
Vector2 KinematicBody2D::move_and_slide(const Vector2 &p_linear_velocity, const Vector2 &p_floor_direction, bool p_stop_on_slope, int p_max_slides, float p_floor_max_angle, bool p_infinite_inertia) {
	Vector2 body_velocity = p_linear_velocity;
	// Kept from before any sliding, so the slope test further down judges the direction the caller
	// asked for.
	Vector2 body_velocity_normal = body_velocity.normalized();

	if (on_floor && on_floor_body.is_valid()) {
		// The floor may have changed speed since the last contact.
		Physics2DDirectBodyState *bs = Physics2DServer::get_singleton()->body_get_direct_state(on_floor_body);
		// Without a direct state the carry goes on with what the last contact gave it.
		if (bs) {
			carry.update(bs->get_linear_velocity(), bs->get_angular_velocity());
		}
	}

	// The body may be moved from either kind of frame, and the wrong delta would change its speed.
	const float delta = Engine::get_singleton()->is_in_physics_frame() ? get_physics_process_delta_time() : get_process_delta_time();
	Vector2 carried = carry.motion(delta);
	// The carry is already a distance for this frame, and only the velocity is scaled. A carry of
	// (1, 0) with a velocity of (300, 0) at 1/60 s gives a motion of (6, 0).
	Vector2 motion = carried + p_linear_velocity * delta;

	// Reset only now, because the old floor and its carry were still needed above. From here on
	// the flags and the contact list describe this slide alone.
	on_floor = false;
	on_floor_body = RID();
	on_ceiling = false;
	on_wall = false;
	colliders.clear();
	floor_velocity = Vector2();
	carry.clear();

	// A negative count would loop while sweeps keep hitting.
	if (p_max_slides < 0) {
		REPORT_ERROR("A negative maximum of slides moves nothing.");
		p_max_slides = 0;
	}
	// Returns after the reset, so a slide of zero passes also forgets the floor and reports no
	// contacts.
	if (p_max_slides == 0) {
		return body_velocity;
	}

	// The default 45 degrees gives cos(0.7954), about 0.700. A slope of exactly 45 degrees has a
	// dot product of about 0.707 and still counts as floor despite rounding.
	const float floor_threshold = Math::cos(p_floor_max_angle + KINEMATIC_FLOOR_ANGLE_THRESHOLD);
	// Stopped on a slope: only the floor's carry goes on, and nothing of
	// the body's own velocity is left.
	bool stopped = false;
	while (p_max_slides) {
		Collision collision;
		bool found_collision = false;
		// Each pass has two steps: first the sweep, then the ray shapes' separation. Either can
		// add a contact, so one pass can add two entries and get_slide_count can exceed
		// p_max_slides.
		for (int i = 0; i < 2; ++i) {
			bool collided;
			if (i == 0) {
				collided = move_and_collide(motion, p_infinite_inertia, collision);
				if (!collided) {
					motion = Vector2(); // Clear because no collision happened and motion completed.
				}
			} else {
				collided = separate_raycast_shapes(p_infinite_inertia, collision);
				if (collided) {
					// With the remainder equal to the motion, the swept part below comes out as
					// zero, so a separation uses up neither motion nor carry.
					collision.remainder = motion; // Keep the motion for the next pass.
					collision.travel = Vector2();
				}
			}
			if (!collided) {
				continue;
			}
			found_collision = true;
			colliders.push_back(collision);
			// The floor's carry is followed through the slide on its own:
			// its share of what this sweep went is the part of the motion done.
			const bool carries = carried != Vector2() || collision.collider_vel != Vector2();
			// What this step covered. For a motion of (10, 0) with (5, 0) remaining and a carry of
			// (4, 0), half is done: carried_done is (2, 0) and (2, 0) of carry stays in the
			// motion.
			const Vector2 swept = motion - collision.remainder;
			const real_t length = motion.length_squared();
			// The length test avoids dividing by zero once the motion is used up, and the clamp
			// keeps the share between none and all of the carry.
			const Vector2 carried_done = length > 0 ? carried * CLAMP(swept.dot(motion) / length, 0, 1) : Vector2();
			carried -= carried_done;
			motion = collision.remainder;

			// Without a floor direction there is no way to tell floor from ceiling, so each
			// contact is a wall and is_on_floor stays false.
			if (p_floor_direction == Vector2()) {
				on_wall = true;
			} else if (collision.normal.dot(p_floor_direction) >= floor_threshold) {
				_stand_on(collision);
				// Only the body's own move is taken back, and the floor's carry
				// goes on alone, or a rider would be left behind. Out of a
				// floor that moves the push is the floor's too.
				const Vector2 own = carries ? swept - carried_done : collision.travel;
				// Holds only for a velocity pointing straight against the floor direction, such as
				// plain gravity, and for an own move shorter than one unit. With up as (0, -1), a
				// velocity of (0, 50) passes, while (20, 50) does not and slides on.
				if (p_stop_on_slope && (body_velocity_normal + p_floor_direction).length() < 0.01 && own.length() < 1) {
					Transform2D gt = get_global_transform();
					// Takes back only the sideways part of the move. The part along the floor
					// direction stays, so the body still rests on the slope.
					gt.columns[2] -= own.project(p_floor_direction.tangent());
					set_global_transform(gt);
					// With no moving floor there is nothing left to follow. The floor is already
					// recorded, so is_on_floor is true after this return.
					if (!carries) {
						return Vector2();
					}
					motion = carried;
					body_velocity = Vector2();
					stopped = true;
				}
			} else if (collision.normal.dot(-p_floor_direction) >= floor_threshold) {
				on_ceiling = true;
			} else {
				on_wall = true;
			}
			// Removes the part that runs into the surface: (3, 4) against a normal of (0, -1)
			// becomes (3, 0). Motion, carry and velocity are all cut by the same normal, so the
			// carry stays a share of the motion and the returned velocity no longer pushes into
			// the surface.
			motion = motion.slide(collision.normal);
			carried = carried.slide(collision.normal);
			body_velocity = body_velocity.slide(collision.normal);
		}
		// Ends early when nothing was hit or nothing is left to move. Otherwise the pass is
		// counted, and p_max_slides bounds the loop in corners where each slide meets another
		// surface.
		if (!found_collision || motion == Vector2()) {
			break;
		}
		--p_max_slides;
	}
	return stopped ? Vector2() : body_velocity;
}

Vector2 KinematicBody2D::move_and_slide_with_snap(const Vector2 &p_linear_velocity, const Vector2 &p_snap, const Vector2 &p_floor_direction, bool p_stop_on_slope, int p_max_slides, float p_floor_max_angle, bool p_infinite_inertia) {
	// Must be read first, since move_and_slide resets the flag.
	const bool was_on_floor = on_floor;
	const Vector2 ret = move_and_slide(p_linear_velocity, p_floor_direction, p_stop_on_slope, p_max_slides, p_floor_max_angle, p_infinite_inertia);
	// A body that was not on a floor before the slide is never pulled down, so landing from the
	// air is left to the slide itself.
	if (!was_on_floor || p_snap == Vector2()) {
		return ret;
	}
	Collision col;
	Transform2D gt = get_global_transform();
	// A test sweep only: the node moves further down, once the surface has been accepted.
	if (!move_and_collide(p_snap, p_infinite_inertia, col, false, true)) {
		return ret;
	}
	// Without a floor direction any surface within the snap is accepted, and the body moves to it
	// without being marked as on a floor.
	bool apply = true;
	if (p_floor_direction != Vector2()) {
		// Clamped: a dot product rounded past 1 would give no angle at all
		// and no snap on a flat floor.
		const real_t dot = CLAMP(p_floor_direction.normalized().dot(col.normal), -1, 1);
		// A flat floor gives a dot product of 1 and an angle of 0, which passes. Unlike the
		// slide's test, this one adds no extra angle.
		if (Math::acos(dot) < p_floor_max_angle) {
			_stand_on(col);
			if (p_stop_on_slope) {
				// Move the snap only perpendicular to the floor.
				col.travel = p_floor_direction * p_floor_direction.dot(col.travel);
			}
		} else {
			// Too steep to stand on, so the body and its flags stay as the slide left them.
			apply = false;
		}
	}
	if (apply) {
		gt.columns[2] += col.travel;
		set_global_transform(gt);
	}
	return ret;
}

// Asks whether a motion from p_from would hit something, without moving the node or changing any
// contact state. Outside the tree it reports an error and returns false, the same answer as a free
// path.
bool KinematicBody2D::test_move(const Transform2D &p_from, const Vector2 &p_motion, bool p_infinite_inertia) {
	FAIL_IF_V(!is_inside_tree(), false);
	return Physics2DServer::get_singleton()->body_test_motion(get_rid(), p_from, p_motion, p_infinite_inertia, margin);
}

KinematicBody2D::Collision KinematicBody2D::get_slide_collision(int p_index) const {
	// The index report names the slide index "p_bounce", as it always has.
	const int p_bounce = p_index;
	FAIL_INDEX_V(p_bounce, colliders.size(), Collision());
	return colliders[p_index];
}

// The script form of move_and_collide: null means no contact. Every hit refills the same record,
// so a script that keeps one sees it change with the next hit.
Ref<KinematicCollision2D> KinematicBody2D::_move(const Vector2 &p_motion, bool p_infinite_inertia, bool p_exclude_raycast_shapes, bool p_test_only) {
	Collision col;
	if (!move_and_collide(p_motion, p_infinite_inertia, col, p_exclude_raycast_shapes, p_test_only)) {
		return Ref<KinematicCollision2D>();
	}
	if (motion_cache.is_null()) {
		motion_cache.instance();
		motion_cache->owner = this;
	}
	motion_cache->collision = col;
	return motion_cache;
}

// Wraps a contact of the last slide for scripts. There is one record per index and it is refilled
// at each call, so a kept record changes when its index is asked for again after another slide.
Ref<KinematicCollision2D> KinematicBody2D::_get_slide_collision(int p_index) {
	// The index report names the slide index "p_bounce", as it always has.
	const int p_bounce = p_index;
	FAIL_INDEX_V(p_bounce, colliders.size(), Ref<KinematicCollision2D>());
	// Grows on demand and is not shrunk here, so records are reused from slide to slide.
	if (p_index >= slide_colliders.size()) {
		FAIL_IF_V(slide_colliders.resize(p_index + 1) != OK, Ref<KinematicCollision2D>());
	}
	if (slide_colliders[p_index].is_null()) {
		slide_colliders.write_proxy[p_index].instance();
		slide_colliders.write_proxy[p_index]->owner = this;
	}
	slide_colliders.write_proxy[p_index]->collision = colliders[p_index];
	return slide_colliders[p_index];
}

void KinematicBody2D::set_sync_to_physics(bool p_enable) {
	// Setting the same value again must not register the callback a second time.
	if (sync_to_physics == p_enable) {
		return;
	}
	sync_to_physics = p_enable;
	if (p_enable) {
		// The server calls back by this name, so it must match the name bound in _bind_methods.
		Physics2DServer::get_singleton()->body_set_force_integration_callback(get_rid(), this, "_direct_state_changed");
		set_only_update_transform_changes(true);
		set_notify_local_transform(true);
	} else {
		Physics2DServer::get_singleton()->body_set_force_integration_callback(get_rid(), nullptr, "");
		set_only_update_transform_changes(false);
		set_notify_local_transform(false);
	}
}

void KinematicBody2D::_direct_state_changed(Object *p_state) {
	if (!sync_to_physics) {
		return;
	}
	// Only the server's state: a script handing anything else is ignored.
	Physics2DDirectBodyState *state = Object::cast_to<Physics2DDirectBodyState>(p_state);
	if (!state) {
		return;
	}
	// Stored before the node moves, because the notification handler puts the node back to this
	// transform.
	last_valid_transform = state->get_transform();
	// Switched off around the write, or the server's own result would come back as a new target.
	set_notify_local_transform(false);
	set_global_transform(last_valid_transform);
	set_notify_local_transform(true);
}

void KinematicBody2D::_notification(int p_what) {
	if (p_what == NOTIFICATION_PREDELETE) {
		_forget_records();
	}
	if (p_what == NOTIFICATION_ENTER_TREE) {
		// Gives the handler below a real place to return to before the first physics step has
		// reported one.
		last_valid_transform = get_global_transform();
	}
	if (p_what == NOTIFICATION_LOCAL_TRANSFORM_CHANGED) {
		// The requested transform goes to the server as the next target;
		// the node stays where the server last put it.
		const Transform2D new_transform = get_global_transform();
		Physics2DServer::get_singleton()->body_set_state(get_rid(), Physics2DServer::BODY_STATE_TRANSFORM, new_transform);
		// Putting the node back is itself a transform change, and with the notification on it
		// would be handled as another request.
		set_notify_local_transform(false);
		set_global_transform(last_valid_transform);
		set_notify_local_transform(true);
	}
}

void KinematicBody2D::_bind_methods() {
	// Scripts get the wrappers that return records, under the plain names. The values listed are
	// defaults for the last parameters; they repeat those in the header and must be changed
	// together with them.
	ClassDB::bind_method("move_and_collide", &KinematicBody2D::_move, Variant(true), Variant(true), Variant(false));
	ClassDB::bind_method("move_and_slide", &KinematicBody2D::move_and_slide, Variant(Vector2(0, 0)), Variant(false), Variant(4), Variant(Math::deg2rad((float)45)), Variant(true));
	ClassDB::bind_method("move_and_slide_with_snap", &KinematicBody2D::move_and_slide_with_snap, Variant(Vector2(0, 0)), Variant(false), Variant(4), Variant(Math::deg2rad((float)45)), Variant(true));
	ClassDB::bind_method("test_move", &KinematicBody2D::test_move, Variant(true));
	ClassDB::bind_method("is_on_floor", &KinematicBody2D::is_on_floor);
	ClassDB::bind_method("is_on_ceiling", &KinematicBody2D::is_on_ceiling);
	ClassDB::bind_method("is_on_wall", &KinematicBody2D::is_on_wall);
	ClassDB::bind_method("get_floor_velocity", &KinematicBody2D::get_floor_velocity);
	ClassDB::bind_method("set_safe_margin", &KinematicBody2D::set_safe_margin);
	ClassDB::bind_method("get_safe_margin", &KinematicBody2D::get_safe_margin);
	ClassDB::bind_method("get_slide_count", &KinematicBody2D::get_slide_count);
	ClassDB::bind_method("get_slide_collision", &KinematicBody2D::_get_slide_collision);
	ClassDB::bind_method("set_sync_to_physics", &KinematicBody2D::set_sync_to_physics);
	ClassDB::bind_method("is_sync_to_physics_enabled", &KinematicBody2D::is_sync_to_physics_enabled);
	// Bound for the server's callback, which finds the method by name.
	ClassDB::bind_method("_direct_state_changed", &KinematicBody2D::_direct_state_changed);

	// The range is a hint for the property's editor. set_safe_margin stores whatever it is given.
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "collision/safe_margin", PROPERTY_HINT_RANGE, "0.001,256,0.001"), "set_safe_margin", "get_safe_margin");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "motion/sync_to_physics"), "set_sync_to_physics", "is_sync_to_physics_enabled");
}

// KinematicCollision2D.

Object *KinematicCollision2D::get_local_shape() const {
	// NULL, not nullptr: the report names the value as the system always has.
	FAIL_IF_V(!owner, NULL);
	// A contact holds a shape index. It is mapped first to the shape owner's id and then to the
	// object behind it, so changing the body's shapes after the contact can change the answer.
	const uint32_t ownerid = owner->shape_find_owner(collision.local_shape);
	return owner->shape_owner_get_owner(ownerid);
}

Object *KinematicCollision2D::get_collider() const {
	// The collider is kept as an id and looked up at each call, since it may have been deleted
	// since the contact. An id of 0 means there was none.
	return collision.collider ? ObjectDB::get_instance(collision.collider) : nullptr;
}

Object *KinematicCollision2D::get_collider_shape() const {
	CollisionObject2D *collider = Object::cast_to<CollisionObject2D>(get_collider());
	// Also the way out when the collider is something other than a CollisionObject2D.
	if (!collider) {
		return nullptr;
	}
	const uint32_t ownerid = collider->shape_find_owner(collision.collider_shape);
	return collider->shape_owner_get_owner(ownerid);
}

void KinematicCollision2D::_bind_methods() {
	ClassDB::bind_method("get_position", &KinematicCollision2D::get_position);
	ClassDB::bind_method("get_normal", &KinematicCollision2D::get_normal);
	ClassDB::bind_method("get_travel", &KinematicCollision2D::get_travel);
	ClassDB::bind_method("get_remainder", &KinematicCollision2D::get_remainder);
	ClassDB::bind_method("get_local_shape", &KinematicCollision2D::get_local_shape);
	ClassDB::bind_method("get_collider", &KinematicCollision2D::get_collider);
	ClassDB::bind_method("get_collider_id", &KinematicCollision2D::get_collider_id);
	ClassDB::bind_method("get_collider_shape", &KinematicCollision2D::get_collider_shape);
	ClassDB::bind_method("get_collider_shape_index", &KinematicCollision2D::get_collider_shape_index);
	ClassDB::bind_method("get_collider_velocity", &KinematicCollision2D::get_collider_velocity);
	ClassDB::bind_method("get_collider_metadata", &KinematicCollision2D::get_collider_metadata);

	// The empty setter name makes these properties read-only for scripts.
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "position"), "", "get_position");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "normal"), "", "get_normal");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "travel"), "", "get_travel");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "remainder"), "", "get_remainder");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "local_shape"), "", "get_local_shape");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "collider"), "", "get_collider");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "collider_id"), "", "get_collider_id");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "collider_shape"), "", "get_collider_shape");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "collider_shape_index"), "", "get_collider_shape_index");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "collider_velocity"), "", "get_collider_velocity");
	// Metadata can be of any type, so NIL together with this usage flag declares a plain Variant.
	ADD_PROPERTY(PropertyInfo(Variant::NIL, "collider_metadata", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NIL_IS_VARIANT), "", "get_collider_metadata");
}
