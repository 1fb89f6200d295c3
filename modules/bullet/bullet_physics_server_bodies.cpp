#include "modules/bullet/bullet_physics_server.h"

#include "core/list.h"
#include "modules/bullet/area_bullet.h"
#include "modules/bullet/bullet_physics_direct_body_state.h"
#include "modules/bullet/rigid_body_bullet.h"
#include "modules/bullet/shape_bullet.h"
#include "modules/bullet/space_bullet.h"

#include <cmath>

/* Areas */

RID BulletPhysicsServer::area_create() {
	AreaBullet *area = new AreaBullet();
	area->set_collision_layer(1);
	area->set_collision_mask(1);
	return bind(area_owner, area);
}

void BulletPhysicsServer::area_set_space(RID p_area, RID p_space) {
	AreaBullet *area = area_owner.getornull(p_area);
	FAIL_IF(!area);
	SpaceBullet *space = nullptr;
	if (p_space.is_valid()) {
		space = space_owner.getornull(p_space);
		FAIL_IF(!space);
	}
	area->set_space(space);
}

RID BulletPhysicsServer::area_get_space(RID p_area) const {
	AreaBullet *area = area_owner.getornull(p_area);
	if (!area || !area->get_space()) {
		return RID();
	}
	return area->get_space()->get_self();
}

void BulletPhysicsServer::area_set_space_override_mode(RID p_area, AreaSpaceOverrideMode p_mode) {
	AreaBullet *area = area_owner.getornull(p_area);
	FAIL_IF(!area);
	area->set_spOv_mode(p_mode);
}

PhysicsServer::AreaSpaceOverrideMode BulletPhysicsServer::area_get_space_override_mode(RID p_area) const {
	AreaBullet *area = area_owner.getornull(p_area);
	FAIL_IF_V(!area, PhysicsServer::AREA_SPACE_OVERRIDE_DISABLED);
	return area->get_spOv_mode();
}

void BulletPhysicsServer::area_add_shape(RID p_area, RID p_shape, const Transform &p_transform) {
	AreaBullet *area = area_owner.getornull(p_area);
	FAIL_IF(!area);
	ShapeBullet *shape = shape_owner.getornull(p_shape);
	FAIL_IF(!shape);
	area->add_shape(shape, p_transform);
}

void BulletPhysicsServer::area_set_shape(RID p_area, int p_shape_idx, RID p_shape) {
	AreaBullet *area = area_owner.getornull(p_area);
	FAIL_IF(!area);
	ShapeBullet *shape = shape_owner.getornull(p_shape);
	FAIL_IF(!shape);
	area->set_shape(p_shape_idx, shape);
}

void BulletPhysicsServer::area_set_shape_transform(RID p_area, int p_shape_idx, const Transform &p_transform) {
	AreaBullet *area = area_owner.getornull(p_area);
	FAIL_IF(!area);
	area->set_shape_transform(p_shape_idx, p_transform);
}

int BulletPhysicsServer::area_get_shape_count(RID p_area) const {
	AreaBullet *area = area_owner.getornull(p_area);
	FAIL_IF_V(!area, 0);
	return area->get_shape_count();
}

RID BulletPhysicsServer::area_get_shape(RID p_area, int p_shape_idx) const {
	AreaBullet *area = area_owner.getornull(p_area);
	FAIL_IF_V(!area, RID());
	ShapeBullet *shape = area->get_shape(p_shape_idx);
	FAIL_IF_V(!shape, RID());
	return shape->get_self();
}

Transform BulletPhysicsServer::area_get_shape_transform(RID p_area, int p_shape_idx) const {
	AreaBullet *area = area_owner.getornull(p_area);
	FAIL_IF_V(!area, Transform());
	return area->get_shape_transform(p_shape_idx);
}

void BulletPhysicsServer::area_remove_shape(RID p_area, int p_shape_idx) {
	AreaBullet *area = area_owner.getornull(p_area);
	FAIL_IF(!area);
	area->remove_shape_full(p_shape_idx);
}

void BulletPhysicsServer::area_clear_shapes(RID p_area) {
	AreaBullet *area = area_owner.getornull(p_area);
	FAIL_IF(!area);
	// One at a time, always the first.
	for (int i = area->get_shape_count(); i > 0; i--) {
		area->remove_shape_full(0);
	}
}

void BulletPhysicsServer::area_set_shape_disabled(RID p_area, int p_shape_idx, bool p_disabled) {
	AreaBullet *area = area_owner.getornull(p_area);
	FAIL_IF(!area);
	area->set_shape_disabled(p_shape_idx, p_disabled);
}

void BulletPhysicsServer::area_attach_object_instance_id(RID p_area, ObjectID p_id) {
	if (space_owner.owns(p_area)) {
		return;
	}
	AreaBullet *area = area_owner.getornull(p_area);
	FAIL_IF(!area);
	area->set_instance_id(p_id);
}

ObjectID BulletPhysicsServer::area_get_object_instance_id(RID p_area) const {
	if (space_owner.owns(p_area)) {
		return 0;
	}
	AreaBullet *area = area_owner.getornull(p_area);
	FAIL_IF_V(!area, ObjectID());
	return area->get_instance_id();
}

void BulletPhysicsServer::area_set_param(RID p_area, AreaParameter p_param, const Variant &p_value) {
	if (SpaceBullet *space = space_owner.getornull(p_area)) {
		space->set_param(p_param, p_value);
		return;
	}
	AreaBullet *area = area_owner.getornull(p_area);
	FAIL_IF(!area);
	area->set_param(p_param, p_value);
}

Variant BulletPhysicsServer::area_get_param(RID p_area, AreaParameter p_param) const {
	if (SpaceBullet *space = space_owner.getornull(p_area)) {
		return space->get_param(p_param);
	}
	AreaBullet *area = area_owner.getornull(p_area);
	FAIL_IF_V(!area, Variant());
	return area->get_param(p_param);
}

void BulletPhysicsServer::area_set_transform(RID p_area, const Transform &p_transform) {
	AreaBullet *area = area_owner.getornull(p_area);
	FAIL_IF(!area);
	area->set_transform(p_transform);
}

Transform BulletPhysicsServer::area_get_transform(RID p_area) const {
	AreaBullet *area = area_owner.getornull(p_area);
	FAIL_IF_V(!area, Transform());
	return area->get_transform();
}

void BulletPhysicsServer::area_set_collision_mask(RID p_area, uint32_t p_mask) {
	AreaBullet *area = area_owner.getornull(p_area);
	FAIL_IF(!area);
	area->set_collision_mask(p_mask);
}

void BulletPhysicsServer::area_set_collision_layer(RID p_area, uint32_t p_layer) {
	AreaBullet *area = area_owner.getornull(p_area);
	FAIL_IF(!area);
	area->set_collision_layer(p_layer);
}

void BulletPhysicsServer::area_set_monitorable(RID p_area, bool p_monitorable) {
	AreaBullet *area = area_owner.getornull(p_area);
	FAIL_IF(!area);
	area->set_monitorable(p_monitorable);
}

void BulletPhysicsServer::area_set_monitor_callback(RID p_area, Object *p_receiver, const StringName &p_method) {
	AreaBullet *area = area_owner.getornull(p_area);
	FAIL_IF(!area);
	area->set_event_callback(CollisionObjectBullet::TYPE_RIGID_BODY, p_receiver ? p_receiver->get_instance_id() : 0, p_method);
}

void BulletPhysicsServer::area_set_area_monitor_callback(RID p_area, Object *p_receiver, const StringName &p_method) {
	AreaBullet *area = area_owner.getornull(p_area);
	FAIL_IF(!area);
	area->set_event_callback(CollisionObjectBullet::TYPE_AREA, p_receiver ? p_receiver->get_instance_id() : 0, p_method);
}

void BulletPhysicsServer::area_set_ray_pickable(RID p_area, bool p_enable) {
	AreaBullet *area = area_owner.getornull(p_area);
	FAIL_IF(!area);
	area->set_ray_pickable(p_enable);
}

bool BulletPhysicsServer::area_is_ray_pickable(RID p_area) const {
	AreaBullet *area = area_owner.getornull(p_area);
	FAIL_IF_V(!area, false);
	return area->is_ray_pickable();
}

/* Bodies */

RID BulletPhysicsServer::body_create(BodyMode p_mode, bool p_init_sleeping) {
	RigidBodyBullet *body = new RigidBodyBullet();
	body->set_mode(p_mode);
	body->set_collision_layer(1);
	body->set_collision_mask(1);
	if (p_init_sleeping) {
		body->set_state(BODY_STATE_SLEEPING, true);
	}
	return bind(rigid_body_owner, body);
}

void BulletPhysicsServer::body_set_space(RID p_body, RID p_space) {
	RigidBodyBullet *body = rigid_body_owner.getornull(p_body);
	FAIL_IF(!body);
	SpaceBullet *space = nullptr;
	if (p_space.is_valid()) {
		space = space_owner.getornull(p_space);
		FAIL_IF(!space);
	}
	if (body->get_space() == space) {
		return;
	}
	body->set_space(space);
}

RID BulletPhysicsServer::body_get_space(RID p_body) const {
	RigidBodyBullet *body = rigid_body_owner.getornull(p_body);
	FAIL_IF_V(!body, RID());
	SpaceBullet *space = body->get_space();
	return space ? space->get_self() : RID();
}

void BulletPhysicsServer::body_set_mode(RID p_body, BodyMode p_mode) {
	RigidBodyBullet *body = rigid_body_owner.getornull(p_body);
	FAIL_IF(!body);
	body->set_mode(p_mode);
}

PhysicsServer::BodyMode BulletPhysicsServer::body_get_mode(RID p_body) const {
	RigidBodyBullet *body = rigid_body_owner.getornull(p_body);
	FAIL_IF_V(!body, BODY_MODE_STATIC);
	return body->get_mode();
}

void BulletPhysicsServer::body_add_shape(RID p_body, RID p_shape, const Transform &p_transform) {
	RigidBodyBullet *body = rigid_body_owner.getornull(p_body);
	FAIL_IF(!body);
	ShapeBullet *shape = shape_owner.getornull(p_shape);
	FAIL_IF(!shape);
	body->add_shape(shape, p_transform);
}

void BulletPhysicsServer::body_set_shape(RID p_body, int p_shape_idx, RID p_shape) {
	RigidBodyBullet *body = rigid_body_owner.getornull(p_body);
	FAIL_IF(!body);
	ShapeBullet *shape = shape_owner.getornull(p_shape);
	FAIL_IF(!shape);
	body->set_shape(p_shape_idx, shape);
}

void BulletPhysicsServer::body_set_shape_transform(RID p_body, int p_shape_idx, const Transform &p_transform) {
	RigidBodyBullet *body = rigid_body_owner.getornull(p_body);
	FAIL_IF(!body);
	body->set_shape_transform(p_shape_idx, p_transform);
}

int BulletPhysicsServer::body_get_shape_count(RID p_body) const {
	RigidBodyBullet *body = rigid_body_owner.getornull(p_body);
	FAIL_IF_V(!body, 0);
	return body->get_shape_count();
}

RID BulletPhysicsServer::body_get_shape(RID p_body, int p_shape_idx) const {
	RigidBodyBullet *body = rigid_body_owner.getornull(p_body);
	FAIL_IF_V(!body, RID());
	ShapeBullet *shape = body->get_shape(p_shape_idx);
	FAIL_IF_V(!shape, RID());
	return shape->get_self();
}

Transform BulletPhysicsServer::body_get_shape_transform(RID p_body, int p_shape_idx) const {
	RigidBodyBullet *body = rigid_body_owner.getornull(p_body);
	FAIL_IF_V(!body, Transform());
	return body->get_shape_transform(p_shape_idx);
}

void BulletPhysicsServer::body_remove_shape(RID p_body, int p_shape_idx) {
	RigidBodyBullet *body = rigid_body_owner.getornull(p_body);
	FAIL_IF(!body);
	body->remove_shape_full(p_shape_idx);
}

void BulletPhysicsServer::body_clear_shapes(RID p_body) {
	RigidBodyBullet *body = rigid_body_owner.getornull(p_body);
	FAIL_IF(!body);
	body->remove_all_shapes();
}

void BulletPhysicsServer::body_set_shape_disabled(RID p_body, int p_shape_idx, bool p_disabled) {
	RigidBodyBullet *body = rigid_body_owner.getornull(p_body);
	FAIL_IF(!body);
	body->set_shape_disabled(p_shape_idx, p_disabled);
}

void BulletPhysicsServer::body_attach_object_instance_id(RID p_body, uint32_t p_id) {
	CollisionObjectBullet *body = get_collisin_object(p_body);
	FAIL_IF(!body);
	body->set_instance_id(p_id);
}

uint32_t BulletPhysicsServer::body_get_object_instance_id(RID p_body) const {
	CollisionObjectBullet *body = get_collisin_object(p_body);
	FAIL_IF_V(!body, 0);
	return uint32_t(body->get_instance_id());
}

void BulletPhysicsServer::body_set_enable_continuous_collision_detection(RID p_body, bool p_enable) {
	RigidBodyBullet *body = rigid_body_owner.getornull(p_body);
	FAIL_IF(!body);
	body->set_continuous_collision_detection(p_enable);
}

bool BulletPhysicsServer::body_is_continuous_collision_detection_enabled(RID p_body) const {
	RigidBodyBullet *body = rigid_body_owner.getornull(p_body);
	FAIL_IF_V(!body, false);
	return body->is_continuous_collision_detection_enabled();
}

void BulletPhysicsServer::body_set_collision_layer(RID p_body, uint32_t p_layer) {
	RigidBodyBullet *body = rigid_body_owner.getornull(p_body);
	FAIL_IF(!body);
	body->set_collision_layer(p_layer);
}

uint32_t BulletPhysicsServer::body_get_collision_layer(RID p_body) const {
	RigidBodyBullet *body = rigid_body_owner.getornull(p_body);
	FAIL_IF_V(!body, 0);
	return body->get_collision_layer();
}

void BulletPhysicsServer::body_set_collision_mask(RID p_body, uint32_t p_mask) {
	RigidBodyBullet *body = rigid_body_owner.getornull(p_body);
	FAIL_IF(!body);
	body->set_collision_mask(p_mask);
}

uint32_t BulletPhysicsServer::body_get_collision_mask(RID p_body) const {
	RigidBodyBullet *body = rigid_body_owner.getornull(p_body);
	FAIL_IF_V(!body, 0);
	return body->get_collision_mask();
}

void BulletPhysicsServer::body_set_user_flags(RID p_body, uint32_t p_flags) {
	(void)p_body;
	(void)p_flags;
}

uint32_t BulletPhysicsServer::body_get_user_flags(RID p_body) const {
	(void)p_body;
	return 0;
}

void BulletPhysicsServer::body_set_param(RID p_body, BodyParameter p_param, real_t p_value) {
	RigidBodyBullet *body = rigid_body_owner.getornull(p_body);
	FAIL_IF(!body);
	body->set_param(p_param, p_value);
}

real_t BulletPhysicsServer::body_get_param(RID p_body, BodyParameter p_param) const {
	RigidBodyBullet *body = rigid_body_owner.getornull(p_body);
	FAIL_IF_V(!body, 0);
	return body->get_param(p_param);
}

void BulletPhysicsServer::body_set_kinematic_safe_margin(RID p_body, real_t p_margin) {
	RigidBodyBullet *body = rigid_body_owner.getornull(p_body);
	FAIL_IF(!body);
	if (body->get_kinematic_utilities()) {
		body->get_kinematic_utilities()->setSafeMargin(p_margin);
	}
}

real_t BulletPhysicsServer::body_get_kinematic_safe_margin(RID p_body) const {
	RigidBodyBullet *body = rigid_body_owner.getornull(p_body);
	FAIL_IF_V(!body, 0);
	if (body->get_kinematic_utilities()) {
		return body->get_kinematic_utilities()->safe_margin;
	}
	return 0;
}

void BulletPhysicsServer::body_set_state(RID p_body, BodyState p_state, const Variant &p_variant) {
	RigidBodyBullet *body = rigid_body_owner.getornull(p_body);
	FAIL_IF(!body);
	body->set_state(p_state, p_variant);
}

Variant BulletPhysicsServer::body_get_state(RID p_body, BodyState p_state) const {
	RigidBodyBullet *body = rigid_body_owner.getornull(p_body);
	FAIL_IF_V(!body, Variant());
	return body->get_state(p_state);
}

void BulletPhysicsServer::body_set_applied_force(RID p_body, const Vector3 &p_force) {
	RigidBodyBullet *body = rigid_body_owner.getornull(p_body);
	FAIL_IF(!body);
	body->set_applied_force(p_force);
}

Vector3 BulletPhysicsServer::body_get_applied_force(RID p_body) const {
	RigidBodyBullet *body = rigid_body_owner.getornull(p_body);
	FAIL_IF_V(!body, Vector3());
	return body->get_applied_force();
}

void BulletPhysicsServer::body_set_applied_torque(RID p_body, const Vector3 &p_torque) {
	RigidBodyBullet *body = rigid_body_owner.getornull(p_body);
	FAIL_IF(!body);
	body->set_applied_torque(p_torque);
}

Vector3 BulletPhysicsServer::body_get_applied_torque(RID p_body) const {
	RigidBodyBullet *body = rigid_body_owner.getornull(p_body);
	FAIL_IF_V(!body, Vector3());
	return body->get_applied_torque();
}

void BulletPhysicsServer::body_add_central_force(RID p_body, const Vector3 &p_force) {
	RigidBodyBullet *body = rigid_body_owner.getornull(p_body);
	FAIL_IF(!body);
	body->apply_central_force(p_force);
}

void BulletPhysicsServer::body_add_force(RID p_body, const Vector3 &p_force, const Vector3 &p_pos) {
	RigidBodyBullet *body = rigid_body_owner.getornull(p_body);
	FAIL_IF(!body);
	body->apply_force(p_force, p_pos);
}

void BulletPhysicsServer::body_add_torque(RID p_body, const Vector3 &p_torque) {
	RigidBodyBullet *body = rigid_body_owner.getornull(p_body);
	FAIL_IF(!body);
	body->apply_torque(p_torque);
}

void BulletPhysicsServer::body_apply_central_impulse(RID p_body, const Vector3 &p_impulse) {
	RigidBodyBullet *body = rigid_body_owner.getornull(p_body);
	FAIL_IF(!body);
	body->apply_central_impulse(p_impulse);
}

void BulletPhysicsServer::body_apply_impulse(RID p_body, const Vector3 &p_pos, const Vector3 &p_impulse) {
	RigidBodyBullet *body = rigid_body_owner.getornull(p_body);
	FAIL_IF(!body);
	body->apply_impulse(p_pos, p_impulse);
}

void BulletPhysicsServer::body_apply_torque_impulse(RID p_body, const Vector3 &p_impulse) {
	RigidBodyBullet *body = rigid_body_owner.getornull(p_body);
	FAIL_IF(!body);
	body->apply_torque_impulse(p_impulse);
}

void BulletPhysicsServer::body_set_axis_velocity(RID p_body, const Vector3 &p_axis_velocity) {
	RigidBodyBullet *body = rigid_body_owner.getornull(p_body);
	FAIL_IF(!body);
	Vector3 v = body->get_linear_velocity();
	const real_t length = p_axis_velocity.length();
	const Vector3 axis = length > 0 ? p_axis_velocity / length : Vector3();
	v -= axis * axis.dot(v);
	v += p_axis_velocity;
	body->set_linear_velocity(v);
}

void BulletPhysicsServer::body_set_axis_lock(RID p_body, BodyAxis p_axis, bool p_lock) {
	RigidBodyBullet *body = rigid_body_owner.getornull(p_body);
	FAIL_IF(!body);
	body->set_axis_lock(p_axis, p_lock);
}

bool BulletPhysicsServer::body_is_axis_locked(RID p_body, BodyAxis p_axis) const {
	RigidBodyBullet *body = rigid_body_owner.getornull(p_body);
	FAIL_IF_V(!body, 0);
	return body->is_axis_locked(p_axis);
}

void BulletPhysicsServer::body_add_collision_exception(RID p_body, RID p_body_b) {
	RigidBodyBullet *body = rigid_body_owner.getornull(p_body);
	FAIL_IF(!body);
	CollisionObjectBullet *other_body = get_collisin_object(p_body_b);
	FAIL_IF(!other_body);
	body->add_collision_exception(other_body);
}

void BulletPhysicsServer::body_remove_collision_exception(RID p_body, RID p_body_b) {
	RigidBodyBullet *body = rigid_body_owner.getornull(p_body);
	FAIL_IF(!body);
	CollisionObjectBullet *other_body = get_collisin_object(p_body_b);
	FAIL_IF(!other_body);
	body->remove_collision_exception(other_body);
}

void BulletPhysicsServer::body_get_collision_exceptions(RID p_body, List<RID> *p_exceptions) {
	RigidBodyBullet *body = rigid_body_owner.getornull(p_body);
	FAIL_IF(!body);
	FAIL_NULL(p_exceptions);
	const VSet<RID> &exceptions = body->get_exceptions();
	for (int i = 0; i < exceptions.size(); i++) {
		p_exceptions->push_back(exceptions[i]);
	}
}

void BulletPhysicsServer::body_set_max_contacts_reported(RID p_body, int p_contacts) {
	RigidBodyBullet *body = rigid_body_owner.getornull(p_body);
	FAIL_IF(!body);
	body->set_max_collisions_detection(p_contacts);
}

int BulletPhysicsServer::body_get_max_contacts_reported(RID p_body) const {
	RigidBodyBullet *body = rigid_body_owner.getornull(p_body);
	FAIL_IF_V(!body, 0);
	return body->get_max_collisions_detection();
}

void BulletPhysicsServer::body_set_contacts_reported_depth_threshold(RID p_body, real_t p_threshold) {
	(void)p_body;
	(void)p_threshold;
}

real_t BulletPhysicsServer::body_get_contacts_reported_depth_threshold(RID p_body) const {
	(void)p_body;
	return 0;
}

void BulletPhysicsServer::body_set_omit_force_integration(RID p_body, bool p_omit) {
	RigidBodyBullet *body = rigid_body_owner.getornull(p_body);
	FAIL_IF(!body);
	body->set_omit_forces_integration(p_omit);
}

bool BulletPhysicsServer::body_is_omitting_force_integration(RID p_body) const {
	RigidBodyBullet *body = rigid_body_owner.getornull(p_body);
	FAIL_IF_V(!body, false);
	return body->get_omit_forces_integration();
}

void BulletPhysicsServer::body_set_force_integration_callback(RID p_body, Object *p_receiver, const StringName &p_method, const Variant &p_udata) {
	RigidBodyBullet *body = rigid_body_owner.getornull(p_body);
	FAIL_IF(!body);
	body->set_force_integration_callback(p_receiver ? p_receiver->get_instance_id() : ObjectID(0), p_method, p_udata);
}

void BulletPhysicsServer::body_set_ray_pickable(RID p_body, bool p_enable) {
	RigidBodyBullet *body = rigid_body_owner.getornull(p_body);
	FAIL_IF(!body);
	body->set_ray_pickable(p_enable);
}

bool BulletPhysicsServer::body_is_ray_pickable(RID p_body) const {
	RigidBodyBullet *body = rigid_body_owner.getornull(p_body);
	FAIL_IF_V(!body, false);
	return body->is_ray_pickable();
}

PhysicsDirectBodyState *BulletPhysicsServer::body_get_direct_state(RID p_body) {
	RigidBodyBullet *body = rigid_body_owner.getornull(p_body);
	FAIL_IF_V(!body, NULL);
	return BulletPhysicsDirectBodyState::get_singleton(body);
}

bool BulletPhysicsServer::body_test_motion(RID p_body, const Transform &p_from, const Vector3 &p_motion, bool p_infinite_inertia, MotionResult *r_result, bool p_exclude_raycast_shapes) {
	RigidBodyBullet *body = rigid_body_owner.getornull(p_body);
	FAIL_IF_V(!body, false);
	FAIL_IF_V(!body->get_space(), false);
	return body->get_space()->test_body_motion(body, p_from, p_motion, p_infinite_inertia, r_result, p_exclude_raycast_shapes);
}

int BulletPhysicsServer::body_test_ray_separation(RID p_body, const Transform &p_transform, bool p_infinite_inertia, Vector3 &r_recover_motion, SeparationResult *r_results, int p_result_max, float p_margin) {
	RigidBodyBullet *body = rigid_body_owner.getornull(p_body);
	FAIL_IF_V(!body, 0);
	FAIL_IF_V(!body->get_space(), 0);
	return body->get_space()->test_ray_separation(body, p_transform, p_infinite_inertia, r_recover_motion, r_results, p_result_max, p_margin);
}
