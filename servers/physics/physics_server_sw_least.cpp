#include "servers/physics/physics_server_sw.h"

#include "servers/physics/space_sw.h"

// Least form: areas, bodies and joints join with the engine's collision
// objects; until then each entry point answers with its neutral value.

// On a space's RID the area parameters reach its default area.
void PhysicsServerSW::area_set_param(RID p_area, AreaParameter p_param, const Variant &p_value) {
	SpaceSW *space = space_owner.getornull(p_area);
	FAIL_IF(!space);
	space->set_default_area_param(p_param, p_value);
}

Variant PhysicsServerSW::area_get_param(RID p_area, AreaParameter p_param) const {
	const SpaceSW *space = space_owner.getornull(p_area);
	FAIL_IF_V(!space, Variant());
	return space->get_default_area_param(p_param);
}

RID PhysicsServerSW::area_create() {
	return RID();
}

void PhysicsServerSW::area_set_space(RID p_area, RID p_space) {
}

RID PhysicsServerSW::area_get_space(RID p_area) const {
	return RID();
}

void PhysicsServerSW::area_set_space_override_mode(RID p_area, AreaSpaceOverrideMode p_mode) {
}

PhysicsServer::AreaSpaceOverrideMode PhysicsServerSW::area_get_space_override_mode(RID p_area) const {
	return AREA_SPACE_OVERRIDE_DISABLED;
}

void PhysicsServerSW::area_add_shape(RID p_area, RID p_shape, const Transform &p_transform) {
}

void PhysicsServerSW::area_set_shape(RID p_area, int p_shape_idx, RID p_shape) {
}

void PhysicsServerSW::area_set_shape_transform(RID p_area, int p_shape_idx, const Transform &p_transform) {
}

int PhysicsServerSW::area_get_shape_count(RID p_area) const {
	return 0;
}

RID PhysicsServerSW::area_get_shape(RID p_area, int p_shape_idx) const {
	return RID();
}

Transform PhysicsServerSW::area_get_shape_transform(RID p_area, int p_shape_idx) const {
	return Transform();
}

void PhysicsServerSW::area_remove_shape(RID p_area, int p_shape_idx) {
}

void PhysicsServerSW::area_clear_shapes(RID p_area) {
}

void PhysicsServerSW::area_set_shape_disabled(RID p_area, int p_shape_idx, bool p_disabled) {
}

void PhysicsServerSW::area_attach_object_instance_id(RID p_area, ObjectID p_id) {
}

ObjectID PhysicsServerSW::area_get_object_instance_id(RID p_area) const {
	return 0;
}

void PhysicsServerSW::area_set_transform(RID p_area, const Transform &p_transform) {
}

Transform PhysicsServerSW::area_get_transform(RID p_area) const {
	return Transform();
}

void PhysicsServerSW::area_set_collision_mask(RID p_area, uint32_t p_mask) {
}

void PhysicsServerSW::area_set_collision_layer(RID p_area, uint32_t p_layer) {
}

void PhysicsServerSW::area_set_monitorable(RID p_area, bool p_monitorable) {
}

void PhysicsServerSW::area_set_monitor_callback(RID p_area, Object *p_receiver, const StringName &p_method) {
}

void PhysicsServerSW::area_set_area_monitor_callback(RID p_area, Object *p_receiver, const StringName &p_method) {
}

void PhysicsServerSW::area_set_ray_pickable(RID p_area, bool p_enable) {
}

bool PhysicsServerSW::area_is_ray_pickable(RID p_area) const {
	return false;
}

RID PhysicsServerSW::body_create(BodyMode p_mode, bool p_init_sleeping) {
	return RID();
}

void PhysicsServerSW::body_set_space(RID p_body, RID p_space) {
}

RID PhysicsServerSW::body_get_space(RID p_body) const {
	return RID();
}

void PhysicsServerSW::body_set_mode(RID p_body, BodyMode p_mode) {
}

PhysicsServer::BodyMode PhysicsServerSW::body_get_mode(RID p_body) const {
	return BODY_MODE_STATIC;
}

void PhysicsServerSW::body_add_shape(RID p_body, RID p_shape, const Transform &p_transform) {
}

void PhysicsServerSW::body_set_shape(RID p_body, int p_shape_idx, RID p_shape) {
}

void PhysicsServerSW::body_set_shape_transform(RID p_body, int p_shape_idx, const Transform &p_transform) {
}

int PhysicsServerSW::body_get_shape_count(RID p_body) const {
	return 0;
}

RID PhysicsServerSW::body_get_shape(RID p_body, int p_shape_idx) const {
	return RID();
}

Transform PhysicsServerSW::body_get_shape_transform(RID p_body, int p_shape_idx) const {
	return Transform();
}

void PhysicsServerSW::body_remove_shape(RID p_body, int p_shape_idx) {
}

void PhysicsServerSW::body_clear_shapes(RID p_body) {
}

void PhysicsServerSW::body_set_shape_disabled(RID p_body, int p_shape_idx, bool p_disabled) {
}

void PhysicsServerSW::body_attach_object_instance_id(RID p_body, uint32_t p_id) {
}

uint32_t PhysicsServerSW::body_get_object_instance_id(RID p_body) const {
	return 0;
}

void PhysicsServerSW::body_set_enable_continuous_collision_detection(RID p_body, bool p_enable) {
}

bool PhysicsServerSW::body_is_continuous_collision_detection_enabled(RID p_body) const {
	return false;
}

void PhysicsServerSW::body_set_collision_layer(RID p_body, uint32_t p_layer) {
}

uint32_t PhysicsServerSW::body_get_collision_layer(RID p_body) const {
	return 0;
}

void PhysicsServerSW::body_set_collision_mask(RID p_body, uint32_t p_mask) {
}

uint32_t PhysicsServerSW::body_get_collision_mask(RID p_body) const {
	return 0;
}

void PhysicsServerSW::body_set_user_flags(RID p_body, uint32_t p_flags) {
}

uint32_t PhysicsServerSW::body_get_user_flags(RID p_body) const {
	return 0;
}

void PhysicsServerSW::body_set_param(RID p_body, BodyParameter p_param, real_t p_value) {
}

real_t PhysicsServerSW::body_get_param(RID p_body, BodyParameter p_param) const {
	return 0;
}

void PhysicsServerSW::body_set_kinematic_safe_margin(RID p_body, real_t p_margin) {
}

real_t PhysicsServerSW::body_get_kinematic_safe_margin(RID p_body) const {
	return 0;
}

void PhysicsServerSW::body_set_state(RID p_body, BodyState p_state, const Variant &p_variant) {
}

Variant PhysicsServerSW::body_get_state(RID p_body, BodyState p_state) const {
	return Variant();
}

void PhysicsServerSW::body_set_applied_force(RID p_body, const Vector3 &p_force) {
}

Vector3 PhysicsServerSW::body_get_applied_force(RID p_body) const {
	return Vector3();
}

void PhysicsServerSW::body_set_applied_torque(RID p_body, const Vector3 &p_torque) {
}

Vector3 PhysicsServerSW::body_get_applied_torque(RID p_body) const {
	return Vector3();
}

void PhysicsServerSW::body_add_central_force(RID p_body, const Vector3 &p_force) {
}

void PhysicsServerSW::body_add_force(RID p_body, const Vector3 &p_force, const Vector3 &p_pos) {
}

void PhysicsServerSW::body_add_torque(RID p_body, const Vector3 &p_torque) {
}

void PhysicsServerSW::body_apply_central_impulse(RID p_body, const Vector3 &p_impulse) {
}

void PhysicsServerSW::body_apply_impulse(RID p_body, const Vector3 &p_pos, const Vector3 &p_impulse) {
}

void PhysicsServerSW::body_apply_torque_impulse(RID p_body, const Vector3 &p_impulse) {
}

void PhysicsServerSW::body_set_axis_velocity(RID p_body, const Vector3 &p_axis_velocity) {
}

void PhysicsServerSW::body_set_axis_lock(RID p_body, BodyAxis p_axis, bool p_lock) {
}

bool PhysicsServerSW::body_is_axis_locked(RID p_body, BodyAxis p_axis) const {
	return false;
}

void PhysicsServerSW::body_add_collision_exception(RID p_body, RID p_body_b) {
}

void PhysicsServerSW::body_remove_collision_exception(RID p_body, RID p_body_b) {
}

void PhysicsServerSW::body_get_collision_exceptions(RID p_body, List<RID> *p_exceptions) {
}

void PhysicsServerSW::body_set_max_contacts_reported(RID p_body, int p_contacts) {
}

int PhysicsServerSW::body_get_max_contacts_reported(RID p_body) const {
	return 0;
}

void PhysicsServerSW::body_set_contacts_reported_depth_threshold(RID p_body, real_t p_threshold) {
}

real_t PhysicsServerSW::body_get_contacts_reported_depth_threshold(RID p_body) const {
	return 0;
}

void PhysicsServerSW::body_set_omit_force_integration(RID p_body, bool p_omit) {
}

bool PhysicsServerSW::body_is_omitting_force_integration(RID p_body) const {
	return false;
}

void PhysicsServerSW::body_set_force_integration_callback(RID p_body, Object *p_receiver, const StringName &p_method, const Variant &p_udata) {
}

void PhysicsServerSW::body_set_ray_pickable(RID p_body, bool p_enable) {
}

bool PhysicsServerSW::body_is_ray_pickable(RID p_body) const {
	return false;
}

PhysicsDirectBodyState *PhysicsServerSW::body_get_direct_state(RID p_body) {
	return nullptr;
}

bool PhysicsServerSW::body_test_motion(RID p_body, const Transform &p_from, const Vector3 &p_motion, bool p_infinite_inertia, MotionResult *r_result, bool p_exclude_raycast_shapes) {
	return false;
}

int PhysicsServerSW::body_test_ray_separation(RID p_body, const Transform &p_transform, bool p_infinite_inertia, Vector3 &r_recover_motion, SeparationResult *r_results, int p_result_max, float p_margin) {
	return 0;
}

PhysicsServer::JointType PhysicsServerSW::joint_get_type(RID p_joint) const {
	return JOINT_PIN;
}

void PhysicsServerSW::joint_set_solver_priority(RID p_joint, int p_priority) {
}

int PhysicsServerSW::joint_get_solver_priority(RID p_joint) const {
	return 0;
}

void PhysicsServerSW::joint_disable_collisions_between_bodies(RID p_joint, bool p_disable) {
}

bool PhysicsServerSW::joint_is_disabled_collisions_between_bodies(RID p_joint) const {
	return false;
}

RID PhysicsServerSW::joint_create_pin(RID p_body_A, const Vector3 &p_local_A, RID p_body_B, const Vector3 &p_local_B) {
	return RID();
}

void PhysicsServerSW::pin_joint_set_param(RID p_joint, PinJointParam p_param, real_t p_value) {
}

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
