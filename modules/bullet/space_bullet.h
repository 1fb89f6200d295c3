#pragma once

#include "core/math/vector3.h"
#include "core/variant.h"
#include "core/vector.h"
#include "modules/bullet/rid_bullet.h"
#include "servers/physics_server.h"

class AreaBullet;
class btBroadphaseInterface;
class btCollisionDispatcher;
class btCollisionObject;
class btCollisionObjectWrapper;
class btConstraintSolver;
class btDefaultCollisionConfiguration;
class btDiscreteDynamicsWorld;
class btDynamicsWorld;
class btGhostPairCallback;
class btGjkEpaPenetrationDepthSolver;
class btVoronoiSimplexSolver;
class BulletPhysicsDirectSpaceState;
class CollisionObjectBullet;
class RigidBodyBullet;
class TanduFilterCallback;
struct btSoftBodyWorldInfo;
typedef float btScalar;

// One Bullet world and everything it needs, behind a space handle. The world
// steps exactly once per physics step; its pre-step hook lets every object
// dispatch its callbacks (reporting what the previous step found) and its
// post-step hook checks area overlaps and records rigid-body contacts. The
// world's own gravity is always zero: rigid bodies set their own from the
// space and the areas they are in; soft bodies take it from the soft world
// information. The world kind (soft-rigid or discrete) is fixed at creation
// by "physics/3d/active_soft_world".
class SpaceBullet : public RIDBullet {
	btBroadphaseInterface *broadphase = nullptr;
	btDefaultCollisionConfiguration *collisionConfiguration = nullptr;
	btCollisionDispatcher *dispatcher = nullptr;
	btConstraintSolver *solver = nullptr;
	btDiscreteDynamicsWorld *dynamicsWorld = nullptr;
	btSoftBodyWorldInfo *soft_body_world_info = nullptr;
	btGhostPairCallback *ghostPairCallback = nullptr;
	TanduFilterCallback *tanduFilterCallback = nullptr;
	btGjkEpaPenetrationDepthSolver *gjk_epa_pen_solver = nullptr;
	btVoronoiSimplexSolver *gjk_simplex_solver = nullptr;

	BulletPhysicsDirectSpaceState *direct_access;
	Vector3 gravityDirection = Vector3(0, -1, 0);
	real_t gravityMagnitude = 10;

	Vector<AreaBullet *> areas;
	Vector<Vector3> contactDebug;
	int contactDebugCount = 0;
	real_t delta_time = 0;

	void create_empty_world(bool p_create_soft_world);
	void destroy_world();
	void check_ghost_overlaps();
	void check_body_collision();

public:
	SpaceBullet();
	~SpaceBullet() override;

	void flush_queries();
	real_t get_delta_time() const { return delta_time; }
	void step(real_t p_delta_time);

	btBroadphaseInterface *get_broadphase() const { return broadphase; }
	btCollisionDispatcher *get_dispatcher() const { return dispatcher; }
	btSoftBodyWorldInfo *get_soft_body_world_info() const { return soft_body_world_info; }
	bool is_using_soft_world() const { return soft_body_world_info != nullptr; }
	btDiscreteDynamicsWorld *get_dynamic_world() const { return dynamicsWorld; }
	btGjkEpaPenetrationDepthSolver *get_gjk_epa_penetration_solver() const { return gjk_epa_pen_solver; }
	btVoronoiSimplexSolver *get_gjk_simplex_solver() const { return gjk_simplex_solver; }

	void set_param(PhysicsServer::AreaParameter p_param, const Variant &p_value);
	Variant get_param(PhysicsServer::AreaParameter p_param) const;
	void set_param(PhysicsServer::SpaceParameter p_param, real_t p_value);
	real_t get_param(PhysicsServer::SpaceParameter p_param) const;

	void set_debug_contacts(int p_amount) { contactDebug.resize(p_amount); }
	const Vector<Vector3> &get_debug_contacts() const { return contactDebug; }
	int get_debug_contact_count() const { return contactDebugCount; }

	BulletPhysicsDirectSpaceState *get_direct_state() const { return direct_access; }

	void add_area(AreaBullet *p_area);
	void remove_area(AreaBullet *p_area);
	void reload_collision_filters(AreaBullet *p_area);

	void add_rigid_body(RigidBodyBullet *p_body);
	void remove_rigid_body(RigidBodyBullet *p_body);
	void reload_collision_filters(RigidBodyBullet *p_body);

	int get_num_collision_objects() const;
	void remove_all_collision_objects();

	const Vector3 &get_gravity_direction() const { return gravityDirection; }
	real_t get_gravity_magnitude() const { return gravityMagnitude; }
	const Vector<AreaBullet *> &get_areas() const { return areas; }

	void update_gravity();

	static void onBulletPreTickCallback(btDynamicsWorld *p_dynamicsWorld, btScalar p_timeStep);
	static void onBulletTickCallback(btDynamicsWorld *p_dynamicsWorld, btScalar p_timeStep);
};
