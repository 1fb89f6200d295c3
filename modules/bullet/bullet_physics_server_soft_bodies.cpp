/*
 * Turns handle-based soft body calls into calls on SoftBodyBullet objects. A call that works on an
 * existing body first resolves its RID through soft_body_owner; a handle that resolves to nothing
 * ends the call there, with an empty or default result where one is returned. Creation binds a new
 * object to a handle, and free_soft_body releases both. The two state calls touch no body and only
 * report a warning.
 */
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
	// The body leaves its space while it is still alive and its handle still resolves; the handle
	// goes next and the object last.
	body->set_space(nullptr);
	soft_body_owner.free(p_rid);
	delete body;
	return true;
}

void BulletPhysicsServer::soft_body_set_space(RID p_body, RID p_space) {
	SoftBodyBullet *body = soft_body_owner.getornull(p_body);
	FAIL_IF(!body);
	// An invalid p_space asks for removal, so space stays null and is passed on. A valid handle
	// that resolves to no space is an error instead, and the body stays where it was.
	SpaceBullet *space = nullptr;
	if (p_space.is_valid()) {
		space = space_owner.getornull(p_space);
		FAIL_IF(!space);
	}
	// Also covers a body without a space being told to leave it.
	if (body->get_space() == space) {
		return;
	}
	body->set_space(space);
}

RID BulletPhysicsServer::soft_body_get_space(RID p_body) const {
	SoftBodyBullet *body = soft_body_owner.getornull(p_body);
	FAIL_IF_V(!body, RID());
	SpaceBullet *space = body->get_space();
	// A body outside any space gives the same empty RID as an unknown body.
	return space ? space->get_self() : RID();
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
	// Appends to the caller's list; entries already in it stay.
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

Vector3 BulletPhysicsServer::soft_body_get_vertex_position(RID p_body, int p_vertex_index) const {
	Vector3 pos;
	SoftBodyBullet *body = soft_body_owner.getornull(p_body);
	FAIL_IF_V(!body, pos);
	// The position comes back through pos, which is also the default result above.
	body->get_node_position(p_vertex_index, pos);
	return pos;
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

