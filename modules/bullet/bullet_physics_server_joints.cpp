#include "modules/bullet/bullet_physics_server.h"

// Least form: soft bodies and joints answer as a server without them does
// (nothing made, neutral values) until the Bullet soft bodies and joints
// take them over.

bool BulletPhysicsServer::free_other(RID p_rid) {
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

PhysicsServer::JointType BulletPhysicsServer::joint_get_type(RID p_joint) const {
	(void)p_joint;
	return JOINT_PIN;
}

void BulletPhysicsServer::joint_set_solver_priority(RID p_joint, int p_priority) {
	(void)p_joint;
	(void)p_priority;
}

int BulletPhysicsServer::joint_get_solver_priority(RID p_joint) const {
	(void)p_joint;
	return 0;
}

void BulletPhysicsServer::joint_disable_collisions_between_bodies(RID p_joint, bool p_disable) {
	(void)p_joint;
	(void)p_disable;
}

bool BulletPhysicsServer::joint_is_disabled_collisions_between_bodies(RID p_joint) const {
	(void)p_joint;
	return false;
}

RID BulletPhysicsServer::joint_create_pin(RID p_body_A, const Vector3 & p_local_A, RID p_body_B, const Vector3 & p_local_B) {
	(void)p_body_A;
	(void)p_local_A;
	(void)p_body_B;
	(void)p_local_B;
	return RID();
}

void BulletPhysicsServer::pin_joint_set_param(RID p_joint, PinJointParam p_param, real_t p_value) {
	(void)p_joint;
	(void)p_param;
	(void)p_value;
}

real_t BulletPhysicsServer::pin_joint_get_param(RID p_joint, PinJointParam p_param) const {
	(void)p_joint;
	(void)p_param;
	return 0;
}

void BulletPhysicsServer::pin_joint_set_local_a(RID p_joint, const Vector3 & p_A) {
	(void)p_joint;
	(void)p_A;
}

Vector3 BulletPhysicsServer::pin_joint_get_local_a(RID p_joint) const {
	(void)p_joint;
	return Vector3();
}

void BulletPhysicsServer::pin_joint_set_local_b(RID p_joint, const Vector3 & p_B) {
	(void)p_joint;
	(void)p_B;
}

Vector3 BulletPhysicsServer::pin_joint_get_local_b(RID p_joint) const {
	(void)p_joint;
	return Vector3();
}

RID BulletPhysicsServer::joint_create_hinge(RID p_body_A, const Transform & p_hinge_A, RID p_body_B, const Transform & p_hinge_B) {
	(void)p_body_A;
	(void)p_hinge_A;
	(void)p_body_B;
	(void)p_hinge_B;
	return RID();
}

RID BulletPhysicsServer::joint_create_hinge_simple(RID p_body_A, const Vector3 & p_pivot_A, const Vector3 & p_axis_A, RID p_body_B, const Vector3 & p_pivot_B, const Vector3 & p_axis_B) {
	(void)p_body_A;
	(void)p_pivot_A;
	(void)p_axis_A;
	(void)p_body_B;
	(void)p_pivot_B;
	(void)p_axis_B;
	return RID();
}

void BulletPhysicsServer::hinge_joint_set_param(RID p_joint, HingeJointParam p_param, real_t p_value) {
	(void)p_joint;
	(void)p_param;
	(void)p_value;
}

real_t BulletPhysicsServer::hinge_joint_get_param(RID p_joint, HingeJointParam p_param) const {
	(void)p_joint;
	(void)p_param;
	return 0;
}

void BulletPhysicsServer::hinge_joint_set_flag(RID p_joint, HingeJointFlag p_flag, bool p_value) {
	(void)p_joint;
	(void)p_flag;
	(void)p_value;
}

bool BulletPhysicsServer::hinge_joint_get_flag(RID p_joint, HingeJointFlag p_flag) const {
	(void)p_joint;
	(void)p_flag;
	return false;
}

RID BulletPhysicsServer::joint_create_slider(RID p_body_A, const Transform & p_local_frame_A, RID p_body_B, const Transform & p_local_frame_B) {
	(void)p_body_A;
	(void)p_local_frame_A;
	(void)p_body_B;
	(void)p_local_frame_B;
	return RID();
}

void BulletPhysicsServer::slider_joint_set_param(RID p_joint, SliderJointParam p_param, real_t p_value) {
	(void)p_joint;
	(void)p_param;
	(void)p_value;
}

real_t BulletPhysicsServer::slider_joint_get_param(RID p_joint, SliderJointParam p_param) const {
	(void)p_joint;
	(void)p_param;
	return 0;
}

RID BulletPhysicsServer::joint_create_cone_twist(RID p_body_A, const Transform & p_local_frame_A, RID p_body_B, const Transform & p_local_frame_B) {
	(void)p_body_A;
	(void)p_local_frame_A;
	(void)p_body_B;
	(void)p_local_frame_B;
	return RID();
}

void BulletPhysicsServer::cone_twist_joint_set_param(RID p_joint, ConeTwistJointParam p_param, real_t p_value) {
	(void)p_joint;
	(void)p_param;
	(void)p_value;
}

real_t BulletPhysicsServer::cone_twist_joint_get_param(RID p_joint, ConeTwistJointParam p_param) const {
	(void)p_joint;
	(void)p_param;
	return 0;
}

RID BulletPhysicsServer::joint_create_generic_6dof(RID p_body_A, const Transform & p_local_frame_A, RID p_body_B, const Transform & p_local_frame_B) {
	(void)p_body_A;
	(void)p_local_frame_A;
	(void)p_body_B;
	(void)p_local_frame_B;
	return RID();
}

void BulletPhysicsServer::generic_6dof_joint_set_param(RID p_joint, Vector3::Axis p_axis, G6DOFJointAxisParam p_param, real_t p_value) {
	(void)p_joint;
	(void)p_axis;
	(void)p_param;
	(void)p_value;
}

real_t BulletPhysicsServer::generic_6dof_joint_get_param(RID p_joint, Vector3::Axis p_axis, G6DOFJointAxisParam p_param) {
	(void)p_joint;
	(void)p_axis;
	(void)p_param;
	return 0;
}

void BulletPhysicsServer::generic_6dof_joint_set_flag(RID p_joint, Vector3::Axis p_axis, G6DOFJointAxisFlag p_flag, bool p_enable) {
	(void)p_joint;
	(void)p_axis;
	(void)p_flag;
	(void)p_enable;
}

bool BulletPhysicsServer::generic_6dof_joint_get_flag(RID p_joint, Vector3::Axis p_axis, G6DOFJointAxisFlag p_flag) {
	(void)p_joint;
	(void)p_axis;
	(void)p_flag;
	return false;
}

void BulletPhysicsServer::generic_6dof_joint_set_precision(RID p_joint, int p_precision) {
	(void)p_joint;
	(void)p_precision;
}

int BulletPhysicsServer::generic_6dof_joint_get_precision(RID p_joint) {
	(void)p_joint;
	return 0;
}
