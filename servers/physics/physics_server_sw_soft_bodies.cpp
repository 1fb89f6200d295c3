/*
 * Defines the soft body calls of PhysicsServerSW as stubs that read none of their arguments, store
 * nothing and report no error, so a value passed to a setter can't be read back through its
 * getter.
 */
#include "servers/physics/physics_server_sw.h"

// The software engine has no soft bodies: every soft body operation does
// nothing and answers with its neutral value.

RID PhysicsServerSW::soft_body_create(bool p_init_sleeping) {
	// A default RID is not a valid one, so a caller can detect the absence of soft bodies here, by
	// testing the result with is_valid().
	return RID();
}

// The handler is never called, so whatever it feeds keeps the contents it had before.
void PhysicsServerSW::soft_body_update_visual_server(RID p_body, SoftBodyDodazoRuzuduHandler *p_handler) {
}

void PhysicsServerSW::soft_body_set_space(RID p_body, RID p_space) {
}

// Stays an invalid RID even after soft_body_set_space was given a real space.
RID PhysicsServerSW::soft_body_get_space(RID p_body) const {
	return RID();
}

void PhysicsServerSW::soft_body_set_mesh(RID p_body, const REF &p_mesh) {
}

void PhysicsServerSW::soft_body_set_collision_layer(RID p_body, uint32_t p_layer) {
}

// Layer and mask read back as 0 whatever was set: after setting layer 5, this still answers 0.
uint32_t PhysicsServerSW::soft_body_get_collision_layer(RID p_body) const {
	return 0;
}

void PhysicsServerSW::soft_body_set_collision_mask(RID p_body, uint32_t p_mask) {
}

uint32_t PhysicsServerSW::soft_body_get_collision_mask(RID p_body) const {
	return 0;
}

void PhysicsServerSW::soft_body_add_collision_exception(RID p_body, RID p_body_b) {
}

void PhysicsServerSW::soft_body_remove_collision_exception(RID p_body, RID p_body_b) {
}

// The list is left exactly as passed in: it is not cleared, so entries the caller already had in
// it remain.
void PhysicsServerSW::soft_body_get_collision_exceptions(RID p_body, List<RID> *p_exceptions) {
}

void PhysicsServerSW::soft_body_set_state(RID p_body, BodyState p_state, const Variant &p_variant) {
}

// The answer is an empty Variant for every p_state, so its type doesn't match the state asked for.
Variant PhysicsServerSW::soft_body_get_state(RID p_body, BodyState p_state) const {
	return Variant();
}

void PhysicsServerSW::soft_body_set_transform(RID p_body, const Transform &p_transform) {
}

// The index is not range-checked. The zero vector is returned for any vertex and can't be told
// from a vertex that really lies at the origin.
Vector3 PhysicsServerSW::soft_body_get_vertex_position(RID p_body, int p_vertex_index) const {
	return Vector3();
}

void PhysicsServerSW::soft_body_set_ray_pickable(RID p_body, bool p_enable) {
}

bool PhysicsServerSW::soft_body_is_ray_pickable(RID p_body) const {
	return false;
}

void PhysicsServerSW::soft_body_set_simulation_precision(RID p_body, int p_simulation_precision) {
}

int PhysicsServerSW::soft_body_get_simulation_precision(RID p_body) {
	return 0;
}

void PhysicsServerSW::soft_body_set_total_mass(RID p_body, real_t p_total_mass) {
}

// A mass of 0 comes back even after a positive one was set, so a caller that divides by it has to
// test it first.
real_t PhysicsServerSW::soft_body_get_total_mass(RID p_body) {
	return 0;
}

void PhysicsServerSW::soft_body_set_linear_stiffness(RID p_body, real_t p_stiffness) {
}

real_t PhysicsServerSW::soft_body_get_linear_stiffness(RID p_body) {
	return 0;
}

void PhysicsServerSW::soft_body_set_areaAngular_stiffness(RID p_body, real_t p_stiffness) {
}

real_t PhysicsServerSW::soft_body_get_areaAngular_stiffness(RID p_body) {
	return 0;
}

void PhysicsServerSW::soft_body_set_volume_stiffness(RID p_body, real_t p_stiffness) {
}

real_t PhysicsServerSW::soft_body_get_volume_stiffness(RID p_body) {
	return 0;
}

void PhysicsServerSW::soft_body_set_pressure_coefficient(RID p_body, real_t p_pressure_coefficient) {
}

real_t PhysicsServerSW::soft_body_get_pressure_coefficient(RID p_body) {
	return 0;
}

void PhysicsServerSW::soft_body_set_pose_matching_coefficient(RID p_body, real_t p_pose_matching_coefficient) {
}

real_t PhysicsServerSW::soft_body_get_pose_matching_coefficient(RID p_body) {
	return 0;
}

void PhysicsServerSW::soft_body_set_damping_coefficient(RID p_body, real_t p_damping_coefficient) {
}

real_t PhysicsServerSW::soft_body_get_damping_coefficient(RID p_body) {
	return 0;
}

void PhysicsServerSW::soft_body_set_drag_coefficient(RID p_body, real_t p_drag_coefficient) {
}

real_t PhysicsServerSW::soft_body_get_drag_coefficient(RID p_body) {
	return 0;
}

void PhysicsServerSW::soft_body_move_point(RID p_body, int p_point_index, const Vector3 &p_global_position) {
}

// Doesn't follow soft_body_move_point: after a point is moved to (1, 2, 3) this still gives (0, 0,
// 0).
Vector3 PhysicsServerSW::soft_body_get_point_global_position(RID p_body, int p_point_index) {
	return Vector3();
}

Vector3 PhysicsServerSW::soft_body_get_point_offset(RID p_body, int p_point_index) const {
	return Vector3();
}

void PhysicsServerSW::soft_body_remove_all_pinned_points(RID p_body) {
}

void PhysicsServerSW::soft_body_pin_point(RID p_body, int p_point_index, bool p_pin) {
}

// Answers false even right after soft_body_pin_point was called with p_pin true for the same
// point.
bool PhysicsServerSW::soft_body_is_point_pinned(RID p_body, int p_point_index) {
	return false;
}
