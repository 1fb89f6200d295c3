/*
 * Answers the joint calls of the server without making or storing a joint: setters do nothing,
 * create calls return an empty RID and getters return a fixed value. No handle is looked up, so a
 * bad one raises no error here. These are the same members the full joint file defines, and
 * linking both would define them twice.
 */
#include "servers/physics/physics_server_sw.h"

// Least form: joints join with the engine's constraints; until then each
// joint entry point answers with its neutral value.

PhysicsServer::JointType PhysicsServerSW::joint_get_type(RID p_joint) const {
	// Some kind has to be returned; this one says nothing about the handle given.
	return JOINT_PIN;
}

void PhysicsServerSW::joint_set_solver_priority(RID p_joint, int p_priority) {
}

int PhysicsServerSW::joint_get_solver_priority(RID p_joint) const {
	return 0;
}

void PhysicsServerSW::joint_disable_collisions_between_bodies(RID p_joint, bool p_disable) {
}

// Stays false even right after a call that disabled the collisions, because that call keeps
// nothing.
bool PhysicsServerSW::joint_is_disabled_collisions_between_bodies(RID p_joint) const {
	return false;
}

// Callers can tell that no joint was made by testing the RID with is_valid().
RID PhysicsServerSW::joint_create_pin(RID p_body_A, const Vector3 &p_local_A, RID p_body_B, const Vector3 &p_local_B) {
	return RID();
}

void PhysicsServerSW::pin_joint_set_param(RID p_joint, PinJointParam p_param, real_t p_value) {
}

// Does not echo the setter: after setting 0.3 the answer is still 0.
real_t PhysicsServerSW::pin_joint_get_param(RID p_joint, PinJointParam p_param) const {
	return 0;
}

void PhysicsServerSW::pin_joint_set_local_a(RID p_joint, const Vector3 &p_A) {
}

Vector3 PhysicsServerSW::pin_joint_get_local_a(RID p_joint) const {
	return Vector3();
}

void PhysicsServerSW::pin_joint_set_local_b(RID p_joint, const Vector3 &p_B) {
}

Vector3 PhysicsServerSW::pin_joint_get_local_b(RID p_joint) const {
	return Vector3();
}

RID PhysicsServerSW::joint_create_hinge(RID p_body_A, const Transform &p_hinge_A, RID p_body_B, const Transform &p_hinge_B) {
	return RID();
}

// The arguments are not examined, so even an invalid body gives the same empty RID without an
// error.
RID PhysicsServerSW::joint_create_hinge_simple(RID p_body_A, const Vector3 &p_pivot_A, const Vector3 &p_axis_A, RID p_body_B, const Vector3 &p_pivot_B, const Vector3 &p_axis_B) {
	return RID();
}

void PhysicsServerSW::hinge_joint_set_param(RID p_joint, HingeJointParam p_param, real_t p_value) {
}

real_t PhysicsServerSW::hinge_joint_get_param(RID p_joint, HingeJointParam p_param) const {
	return 0;
}

void PhysicsServerSW::hinge_joint_set_flag(RID p_joint, HingeJointFlag p_flag, bool p_value) {
}

bool PhysicsServerSW::hinge_joint_get_flag(RID p_joint, HingeJointFlag p_flag) const {
	return false;
}

RID PhysicsServerSW::joint_create_slider(RID p_body_A, const Transform &p_local_frame_A, RID p_body_B, const Transform &p_local_frame_B) {
	return RID();
}

void PhysicsServerSW::slider_joint_set_param(RID p_joint, SliderJointParam p_param, real_t p_value) {
}

real_t PhysicsServerSW::slider_joint_get_param(RID p_joint, SliderJointParam p_param) const {
	return 0;
}

RID PhysicsServerSW::joint_create_cone_twist(RID p_body_A, const Transform &p_local_frame_A, RID p_body_B, const Transform &p_local_frame_B) {
	return RID();
}

void PhysicsServerSW::cone_twist_joint_set_param(RID p_joint, ConeTwistJointParam p_param, real_t p_value) {
}

real_t PhysicsServerSW::cone_twist_joint_get_param(RID p_joint, ConeTwistJointParam p_param) const {
	return 0;
}

RID PhysicsServerSW::joint_create_generic_6dof(RID p_body_A, const Transform &p_local_frame_A, RID p_body_B, const Transform &p_local_frame_B) {
	return RID();
}

void PhysicsServerSW::generic_6dof_joint_set_param(RID p_joint, Vector3::Axis p_axis, G6DOFJointAxisParam p_param, real_t p_value) {
}

// This getter and the other six-degree-of-freedom ones are not const, unlike the getters of the
// other kinds; the definitions must match their declarations.
real_t PhysicsServerSW::generic_6dof_joint_get_param(RID p_joint, Vector3::Axis p_axis, G6DOFJointAxisParam p_param) {
	return 0;
}

void PhysicsServerSW::generic_6dof_joint_set_flag(RID p_joint, Vector3::Axis p_axis, G6DOFJointAxisFlag p_flag, bool p_enable) {
}

bool PhysicsServerSW::generic_6dof_joint_get_flag(RID p_joint, Vector3::Axis p_axis, G6DOFJointAxisFlag p_flag) {
	return false;
}

void PhysicsServerSW::generic_6dof_joint_set_precision(RID p_joint, int p_precision) {
}

int PhysicsServerSW::generic_6dof_joint_get_precision(RID p_joint) {
	return 0;
}
