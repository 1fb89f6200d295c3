/*
 * Creates areas and bodies and serves the calls that place them in spaces, fill their shape slots,
 * push bodies and test their motion. A call resolves its handles, checks its values, and then acts
 * on the object itself or passes the work to the object's space. Pushes and motion tests first
 * drain the queue of changed shapes, so they work on current shapes. A few settings are refused
 * while callbacks are being delivered, and body states are handed out only while sync_access is
 * open.
 */
#include "servers/physics/physics_server_sw.h"

#include "servers/physics/area_sw.h"
#include "servers/physics/body_direct_state_sw.h"
#include "servers/physics/body_sw.h"
#include "servers/physics/finite_sw.h"
#include "servers/physics/joints/cone_twist_joint_sw.h"
#include "servers/physics/joints/generic_6dof_joint_sw.h"
#include "servers/physics/joints/hinge_joint_sw.h"
#include "servers/physics/joints/pin_joint_sw.h"
#include "servers/physics/joints/slider_joint_sw.h"
#include "servers/physics/shape_sw.h"
#include "servers/physics/space_sw.h"

#include <cmath>

// Areas and bodies. Every entry point looks its handle up in the owner of
// its kind, so an empty, freed or wrong-kind handle fails the same check.
// Values that are not finite are refused at this boundary: one NaN would
// spread through a whole island. The plain forwarders of every kind, joints
// too, are made at the end from their list.

// A Variant carrying a vector, a transform or a number with NaN or infinity.
static bool _finite_variant(const Variant &p_value) {
	// Types not listed pass unexamined, so numbers inside an array, for instance, are not looked
	// at.
	switch (p_value.get_type()) {
		case Variant::REAL:
			// Tested after the conversion to real_t: with a single-precision real_t, 1e300 becomes
			// infinite and is refused.
			return is_finite_sw(real_t(p_value));
		case Variant::VECTOR3:
			return is_finite_sw(Vector3(p_value));
		case Variant::TRANSFORM:
			return is_finite_sw(Transform(p_value));
		default:
			return true;
	}
}

AreaSW *PhysicsServerSW::_area_or_default(RID p_area) const {
	// The two tables hold different kinds, so a handle matches one of them at most and the order
	// of the lookups does not matter. The result is null when neither knows it.
	const SpaceSW *space = space_owner.getornull(p_area);
	if (space) {
		return space->get_default_area();
	}
	return area_owner.getornull(p_area);
}

bool PhysicsServerSW::_is_flushing_in(const CollisionObjectSW *p_object) const {
	// The flag covers the whole server, so an object in any space is held back, even one whose
	// space has finished its callbacks. An object in no space can still be changed.
	return flushing_queries && p_object->get_space();
}

// Areas.

RID PhysicsServerSW::area_create() {
	// The new area is in no space until area_set_space is called; space_create does that step
	// directly for default areas.
	AreaSW *area = memnew(AreaSW);
	const RID id = area_owner.make_rid(area);
	if (!id.is_valid()) {
		memdelete(area);
		return RID();
	}
	area->set_self(id);
	return id;
}

void PhysicsServerSW::area_set_space(RID p_area, RID p_space) {
	AreaSW *area = area_owner.getornull(p_area);
	FAIL_IF(!area);
	SpaceSW *space = nullptr;
	// An empty RID takes the area out of its space. A non-empty one that resolves to nothing is an
	// error and leaves the area where it is.
	if (p_space.is_valid()) {
		space = space_owner.getornull(p_space);
		FAIL_IF(!space);
	}
	// Setting the same space again must not wake bodies or drop pairs.
	if (area->get_space() == space) {
		return;
	}
	area->wakeup_bodies_it_pulls(); // while its pairs still name them
	area->clear_constraints();
	area->set_space(space);
}

RID PhysicsServerSW::area_get_space(RID p_area) const {
	const AreaSW *area = area_owner.getornull(p_area);
	FAIL_IF_V(!area, RID());
	const SpaceSW *space = area->get_space();
	// Being in no space is a normal state: the empty RID comes without an error.
	return space ? space->get_self() : RID();
}

void PhysicsServerSW::_warn_if_height_map(const ShapeSW *p_shape) {
	// Warns without refusing; the callers go on to use the shape.
	if (p_shape->get_type() == SHAPE_HEIGHTMAP && !height_map_warned) {
		height_map_warned = true;
		REPORT_WARNING("Height map shapes collide with nothing on the built-in 3D physics server; bodies fall through terrain made of them.");
	}
}

void PhysicsServerSW::area_add_shape(RID p_area, RID p_shape, const Transform &p_transform) {
	AreaSW *area = area_owner.getornull(p_area);
	FAIL_IF(!area);
	ShapeSW *shape = shape_owner.getornull(p_shape);
	FAIL_IF(!shape);
	// Refused before the slot exists, so a bad transform leaves the area unchanged.
	FAIL_IF(!is_finite_sw(p_transform));
	_warn_if_height_map(shape);
	area->add_shape(shape, p_transform);
}

void PhysicsServerSW::area_set_shape(RID p_area, int p_shape_idx, RID p_shape) {
	AreaSW *area = area_owner.getornull(p_area);
	FAIL_IF(!area);
	ShapeSW *shape = shape_owner.getornull(p_shape);
	FAIL_IF(!shape);
	// Replacing a slot needs a shape that already has its data. area_add_shape has no such
	// condition, so a shape may be added first and configured later.
	FAIL_IF(!shape->is_configured());
	_warn_if_height_map(shape);
	area->set_shape(p_shape_idx, shape);
}

RID PhysicsServerSW::area_get_shape(RID p_area, int p_shape_idx) const {
	const AreaSW *area = area_owner.getornull(p_area);
	FAIL_IF_V(!area, RID());
	// With 2 shapes, indices 0 and 1 pass; -1 and 2 fail and give an empty RID.
	FAIL_INDEX_V(p_shape_idx, area->get_shape_count(), RID());
	const ShapeSW *shape = area->get_shape(p_shape_idx);
	FAIL_IF_V(!shape, RID());
	return shape->get_self();
}

Transform PhysicsServerSW::area_get_shape_transform(RID p_area, int p_shape_idx) const {
	const AreaSW *area = area_owner.getornull(p_area);
	FAIL_IF_V(!area, Transform());
	FAIL_INDEX_V(p_shape_idx, area->get_shape_count(), Transform());
	return area->get_shape_transform(p_shape_idx);
}

void PhysicsServerSW::area_clear_shapes(RID p_area) {
	AreaSW *area = area_owner.getornull(p_area);
	FAIL_IF(!area);
	while (area->get_shape_count()) {
		// Drops the slots, not the shapes: those stay in shape_owner until they are freed by their
		// own RIDs.
		area->remove_shape(0);
	}
}

void PhysicsServerSW::area_set_shape_disabled(RID p_area, int p_shape_idx, bool p_disabled) {
	AreaSW *area = area_owner.getornull(p_area);
	FAIL_IF(!area);
	FAIL_INDEX(p_shape_idx, area->get_shape_count());
	// Switching a shape off changes what the area touches, which must not happen while the
	// callbacks about it are running.
	if (_is_flushing_in(area)) {
		FAIL_NOW();
	}
	area->set_shape_as_disabled(p_shape_idx, p_disabled);
}

void PhysicsServerSW::area_attach_object_instance_id(RID p_area, ObjectID p_id) {
	// A space's RID is accepted here and in the three calls after this one, and reaches the
	// space's default area.
	AreaSW *area = _area_or_default(p_area);
	FAIL_IF(!area);
	area->set_instance_id(p_id);
}

ObjectID PhysicsServerSW::area_get_object_instance_id(RID p_area) const {
	const AreaSW *area = _area_or_default(p_area);
	FAIL_IF_V(!area, 0);
	return area->get_instance_id();
}

void PhysicsServerSW::area_set_param(RID p_area, AreaParameter p_param, const Variant &p_value) {
	AreaSW *area = _area_or_default(p_area);
	FAIL_IF(!area);
	// Given a space's RID, this changes the settings of the default area, the one space_create
	// made with priority -1.
	area->set_param(p_param, p_value);
}

Variant PhysicsServerSW::area_get_param(RID p_area, AreaParameter p_param) const {
	const AreaSW *area = _area_or_default(p_area);
	FAIL_IF_V(!area, Variant());
	return area->get_param(p_param);
}

void PhysicsServerSW::area_set_monitorable(RID p_area, bool p_monitorable) {
	// Looks in area_owner alone, so a space's RID fails here, unlike in area_set_param.
	AreaSW *area = area_owner.getornull(p_area);
	FAIL_IF(!area);
	if (_is_flushing_in(area)) {
		FAIL_NOW();
	}
	area->set_monitorable(p_monitorable);
}

// Bodies.

RID PhysicsServerSW::body_create(BodyMode p_mode, bool p_init_sleeping) {
	BodySW *body = memnew(BodySW);
	// Skipped for rigid because a new BodySW is already in that mode.
	if (p_mode != BODY_MODE_RIGID) {
		body->set_mode(p_mode);
	}
	if (p_init_sleeping) {
		body->set_state(BODY_STATE_SLEEPING, p_init_sleeping);
	}
	// Mode and sleep are set before the handle exists, so the body is complete when its RID is
	// first handed out.
	const RID id = body_owner.make_rid(body);
	if (!id.is_valid()) {
		memdelete(body);
		return RID();
	}
	body->set_self(id);
	return id;
}

void PhysicsServerSW::body_set_space(RID p_body, RID p_space) {
	BodySW *body = body_owner.getornull(p_body);
	FAIL_IF(!body);
	SpaceSW *space = nullptr;
	if (p_space.is_valid()) {
		space = space_owner.getornull(p_space);
		FAIL_IF(!space);
	}
	// Without this early return, setting the current space again would detach all the body's
	// joints.
	if (body->get_space() == space) {
		return;
	}
	// Leaving the old space unpairs every shape (its contact and area pairs
	// go with it); the joints left are detached from both of their bodies
	// (inert), so that neither keeps reaching them through a body that may
	// be freed later.
	body->set_space(nullptr);
	while (body->get_constraint_map().size()) {
		ConstraintSW *c = body->get_constraint_map()[0].constraint;
		c->detach_bodies();
		body->remove_constraint(c);
	}
	// The body arrives without joints. Moving it from space A to B and back does not revive the
	// old ones; they must be created again.
	body->set_space(space);
}

RID PhysicsServerSW::body_get_space(RID p_body) const {
	const BodySW *body = body_owner.getornull(p_body);
	FAIL_IF_V(!body, RID());
	const SpaceSW *space = body->get_space();
	return space ? space->get_self() : RID();
}

void PhysicsServerSW::body_add_shape(RID p_body, RID p_shape, const Transform &p_transform) {
	BodySW *body = body_owner.getornull(p_body);
	FAIL_IF(!body);
	ShapeSW *shape = shape_owner.getornull(p_shape);
	FAIL_IF(!shape);
	FAIL_IF(!is_finite_sw(p_transform));
	_warn_if_height_map(shape);
	body->add_shape(shape, p_transform);
}

void PhysicsServerSW::body_set_shape(RID p_body, int p_shape_idx, RID p_shape) {
	BodySW *body = body_owner.getornull(p_body);
	FAIL_IF(!body);
	ShapeSW *shape = shape_owner.getornull(p_shape);
	FAIL_IF(!shape);
	// The same condition as in area_set_shape: a body may be given an unconfigured shape by adding
	// it, not by replacing a slot.
	FAIL_IF(!shape->is_configured());
	_warn_if_height_map(shape);
	body->set_shape(p_shape_idx, shape);
}

RID PhysicsServerSW::body_get_shape(RID p_body, int p_shape_idx) const {
	const BodySW *body = body_owner.getornull(p_body);
	FAIL_IF_V(!body, RID());
	// Guards the slot lookup below, which is reached only with an index from 0 to the count less
	// one.
	FAIL_INDEX_V(p_shape_idx, body->get_shape_count(), RID());
	const ShapeSW *shape = body->get_shape(p_shape_idx);
	FAIL_IF_V(!shape, RID());
	return shape->get_self();
}

Transform PhysicsServerSW::body_get_shape_transform(RID p_body, int p_shape_idx) const {
	const BodySW *body = body_owner.getornull(p_body);
	FAIL_IF_V(!body, Transform());
	FAIL_INDEX_V(p_shape_idx, body->get_shape_count(), Transform());
	return body->get_shape_transform(p_shape_idx);
}

void PhysicsServerSW::body_clear_shapes(RID p_body) {
	BodySW *body = body_owner.getornull(p_body);
	FAIL_IF(!body);
	while (body->get_shape_count()) {
		// Removing slot 0 moves the rest down, so the loop needs no index and ends at count 0.
		body->remove_shape(0);
	}
}

void PhysicsServerSW::body_set_shape_disabled(RID p_body, int p_shape_idx, bool p_disabled) {
	BodySW *body = body_owner.getornull(p_body);
	FAIL_IF(!body);
	FAIL_INDEX(p_shape_idx, body->get_shape_count());
	// An index out of range has already failed above, in a flush or not; here a valid change is
	// refused until the callbacks are done.
	if (_is_flushing_in(body)) {
		FAIL_NOW();
	}
	body->set_shape_as_disabled(p_shape_idx, p_disabled);
}

void PhysicsServerSW::body_set_user_flags(RID p_body, uint32_t p_flags) {
	BodySW *body = body_owner.getornull(p_body);
	// Only the handle is checked: the flags are not stored, and the getter answers 0.
	FAIL_IF(!body);
}

uint32_t PhysicsServerSW::body_get_user_flags(RID p_body) const {
	const BodySW *body = body_owner.getornull(p_body);
	FAIL_IF_V(!body, 0);
	return 0;
}

void PhysicsServerSW::body_apply_central_impulse(RID p_body, const Vector3 &p_impulse) {
	BodySW *body = body_owner.getornull(p_body);
	FAIL_IF(!body);
	FAIL_IF(!is_finite_sw(p_impulse));
	// Applies shape changes made since the last drain, so that the push acts on the body as it now
	// is.
	_update_shapes();
	body->wake_if_changed(Vector3(), p_impulse); // a push of nothing wakes nothing
	body->apply_central_impulse(p_impulse);
}

void PhysicsServerSW::body_apply_impulse(RID p_body, const Vector3 &p_pos, const Vector3 &p_impulse) {
	BodySW *body = body_owner.getornull(p_body);
	FAIL_IF(!body);
	FAIL_IF(!is_finite_sw(p_pos) || !is_finite_sw(p_impulse));
	_update_shapes();
	// The impulse alone decides about waking: a zero impulse wakes nothing, whatever the position.
	body->wake_if_changed(Vector3(), p_impulse);
	body->apply_impulse(p_pos, p_impulse);
}

void PhysicsServerSW::body_apply_torque_impulse(RID p_body, const Vector3 &p_impulse) {
	BodySW *body = body_owner.getornull(p_body);
	FAIL_IF(!body);
	FAIL_IF(!is_finite_sw(p_impulse));
	_update_shapes();
	// The torque is compared with zero in the same way, before it is applied.
	body->wake_if_changed(Vector3(), p_impulse);
	body->apply_torque_impulse(p_impulse);
}

void PhysicsServerSW::body_set_axis_velocity(RID p_body, const Vector3 &p_axis_velocity) {
	BodySW *body = body_owner.getornull(p_body);
	FAIL_IF(!body);
	FAIL_IF(!is_finite_sw(p_axis_velocity));
	_update_shapes();
	Vector3 v = body->get_linear_velocity();
	const Vector3 axis = p_axis_velocity.normalized();
	// Takes away the part of the velocity along the axis, then adds the new one, leaving sideways
	// motion alone. With v = (3, 4, 0) and an axis velocity of (0, 2, 0), this leaves (3, 0, 0),
	// and the next line makes it (3, 2, 0).
	v -= axis * axis.dot(v);
	v += p_axis_velocity;
	// Compares old and new, so it must come before the velocity is set; asking for the speed the
	// body already has wakes nothing.
	body->wake_if_changed(body->get_linear_velocity(), v);
	body->set_linear_velocity(v);
}

void PhysicsServerSW::body_get_collision_exceptions(RID p_body, List<RID> *p_exceptions) {
	const BodySW *body = body_owner.getornull(p_body);
	FAIL_IF(!body);
	FAIL_NULL(p_exceptions);
	for (const Set<RID>::Element *E = body->get_exceptions().front(); E; E = E->next()) {
		// Appends to the caller's list without clearing it first.
		p_exceptions->push_back(E->get());
	}
}

void PhysicsServerSW::body_set_contacts_reported_depth_threshold(RID p_body, real_t p_threshold) {
	BodySW *body = body_owner.getornull(p_body);
	// The threshold is not kept, and its getter gives 0 for any live body.
	FAIL_IF(!body);
}

real_t PhysicsServerSW::body_get_contacts_reported_depth_threshold(RID p_body) const {
	const BodySW *body = body_owner.getornull(p_body);
	FAIL_IF_V(!body, 0);
	return 0;
}

PhysicsDirectBodyState *PhysicsServerSW::body_get_direct_state(RID p_body) {
	BodySW *body = body_owner.getornull(p_body);
	FAIL_IF_V(!body, NULL);
	// A body in no space has no state to hand out.
	FAIL_IF_V(!body->get_space(), NULL);
	if (!sync_access || body->get_space()->is_locked() || !direct_state) {
		FAIL_NOW_V(NULL);
	}
	// There is one state object for the whole server. Asking for body A and then for body B leaves
	// both pointers on B, so a caller must finish with one before asking for the next.
	direct_state->body = body;
	return direct_state;
}

bool PhysicsServerSW::body_test_motion(RID p_body, const Transform &p_from, const Vector3 &p_motion, bool p_infinite_inertia, MotionResult *r_result, bool p_exclude_raycast_shapes) {
	BodySW *body = body_owner.getornull(p_body);
	FAIL_IF_V(!body, false);
	FAIL_IF_V(!body->get_space(), false);
	// A locked space is in the middle of its own work, and the test would run on its data.
	FAIL_IF_V(body->get_space()->is_locked(), false);
	// A motion that is no number would move the body to no place.
	FAIL_IF_V(!is_finite_sw(p_from) || !is_finite_sw(p_motion), false);
	_update_shapes();
	// The margin is the body's own kinematic one; body_test_ray_separation takes its margin from
	// the caller instead.
	return body->get_space()->test_body_motion(body, p_from, p_motion, p_infinite_inertia, body->get_kinematic_margin(), r_result, p_exclude_raycast_shapes);
}

int PhysicsServerSW::body_test_ray_separation(RID p_body, const Transform &p_transform, bool p_infinite_inertia, Vector3 &r_recover_motion, SeparationResult *r_results, int p_result_max, float p_margin) {
	BodySW *body = body_owner.getornull(p_body);
	// The false of these three checks reads as 0 results, since the function returns a count.
	FAIL_IF_V(!body, false);
	FAIL_IF_V(!body->get_space(), false);
	FAIL_IF_V(body->get_space()->is_locked(), false);
	FAIL_IF_V(!is_finite_sw(p_transform), 0);
	_update_shapes();
	// A maximum of 0 is let through; only a negative one is refused.
	FAIL_IF_V(p_result_max < 0, 0);
	return body->get_space()->test_body_ray_separation(body, p_transform, p_infinite_inertia, r_recover_motion, r_results, p_result_max, p_margin);
}

// The plain forwarders of every kind.

#define FORWARD_CLASS PhysicsServerSW
// Both macros must be defined before the include below, which builds the definitions from them; an
// entry already written by hand in this class must not be on the list too.
#define FORWARD_LIST "servers/physics/physics_server_sw_forwards.inc"
#include "servers/server_forward_bodies.inc"
