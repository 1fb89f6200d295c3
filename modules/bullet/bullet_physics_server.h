#pragma once

#include "core/checked_rid_owner.h"
#include "core/vector.h"
#include "servers/physics_server.h"
#include "servers/server_method_list.h"

class AreaBullet;
class CollisionObjectBullet;
class JointBullet;
class RigidBodyBullet;
class RigidCollisionObjectBullet;
class ShapeBullet;
class SoftBodyBullet;
class SpaceBullet;

// The kinds of the Bullet server's handles. They start above the software
// 3D server's, so a handle of another server reads as a kind these owners
// do not have.
enum BulletRIDKind {
	BULLET_RID_SHAPE = 80,
	BULLET_RID_SPACE,
	BULLET_RID_AREA,
	BULLET_RID_RIGID_BODY,
	BULLET_RID_SOFT_BODY,
	BULLET_RID_JOINT,
};

// The 3D physics server on the Bullet library, registered as "Bullet" above
// the engine's own. It owns every object behind its handles (one checked
// table per kind, so a freed or foreign handle resolves to nothing) and
// steps its active spaces once per physics step, in activation order; each
// space dispatches its objects' callbacks inside its own step, so sync and
// flush_queries have nothing to do. Main thread only.
class BulletPhysicsServer : public PhysicsServer {
	TDCLASS(BulletPhysicsServer, PhysicsServer);

	bool active = true;
	// 32 bits: a game may well keep more than 127 worlds active.
	int32_t active_spaces_count = 0;
	Vector<SpaceBullet *> active_spaces;
	// Spaces freed by a handler inside their own step, deleted once the
	// step is over: Bullet is still inside their world.
	Vector<SpaceBullet *> spaces_freed_in_step;

	mutable CheckedRIDOwner<SpaceBullet> space_owner{ BULLET_RID_SPACE };
	mutable CheckedRIDOwner<ShapeBullet> shape_owner{ BULLET_RID_SHAPE };
	mutable CheckedRIDOwner<AreaBullet> area_owner{ BULLET_RID_AREA };
	mutable CheckedRIDOwner<RigidBodyBullet> rigid_body_owner{ BULLET_RID_RIGID_BODY };
	mutable CheckedRIDOwner<SoftBodyBullet> soft_body_owner{ BULLET_RID_SOFT_BODY };
	mutable CheckedRIDOwner<JointBullet> joint_owner{ BULLET_RID_JOINT };

	template <class T, class O>
	RID bind(CheckedRIDOwner<O> &p_owner, T *p_object);
	// Each frees its kind; false when the handle is not of that kind.
	bool free_soft_body(RID p_rid);
	bool free_joint(RID p_rid);
	// Puts a new joint into body A's space and gives it a handle.
	RID add_joint(JointBullet *p_joint, RigidBodyBullet *p_body_A);

public:
	BulletPhysicsServer();
	~BulletPhysicsServer();

	void free(RID p_rid) override;
	void init() override;
	void step(real_t p_step) override;
	void sync() override;
	void flush_queries() override;
	void finish() override;

#define SERVER_METHOD_LIST "servers/physics_server_methods.inc"
#include "servers/server_method_overrides.inc"

	// The objects behind handles, for the back end's own parts and tests.
	CollisionObjectBullet *get_collisin_object(RID p_object) const;
	RigidCollisionObjectBullet *get_rigid_collisin_object(RID p_object) const;
	SpaceBullet *get_space(RID p_space) const { return space_owner.getornull(p_space); }
	ShapeBullet *get_shape(RID p_shape) const { return shape_owner.getornull(p_shape); }
	AreaBullet *get_area(RID p_area) const { return area_owner.getornull(p_area); }
	RigidBodyBullet *get_rigid_body(RID p_body) const { return rigid_body_owner.getornull(p_body); }
	SoftBodyBullet *get_soft_body(RID p_body) const { return soft_body_owner.getornull(p_body); }
	JointBullet *get_joint(RID p_joint) const { return joint_owner.getornull(p_joint); }
	int get_active_spaces_count() const { return active_spaces_count; }
	bool is_active() const { return active; }
};
