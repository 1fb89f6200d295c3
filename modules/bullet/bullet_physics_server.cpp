/*
 * Turns opaque handles into Bullet objects and back: creation makes an object and binds it to a
 * handle, and later calls look the handle up in its kind's table and report one that doesn't
 * resolve. Stepping walks the active spaces, and a space freed inside its own step is parked and
 * deleted after the walk. Freeing tries one table after another, detaching an object from whatever
 * uses it before its handle and memory go. init() has to come before stepping and finish() last,
 * since finish() empties the tables.
 */
#include "modules/bullet/bullet_physics_server.h"

#include "core/class_db.h"
#include "core/list.h"
#include "core/os/memory.h"
#include "modules/bullet/area_bullet.h"
#include "modules/bullet/bullet_physics_direct_body_state.h"
#include "modules/bullet/bullet_physics_direct_space_state.h"
#include "modules/bullet/rigid_body_bullet.h"
#include "modules/bullet/shape_bullet.h"
#include "modules/bullet/soft_body_bullet.h"
#include "modules/bullet/space_bullet.h"

#include <cstddef>

BulletPhysicsServer::BulletPhysicsServer() {}

// Deletes no objects itself; finish() is what frees everything still held by a handle.
BulletPhysicsServer::~BulletPhysicsServer() {}

template <class T, class O>
RID BulletPhysicsServer::bind(CheckedRIDOwner<O> &p_owner, T *p_object) {
	// The handle has to exist first, because the object stores it to answer later get_self()
	// calls.
	const RID rid = p_owner.make_rid(p_object);
	p_object->set_self(rid);
	p_object->_set_physics_server(this);
	return rid;
}

/* Shapes */

RID BulletPhysicsServer::shape_create(ShapeType p_shape) {
	ShapeBullet *shape = nullptr;
	switch (p_shape) {
		case SHAPE_PLANE:
			shape = new PlaneShapeBullet();
			break;
		case SHAPE_SPHERE:
			shape = new SphereShapeBullet();
			break;
		case SHAPE_BOX:
			shape = new BoxShapeBullet();
			break;
		case SHAPE_CAPSULE:
			shape = new CapsuleShapeBullet();
			break;
		case SHAPE_CYLINDER:
			shape = new CylinderShapeBullet();
			break;
		case SHAPE_CONVEX_POLYGON:
			shape = new ConvexPolygonShapeBullet();
			break;
		case SHAPE_CONCAVE_POLYGON:
			shape = new ConcavePolygonShapeBullet();
			break;
		case SHAPE_HEIGHTMAP:
			shape = new HeightMapShapeBullet();
			break;
		case SHAPE_RAY:
			shape = new RayShapeBullet();
			break;
		case SHAPE_CUSTOM:
		default:
			// Nothing has been allocated on this path, so a custom or unknown type yields an empty
			// handle and no leak.
			FAIL_NOW_V(RID());
	}
	return bind(shape_owner, shape);
}

// The bias is dropped, so the getter below reads 0 whatever was set.
void BulletPhysicsServer::shape_set_custom_solver_bias(RID p_shape, real_t p_bias) {
	(void)p_shape;
	(void)p_bias;
}

real_t BulletPhysicsServer::shape_get_custom_solver_bias(RID p_shape) const {
	(void)p_shape;
	return 0;
}

/* Spaces */

RID BulletPhysicsServer::space_create() {
	SpaceBullet *space = new SpaceBullet();
	return bind(space_owner, space);
}

void BulletPhysicsServer::space_set_active(RID p_space, bool p_active) {
	SpaceBullet *space = space_owner.getornull(p_space);
	FAIL_IF(!space);
	// Setting the same state twice changes nothing. This keeps a space from being listed twice,
	// which would step it twice per frame, and keeps the counter equal to the list's size.
	if (space_is_active(p_space) == p_active) {
		return;
	}
	if (p_active) {
		++active_spaces_count;
		active_spaces.push_back(space);
	} else {
		--active_spaces_count;
		active_spaces.erase(space);
	}
}

bool BulletPhysicsServer::space_has_direct_state(RID p_space) const {
	// Bullet's world may be queried at any time.
	return space_owner.getornull(p_space) != nullptr;
}

bool BulletPhysicsServer::space_is_active(RID p_space) const {
	SpaceBullet *space = space_owner.getornull(p_space);
	FAIL_IF_V(!space, false);
	return -1 != active_spaces.find(space);
}

/* Lookups */

CollisionObjectBullet *BulletPhysicsServer::get_collisin_object(RID p_object) const {
	if (RigidBodyBullet *body = rigid_body_owner.getornull(p_object)) {
		return body;
	}
	if (AreaBullet *area = area_owner.getornull(p_object)) {
		return area;
	}
	if (SoftBodyBullet *soft_body = soft_body_owner.getornull(p_object)) {
		return soft_body;
	}
	return nullptr;
}

RigidCollisionObjectBullet *BulletPhysicsServer::get_rigid_collisin_object(RID p_object) const {
	if (RigidBodyBullet *body = rigid_body_owner.getornull(p_object)) {
		return body;
	}
	if (AreaBullet *area = area_owner.getornull(p_object)) {
		return area;
	}
	return nullptr;
}

/* Server */

void BulletPhysicsServer::free(RID p_rid) {
	if (ShapeBullet *shape = shape_owner.getornull(p_rid)) {
		// Every owner drops every use of the shape; take the list first.
		const Vector<ShapeOwnerBullet *> owners = shape->get_owners();
		for (int i = 0; i < owners.size(); i++) {
			owners[i]->remove_shape_full(shape);
		}
		shape_owner.free(p_rid);
		delete shape;
	} else if (RigidBodyBullet *body = rigid_body_owner.getornull(p_rid)) {
		// The body leaves its space before its shapes are stripped, so the world no longer holds
		// it when it is deleted.
		body->set_space(nullptr);
		body->remove_all_shapes(true, true);
		rigid_body_owner.free(p_rid);
		delete body;
	} else if (free_soft_body(p_rid)) {
	} else if (AreaBullet *area = area_owner.getornull(p_rid)) {
		area->set_space(nullptr);
		area->remove_all_shapes(true, true);
		area_owner.free(p_rid);
		delete area;
	} else if (free_joint(p_rid)) {
	} else if (SpaceBullet *space = space_owner.getornull(p_rid)) {
		space->remove_all_collision_objects();
		// Must run while the handle still resolves: after space_owner.free() the lookup would fail
		// and a dangling pointer would stay in active_spaces.
		space_set_active(p_rid, false);
		space_owner.free(p_rid);
		if (space->is_stepping()) {
			spaces_freed_in_step.push_back(space);
		} else {
			delete space;
		}
	} else {
		FAIL_NOW();
	}
}

void BulletPhysicsServer::init() {
	BulletPhysicsDirectBodyState::initSingleton();
}

void BulletPhysicsServer::step(real_t p_step) {
	if (!active) {
		return;
	}
	if (BulletPhysicsDirectBodyState::singleton) {
		// Set before any space steps, so callbacks dispatched from inside the step read this
		// step's length.
		BulletPhysicsDirectBodyState::singleton->deltaTime = p_step;
	}
	// A handler inside a step may free or deactivate any space: each of the
	// spaces active at the start steps if it still is when its turn comes.
	const Vector<SpaceBullet *> turns = active_spaces;
	for (int i = 0; i < turns.size(); ++i) {
		// Only the pointer is compared, so a space already deleted is not touched. With A, B and C
		// active, if A's handler frees B, the copy still lists B, find gives -1, and C steps next.
		// A space activated by a handler waits for the next call.
		if (active_spaces.find(turns[i]) != -1) {
			turns[i]->step(p_step);
		}
	}
	for (int i = 0; i < spaces_freed_in_step.size(); ++i) {
		delete spaces_freed_in_step[i];
	}
	spaces_freed_in_step.clear();
}

void BulletPhysicsServer::sync() {}

void BulletPhysicsServer::flush_queries() {}

void BulletPhysicsServer::finish() {
	// What a game left goes with the server, each kind before what it points
	// at: joints, bodies, areas, spaces, shapes.
	joint_owner.free_left(this);
	soft_body_owner.free_left(this);
	rigid_body_owner.free_left(this);
	area_owner.free_left(this);
	space_owner.free_left(this);
	shape_owner.free_left(this);
	BulletPhysicsDirectBodyState::destroySingleton();
}

void BulletPhysicsServer::set_active(bool p_active) {
	active = p_active;
}

bool BulletPhysicsServer::is_flushing_queries() const {
	// Callbacks run inside each space's step and flush_queries() is empty, so there is no flushing
	// phase to report.
	return false;
}

int BulletPhysicsServer::get_process_info(ProcessInfo p_info) {
	(void)p_info;
	return 0;
}
