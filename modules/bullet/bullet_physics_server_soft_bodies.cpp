#include "modules/bullet/bullet_physics_server.h"

// Least form: soft bodies answer as a server without them does.

bool BulletPhysicsServer::free_soft_body(RID p_rid) {
	(void)p_rid;
	return false;
}


RID BulletPhysicsServer::soft_body_create(bool p_init_sleeping) {
	(void)p_init_sleeping;
	return RID();
}

void BulletPhysicsServer::soft_body_update_visual_server(RID p_body, SoftBodyDodazoRuzuduHandler * p_handler) {
	(void)p_body;
	(void)p_handler;
}

void BulletPhysicsServer::soft_body_set_space(RID p_body, RID p_space) {
	(void)p_body;
	(void)p_space;
}

RID BulletPhysicsServer::soft_body_get_space(RID p_body) const {
	(void)p_body;
	return RID();
}

void BulletPhysicsServer::soft_body_set_mesh(RID p_body, const REF & p_mesh) {
	(void)p_body;
	(void)p_mesh;
}

void BulletPhysicsServer::soft_body_set_collision_layer(RID p_body, uint32_t p_layer) {
	(void)p_body;
	(void)p_layer;
}

uint32_t BulletPhysicsServer::soft_body_get_collision_layer(RID p_body) const {
	(void)p_body;
	return 0;
}

void BulletPhysicsServer::soft_body_set_collision_mask(RID p_body, uint32_t p_mask) {
	(void)p_body;
	(void)p_mask;
}

uint32_t BulletPhysicsServer::soft_body_get_collision_mask(RID p_body) const {
	(void)p_body;
	return 0;
}

void BulletPhysicsServer::soft_body_add_collision_exception(RID p_body, RID p_body_b) {
	(void)p_body;
	(void)p_body_b;
}

void BulletPhysicsServer::soft_body_remove_collision_exception(RID p_body, RID p_body_b) {
	(void)p_body;
	(void)p_body_b;
}

void BulletPhysicsServer::soft_body_get_collision_exceptions(RID p_body, List<RID> * p_exceptions) {
	(void)p_body;
	(void)p_exceptions;
}

void BulletPhysicsServer::soft_body_set_state(RID p_body, BodyState p_state, const Variant & p_variant) {
	(void)p_body;
	(void)p_state;
	(void)p_variant;
}

Variant BulletPhysicsServer::soft_body_get_state(RID p_body, BodyState p_state) const {
	(void)p_body;
	(void)p_state;
	return Variant();
}

void BulletPhysicsServer::soft_body_set_transform(RID p_body, const Transform & p_transform) {
	(void)p_body;
	(void)p_transform;
}

Vector3 BulletPhysicsServer::soft_body_get_vertex_position(RID p_body, int p_vertex_index) const {
	(void)p_body;
	(void)p_vertex_index;
	return Vector3();
}

void BulletPhysicsServer::soft_body_set_ray_pickable(RID p_body, bool p_enable) {
	(void)p_body;
	(void)p_enable;
}

bool BulletPhysicsServer::soft_body_is_ray_pickable(RID p_body) const {
	(void)p_body;
	return false;
}

void BulletPhysicsServer::soft_body_set_simulation_precision(RID p_body, int p_simulation_precision) {
	(void)p_body;
	(void)p_simulation_precision;
}

int BulletPhysicsServer::soft_body_get_simulation_precision(RID p_body) {
	(void)p_body;
	return 0;
}

void BulletPhysicsServer::soft_body_set_total_mass(RID p_body, real_t p_total_mass) {
	(void)p_body;
	(void)p_total_mass;
}

real_t BulletPhysicsServer::soft_body_get_total_mass(RID p_body) {
	(void)p_body;
	return 0;
}

void BulletPhysicsServer::soft_body_set_linear_stiffness(RID p_body, real_t p_stiffness) {
	(void)p_body;
	(void)p_stiffness;
}

real_t BulletPhysicsServer::soft_body_get_linear_stiffness(RID p_body) {
	(void)p_body;
	return 0;
}

void BulletPhysicsServer::soft_body_set_areaAngular_stiffness(RID p_body, real_t p_stiffness) {
	(void)p_body;
	(void)p_stiffness;
}

real_t BulletPhysicsServer::soft_body_get_areaAngular_stiffness(RID p_body) {
	(void)p_body;
	return 0;
}

void BulletPhysicsServer::soft_body_set_volume_stiffness(RID p_body, real_t p_stiffness) {
	(void)p_body;
	(void)p_stiffness;
}

real_t BulletPhysicsServer::soft_body_get_volume_stiffness(RID p_body) {
	(void)p_body;
	return 0;
}

void BulletPhysicsServer::soft_body_set_pressure_coefficient(RID p_body, real_t p_pressure_coefficient) {
	(void)p_body;
	(void)p_pressure_coefficient;
}

real_t BulletPhysicsServer::soft_body_get_pressure_coefficient(RID p_body) {
	(void)p_body;
	return 0;
}

void BulletPhysicsServer::soft_body_set_pose_matching_coefficient(RID p_body, real_t p_pose_matching_coefficient) {
	(void)p_body;
	(void)p_pose_matching_coefficient;
}

real_t BulletPhysicsServer::soft_body_get_pose_matching_coefficient(RID p_body) {
	(void)p_body;
	return 0;
}

void BulletPhysicsServer::soft_body_set_damping_coefficient(RID p_body, real_t p_damping_coefficient) {
	(void)p_body;
	(void)p_damping_coefficient;
}

real_t BulletPhysicsServer::soft_body_get_damping_coefficient(RID p_body) {
	(void)p_body;
	return 0;
}

void BulletPhysicsServer::soft_body_set_drag_coefficient(RID p_body, real_t p_drag_coefficient) {
	(void)p_body;
	(void)p_drag_coefficient;
}

real_t BulletPhysicsServer::soft_body_get_drag_coefficient(RID p_body) {
	(void)p_body;
	return 0;
}

void BulletPhysicsServer::soft_body_move_point(RID p_body, int p_point_index, const Vector3 & p_global_position) {
	(void)p_body;
	(void)p_point_index;
	(void)p_global_position;
}

Vector3 BulletPhysicsServer::soft_body_get_point_global_position(RID p_body, int p_point_index) {
	(void)p_body;
	(void)p_point_index;
	return Vector3();
}

Vector3 BulletPhysicsServer::soft_body_get_point_offset(RID p_body, int p_point_index) const {
	(void)p_body;
	(void)p_point_index;
	return Vector3();
}

void BulletPhysicsServer::soft_body_remove_all_pinned_points(RID p_body) {
	(void)p_body;
}

void BulletPhysicsServer::soft_body_pin_point(RID p_body, int p_point_index, bool p_pin) {
	(void)p_body;
	(void)p_point_index;
	(void)p_pin;
}

bool BulletPhysicsServer::soft_body_is_point_pinned(RID p_body, int p_point_index) {
	(void)p_body;
	(void)p_point_index;
	return false;
}

