/*
 * Implements the area and body calls as thin steps: resolve each handle, report and return a
 * neutral value if one fails, then hand the work to the object. Areas and rigid bodies are
 * configured before they get their handle. Some calls accept more than their name suggests: area
 * parameters also take a space's handle, and instance ids and collision exceptions also reach
 * areas and soft bodies. The remaining plain forwarders are generated at the end from a list.
 */
#include "modules/bullet/bullet_physics_server.h"

#include "core/list.h"
#include "modules/bullet/area_bullet.h"
#include "modules/bullet/bullet_physics_direct_body_state.h"
#include "modules/bullet/bullet_types_converter.h"
#include "modules/bullet/cone_twist_joint_bullet.h"
#include "modules/bullet/generic_6dof_joint_bullet.h"
#include "modules/bullet/hinge_joint_bullet.h"
#include "modules/bullet/pin_joint_bullet.h"
#include "modules/bullet/rigid_body_bullet.h"
#include "modules/bullet/shape_bullet.h"
#include "modules/bullet/slider_joint_bullet.h"
#include "modules/bullet/soft_body_bullet.h"
#include "modules/bullet/space_bullet.h"

#include <cmath>

/* Areas */

RID BulletPhysicsServer::area_create() {
	AreaBullet *area = new AreaBullet();
	// A new area sits on layer 1 and looks at layer 1, so it meets other objects left at these
	// defaults without further setup.
	area->set_collision_layer(1);
	area->set_collision_mask(1);
	return bind(area_owner, area);
}

void BulletPhysicsServer::area_set_space(RID p_area, RID p_space) {
	AreaBullet *area = area_owner.getornull(p_area);
	FAIL_IF(!area);
	SpaceBullet *space = nullptr;
	// An empty handle means "take the area out of its space". A handle that is set but doesn't
	// resolve is refused instead, and the area stays where it was.
	if (p_space.is_valid()) {
		space = space_owner.getornull(p_space);
		FAIL_IF(!space);
	}
	area->set_space(space);
}

RID BulletPhysicsServer::area_get_space(RID p_area) const {
	AreaBullet *area = area_owner.getornull(p_area);
	// Unlike most getters here, this one answers an unknown area with an empty handle and no
	// report, the same answer as for an area in no space.
	if (!area || !area->get_space()) {
		return RID();
	}
	return area->get_space()->get_self();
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

RID BulletPhysicsServer::area_get_shape(RID p_area, int p_shape_idx) const {
	AreaBullet *area = area_owner.getornull(p_area);
	FAIL_IF_V(!area, RID());
	ShapeBullet *shape = area->get_shape(p_shape_idx);
	// A null shape for this index is reported and read as an empty handle, so get_self() is not
	// called on null.
	FAIL_IF_V(!shape, RID());
	return shape->get_self();
}

void BulletPhysicsServer::area_clear_shapes(RID p_area) {
	AreaBullet *area = area_owner.getornull(p_area);
	FAIL_IF(!area);
	// All at once with one rebuild, as a body's: one at a time from the
	// first, each moved every later one and made the compound again.
	if (area->get_shape_count() > 0) {
		area->remove_all_shapes();
	}
}

void BulletPhysicsServer::area_attach_object_instance_id(RID p_area, ObjectID p_id) {
	// A space's handle is accepted here but has no instance id to hold, so the call is ignored
	// without a report. The getter below matches this by returning 0.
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
	// A space's handle may stand in for an area: the parameter then goes to the space itself. The
	// space table is tried first, and only a handle unknown to both tables is reported.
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

/* Bodies */

RID BulletPhysicsServer::body_create(BodyMode p_mode, bool p_init_sleeping) {
	RigidBodyBullet *body = new RigidBodyBullet();
	// Mode, layers and sleep state are all set before bind(), so the caller gets a handle only to
	// a body that is fully set up.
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
	// Setting the space the body is already in, or none when it has none, is a no-op, so the body
	// isn't taken out of its world and put back. area_set_space() has no such check and passes the
	// call on.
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

RID BulletPhysicsServer::body_get_shape(RID p_body, int p_shape_idx) const {
	RigidBodyBullet *body = rigid_body_owner.getornull(p_body);
	FAIL_IF_V(!body, RID());
	ShapeBullet *shape = body->get_shape(p_shape_idx);
	FAIL_IF_V(!shape, RID());
	return shape->get_self();
}

void BulletPhysicsServer::body_attach_object_instance_id(RID p_body, uint32_t p_id) {
	// The wider lookup lets rigid bodies, areas and soft bodies all carry an id through this call.
	CollisionObjectBullet *body = get_collisin_object(p_body);
	FAIL_IF(!body);
	body->set_instance_id(p_id);
}

uint32_t BulletPhysicsServer::body_get_object_instance_id(RID p_body) const {
	CollisionObjectBullet *body = get_collisin_object(p_body);
	FAIL_IF_V(!body, 0);
	return uint32_t(body->get_instance_id());
}

// Flags are not stored; the getter below reads 0 for every handle, known or not.
void BulletPhysicsServer::body_set_user_flags(RID p_body, uint32_t p_flags) {
	(void)p_body;
	(void)p_flags;
}

uint32_t BulletPhysicsServer::body_get_user_flags(RID p_body) const {
	(void)p_body;
	return 0;
}

void BulletPhysicsServer::body_set_kinematic_safe_margin(RID p_body, real_t p_margin) {
	RigidBodyBullet *body = rigid_body_owner.getornull(p_body);
	FAIL_IF(!body);
	// A body without kinematic utilities ignores the margin silently. The getter then returns 0,
	// so a 0 read back can mean either a zero margin or no utilities.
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

void BulletPhysicsServer::body_set_axis_velocity(RID p_body, const Vector3 &p_axis_velocity) {
	RigidBodyBullet *body = rigid_body_owner.getornull(p_body);
	FAIL_IF(!body);
	Vector3 v = body->get_linear_velocity();
	const real_t length = p_axis_velocity.length();
	// Replaces only the part of the velocity along the given axis. With v = (3, 4, 0) and an axis
	// velocity of (0, 10, 0), the axis is (0, 1, 0) and the dot product 4, so v drops to (3, 0, 0)
	// and ends as (3, 10, 0). A zero axis velocity gives a zero axis, which avoids dividing by
	// zero and leaves v as it was.
	const Vector3 axis = length > 0 ? p_axis_velocity / length : Vector3();
	v -= axis * axis.dot(v);
	v += p_axis_velocity;
	body->set_linear_velocity(v);
}

void BulletPhysicsServer::body_add_collision_exception(RID p_body, RID p_body_b) {
	RigidBodyBullet *body = rigid_body_owner.getornull(p_body);
	FAIL_IF(!body);
	// Only the first handle must be a rigid body; the excepted object may also be an area or a
	// soft body.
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
		// Handles are appended without clearing the list, so whatever the caller had in it stays
		// in front.
		p_exceptions->push_back(exceptions[i]);
	}
}

void BulletPhysicsServer::body_set_contacts_reported_depth_threshold(RID p_body, real_t p_threshold) {
	(void)p_body;
	(void)p_threshold;
}

real_t BulletPhysicsServer::body_get_contacts_reported_depth_threshold(RID p_body) const {
	(void)p_body;
	// The setter above keeps nothing, so this is a fixed answer and not a measured threshold.
	return 0;
}

/* The plain forwarders of every kind */

#define FORWARD_CLASS BulletPhysicsServer
// Both macros have to be defined before the include below, which takes the class and the list from
// them. A call that needs more than plain forwarding is written out by hand above.
#define FORWARD_LIST "modules/bullet/bullet_physics_server_forwards.inc"
#include "servers/server_forward_bodies.inc"
