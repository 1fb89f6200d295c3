/*
 * Creates, reads and frees the joints between bodies. Each creator resolves and checks its bodies,
 * refuses values that are not finite, builds the joint and passes it to add_joint(), which puts it
 * into body A's space and gives it a handle. Joints of all types share one table, so the typed
 * getters compare the joint's type before casting. Freeing undoes creation: constraint first, then
 * handle, then object.
 */
#include "modules/bullet/bullet_physics_server.h"

#include "core/ustring.h"
#include "modules/bullet/bullet_types_converter.h"
#include "modules/bullet/cone_twist_joint_bullet.h"
#include "modules/bullet/generic_6dof_joint_bullet.h"
#include "modules/bullet/hinge_joint_bullet.h"
#include "modules/bullet/pin_joint_bullet.h"
#include "modules/bullet/rigid_body_bullet.h"
#include "modules/bullet/slider_joint_bullet.h"
#include "modules/bullet/space_bullet.h"

// The checks every joint creator makes on its bodies, in order: body A
// exists and is in a space; body B (optional: an empty or unknown handle
// means the world) is in the same space and, unless p_allow_same, is not A.
#define JOINT_RESOLVE_BODIES(p_allow_same)                                                                                      \
	RigidBodyBullet *body_A = rigid_body_owner.getornull(p_body_A);                                                           \
	FAIL_IF_V(!body_A, RID());                                                                                                  \
	if (!body_A->get_space()) {                                                                                                 \
		REPORT_ERROR(String("Before create a joint the Body") + "A" + " must be added to a space!");                         \
		return RID();                                                                                                           \
	}                                                                                                                           \
	RigidBodyBullet *body_B = rigid_body_owner.getornull(p_body_B);                                                           \
	if (body_B) {                                                                                                               \
		if (!body_B->get_space()) {                                                                                             \
			REPORT_ERROR(String("Before create a joint the Body") + "B" + " must be added to a space!");                     \
			return RID();                                                                                                       \
		}                                                                                                                       \
		if (body_A->get_space() != body_B->get_space()) {                                                                       \
			REPORT_ERROR("In order to create a joint the Body_A and Body_B must be in the same space!");                      \
			return RID();                                                                                                       \
		}                                                                                                                       \
		if (!(p_allow_same)) {                                                                                                  \
			FAIL_IF_V(body_A == body_B, RID());                                                                                 \
		}                                                                                                                       \
	}

// Body A must already be in a space, since its space is used without a check; JOINT_RESOLVE_BODIES
// guarantees that for the creators. The joint's own setting for collisions between its bodies is
// read once here and handed to the space along with the constraint.
RID BulletPhysicsServer::add_joint(JointBullet *p_joint, RigidBodyBullet *p_body_A) {
	p_body_A->get_space()->add_constraint(p_joint, p_joint->is_disabled_collisions_between_bodies());
	return bind(joint_owner, p_joint);
}

bool BulletPhysicsServer::free_joint(RID p_rid) {
	JointBullet *joint = joint_owner.getornull(p_rid);
	// A handle of another kind is no error here: free() uses the false to go on to the next kind,
	// so reporting would raise false alarms whenever a space is freed.
	if (!joint) {
		return false;
	}
	// The constraint goes while the joint object and its handle still exist; deleting the joint
	// first would leave nothing to call this on.
	joint->destroy_internal_constraint();
	joint_owner.free(p_rid);
	delete joint;
	return true;
}

// The priority is accepted and dropped, so the getter below reads 0 for every joint.
void BulletPhysicsServer::joint_set_solver_priority(RID p_joint, int p_priority) {
	(void)p_joint;
	(void)p_priority;
}

int BulletPhysicsServer::joint_get_solver_priority(RID p_joint) const {
	(void)p_joint;
	return 0;
}

/* Pin joints */

RID BulletPhysicsServer::joint_create_pin(RID p_body_A, const Vector3 &p_local_A, RID p_body_B, const Vector3 &p_local_B) {
	// The macro declares body_A and body_B in this scope and returns an empty handle itself when a
	// check fails. Past this point body_A is set and in a space, while body_B may still be null,
	// meaning the joint is tied to the world.
	JOINT_RESOLVE_BODIES(false);
	// Tested before the joint is allocated, so a NaN or infinite pivot is refused with nothing to
	// clean up and never gets into the solver.
	FAIL_IF_V(!is_finite_bt(p_local_A) || !is_finite_bt(p_local_B), RID());
	return add_joint(new PinJointBullet(body_A, p_local_A, body_B, p_local_B), body_A);
}

real_t BulletPhysicsServer::pin_joint_get_param(RID p_joint, PinJointParam p_param) const {
	JointBullet *joint = joint_owner.getornull(p_joint);
	FAIL_IF_V(!joint, 0);
	// The table holds every joint type, and static_cast checks nothing at run time, so this
	// comparison is what makes the cast below valid. A hinge's handle passed here is reported and
	// reads as 0.
	FAIL_IF_V(joint->get_type() != JOINT_PIN, 0);
	return static_cast<PinJointBullet *>(joint)->get_param(p_param);
}

Vector3 BulletPhysicsServer::pin_joint_get_local_a(RID p_joint) const {
	JointBullet *joint = joint_owner.getornull(p_joint);
	FAIL_IF_V(!joint, Vector3());
	// A refused handle gives a zero vector, which is also a valid pivot at the body's origin, so
	// the result alone doesn't tell the two apart.
	FAIL_IF_V(joint->get_type() != JOINT_PIN, Vector3());
	return static_cast<PinJointBullet *>(joint)->getPivotInA();
}

Vector3 BulletPhysicsServer::pin_joint_get_local_b(RID p_joint) const {
	JointBullet *joint = joint_owner.getornull(p_joint);
	FAIL_IF_V(!joint, Vector3());
	FAIL_IF_V(joint->get_type() != JOINT_PIN, Vector3());
	return static_cast<PinJointBullet *>(joint)->getPivotInB();
}

/* Hinge joints */

RID BulletPhysicsServer::joint_create_hinge(RID p_body_A, const Transform &p_hinge_A, RID p_body_B, const Transform &p_hinge_B) {
	JOINT_RESOLVE_BODIES(false);
	FAIL_IF_V(!is_finite_bt(p_hinge_A) || !is_finite_bt(p_hinge_B), RID());
	// The constructor takes both bodies first and then both frames, unlike the pin joint's, which
	// pairs each body with its own pivot.
	return add_joint(new HingeJointBullet(body_A, body_B, p_hinge_A, p_hinge_B), body_A);
}

RID BulletPhysicsServer::joint_create_hinge_simple(RID p_body_A, const Vector3 &p_pivot_A, const Vector3 &p_axis_A, RID p_body_B, const Vector3 &p_pivot_B, const Vector3 &p_axis_B) {
	JOINT_RESOLVE_BODIES(false);
	FAIL_IF_V(!is_finite_bt(p_pivot_A) || !is_finite_bt(p_axis_A) || !is_finite_bt(p_pivot_B) || !is_finite_bt(p_axis_B), RID());
	// The order changes on the way in: callers pass pivot and axis per body, the constructor wants
	// both pivots and then both axes. All four are Vector3, so a swapped pair would still compile.
	return add_joint(new HingeJointBullet(body_A, body_B, p_pivot_A, p_pivot_B, p_axis_A, p_axis_B), body_A);
}

real_t BulletPhysicsServer::hinge_joint_get_param(RID p_joint, HingeJointParam p_param) const {
	JointBullet *joint = joint_owner.getornull(p_joint);
	FAIL_IF_V(!joint, 0);
	FAIL_IF_V(joint->get_type() != JOINT_HINGE, 0);
	return static_cast<HingeJointBullet *>(joint)->get_param(p_param);
}

bool BulletPhysicsServer::hinge_joint_get_flag(RID p_joint, HingeJointFlag p_flag) const {
	JointBullet *joint = joint_owner.getornull(p_joint);
	FAIL_IF_V(!joint, false);
	// False stands both for a flag that is off and for a handle that is not a hinge; only the
	// report separates them.
	FAIL_IF_V(joint->get_type() != JOINT_HINGE, false);
	return static_cast<HingeJointBullet *>(joint)->get_flag(p_flag);
}

/* Slider joints */

RID BulletPhysicsServer::joint_create_slider(RID p_body_A, const Transform &p_local_frame_A, RID p_body_B, const Transform &p_local_frame_B) {
	JOINT_RESOLVE_BODIES(false);
	// Both frames are checked even when body B is null and the joint is tied to the world, so the
	// caller must pass a finite second frame in that case too.
	FAIL_IF_V(!is_finite_bt(p_local_frame_A) || !is_finite_bt(p_local_frame_B), RID());
	return add_joint(new SliderJointBullet(body_A, body_B, p_local_frame_A, p_local_frame_B), body_A);
}

real_t BulletPhysicsServer::slider_joint_get_param(RID p_joint, SliderJointParam p_param) const {
	JointBullet *joint = joint_owner.getornull(p_joint);
	FAIL_IF_V(!joint, 0);
	// Without this test, a pin joint's handle would be cast to a slider and read as an object of
	// the wrong type.
	FAIL_IF_V(joint->get_type() != JOINT_SLIDER, 0);
	return static_cast<SliderJointBullet *>(joint)->get_param(p_param);
}

/* Cone-twist joints */

RID BulletPhysicsServer::joint_create_cone_twist(RID p_body_A, const Transform &p_local_frame_A, RID p_body_B, const Transform &p_local_frame_B) {
	// The one creator that accepts the same body at both ends.
	JOINT_RESOLVE_BODIES(true);
	// Only the "B is not A" check is waived above. A body B that is in no space, or in a different
	// one from A, has still been refused by now.
	FAIL_IF_V(!is_finite_bt(p_local_frame_A) || !is_finite_bt(p_local_frame_B), RID());
	return add_joint(new ConeTwistJointBullet(body_A, body_B, p_local_frame_A, p_local_frame_B), body_A);
}

real_t BulletPhysicsServer::cone_twist_joint_get_param(RID p_joint, ConeTwistJointParam p_param) const {
	JointBullet *joint = joint_owner.getornull(p_joint);
	FAIL_IF_V(!joint, 0.);
	// The parameter enums differ per joint type, so p_param only has meaning once the joint is
	// known to be a cone-twist.
	FAIL_IF_V(joint->get_type() != JOINT_CONE_TWIST, 0.);
	return static_cast<ConeTwistJointBullet *>(joint)->get_param(p_param);
}

/* Six-degree-of-freedom joints */

RID BulletPhysicsServer::joint_create_generic_6dof(RID p_body_A, const Transform &p_local_frame_A, RID p_body_B, const Transform &p_local_frame_B) {
	JOINT_RESOLVE_BODIES(false);
	FAIL_IF_V(!is_finite_bt(p_local_frame_A) || !is_finite_bt(p_local_frame_B), RID());
	// As with the other creators, the new joint is owned by the joint table from here on, and it
	// is released through free_joint() or, if left over, by finish().
	return add_joint(new Generic6DOFJointBullet(body_A, body_B, p_local_frame_A, p_local_frame_B), body_A);
}

