/*
 * Makes joints between two bodies and switches collisions between them. The create calls share one
 * path: look up body A, resolve body B through _joint_body_b, refuse a body joined to itself and
 * values that are not finite, then give the new joint to _make_joint for its RID. Failures before
 * that last step leave nothing to undo, since the joint is allocated after the checks. The
 * least-form file defines the same entry points, so a program can link only one of the two.
 */
#include "servers/physics/physics_server_sw.h"

#include "servers/physics/body_sw.h"
#include "servers/physics/finite_sw.h"
#include "servers/physics/joints/cone_twist_joint_sw.h"
#include "servers/physics/joints/generic_6dof_joint_sw.h"
#include "servers/physics/joints/hinge_joint_sw.h"
#include "servers/physics/joints/pin_joint_sw.h"
#include "servers/physics/joints/slider_joint_sw.h"
#include "servers/physics/space_sw.h"

// Joints: common operations, then one family per kind. Every kind's
// operations check the joint's kind first, so a handle of another kind of
// joint fails like an empty one.

RID PhysicsServerSW::_make_joint(JointSW *p_joint) {
	// Takes ownership of the joint: it ends up in the table or is deleted here. By then the joint
	// may already be tied to its bodies, hence the detach before the delete.
	const RID id = joint_owner.make_rid(p_joint);
	if (!id.is_valid()) {
		p_joint->detach_bodies();
		memdelete(p_joint);
		return RID();
	}
	p_joint->set_self(id);
	return id;
}

BodySW *PhysicsServerSW::_joint_body_b(BodySW *p_body_a, RID p_body_b) const {
	// Only an empty handle means the static body. A freed or wrong-kind one gives null, so a
	// caller's mistake does not quietly pin the body to the world.
	if (p_body_b.is_valid()) {
		return body_owner.getornull(p_body_b);
	}
	// Body A must be in a space, which the create calls check before they come here without a body
	// B.
	return body_owner.getornull(p_body_a->get_space()->get_static_global_body());
}

void PhysicsServerSW::joint_disable_collisions_between_bodies(RID p_joint, bool p_disable) {
	JointSW *joint = joint_owner.getornull(p_joint);
	FAIL_IF(!joint);
	// The flag is kept on the joint even when it is detached and there are no bodies left to
	// change.
	joint->disable_collisions_between_bodies(p_disable);
	if (!joint->is_attached()) {
		return;
	}
	BodySW *a = joint->get_body_ptr()[0];
	BodySW *b = joint->get_body_ptr()[1];
	if (p_disable) {
		// Exceptions are set in both directions, because each body holds its own set.
		body_add_collision_exception(a->get_self(), b->get_self());
		body_add_collision_exception(b->get_self(), a->get_self());
	} else {
		body_remove_collision_exception(a->get_self(), b->get_self());
		body_remove_collision_exception(b->get_self(), a->get_self());
	}
}

// Pin joints.

RID PhysicsServerSW::joint_create_pin(RID p_body_A, const Vector3 &p_local_A, RID p_body_B, const Vector3 &p_local_B) {
	BodySW *body_A = body_owner.getornull(p_body_A);
	FAIL_IF_V(!body_A, RID());
	// Without a body B the joint holds on to A's space's static body.
	if (!p_body_B.is_valid()) {
		// Needed only on this path: with a body B given, A may be in no space.
		FAIL_IF_V(!body_A->get_space(), RID());
	}
	BodySW *body_B = _joint_body_b(body_A, p_body_B);
	FAIL_IF_V(!body_B, RID());
	// Also catches a joint made on the static body itself without a body B, where _joint_body_b
	// returns that same body.
	FAIL_IF_V(body_A == body_B, RID());
	FAIL_IF_V(!is_finite_sw(p_local_A) || !is_finite_sw(p_local_B), RID());
	// The pin takes body and point in turn, while the other kinds take both bodies first.
	return _make_joint(memnew(PinJointSW(body_A, p_local_A, body_B, p_local_B)));
}

// Hinge joints.

RID PhysicsServerSW::joint_create_hinge(RID p_body_A, const Transform &p_hinge_A, RID p_body_B, const Transform &p_hinge_B) {
	BodySW *body_A = body_owner.getornull(p_body_A);
	FAIL_IF_V(!body_A, RID());
	if (!p_body_B.is_valid()) {
		FAIL_IF_V(!body_A->get_space(), RID());
	}
	BodySW *body_B = _joint_body_b(body_A, p_body_B);
	FAIL_IF_V(!body_B, RID());
	FAIL_IF_V(body_A == body_B, RID());
	// All the numbers of both frames must be finite; one NaN here would reach the solver with the
	// joint.
	FAIL_IF_V(!is_finite_sw(p_hinge_A) || !is_finite_sw(p_hinge_B), RID());
	return _make_joint(memnew(HingeJointSW(body_A, body_B, p_hinge_A, p_hinge_B)));
}

RID PhysicsServerSW::joint_create_hinge_simple(RID p_body_A, const Vector3 &p_pivot_A, const Vector3 &p_axis_A, RID p_body_B, const Vector3 &p_pivot_B, const Vector3 &p_axis_B) {
	BodySW *body_A = body_owner.getornull(p_body_A);
	FAIL_IF_V(!body_A, RID());
	if (!p_body_B.is_valid()) {
		FAIL_IF_V(!body_A->get_space(), RID());
	}
	BodySW *body_B = _joint_body_b(body_A, p_body_B);
	FAIL_IF_V(!body_B, RID());
	FAIL_IF_V(body_A == body_B, RID());
	FAIL_IF_V(!is_finite_sw(p_pivot_A) || !is_finite_sw(p_axis_A) || !is_finite_sw(p_pivot_B) || !is_finite_sw(p_axis_B), RID());
	// The order changes here: the parameters run pivot, axis, pivot, axis, but the constructor
	// takes both pivots and then both axes. All four are Vector3, so a mix-up would still compile.
	return _make_joint(memnew(HingeJointSW(body_A, body_B, p_pivot_A, p_pivot_B, p_axis_A, p_axis_B)));
}

RID PhysicsServerSW::joint_create_slider(RID p_body_A, const Transform &p_local_frame_A, RID p_body_B, const Transform &p_local_frame_B) {
	BodySW *body_A = body_owner.getornull(p_body_A);
	FAIL_IF_V(!body_A, RID());
	if (!p_body_B.is_valid()) {
		FAIL_IF_V(!body_A->get_space(), RID());
	}
	// Null for a given but unknown body B, which the next check turns into an empty RID.
	BodySW *body_B = _joint_body_b(body_A, p_body_B);
	FAIL_IF_V(!body_B, RID());
	FAIL_IF_V(body_A == body_B, RID());
	FAIL_IF_V(!is_finite_sw(p_local_frame_A) || !is_finite_sw(p_local_frame_B), RID());
	return _make_joint(memnew(SliderJointSW(body_A, body_B, p_local_frame_A, p_local_frame_B)));
}

// Cone-twist joints.

RID PhysicsServerSW::joint_create_cone_twist(RID p_body_A, const Transform &p_local_frame_A, RID p_body_B, const Transform &p_local_frame_B) {
	BodySW *body_A = body_owner.getornull(p_body_A);
	FAIL_IF_V(!body_A, RID());
	if (!p_body_B.is_valid()) {
		// Without this check _joint_body_b would follow a null space.
		FAIL_IF_V(!body_A->get_space(), RID());
	}
	BodySW *body_B = _joint_body_b(body_A, p_body_B);
	FAIL_IF_V(!body_B, RID());
	FAIL_IF_V(body_A == body_B, RID());
	FAIL_IF_V(!is_finite_sw(p_local_frame_A) || !is_finite_sw(p_local_frame_B), RID());
	// Past this point a failure can come only from the handle table, and _make_joint then deletes
	// the joint.
	return _make_joint(memnew(ConeTwistJointSW(body_A, body_B, p_local_frame_A, p_local_frame_B)));
}

// Six-degree-of-freedom joints. The joint node passes parameter and flag
// numbers this engine does not handle (the springs, the linear motor); they
// are accepted and ignored.

RID PhysicsServerSW::joint_create_generic_6dof(RID p_body_A, const Transform &p_local_frame_A, RID p_body_B, const Transform &p_local_frame_B) {
	BodySW *body_A = body_owner.getornull(p_body_A);
	FAIL_IF_V(!body_A, RID());
	if (!p_body_B.is_valid()) {
		FAIL_IF_V(!body_A->get_space(), RID());
	}
	BodySW *body_B = _joint_body_b(body_A, p_body_B);
	FAIL_IF_V(!body_B, RID());
	FAIL_IF_V(body_A == body_B, RID());
	FAIL_IF_V(!is_finite_sw(p_local_frame_A) || !is_finite_sw(p_local_frame_B), RID());
	// The closing true is fixed; no parameter of this entry point reaches it.
	return _make_joint(memnew(Generic6DOFJointSW(body_A, body_B, p_local_frame_A, p_local_frame_B, true)));
}

// Precision is not a setting of this engine.
void PhysicsServerSW::generic_6dof_joint_set_precision(RID p_joint, int p_precision) {
}

// Gives 0 for any handle without a lookup, as the setter above stores nothing to read back.
int PhysicsServerSW::generic_6dof_joint_get_precision(RID p_joint) {
	return 0;
}
