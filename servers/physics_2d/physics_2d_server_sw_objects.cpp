// The software server's operations on areas, bodies and joints. The plain
// forwarders of every kind are made at the end from their list.

#include "servers/physics_2d/physics_2d_server_sw.h"

#include "core/error_macros.h"
#include "core/math/finite.h"
#include "core/os/memory.h"
#include "servers/physics_2d/area_2d_sw.h"
#include "servers/physics_2d/body_2d_sw.h"
#include "servers/physics_2d/body_motion_tests_2d_sw.h"
#include "servers/physics_2d/body_direct_state_2d_sw.h"
#include "servers/physics_2d/joints_2d_sw.h"
#include "servers/physics_2d/physics_2d_rid_kind.h"
#include "servers/physics_2d/shape_2d_sw.h"
#include "servers/physics_2d/space_2d_sw.h"

// Values that are no finite number are refused where they come in: in the
// step they would pass from body to body through every contact and joint.
static bool _server_finite(real_t p_value) {
	// These overloads let the setters and queries below use one name to check a number, a vector
	// or a transform.
	return is_finite(p_value);
}

static bool _server_finite(const Vector2 &p_value) {
	return is_finite(p_value);
}

static bool _server_finite(const Transform2D &p_value) {
	return is_finite(p_value);
}

// The space table is asked first, then the area table, and null means the RID is in neither. The
// instance id and parameter methods look areas up this way. Moving an area, editing its shapes and
// setting it monitorable ask the area table alone, so a space's RID is refused there.
Area2DSW *Physics2DServerSW::_area_or_default(RID p_area) const {
	if (Space2DSW *space = space_owner.getornull(p_area)) {
		return space->get_default_area();
	}
	return area_owner.getornull(p_area);
}

// An object in no space may change even during a flush, since no space's callbacks concern it. The
// flag belongs to the whole server, so while it is set the objects of every space are held back,
// not just those of the space being walked.
bool Physics2DServerSW::_is_flushing_in(const CollisionObject2DSW *p_object) const {
	return p_object->get_space() && flushing_queries;
}

// Areas.

RID Physics2DServerSW::area_create() {
	Area2DSW *area = memnew(Area2DSW);
	// The table can fail to give a handle. The area is then deleted at once, because without an
	// RID nobody could ever free it, and the caller gets an empty RID.
	const RID rid = area_owner.make_rid(area);
	if (!rid.is_valid()) {
		memdelete(area);
		return RID();
	}
	area->set_self(rid);
	return rid;
}

void Physics2DServerSW::area_set_space(RID p_area, RID p_space) {
	Area2DSW *area = area_owner.getornull(p_area);
	FAIL_IF(!area);
	Space2DSW *space = nullptr;
	// An empty RID leaves space null, which takes the area out of its space. An RID that is set
	// but names no space is an error, and the area stays where it was.
	if (p_space.is_valid()) {
		space = space_owner.getornull(p_space);
		FAIL_IF(!space);
	}
	// Setting the same space again must cost nothing: going on would wake bodies and drop pairs
	// that are still good.
	if (area->get_space() == space) {
		return;
	}
	// Told while its pairs still name them: the bodies it pushed.
	area->wake_bodies_inside();
	// This has to follow the wake above, which finds the bodies through these constraints, and
	// come before the move, so that none made in the old space is carried into the new one.
	area->clear_constraints();
	area->set_space(space);
}

void Physics2DServerSW::area_add_shape(RID p_area, RID p_shape, const Transform2D &p_transform) {
	Area2DSW *area = area_owner.getornull(p_area);
	FAIL_IF(!area);
	Shape2DSW *shape = shape_owner.getornull(p_shape);
	FAIL_IF(!shape);
	area->add_shape(shape, p_transform);
}

void Physics2DServerSW::area_set_shape(RID p_area, int p_shape_idx, RID p_shape) {
	Area2DSW *area = area_owner.getornull(p_area);
	FAIL_IF(!area);
	Shape2DSW *shape = shape_owner.getornull(p_shape);
	FAIL_IF(!shape);
	// A shape that is not configured yet is refused before the slot is touched, so the area keeps
	// the shape it had.
	FAIL_IF(!shape->is_configured());
	area->set_shape(p_shape_idx, shape);
}

RID Physics2DServerSW::area_get_shape(RID p_area, int p_shape_idx) const {
	const Area2DSW *area = area_owner.getornull(p_area);
	FAIL_IF_V(!area, RID());
	const Shape2DSW *shape = area->get_shape(p_shape_idx);
	FAIL_IF_V(!shape, RID());
	return shape->get_self();
}

void Physics2DServerSW::area_clear_shapes(RID p_area) {
	Area2DSW *area = area_owner.getornull(p_area);
	FAIL_IF(!area);
	// The count is read anew each round and index 0 is removed each time, so the shrinking list
	// needs no index of its own. With no shapes the loop does nothing.
	while (area->get_shape_count()) {
		area->remove_shape(0);
	}
}

void Physics2DServerSW::area_set_shape_disabled(RID p_area, int p_shape, bool p_disabled) {
	Area2DSW *area = area_owner.getornull(p_area);
	FAIL_IF(!area);
	FAIL_INDEX(p_shape, area->get_shape_count());
	// A change asked for during the flush is refused, not queued. The caller has to ask again once
	// the flush has ended.
	if (_is_flushing_in(area)) {
		FAIL_NOW();
	}
	area->set_shape_as_disabled(p_shape, p_disabled);
}

void Physics2DServerSW::area_attach_object_instance_id(RID p_area, ObjectID p_id) {
	// Given a space's RID, the id goes to that space's default area.
	Area2DSW *area = _area_or_default(p_area);
	FAIL_IF(!area);
	area->set_instance_id(p_id);
}

ObjectID Physics2DServerSW::area_get_object_instance_id(RID p_area) const {
	const Area2DSW *area = _area_or_default(p_area);
	FAIL_IF_V(!area, 0);
	return area->get_instance_id();
}

void Physics2DServerSW::area_attach_canvas_instance_id(RID p_area, ObjectID p_id) {
	Area2DSW *area = _area_or_default(p_area);
	FAIL_IF(!area);
	area->set_canvas_instance_id(p_id);
}

ObjectID Physics2DServerSW::area_get_canvas_instance_id(RID p_area) const {
	const Area2DSW *area = _area_or_default(p_area);
	FAIL_IF_V(!area, 0);
	return area->get_canvas_instance_id();
}

void Physics2DServerSW::area_set_param(RID p_area, AreaParameter p_param, const Variant &p_value) {
	Area2DSW *area = _area_or_default(p_area);
	FAIL_IF(!area);
	area->set_param(p_param, p_value);
}

Variant Physics2DServerSW::area_get_param(RID p_area, AreaParameter p_param) const {
	const Area2DSW *area = _area_or_default(p_area);
	FAIL_IF_V(!area, Variant());
	return area->get_param(p_param);
}

void Physics2DServerSW::area_set_monitorable(RID p_area, bool p_monitorable) {
	// Unlike the parameter setters, this wants a real area: a space's RID does not stand for its
	// default area here.
	Area2DSW *area = area_owner.getornull(p_area);
	FAIL_IF(!area);
	if (_is_flushing_in(area)) {
		FAIL_NOW();
	}
	area->set_monitorable(p_monitorable);
}

// Bodies.

RID Physics2DServerSW::body_create() {
	// The new body joins no space here; body_set_space does that. As with areas, a body that gets
	// no handle is deleted on the spot.
	Body2DSW *body = memnew(Body2DSW);
	const RID rid = body_owner.make_rid(body);
	if (!rid.is_valid()) {
		memdelete(body);
		return RID();
	}
	body->set_self(rid);
	return rid;
}

void Physics2DServerSW::body_set_space(RID p_body, RID p_space) {
	Body2DSW *body = body_owner.getornull(p_body);
	FAIL_IF(!body);
	Space2DSW *space = nullptr;
	// As for areas, an empty RID means no space, while one that is set but unknown leaves the body
	// where it was.
	if (p_space.is_valid()) {
		space = space_owner.getornull(p_space);
		FAIL_IF(!space);
	}
	if (body->get_space() == space) {
		return;
	}
	// Told while its pairs still name them: what rested against it.
	body->wakeup_neighbours();
	// Clearing comes after the wake, which needs the map to find the neighbours, and before the
	// body changes space.
	body->clear_constraint_map();
	body->set_space(space);
}

void Physics2DServerSW::body_set_mode(RID p_body, BodyMode p_mode) {
	Body2DSW *body = body_owner.getornull(p_body);
	FAIL_IF(!body);
	// A body in a space keeps its mode for the whole flush, so callbacks that are still to run do
	// not see it change under them.
	if (_is_flushing_in(body)) {
		FAIL_NOW();
	}
	body->set_mode(p_mode);
}

void Physics2DServerSW::body_add_shape(RID p_body, RID p_shape, const Transform2D &p_transform) {
	Body2DSW *body = body_owner.getornull(p_body);
	FAIL_IF(!body);
	Shape2DSW *shape = shape_owner.getornull(p_shape);
	FAIL_IF(!shape);
	body->add_shape(shape, p_transform);
}

void Physics2DServerSW::body_set_shape(RID p_body, int p_shape_idx, RID p_shape) {
	Body2DSW *body = body_owner.getornull(p_body);
	FAIL_IF(!body);
	Shape2DSW *shape = shape_owner.getornull(p_shape);
	FAIL_IF(!shape);
	FAIL_IF(!shape->is_configured());
	body->set_shape(p_shape_idx, shape);
}

RID Physics2DServerSW::body_get_shape(RID p_body, int p_shape_idx) const {
	const Body2DSW *body = body_owner.getornull(p_body);
	FAIL_IF_V(!body, RID());
	const Shape2DSW *shape = body->get_shape(p_shape_idx);
	FAIL_IF_V(!shape, RID());
	return shape->get_self();
}

void Physics2DServerSW::body_set_shape_disabled(RID p_body, int p_shape_idx, bool p_disabled) {
	Body2DSW *body = body_owner.getornull(p_body);
	FAIL_IF(!body);
	// The index is checked before the flush guard, so a bad index is reported as such whether or
	// not a flush is running.
	FAIL_INDEX(p_shape_idx, body->get_shape_count());
	if (_is_flushing_in(body)) {
		FAIL_NOW();
	}
	body->set_shape_as_disabled(p_shape_idx, p_disabled);
}

void Physics2DServerSW::body_set_shape_as_one_way_collision(RID p_body, int p_shape_idx, bool p_enabled, float p_margin) {
	Body2DSW *body = body_owner.getornull(p_body);
	FAIL_IF(!body);
	FAIL_INDEX(p_shape_idx, body->get_shape_count());
	if (_is_flushing_in(body)) {
		FAIL_NOW();
	}
	body->set_shape_as_one_way_collision(p_shape_idx, p_enabled, p_margin);
}

void Physics2DServerSW::body_clear_shapes(RID p_body) {
	Body2DSW *body = body_owner.getornull(p_body);
	FAIL_IF(!body);
	while (body->get_shape_count()) {
		body->remove_shape(0);
	}
}

// Replaces only the part of the velocity that lies along the given axis and keeps the part across
// it. With velocity (3, 4) and axis velocity (10, 0), the axis is (1, 0) and the dot product 3, so
// v becomes (0, 4) and then (10, 4).
void Physics2DServerSW::body_set_axis_velocity(RID p_body, const Vector2 &p_axis_velocity) {
	Body2DSW *body = body_owner.getornull(p_body);
	FAIL_IF(!body);
	FAIL_IF(!_server_finite(p_axis_velocity));
	Vector2 v = body->get_linear_velocity();
	const Vector2 axis = p_axis_velocity.normalized();
	v -= axis * axis.dot(v);
	v += p_axis_velocity;
	body->change_motion([&]() { body->set_linear_velocity(v); });
}

void Physics2DServerSW::_wake_body(RID p_body) {
	// An exception may name something that is not a body, so a failed lookup is passed over
	// without an error.
	Body2DSW *body = body_owner.getornull(p_body);
	if (body) {
		body->wakeup();
	}
}

void Physics2DServerSW::body_get_collision_exceptions(RID p_body, List<RID> *r_exceptions) {
	Body2DSW *body = body_owner.getornull(p_body);
	FAIL_IF(!body);
	// The exceptions are appended; whatever the caller's list already holds stays in it.
	for (int i = 0; i < body->get_exceptions().size(); i++) {
		r_exceptions->push_back(body->get_exceptions()[i]);
	}
}

void Physics2DServerSW::body_set_contacts_reported_depth_threshold(RID p_body, real_t p_threshold) {
	Body2DSW *body = body_owner.getornull(p_body);
	FAIL_IF(!body);
}

real_t Physics2DServerSW::body_get_contacts_reported_depth_threshold(RID p_body) const {
	const Body2DSW *body = body_owner.getornull(p_body);
	FAIL_IF_V(!body, 0);
	return 0;
}

bool Physics2DServerSW::body_collide_shape(RID p_body, int p_body_shape, RID p_shape, const Transform2D &p_shape_xform, const Vector2 &p_motion, Vector2 *r_results, int p_result_max, int &r_result_count) {
	Body2DSW *body = body_owner.getornull(p_body);
	FAIL_IF_V(!body, false);
	FAIL_INDEX_V(p_body_shape, body->get_shape_count(), false);
	// The body's transform times the shape's own places the shape in the world. The body's side
	// gets a zero motion, so only the other shape is swept, along p_motion.
	return shape_collide(body->get_shape(p_body_shape)->get_self(), body->get_transform() * body->get_shape_transform(p_body_shape), Vector2(), p_shape, p_shape_xform, p_motion, r_results, p_result_max, r_result_count);
}

Physics2DDirectBodyState *Physics2DServerSW::body_get_direct_state(RID p_body) {
	// On the threaded model the state is given out only between sync and end_sync, when the step
	// is not moving the bodies.
	if (using_threads && !doing_sync) {
		FAIL_NOW_V(NULL);
	}
	// An RID that is no body gives null without an error, so callers may probe with it. A body in
	// no space or in a locked one is reported as an error.
	if (!body_owner.owns(p_body)) {
		return nullptr;
	}
	Body2DSW *body = body_owner.getornull(p_body);
	FAIL_IF_V(!body->get_space(), NULL);
	if (body->get_space()->is_locked()) {
		FAIL_NOW_V(NULL);
	}
	FAIL_NULL_V(direct_state, nullptr);
	// One state object serves every body. The next call points it at another body, so a pointer
	// kept from an earlier call then speaks for the new one: finish with one body before asking
	// for the next.
	direct_state->body = body;
	return direct_state;
}

bool Physics2DServerSW::body_test_motion(RID p_body, const Transform2D &p_from, const Vector2 &p_motion, bool p_infinite_inertia, real_t p_margin, MotionResult *r_result, bool p_exclude_raycast_shapes) {
	Body2DSW *body = body_owner.getornull(p_body);
	FAIL_IF_V(!body, false);
	FAIL_IF_V(!body->get_space(), false);
	// A locked space is refused, as it is for the direct state above.
	FAIL_IF_V(body->get_space()->is_locked(), false);
	// Refused before the result is touched: the caller's empty result moves
	// nothing.
	FAIL_IF_V(!_server_finite(p_from), false);
	FAIL_IF_V(!_server_finite(p_motion), false);
	FAIL_IF_V(!_server_finite(p_margin), false);
	return BodyMotionTests2DSW::test_body_motion(body->get_space(), body, p_from, p_motion, p_infinite_inertia, p_margin, r_result, p_exclude_raycast_shapes);
}

int Physics2DServerSW::body_test_ray_separation(RID p_body, const Transform2D &p_transform, bool p_infinite_inertia, Vector2 &r_recover_motion, SeparationResult *r_results, int p_result_max, float p_margin) {
	Body2DSW *body = body_owner.getornull(p_body);
	FAIL_IF_V(!body, false);
	FAIL_IF_V(!body->get_space(), false);
	FAIL_IF_V(body->get_space()->is_locked(), false);
	// As in body_test_motion, bad numbers are refused before the test runs, so r_recover_motion
	// and r_results stay as the caller left them.
	FAIL_IF_V(!_server_finite(p_transform), 0);
	FAIL_IF_V(!_server_finite(p_margin), 0);
	return BodyMotionTests2DSW::test_body_ray_separation(body->get_space(), body, p_transform, p_infinite_inertia, r_recover_motion, r_results, p_result_max, p_margin);
}

// Joints.

RID Physics2DServerSW::_make_joint(Joint2DSW *p_joint) {
	// Takes ownership of the joint. If no handle can be made the joint is deleted here, which is
	// why the create methods can pass a fresh one straight in and return the result.
	const RID rid = joint_owner.make_rid(p_joint);
	if (!rid.is_valid()) {
		memdelete(p_joint);
		return RID();
	}
	p_joint->set_self(rid);
	// What it holds may now move, also when both bodies sleep.
	p_joint->wake_bodies();
	return rid;
}

void Physics2DServerSW::joint_set_param(RID p_joint, JointParam p_param, real_t p_value) {
	Joint2DSW *joint = joint_owner.getornull(p_joint);
	FAIL_IF(!joint);
	// Checked ahead of the switch, so a bad value leaves each parameter as it was.
	FAIL_IF(!_server_finite(p_value));
	switch (p_param) {
		case JOINT_PARAM_BIAS:
			joint->set_bias(p_value);
			break;
		case JOINT_PARAM_MAX_BIAS:
			joint->set_max_bias(p_value);
			break;
		case JOINT_PARAM_MAX_FORCE:
			joint->set_max_force(p_value);
			break;
	}
}

real_t Physics2DServerSW::joint_get_param(RID p_joint, JointParam p_param) const {
	const Joint2DSW *joint = joint_owner.getornull(p_joint);
	// An unknown joint gives -1, while a parameter outside the three cases gives 0.
	FAIL_IF_V(!joint, -1);
	switch (p_param) {
		case JOINT_PARAM_BIAS:
			return joint->get_bias();
		case JOINT_PARAM_MAX_BIAS:
			return joint->get_max_bias();
		case JOINT_PARAM_MAX_FORCE:
			return joint->get_max_force();
	}
	return 0;
}

void Physics2DServerSW::joint_disable_collisions_between_bodies(RID p_joint, const bool p_disable) {
	Joint2DSW *joint = joint_owner.getornull(p_joint);
	FAIL_IF(!joint);
	// The joint notes the setting even when it is detached; the exceptions below are changed only
	// while both bodies are there.
	joint->disable_collisions_between_bodies(p_disable);
	Body2DSW **bodies = joint->get_body_ptr();
	// A detached joint has no bodies left to tell.
	if (joint->get_body_count() != 2 || !bodies[0] || !bodies[1]) {
		return;
	}
	const RID a = bodies[0]->get_self();
	const RID b = bodies[1]->get_self();
	if (p_disable) {
		// Each body keeps its own list of exceptions, so the pair is entered from both sides, and
		// taken out from both sides below.
		body_add_collision_exception(a, b);
		body_add_collision_exception(b, a);
	} else {
		body_remove_collision_exception(a, b);
		body_remove_collision_exception(b, a);
	}
}

RID Physics2DServerSW::pin_joint_create(const Vector2 &p_anchor, RID p_body_a, RID p_body_b) {
	// The create methods check all their input before memnew, so a refused call leaves nothing to
	// clean up.
	FAIL_IF_V(!_server_finite(p_anchor), RID());
	Body2DSW *A = body_owner.getornull(p_body_a);
	FAIL_IF_V(!A, RID());
	// Without a second body the joint pins A to the world.
	Body2DSW *B = body_owner.getornull(p_body_b);
	return _make_joint(memnew(PinJoint2DSW(p_anchor, A, B)));
}

RID Physics2DServerSW::groove_joint_create(const Vector2 &p_a_groove1, const Vector2 &p_a_groove2, const Vector2 &p_b_anchor, RID p_body_a, RID p_body_b) {
	FAIL_IF_V(!_server_finite(p_a_groove1), RID());
	FAIL_IF_V(!_server_finite(p_a_groove2), RID());
	FAIL_IF_V(!_server_finite(p_b_anchor), RID());
	Body2DSW *A = body_owner.getornull(p_body_a);
	FAIL_IF_V(!A, RID());
	Body2DSW *B = body_owner.getornull(p_body_b);
	// Here the second body is required; a pin joint alone can do without it.
	FAIL_IF_V(!B, RID());
	return _make_joint(memnew(GrooveJoint2DSW(p_a_groove1, p_a_groove2, p_b_anchor, A, B)));
}

RID Physics2DServerSW::damped_spring_joint_create(const Vector2 &p_anchor_a, const Vector2 &p_anchor_b, RID p_body_a, RID p_body_b) {
	FAIL_IF_V(!_server_finite(p_anchor_a), RID());
	FAIL_IF_V(!_server_finite(p_anchor_b), RID());
	Body2DSW *A = body_owner.getornull(p_body_a);
	FAIL_IF_V(!A, RID());
	Body2DSW *B = body_owner.getornull(p_body_b);
	FAIL_IF_V(!B, RID());
	return _make_joint(memnew(DampedSpringJoint2DSW(p_anchor_a, p_anchor_b, A, B)));
}

real_t Physics2DServerSW::pin_joint_get_param(RID p_joint, PinJointParam p_param) const {
	Joint2DSW *j = joint_owner.getornull(p_joint);
	FAIL_IF_V(!j, 0);
	// static_cast checks nothing at run time, so the type must be compared first: reading another
	// kind of joint as a pin would be undefined behaviour.
	FAIL_IF_V(j->get_type() != JOINT_PIN, 0);
	return static_cast<PinJoint2DSW *>(j)->get_param(p_param);
}

real_t Physics2DServerSW::damped_string_joint_get_param(RID p_joint, DampedStringParam p_param) const {
	Joint2DSW *j = joint_owner.getornull(p_joint);
	FAIL_IF_V(!j, 0);
	// The same guard as for pins, ahead of the cast to the spring type.
	FAIL_IF_V(j->get_type() != JOINT_DAMPED_SPRING, 0);
	return static_cast<DampedSpringJoint2DSW *>(j)->get_param(p_param);
}

// Freeing.

void Physics2DServerSW::_free_area(RID p_rid) {
	// The lookup is not checked, so the caller must already know that p_rid names a living area.
	// The same holds for bodies and joints below.
	Area2DSW *area = area_owner.getornull(p_rid);
	// The area leaves its space before it loses its shapes, so the removals act on an area that is
	// in no space.
	area->set_space(nullptr);
	while (area->get_shape_count()) {
		area->remove_shape(0);
	}
	// The handle goes before the memory, so the table never holds a pointer to a deleted area.
	area_owner.free(p_rid);
	memdelete(area);
}

void Physics2DServerSW::_free_body(RID p_rid) {
	Body2DSW *body = body_owner.getornull(p_rid);
	// Joints on the body let go of it first: the step and their destructors
	// would read it after it is gone. Leaving a space drops only its pairs,
	// so its constraints name every joint on it, and only those are walked
	// (a level may hold thousands of others). Each detach edits the map.
	Vector<Joint2DSW *> joints;
	for (const Body2DSW::ConstraintMap::Element *E = body->get_constraint_map().front(); E; E = E->next()) {
		// The map holds contact pairs as well as joints, and the cast yields null for whatever is
		// not a joint. The joints are copied to a list first, because detaching them inside this
		// loop would change the map being walked.
		if (Joint2DSW *joint = dynamic_cast<Joint2DSW *>(E->key())) {
			joints.push_back(joint);
		}
	}
	for (int i = 0; i < joints.size(); i++) {
		joints[i]->detach_body(body);
	}
	// Its own references go too, also when it is in no space (leaving one
	// would clear them): changing its shapes wakes whatever they name.
	body->wakeup_neighbours();
	body->clear_constraint_map();
	// For a body in no space this returns early, which is why the map is cleared above. For one in
	// a space, its own wake and clear then find an empty map.
	body_set_space(p_rid, RID());
	while (body->get_shape_count()) {
		body->remove_shape(0);
	}
	// As with areas, the handle is dropped before the body is deleted, so no lookup can return a
	// dead pointer.
	body_owner.free(p_rid);
	memdelete(body);
}

void Physics2DServerSW::_free_joint(RID p_rid) {
	Joint2DSW *joint = joint_owner.getornull(p_rid);
	// What it held may now fall or swing.
	joint->wake_bodies();
	// The bodies are woken before this point, since only the joint knows which ones it held.
	joint_owner.free(p_rid);
	memdelete(joint);
}

// The plain forwarders of every kind.

#define FORWARD_CLASS Physics2DServerSW
// The include below defines the listed methods for FORWARD_CLASS. A method on the list must not
// also be written out above, or it would be defined twice; one that starts to need checks of its
// own has to leave the list.
#define FORWARD_LIST "servers/physics_2d/physics_2d_server_sw_forwards.inc"
#include "servers/server_forward_bodies.inc"
