#pragma once

#include "core/math/vector3.h"
#include "core/set.h"
#include "core/variant.h"
#include "core/vector.h"
#include "modules/bullet/rid_bullet.h"
#include "servers/physics_server.h"

#include <LinearMath/btAlignedObjectArray.h>
#include <LinearMath/btTransform.h>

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
class ProxyPairListCache;
class btGjkEpaPenetrationDepthSolver;
class btVoronoiSimplexSolver;
class BulletPhysicsDirectSpaceState;
class CollisionObjectBullet;
class ConstraintBullet;
class SoftBodyBullet;
class RigidBodyBullet;
class btConvexShape;
class btCollisionShape;

class TanduFilterCallback;
struct btSoftBodyWorldInfo;

// One Bullet world and everything it needs, behind a space handle. The world
// steps exactly once per physics step; its pre-step hook lets every object
// dispatch its callbacks (reporting what the previous step found) and its
// post-step hook checks area overlaps and records rigid-body contacts. The
// world's own gravity is always zero: rigid bodies set their own from the
// space and the areas they are in; soft bodies take it from the soft world
// information. The world kind (soft-rigid or discrete) is fixed at creation
// by "physics/3d/active_soft_world" when the space is made. The world itself,
// with its collision pools at their full sizes, is made by the first object,
// joint or query that needs it: the default space of a project that never
// uses 3D physics costs no pool memory.
class SpaceBullet : public RIDBullet {
	btBroadphaseInterface *broadphase = nullptr;
	// Owned here, not by the broad phase, which is given it.
	ProxyPairListCache *pairCache = nullptr;
	btDefaultCollisionConfiguration *collisionConfiguration = nullptr;
	btCollisionDispatcher *dispatcher = nullptr;
	btConstraintSolver *solver = nullptr;
	btDiscreteDynamicsWorld *dynamicsWorld = nullptr;
	btSoftBodyWorldInfo *soft_body_world_info = nullptr;
	bool use_soft_world = true;
	btGhostPairCallback *ghostPairCallback = nullptr;
	TanduFilterCallback *tanduFilterCallback = nullptr;
	btGjkEpaPenetrationDepthSolver *gjk_epa_pen_solver = nullptr;
	btVoronoiSimplexSolver *gjk_simplex_solver = nullptr;

	BulletPhysicsDirectSpaceState *direct_access;
	Vector3 gravityDirection = Vector3(0, -1, 0);
	real_t gravityMagnitude = 10;

	Vector<AreaBullet *> areas;
	// The joints in the world, detached when the space goes first.
	Vector<ConstraintBullet *> constraints;
	// Soft bodies placed here, with or without a Bullet body in the world
	// (before their mesh, or refused by a world without soft bodies): they
	// too leave when the space goes first.
	Vector<SoftBodyBullet *> soft_bodies;
	Vector<Vector3> contactDebug;
	int contactDebugCount = 0;
	real_t delta_time = 0;
	// Steps taken so far; a body notes the count when it enters the world.
	uint64_t steps_taken = 0;
	// The bodies here that keep contact lists (a maximum above 0): the only
	// lists that can name a body that leaves. Each knows its index.
	Vector<RigidBodyBullet *> reporting_bodies;
	// Rebuilds from the data a body already had, which wake nothing.
	static int quiet_rebuilds;
	// Rigid bodies that came into the space since the last step, query or
	// motion test, not in the world yet, each knowing its index. A level's
	// bodies come in before they are placed (a node added, then placed), all
	// at the origin, where the broad phase's tree would grow a level deeper
	// with each; they enter the world, where they are by then, in the order
	// they came, at the next step, query or motion test.
	Vector<RigidBodyBullet *> entering;
	void _let_in();
	// Where the bodies that left the world stood (two corners each), their
	// neighbours' wake waiting for the next step, query, motion test or
	// sleep read or set: a level freed body by body then queries a broad
	// phase its bodies have left, instead of one that holds them all.
	btAlignedObjectArray<btVector3> left_bounds;
	// Past this many corners (16,384 bodies, a big level) the wakes are
	// made at once: a space that is never stepped nor queried keeps no
	// growing list.
	static const int LEFT_BOUNDS_MAX = 2 * 16384;
	void _wake_where_bodies_left();
	// Puts the body in the world now, waking what it meets with p_wake.
	void _enter_world(RigidBodyBullet *p_body, bool p_wake);

	// Inside Bullet's step (the callbacks included).
	bool stepping = false;
	// While the objects' callbacks run, the objects that left the space
	// (freed or moved by a handler), whose turns are passed over.
	bool dispatching = false;
	Vector<CollisionObjectBullet *> dispatch_turns;
	Set<const CollisionObjectBullet *> left_in_dispatch;
	void _left(const CollisionObjectBullet *p_object);
	void _came(const CollisionObjectBullet *p_object);

	// The deepest penetration one recovery pass found.
	struct RecoverResult {
		bool hasPenetration = false;
		btVector3 normal = btVector3(0, 0, 0); // from the other object towards the body
		btVector3 pointWorld = btVector3(0, 0, 0); // on the other object
		btScalar penetration_distance = 1e20;
		int other_compound_shape_index = 0;
		const btCollisionObject *other_collision_object = nullptr;
		int local_shape_most_recovered = 0;
	};

	// The ways out of the static bodies one recovery pass found the body in
	// or all but touching: what moves pushes the body only along them.
	struct RecoverHolds {
		static const int MAX = 16;
		btVector3 out[MAX];
		int count = 0;
		void add(const btVector3 &p_out) {
			if (count < MAX) {
				out[count++] = p_out;
			}
		}
		btVector3 along(const btVector3 &p_push) const;
	};

	// The moving bodies that pressed a tested body down (along the space's
	// gravity) while something held it up, in one motion test: that test
	// leaves them out, so a character with another on its head comes out of
	// its rising floor; the one on top comes out of it at its own move.
	struct RecoverGiveWay {
		static const int MAX = 16;
		btVector3 down = btVector3(0, 0, 0);
		bool adding = true; // the passes before the cast; the last only leaves them out
		const btCollisionObject *objects[MAX];
		int count = 0;
		bool has(const btCollisionObject *p_object) const {
			for (int i = 0; i < count; i++) {
				if (objects[i] == p_object) {
					return true;
				}
			}
			return false;
		}
	};

	bool recover_from_penetration(RigidBodyBullet *p_body, const btTransform &p_body_position, float p_recover_scale, bool p_infinite_inertia, btVector3 &r_delta_recover_movement, RecoverResult *r_recover_result = nullptr, RecoverGiveWay *r_give_way = nullptr);
	int recover_from_penetration_ray(RigidBodyBullet *p_body, const btTransform &p_body_position, float p_recover_scale, bool p_infinite_inertia, int p_result_max, btVector3 &r_delta_recover_movement, PhysicsServer::SeparationResult *r_results);
	bool RFP_convex_convex_test(const btConvexShape *p_shapeA, const btConvexShape *p_shapeB, btCollisionObject *p_objectB, int p_shapeId_B, const btTransform &p_transformA, const btTransform &p_transformB, float p_recover_scale, btVector3 &r_delta_recover_movement, RecoverResult *r_recover_result, RecoverHolds *r_holds = nullptr);
	bool RFP_convex_world_test(const btConvexShape *p_shapeA, const btCollisionShape *p_shapeB, btCollisionObject *p_objectA, btCollisionObject *p_objectB, int p_shapeId_A, int p_shapeId_B, const btTransform &p_transformA, const btTransform &p_transformB, float p_recover_scale, btVector3 &r_delta_recover_movement, RecoverResult *r_recover_result, RecoverHolds *r_holds = nullptr);
	void convert_to_separation_result(PhysicsServer::SeparationResult *r_result, const RecoverResult &p_recover_result, int p_shape_id, const btCollisionObject *p_other_object) const;

	void create_empty_world(bool p_create_soft_world);
	btDiscreteDynamicsWorld *_world() {
		if (unlikely(!dynamicsWorld)) {
			create_empty_world(use_soft_world);
		}
		return dynamicsWorld;
	}
	void destroy_world();
	// Bodies whose step ran past every finite value go back to where the
	// step began, stopped: the places taken before, the check after.
	btAlignedObjectArray<btTransform> step_start_transforms;
	void _remember_step_start();
	void _stop_runaway_bodies();
	// The same for soft bodies, node by node, around the whole step (their
	// solver runs after the step's tick).
	btAlignedObjectArray<btVector3> soft_step_start_nodes;
	void _remember_soft_step_start();
	void _stop_runaway_soft_bodies();
	void check_ghost_overlaps();
	void check_body_collision();
	// The space's gravity changed: every body recomputes its own.
	void _default_gravity_changed();

public:
	SpaceBullet();
	~SpaceBullet() override;

	void flush_queries();
	bool is_stepping() const { return stepping; }
	// Whether the object left this space during the callbacks now running;
	// the pointer is only compared, so it may be to a freed object.
	bool left_during_dispatch(const CollisionObjectBullet *p_object) const { return dispatching && left_in_dispatch.has(p_object); }
	real_t get_delta_time() const { return delta_time; }
	void step(real_t p_delta_time);

	// These make the world first when it is not there yet. The world's
	// machinery comes without letting in the bodies coming in (an exception
	// cleaning an object's pairs needs none of them); what the world holds
	// is read through get_dynamic_world.
	btBroadphaseInterface *get_broadphase() {
		_world();
		return broadphase;
	}
	btCollisionDispatcher *get_dispatcher() {
		_world();
		return dispatcher;
	}
	btSoftBodyWorldInfo *get_soft_body_world_info() {
		_world();
		return soft_body_world_info;
	}
	bool is_using_soft_world() const { return use_soft_world; }
	// Whether the world has been made (by the first thing that needed it).
	bool has_world() const { return dynamicsWorld != nullptr; }
	// With every body that came in let in first.
	btDiscreteDynamicsWorld *get_dynamic_world() {
		_let_in();
		return _world();
	}
	btGjkEpaPenetrationDepthSolver *get_gjk_epa_penetration_solver() {
		_world();
		return gjk_epa_pen_solver;
	}
	btVoronoiSimplexSolver *get_gjk_simplex_solver() {
		_world();
		return gjk_simplex_solver;
	}

	void set_param(PhysicsServer::AreaParameter p_param, const Variant &p_value);
	Variant get_param(PhysicsServer::AreaParameter p_param) const;
	void set_param(PhysicsServer::SpaceParameter p_param, real_t p_value);
	real_t get_param(PhysicsServer::SpaceParameter p_param) const;

	void set_debug_contacts(int p_amount) { FAIL_IF(contactDebug.resize(p_amount) != OK); }
	const Vector<Vector3> &get_debug_contacts() const { return contactDebug; }
	int get_debug_contact_count() const { return contactDebugCount; }

	BulletPhysicsDirectSpaceState *get_direct_state() const { return direct_access; }

	void add_area(AreaBullet *p_area);
	void remove_area(AreaBullet *p_area);
	void reload_collision_filters(AreaBullet *p_area);

	// A body coming into the space (its set_space): it enters the world at
	// the next step, query or motion test, or now during a step.
	void come_in(RigidBodyBullet *p_body);
	// Whether the body came in and has not entered the world yet.
	bool is_entering(const RigidBodyBullet *p_body) const;
	void add_rigid_body(RigidBodyBullet *p_body);
	// p_leaving: the body leaves the space (its set_space), rather than
	// being taken out to go back in.
	void remove_rigid_body(RigidBodyBullet *p_body, bool p_leaving = false);
	void reload_collision_filters(RigidBodyBullet *p_body);
	// Before p_body leaves the space (or is freed): no body in the world
	// keeps a contact naming it, and it keeps none of its own.
	void forget_contacts_with(RigidBodyBullet *p_body);
	// p_body keeps contact lists, or no longer does (or leaves the space).
	void add_reporting_body(RigidBodyBullet *p_body);
	void remove_reporting_body(RigidBodyBullet *p_body);
	uint64_t get_steps_taken() const { return steps_taken; }

	// While one is held, bodies that leave the world and come back, rebuilt
	// from the data they had (a shape or filter set to what it holds), wake
	// nothing: nothing they touch or hold up changes. Server thread only.
	class QuietRebuild {
		const bool holds;

	public:
		explicit QuietRebuild(bool p_holds = true) :
				holds(p_holds) { quiet_rebuilds += holds; }
		~QuietRebuild() { quiet_rebuilds -= holds; }
		QuietRebuild(const QuietRebuild &) = delete;
		QuietRebuild &operator=(const QuietRebuild &) = delete;
	};

	// Bullet looks at no pair of two objects that are both still (asleep,
	// static or kinematic), so a sleeping body never learns that what it
	// rests on went, moved or stopped colliding with it. Whatever changes
	// an object in a way that may end or begin a contact wakes the bodies
	// whose bounds meet the object's, where it was and where it goes: a few
	// broad-phase queries per change, nothing per step.
	void wake_bodies_in(const btVector3 &p_min, const btVector3 &p_max);
	// Where the broad phase has the object now.
	void wake_bodies_touching(const btCollisionObject *p_object);
	// Wakes what the bodies that left the space since the last step, query
	// or motion test touched; called too before a body's sleep is read or
	// set (RigidBodyBullet), so nothing sees the wake come late.
	void wake_where_bodies_left() {
		if (left_bounds.size()) {
			_wake_where_bodies_left();
		}
	}
	// Where the object will be at p_transform.
	void wake_bodies_touching(const btCollisionObject *p_object, const btTransform &p_transform);

	void add_soft_body(SoftBodyBullet *p_body);
	void remove_soft_body(SoftBodyBullet *p_body);
	// The soft body is no longer placed here (it leaves by set_space).
	void forget_soft_body(SoftBodyBullet *p_body);
	void reload_collision_filters(SoftBodyBullet *p_body);

	void add_constraint(ConstraintBullet *p_constraint, bool p_disable_collisions_between_linked_bodies = false);
	void remove_constraint(ConstraintBullet *p_constraint);
	int get_constraint_count() const { return constraints.size(); }

	int get_num_collision_objects() const;
	void remove_all_collision_objects();

	const Vector3 &get_gravity_direction() const { return gravityDirection; }
	real_t get_gravity_magnitude() const { return gravityMagnitude; }
	const Vector<AreaBullet *> &get_areas() const { return areas; }

	void update_gravity();

	// Whether the body, moved as far as it can along p_motion from p_from,
	// touches something; r_result (may be null) tells what. Kinematic
	// bodies only (their convex copies are what is tested).
	bool test_body_motion(RigidBodyBullet *p_body, const Transform &p_from, const Vector3 &p_motion, bool p_infinite_inertia, PhysicsServer::MotionResult *r_result, bool p_exclude_raycast_shapes);
	// How far the body's ray shapes must move out of what they reach into;
	// the number of entries of r_results that hold a contact.
	int test_ray_separation(RigidBodyBullet *p_body, const Transform &p_transform, bool p_infinite_inertia, Vector3 &r_recover_motion, PhysicsServer::SeparationResult *r_results, int p_result_max, float p_margin);

	static void onBulletPreTickCallback(btDynamicsWorld *p_dynamicsWorld, btScalar p_timeStep);
	static void onBulletTickCallback(btDynamicsWorld *p_dynamicsWorld, btScalar p_timeStep);
};
