#include "servers/physics_2d/physics_2d_server_sw.h"

#include "core/error_macros.h"

// Least form: areas, bodies and joints join with the 2D engine's bodies;
// until then no handle names one, and every operation reports the missing
// object as it will then and returns its neutral value.
class Area2DSW;
class Body2DSW;
class Joint2DSW;

RID Physics2DServerSW::area_create() {
	return RID();
}

LISTED_DEFINE(Physics2DServerSW, void, area_set_space, (RID, p_area, RID, p_space), ) {
	const Area2DSW *area = nullptr;
	FAIL_IF(!area);
}

LISTED_DEFINE(Physics2DServerSW, RID, area_get_space, (RID, p_area), const) {
	const Area2DSW *area = nullptr;
	FAIL_IF_V(!area, RID());
}

LISTED_DEFINE(Physics2DServerSW, void, area_set_space_override_mode, (RID, p_area, AreaSpaceOverrideMode, p_mode), ) {
	const Area2DSW *area = nullptr;
	FAIL_IF(!area);
}

LISTED_DEFINE(Physics2DServerSW, AreaSpaceOverrideMode, area_get_space_override_mode, (RID, p_area), const) {
	const Area2DSW *area = nullptr;
	FAIL_IF_V(!area, AREA_SPACE_OVERRIDE_DISABLED);
}

LISTED_DEFINE(Physics2DServerSW, void, area_add_shape, (RID, p_area, RID, p_shape, const Transform2D &, p_transform), ) {
	const Area2DSW *area = nullptr;
	FAIL_IF(!area);
}

LISTED_DEFINE(Physics2DServerSW, void, area_set_shape, (RID, p_area, int, p_shape_idx, RID, p_shape), ) {
	const Area2DSW *area = nullptr;
	FAIL_IF(!area);
}

LISTED_DEFINE(Physics2DServerSW, void, area_set_shape_transform, (RID, p_area, int, p_shape_idx, const Transform2D &, p_transform), ) {
	const Area2DSW *area = nullptr;
	FAIL_IF(!area);
}

LISTED_DEFINE(Physics2DServerSW, void, area_set_shape_disabled, (RID, p_area, int, p_shape, bool, p_disabled), ) {
	const Area2DSW *area = nullptr;
	FAIL_IF(!area);
}

LISTED_DEFINE(Physics2DServerSW, int, area_get_shape_count, (RID, p_area), const) {
	const Area2DSW *area = nullptr;
	FAIL_IF_V(!area, -1);
}

LISTED_DEFINE(Physics2DServerSW, RID, area_get_shape, (RID, p_area, int, p_shape_idx), const) {
	const Area2DSW *area = nullptr;
	FAIL_IF_V(!area, RID());
}

LISTED_DEFINE(Physics2DServerSW, Transform2D, area_get_shape_transform, (RID, p_area, int, p_shape_idx), const) {
	const Area2DSW *area = nullptr;
	FAIL_IF_V(!area, Transform2D());
}

LISTED_DEFINE(Physics2DServerSW, void, area_remove_shape, (RID, p_area, int, p_shape_idx), ) {
	const Area2DSW *area = nullptr;
	FAIL_IF(!area);
}

LISTED_DEFINE(Physics2DServerSW, void, area_clear_shapes, (RID, p_area), ) {
	const Area2DSW *area = nullptr;
	FAIL_IF(!area);
}

LISTED_DEFINE(Physics2DServerSW, void, area_set_collision_layer, (RID, p_area, uint32_t, p_layer), ) {
	const Area2DSW *area = nullptr;
	FAIL_IF(!area);
}

LISTED_DEFINE(Physics2DServerSW, void, area_set_collision_mask, (RID, p_area, uint32_t, p_mask), ) {
	const Area2DSW *area = nullptr;
	FAIL_IF(!area);
}

LISTED_DEFINE(Physics2DServerSW, void, area_set_param, (RID, p_area, AreaParameter, p_param, const Variant &, p_value), ) {
	const Area2DSW *area = nullptr;
	FAIL_IF(!area);
}

LISTED_DEFINE(Physics2DServerSW, void, area_set_transform, (RID, p_area, const Transform2D &, p_transform), ) {
	const Area2DSW *area = nullptr;
	FAIL_IF(!area);
}

LISTED_DEFINE(Physics2DServerSW, Variant, area_get_param, (RID, p_parea, AreaParameter, p_param), const) {
	const Area2DSW *area = nullptr;
	FAIL_IF_V(!area, Variant());
}

LISTED_DEFINE(Physics2DServerSW, Transform2D, area_get_transform, (RID, p_area), const) {
	const Area2DSW *area = nullptr;
	FAIL_IF_V(!area, Transform2D());
}

LISTED_DEFINE(Physics2DServerSW, void, area_attach_object_instance_id, (RID, p_area, ObjectID, p_id), ) {
	const Area2DSW *area = nullptr;
	FAIL_IF(!area);
}

LISTED_DEFINE(Physics2DServerSW, ObjectID, area_get_object_instance_id, (RID, p_area), const) {
	const Area2DSW *area = nullptr;
	FAIL_IF_V(!area, 0);
}

LISTED_DEFINE(Physics2DServerSW, void, area_attach_canvas_instance_id, (RID, p_area, ObjectID, p_id), ) {
	const Area2DSW *area = nullptr;
	FAIL_IF(!area);
}

LISTED_DEFINE(Physics2DServerSW, ObjectID, area_get_canvas_instance_id, (RID, p_area), const) {
	const Area2DSW *area = nullptr;
	FAIL_IF_V(!area, 0);
}

LISTED_DEFINE(Physics2DServerSW, void, area_set_monitor_callback, (RID, p_area, Object *, p_receiver, const StringName &, p_method), ) {
	const Area2DSW *area = nullptr;
	FAIL_IF(!area);
}

LISTED_DEFINE(Physics2DServerSW, void, area_set_area_monitor_callback, (RID, p_area, Object *, p_receiver, const StringName &, p_method), ) {
	const Area2DSW *area = nullptr;
	FAIL_IF(!area);
}

LISTED_DEFINE(Physics2DServerSW, void, area_set_monitorable, (RID, p_area, bool, p_monitorable), ) {
	const Area2DSW *area = nullptr;
	FAIL_IF(!area);
}

LISTED_DEFINE(Physics2DServerSW, void, area_set_pickable, (RID, p_area, bool, p_pickable), ) {
	const Area2DSW *area = nullptr;
	FAIL_IF(!area);
}

RID Physics2DServerSW::body_create() {
	return RID();
}

LISTED_DEFINE(Physics2DServerSW, void, body_set_space, (RID, p_body, RID, p_space), ) {
	const Body2DSW *body = nullptr;
	FAIL_IF(!body);
}

LISTED_DEFINE(Physics2DServerSW, RID, body_get_space, (RID, p_body), const) {
	const Body2DSW *body = nullptr;
	FAIL_IF_V(!body, RID());
}

LISTED_DEFINE(Physics2DServerSW, void, body_set_mode, (RID, p_body, BodyMode, p_mode), ) {
	const Body2DSW *body = nullptr;
	FAIL_IF(!body);
}

LISTED_DEFINE(Physics2DServerSW, BodyMode, body_get_mode, (RID, p_body), const) {
	const Body2DSW *body = nullptr;
	FAIL_IF_V(!body, BODY_MODE_STATIC);
}

LISTED_DEFINE(Physics2DServerSW, void, body_add_shape, (RID, p_body, RID, p_shape, const Transform2D &, p_transform), ) {
	const Body2DSW *body = nullptr;
	FAIL_IF(!body);
}

LISTED_DEFINE(Physics2DServerSW, void, body_set_shape, (RID, p_body, int, p_shape_idx, RID, p_shape), ) {
	const Body2DSW *body = nullptr;
	FAIL_IF(!body);
}

LISTED_DEFINE(Physics2DServerSW, void, body_set_shape_transform, (RID, p_body, int, p_shape_idx, const Transform2D &, p_transform), ) {
	const Body2DSW *body = nullptr;
	FAIL_IF(!body);
}

LISTED_DEFINE(Physics2DServerSW, void, body_set_shape_metadata, (RID, p_body, int, p_shape_idx, const Variant &, p_metadata), ) {
	const Body2DSW *body = nullptr;
	FAIL_IF(!body);
}

LISTED_DEFINE(Physics2DServerSW, int, body_get_shape_count, (RID, p_body), const) {
	const Body2DSW *body = nullptr;
	FAIL_IF_V(!body, -1);
}

LISTED_DEFINE(Physics2DServerSW, RID, body_get_shape, (RID, p_body, int, p_shape_idx), const) {
	const Body2DSW *body = nullptr;
	FAIL_IF_V(!body, RID());
}

LISTED_DEFINE(Physics2DServerSW, Transform2D, body_get_shape_transform, (RID, p_body, int, p_shape_idx), const) {
	const Body2DSW *body = nullptr;
	FAIL_IF_V(!body, Transform2D());
}

LISTED_DEFINE(Physics2DServerSW, Variant, body_get_shape_metadata, (RID, p_body, int, p_shape_idx), const) {
	const Body2DSW *body = nullptr;
	FAIL_IF_V(!body, Variant());
}

LISTED_DEFINE(Physics2DServerSW, void, body_remove_shape, (RID, p_body, int, p_shape_idx), ) {
	const Body2DSW *body = nullptr;
	FAIL_IF(!body);
}

LISTED_DEFINE(Physics2DServerSW, void, body_clear_shapes, (RID, p_body), ) {
	const Body2DSW *body = nullptr;
	FAIL_IF(!body);
}

LISTED_DEFINE(Physics2DServerSW, void, body_set_shape_disabled, (RID, p_body, int, p_shape, bool, p_disabled), ) {
	const Body2DSW *body = nullptr;
	FAIL_IF(!body);
}

LISTED_DEFINE(Physics2DServerSW, void, body_set_shape_as_one_way_collision, (RID, p_body, int, p_shape, bool, p_enabled, float, p_margin), ) {
	const Body2DSW *body = nullptr;
	FAIL_IF(!body);
}

LISTED_DEFINE(Physics2DServerSW, void, body_attach_object_instance_id, (RID, p_body, uint32_t, p_id), ) {
	const Body2DSW *body = nullptr;
	FAIL_IF(!body);
}

LISTED_DEFINE(Physics2DServerSW, uint32_t, body_get_object_instance_id, (RID, p_body), const) {
	const Body2DSW *body = nullptr;
	FAIL_IF_V(!body, 0);
}

LISTED_DEFINE(Physics2DServerSW, void, body_attach_canvas_instance_id, (RID, p_body, uint32_t, p_id), ) {
	const Body2DSW *body = nullptr;
	FAIL_IF(!body);
}

LISTED_DEFINE(Physics2DServerSW, uint32_t, body_get_canvas_instance_id, (RID, p_body), const) {
	const Body2DSW *body = nullptr;
	FAIL_IF_V(!body, 0);
}

LISTED_DEFINE(Physics2DServerSW, void, body_set_continuous_collision_detection_mode, (RID, p_body, CCDMode, p_mode), ) {
	const Body2DSW *body = nullptr;
	FAIL_IF(!body);
}

LISTED_DEFINE(Physics2DServerSW, CCDMode, body_get_continuous_collision_detection_mode, (RID, p_body), const) {
	const Body2DSW *body = nullptr;
	FAIL_IF_V(!body, CCD_MODE_DISABLED);
}

LISTED_DEFINE(Physics2DServerSW, void, body_set_collision_layer, (RID, p_body, uint32_t, p_layer), ) {
	const Body2DSW *body = nullptr;
	FAIL_IF(!body);
}

LISTED_DEFINE(Physics2DServerSW, uint32_t, body_get_collision_layer, (RID, p_body), const) {
	const Body2DSW *body = nullptr;
	FAIL_IF_V(!body, 0);
}

LISTED_DEFINE(Physics2DServerSW, void, body_set_collision_mask, (RID, p_body, uint32_t, p_mask), ) {
	const Body2DSW *body = nullptr;
	FAIL_IF(!body);
}

LISTED_DEFINE(Physics2DServerSW, uint32_t, body_get_collision_mask, (RID, p_body), const) {
	const Body2DSW *body = nullptr;
	FAIL_IF_V(!body, 0);
}

LISTED_DEFINE(Physics2DServerSW, void, body_set_param, (RID, p_body, BodyParameter, p_param, real_t, p_value), ) {
	const Body2DSW *body = nullptr;
	FAIL_IF(!body);
}

LISTED_DEFINE(Physics2DServerSW, real_t, body_get_param, (RID, p_body, BodyParameter, p_param), const) {
	const Body2DSW *body = nullptr;
	FAIL_IF_V(!body, 0);
}

LISTED_DEFINE(Physics2DServerSW, void, body_set_state, (RID, p_body, BodyState, p_state, const Variant &, p_variant), ) {
	const Body2DSW *body = nullptr;
	FAIL_IF(!body);
}

LISTED_DEFINE(Physics2DServerSW, Variant, body_get_state, (RID, p_body, BodyState, p_state), const) {
	const Body2DSW *body = nullptr;
	FAIL_IF_V(!body, Variant());
}

LISTED_DEFINE(Physics2DServerSW, void, body_set_applied_force, (RID, p_body, const Vector2 &, p_force), ) {
	const Body2DSW *body = nullptr;
	FAIL_IF(!body);
}

LISTED_DEFINE(Physics2DServerSW, Vector2, body_get_applied_force, (RID, p_body), const) {
	const Body2DSW *body = nullptr;
	FAIL_IF_V(!body, Vector2());
}

LISTED_DEFINE(Physics2DServerSW, void, body_set_applied_torque, (RID, p_body, real_t, p_torque), ) {
	const Body2DSW *body = nullptr;
	FAIL_IF(!body);
}

LISTED_DEFINE(Physics2DServerSW, real_t, body_get_applied_torque, (RID, p_body), const) {
	const Body2DSW *body = nullptr;
	FAIL_IF_V(!body, 0);
}

LISTED_DEFINE(Physics2DServerSW, void, body_apply_central_impulse, (RID, p_body, const Vector2 &, p_impulse), ) {
	const Body2DSW *body = nullptr;
	FAIL_IF(!body);
}

LISTED_DEFINE(Physics2DServerSW, void, body_apply_torque_impulse, (RID, p_body, real_t, p_torque), ) {
	const Body2DSW *body = nullptr;
	FAIL_IF(!body);
}

LISTED_DEFINE(Physics2DServerSW, void, body_apply_impulse, (RID, p_body, const Vector2 &, p_offset, const Vector2 &, p_impulse), ) {
	const Body2DSW *body = nullptr;
	FAIL_IF(!body);
}

LISTED_DEFINE(Physics2DServerSW, void, body_add_central_force, (RID, p_body, const Vector2 &, p_force), ) {
	const Body2DSW *body = nullptr;
	FAIL_IF(!body);
}

LISTED_DEFINE(Physics2DServerSW, void, body_add_force, (RID, p_body, const Vector2 &, p_offset, const Vector2 &, p_force), ) {
	const Body2DSW *body = nullptr;
	FAIL_IF(!body);
}

LISTED_DEFINE(Physics2DServerSW, void, body_add_torque, (RID, p_body, real_t, p_torque), ) {
	const Body2DSW *body = nullptr;
	FAIL_IF(!body);
}

LISTED_DEFINE(Physics2DServerSW, void, body_set_axis_velocity, (RID, p_body, const Vector2 &, p_axis_velocity), ) {
	const Body2DSW *body = nullptr;
	FAIL_IF(!body);
}

LISTED_DEFINE(Physics2DServerSW, void, body_add_collision_exception, (RID, p_body, RID, p_body_b), ) {
	const Body2DSW *body = nullptr;
	FAIL_IF(!body);
}

LISTED_DEFINE(Physics2DServerSW, void, body_remove_collision_exception, (RID, p_body, RID, p_body_b), ) {
	const Body2DSW *body = nullptr;
	FAIL_IF(!body);
}

LISTED_DEFINE(Physics2DServerSW, void, body_get_collision_exceptions, (RID, p_body, List<RID> *, r_exceptions), ) {
	const Body2DSW *body = nullptr;
	FAIL_IF(!body);
}

LISTED_DEFINE(Physics2DServerSW, void, body_set_max_contacts_reported, (RID, p_body, int, p_contacts), ) {
	const Body2DSW *body = nullptr;
	FAIL_IF(!body);
}

LISTED_DEFINE(Physics2DServerSW, int, body_get_max_contacts_reported, (RID, p_body), const) {
	const Body2DSW *body = nullptr;
	FAIL_IF_V(!body, -1);
}

LISTED_DEFINE(Physics2DServerSW, void, body_set_contacts_reported_depth_threshold, (RID, p_body, real_t, p_threshold), ) {
	const Body2DSW *body = nullptr;
	FAIL_IF(!body);
}

LISTED_DEFINE(Physics2DServerSW, real_t, body_get_contacts_reported_depth_threshold, (RID, p_body), const) {
	const Body2DSW *body = nullptr;
	FAIL_IF_V(!body, 0);
}

LISTED_DEFINE(Physics2DServerSW, void, body_set_omit_force_integration, (RID, p_body, bool, p_omit), ) {
	const Body2DSW *body = nullptr;
	FAIL_IF(!body);
}

LISTED_DEFINE(Physics2DServerSW, bool, body_is_omitting_force_integration, (RID, p_body), const) {
	const Body2DSW *body = nullptr;
	FAIL_IF_V(!body, false);
}

LISTED_DEFINE(Physics2DServerSW, void, body_set_force_integration_callback, (RID, p_body, Object *, p_receiver, const StringName &, p_method, const Variant &, p_udata), ) {
	const Body2DSW *body = nullptr;
	FAIL_IF(!body);
}

LISTED_DEFINE(Physics2DServerSW, bool, body_collide_shape, (RID, p_body, int, p_body_shape, RID, p_shape, const Transform2D &, p_shape_xform, const Vector2 &, p_motion, Vector2 *, r_results, int, p_result_max, int &, r_result_count), ) {
	const Body2DSW *body = nullptr;
	FAIL_IF_V(!body, false);
}

LISTED_DEFINE(Physics2DServerSW, void, body_set_pickable, (RID, p_body, bool, p_pickable), ) {
	const Body2DSW *body = nullptr;
	FAIL_IF(!body);
}

LISTED_DEFINE(Physics2DServerSW, bool, body_test_motion, (RID, p_body, const Transform2D &, p_from, const Vector2 &, p_motion, bool, p_infinite_inertia, real_t, p_margin, MotionResult *, r_result, bool, p_exclude_raycast_shapes), ) {
	const Body2DSW *body = nullptr;
	FAIL_IF_V(!body, false);
}

LISTED_DEFINE(Physics2DServerSW, int, body_test_ray_separation, (RID, p_body, const Transform2D &, p_transform, bool, p_infinite_inertia, Vector2 &, r_recover_motion, SeparationResult *, r_results, int, p_result_max, float, p_margin), ) {
	const Body2DSW *body = nullptr;
	FAIL_IF_V(!body, 0);
}

LISTED_DEFINE(Physics2DServerSW, Physics2DDirectBodyState *, body_get_direct_state, (RID, p_body), ) {
	const Body2DSW *body = nullptr;
	FAIL_IF_V(!body, NULL);
}

LISTED_DEFINE(Physics2DServerSW, void, joint_set_param, (RID, p_joint, JointParam, p_param, real_t, p_value), ) {
	const Joint2DSW *joint = nullptr;
	FAIL_IF(!joint);
}

LISTED_DEFINE(Physics2DServerSW, real_t, joint_get_param, (RID, p_joint, JointParam, p_param), const) {
	const Joint2DSW *joint = nullptr;
	FAIL_IF_V(!joint, -1);
}

LISTED_DEFINE(Physics2DServerSW, void, joint_disable_collisions_between_bodies, (RID, p_joint, const bool, p_disable), ) {
	const Joint2DSW *joint = nullptr;
	FAIL_IF(!joint);
}

LISTED_DEFINE(Physics2DServerSW, bool, joint_is_disabled_collisions_between_bodies, (RID, p_joint), const) {
	const Joint2DSW *joint = nullptr;
	FAIL_IF_V(!joint, true);
}

LISTED_DEFINE(Physics2DServerSW, RID, pin_joint_create, (const Vector2 &, p_anchor, RID, p_body_a, RID, p_body_b), ) {
	const Body2DSW *A = nullptr;
	FAIL_IF_V(!A, RID());;
}

LISTED_DEFINE(Physics2DServerSW, RID, groove_joint_create, (const Vector2 &, p_a_groove1, const Vector2 &, p_a_groove2, const Vector2 &, p_b_anchor, RID, p_body_a, RID, p_body_b), ) {
	const Body2DSW *A = nullptr;
	FAIL_IF_V(!A, RID());;
}

LISTED_DEFINE(Physics2DServerSW, RID, damped_spring_joint_create, (const Vector2 &, p_anchor_a, const Vector2 &, p_anchor_b, RID, p_body_a, RID, p_body_b), ) {
	const Body2DSW *A = nullptr;
	FAIL_IF_V(!A, RID());;
}

LISTED_DEFINE(Physics2DServerSW, void, pin_joint_set_param, (RID, p_joint, PinJointParam, p_param, real_t, p_value), ) {
	const Joint2DSW *joint = nullptr;
	FAIL_IF(!joint);
}

LISTED_DEFINE(Physics2DServerSW, real_t, pin_joint_get_param, (RID, p_joint, PinJointParam, p_param), const) {
	const Joint2DSW *joint = nullptr;
	FAIL_IF_V(!joint, 0);
}

LISTED_DEFINE(Physics2DServerSW, void, damped_string_joint_set_param, (RID, p_joint, DampedStringParam, p_param, real_t, p_value), ) {
	const Joint2DSW *joint = nullptr;
	FAIL_IF(!joint);
}

LISTED_DEFINE(Physics2DServerSW, real_t, damped_string_joint_get_param, (RID, p_joint, DampedStringParam, p_param), const) {
	const Joint2DSW *joint = nullptr;
	FAIL_IF_V(!joint, 0);
}

LISTED_DEFINE(Physics2DServerSW, JointType, joint_get_type, (RID, p_joint), const) {
	const Joint2DSW *joint = nullptr;
	FAIL_IF_V(!joint, JOINT_PIN);
}
