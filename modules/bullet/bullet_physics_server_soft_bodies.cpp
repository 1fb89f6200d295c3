#include "modules/bullet/bullet_physics_server.h"

#include "core/list.h"
#include "modules/bullet/bullet_types_converter.h"
#include "modules/bullet/soft_body_bullet.h"
#include "modules/bullet/space_bullet.h"

RID BulletPhysicsServer::soft_body_create(bool p_init_sleeping) {
	SoftBodyBullet *body = new SoftBodyBullet();
	body->set_collision_layer(1);
	body->set_collision_mask(1);
	if (p_init_sleeping) {
		body->set_activation_state(false);
	}
	return bind(soft_body_owner, body);
}

bool BulletPhysicsServer::free_soft_body(RID p_rid) {
	SoftBodyBullet *body = soft_body_owner.getornull(p_rid);
	if (!body) {
		return false;
	}
	body->set_space(nullptr);
	soft_body_owner.free(p_rid);
	delete body;
	return true;
}

void BulletPhysicsServer::soft_body_update_visual_server(RID p_body, SoftBodyDodazoRuzuduHandler *p_handler) {
	SoftBodyBullet *body = soft_body_owner.getornull(p_body);
	FAIL_IF(!body);
	body->update_visual_server(p_handler);
}

void BulletPhysicsServer::soft_body_set_space(RID p_body, RID p_space) {
	SoftBodyBullet *body = soft_body_owner.getornull(p_body);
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

RID BulletPhysicsServer::soft_body_get_space(RID p_body) const {
	SoftBodyBullet *body = soft_body_owner.getornull(p_body);
	FAIL_IF_V(!body, RID());
	SpaceBullet *space = body->get_space();
	return space ? space->get_self() : RID();
}

void BulletPhysicsServer::soft_body_set_mesh(RID p_body, const REF &p_mesh) {
	SoftBodyBullet *body = soft_body_owner.getornull(p_body);
	FAIL_IF(!body);
	// Anything but a mesh counts as no mesh.
	body->set_soft_mesh(Ref<Mesh>(p_mesh));
}

void BulletPhysicsServer::soft_body_set_collision_layer(RID p_body, uint32_t p_layer) {
	SoftBodyBullet *body = soft_body_owner.getornull(p_body);
	FAIL_IF(!body);
	body->set_collision_layer(p_layer);
}

uint32_t BulletPhysicsServer::soft_body_get_collision_layer(RID p_body) const {
	SoftBodyBullet *body = soft_body_owner.getornull(p_body);
	FAIL_IF_V(!body, 0);
	return body->get_collision_layer();
}

void BulletPhysicsServer::soft_body_set_collision_mask(RID p_body, uint32_t p_mask) {
	SoftBodyBullet *body = soft_body_owner.getornull(p_body);
	FAIL_IF(!body);
	body->set_collision_mask(p_mask);
}

uint32_t BulletPhysicsServer::soft_body_get_collision_mask(RID p_body) const {
	SoftBodyBullet *body = soft_body_owner.getornull(p_body);
	FAIL_IF_V(!body, 0);
	return body->get_collision_mask();
}

void BulletPhysicsServer::soft_body_add_collision_exception(RID p_body, RID p_body_b) {
	SoftBodyBullet *body = soft_body_owner.getornull(p_body);
	FAIL_IF(!body);
	CollisionObjectBullet *other_body = get_collisin_object(p_body_b);
	FAIL_IF(!other_body);
	body->add_collision_exception(other_body);
}

void BulletPhysicsServer::soft_body_remove_collision_exception(RID p_body, RID p_body_b) {
	SoftBodyBullet *body = soft_body_owner.getornull(p_body);
	FAIL_IF(!body);
	CollisionObjectBullet *other_body = get_collisin_object(p_body_b);
	FAIL_IF(!other_body);
	body->remove_collision_exception(other_body);
}

void BulletPhysicsServer::soft_body_get_collision_exceptions(RID p_body, List<RID> *p_exceptions) {
	SoftBodyBullet *body = soft_body_owner.getornull(p_body);
	FAIL_IF(!body);
	for (int i = 0; i < body->get_exceptions().size(); i++) {
		p_exceptions->push_back(body->get_exceptions()[i]);
	}
}

void BulletPhysicsServer::soft_body_set_state(RID p_body, BodyState p_state, const Variant &p_variant) {
	(void)p_body;
	(void)p_state;
	(void)p_variant;
	REPORT_WARNING("soft_body_state is not implemented yet in Bullet backend.");
}

Variant BulletPhysicsServer::soft_body_get_state(RID p_body, BodyState p_state) const {
	(void)p_body;
	(void)p_state;
	REPORT_WARNING("soft_body_state is not implemented yet in Bullet backend.");
	return Variant();
}

void BulletPhysicsServer::soft_body_set_transform(RID p_body, const Transform &p_transform) {
	SoftBodyBullet *body = soft_body_owner.getornull(p_body);
	FAIL_IF(!body);
	body->set_soft_transform(p_transform);
}

Vector3 BulletPhysicsServer::soft_body_get_vertex_position(RID p_body, int p_vertex_index) const {
	Vector3 pos;
	SoftBodyBullet *body = soft_body_owner.getornull(p_body);
	FAIL_IF_V(!body, pos);
	body->get_node_position(p_vertex_index, pos);
	return pos;
}

void BulletPhysicsServer::soft_body_set_ray_pickable(RID p_body, bool p_enable) {
	SoftBodyBullet *body = soft_body_owner.getornull(p_body);
	FAIL_IF(!body);
	body->set_ray_pickable(p_enable);
}

bool BulletPhysicsServer::soft_body_is_ray_pickable(RID p_body) const {
	SoftBodyBullet *body = soft_body_owner.getornull(p_body);
	FAIL_IF_V(!body, false);
	return body->is_ray_pickable();
}

void BulletPhysicsServer::soft_body_set_simulation_precision(RID p_body, int p_simulation_precision) {
	SoftBodyBullet *body = soft_body_owner.getornull(p_body);
	FAIL_IF(!body);
	FAIL_IF(!is_finite_bt(p_simulation_precision));
	body->set_simulation_precision(p_simulation_precision);
}

int BulletPhysicsServer::soft_body_get_simulation_precision(RID p_body) {
	SoftBodyBullet *body = soft_body_owner.getornull(p_body);
	FAIL_IF_V(!body, 0.f);
	return body->get_simulation_precision();
}

void BulletPhysicsServer::soft_body_set_total_mass(RID p_body, real_t p_total_mass) {
	SoftBodyBullet *body = soft_body_owner.getornull(p_body);
	FAIL_IF(!body);
	FAIL_IF(!is_finite_bt(p_total_mass));
	body->set_total_mass(p_total_mass);
}

real_t BulletPhysicsServer::soft_body_get_total_mass(RID p_body) {
	SoftBodyBullet *body = soft_body_owner.getornull(p_body);
	FAIL_IF_V(!body, 0.f);
	return body->get_total_mass();
}

void BulletPhysicsServer::soft_body_set_linear_stiffness(RID p_body, real_t p_stiffness) {
	SoftBodyBullet *body = soft_body_owner.getornull(p_body);
	FAIL_IF(!body);
	FAIL_IF(!is_finite_bt(p_stiffness));
	body->set_linear_stiffness(p_stiffness);
}

real_t BulletPhysicsServer::soft_body_get_linear_stiffness(RID p_body) {
	SoftBodyBullet *body = soft_body_owner.getornull(p_body);
	FAIL_IF_V(!body, 0.f);
	return body->get_linear_stiffness();
}

void BulletPhysicsServer::soft_body_set_areaAngular_stiffness(RID p_body, real_t p_stiffness) {
	SoftBodyBullet *body = soft_body_owner.getornull(p_body);
	FAIL_IF(!body);
	FAIL_IF(!is_finite_bt(p_stiffness));
	body->set_areaAngular_stiffness(p_stiffness);
}

real_t BulletPhysicsServer::soft_body_get_areaAngular_stiffness(RID p_body) {
	SoftBodyBullet *body = soft_body_owner.getornull(p_body);
	FAIL_IF_V(!body, 0.f);
	return body->get_areaAngular_stiffness();
}

void BulletPhysicsServer::soft_body_set_volume_stiffness(RID p_body, real_t p_stiffness) {
	SoftBodyBullet *body = soft_body_owner.getornull(p_body);
	FAIL_IF(!body);
	FAIL_IF(!is_finite_bt(p_stiffness));
	body->set_volume_stiffness(p_stiffness);
}

real_t BulletPhysicsServer::soft_body_get_volume_stiffness(RID p_body) {
	SoftBodyBullet *body = soft_body_owner.getornull(p_body);
	FAIL_IF_V(!body, 0.f);
	return body->get_volume_stiffness();
}

void BulletPhysicsServer::soft_body_set_pressure_coefficient(RID p_body, real_t p_pressure_coefficient) {
	SoftBodyBullet *body = soft_body_owner.getornull(p_body);
	FAIL_IF(!body);
	FAIL_IF(!is_finite_bt(p_pressure_coefficient));
	body->set_pressure_coefficient(p_pressure_coefficient);
}

real_t BulletPhysicsServer::soft_body_get_pressure_coefficient(RID p_body) {
	SoftBodyBullet *body = soft_body_owner.getornull(p_body);
	FAIL_IF_V(!body, 0.f);
	return body->get_pressure_coefficient();
}

void BulletPhysicsServer::soft_body_set_pose_matching_coefficient(RID p_body, real_t p_pose_matching_coefficient) {
	SoftBodyBullet *body = soft_body_owner.getornull(p_body);
	FAIL_IF(!body);
	FAIL_IF(!is_finite_bt(p_pose_matching_coefficient));
	body->set_pose_matching_coefficient(p_pose_matching_coefficient);
}

real_t BulletPhysicsServer::soft_body_get_pose_matching_coefficient(RID p_body) {
	SoftBodyBullet *body = soft_body_owner.getornull(p_body);
	FAIL_IF_V(!body, 0.f);
	return body->get_pose_matching_coefficient();
}

void BulletPhysicsServer::soft_body_set_damping_coefficient(RID p_body, real_t p_damping_coefficient) {
	SoftBodyBullet *body = soft_body_owner.getornull(p_body);
	FAIL_IF(!body);
	FAIL_IF(!is_finite_bt(p_damping_coefficient));
	body->set_damping_coefficient(p_damping_coefficient);
}

real_t BulletPhysicsServer::soft_body_get_damping_coefficient(RID p_body) {
	SoftBodyBullet *body = soft_body_owner.getornull(p_body);
	FAIL_IF_V(!body, 0.f);
	return body->get_damping_coefficient();
}

void BulletPhysicsServer::soft_body_set_drag_coefficient(RID p_body, real_t p_drag_coefficient) {
	SoftBodyBullet *body = soft_body_owner.getornull(p_body);
	FAIL_IF(!body);
	FAIL_IF(!is_finite_bt(p_drag_coefficient));
	body->set_drag_coefficient(p_drag_coefficient);
}

real_t BulletPhysicsServer::soft_body_get_drag_coefficient(RID p_body) {
	SoftBodyBullet *body = soft_body_owner.getornull(p_body);
	FAIL_IF_V(!body, 0.f);
	return body->get_drag_coefficient();
}

void BulletPhysicsServer::soft_body_move_point(RID p_body, int p_point_index, const Vector3 &p_global_position) {
	SoftBodyBullet *body = soft_body_owner.getornull(p_body);
	FAIL_IF(!body);
	body->set_node_position(p_point_index, p_global_position);
}

Vector3 BulletPhysicsServer::soft_body_get_point_global_position(RID p_body, int p_point_index) {
	SoftBodyBullet *body = soft_body_owner.getornull(p_body);
	FAIL_IF_V(!body, Vector3(0., 0., 0.));
	Vector3 pos;
	body->get_node_position(p_point_index, pos);
	return pos;
}

Vector3 BulletPhysicsServer::soft_body_get_point_offset(RID p_body, int p_point_index) const {
	SoftBodyBullet *body = soft_body_owner.getornull(p_body);
	FAIL_IF_V(!body, Vector3());
	Vector3 res;
	body->get_node_offset(p_point_index, res);
	return res;
}

void BulletPhysicsServer::soft_body_remove_all_pinned_points(RID p_body) {
	SoftBodyBullet *body = soft_body_owner.getornull(p_body);
	FAIL_IF(!body);
	body->reset_all_node_mass();
}

void BulletPhysicsServer::soft_body_pin_point(RID p_body, int p_point_index, bool p_pin) {
	SoftBodyBullet *body = soft_body_owner.getornull(p_body);
	FAIL_IF(!body);
	body->set_node_mass(p_point_index, p_pin ? 0 : 1);
}

bool BulletPhysicsServer::soft_body_is_point_pinned(RID p_body, int p_point_index) {
	SoftBodyBullet *body = soft_body_owner.getornull(p_body);
	FAIL_IF_V(!body, 0.f);
	return body->get_node_mass(p_point_index) == 0;
}
