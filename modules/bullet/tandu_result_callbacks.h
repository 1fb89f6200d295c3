#pragma once

#include "core/rid.h"
#include "core/set.h"
#include "servers/physics_direct_space_state.h"

#include <BulletCollision/CollisionDispatch/btCollisionWorld.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>

class RigidBodyBullet;

// The result callbacks of the space queries and the motion test. Each
// query callback admits a candidate by the layer rule (the query's group is
// 0 and its mask the query's mask), by kind (bodies and/or areas), by the
// exclusion set and, for picking rays, by pickability; a callback with a
// result maximum stops admitting once it is full.

bool tandu_query_needs_collision(const btBroadphaseProxy *p_proxy, int p_group, int p_mask, const Set<RID> *p_exclude, bool p_collide_with_bodies, bool p_collide_with_areas, bool p_pick_ray = false);

class TanduClosestRayResultCallback : public btCollisionWorld::ClosestRayResultCallback {
public:
	const Set<RID> *m_exclude;
	bool m_pickRay = false;
	int m_shapeId = 0;
	bool collide_with_bodies;
	bool collide_with_areas;

	TanduClosestRayResultCallback(const btVector3 &p_from, const btVector3 &p_to, const Set<RID> *p_exclude, bool p_collide_with_bodies, bool p_collide_with_areas) :
			btCollisionWorld::ClosestRayResultCallback(p_from, p_to),
			m_exclude(p_exclude),
			collide_with_bodies(p_collide_with_bodies),
			collide_with_areas(p_collide_with_areas) {}

	bool needsCollision(btBroadphaseProxy *p_proxy) const override;
	btScalar addSingleResult(btCollisionWorld::LocalRayResult &r_ray_result, bool p_normal_in_world_space) override;
};

class TanduClosestConvexResultCallback : public btCollisionWorld::ClosestConvexResultCallback {
public:
	const Set<RID> *m_exclude;
	int m_shapeId = 0;
	bool collide_with_bodies;
	bool collide_with_areas;

	TanduClosestConvexResultCallback(const btVector3 &p_from, const btVector3 &p_to, const Set<RID> *p_exclude, bool p_collide_with_bodies, bool p_collide_with_areas) :
			btCollisionWorld::ClosestConvexResultCallback(p_from, p_to),
			m_exclude(p_exclude),
			collide_with_bodies(p_collide_with_bodies),
			collide_with_areas(p_collide_with_areas) {}

	bool needsCollision(btBroadphaseProxy *p_proxy) const override;
	btScalar addSingleResult(btCollisionWorld::LocalConvexResult &r_convex_result, bool p_normal_in_world_space) override;
};

// The kinematic sweep's obstacles: not the body itself, not areas, not what
// either side excepts, and with infinite inertia only static and kinematic
// objects (the others are pushed).
class TanduKinClosestConvexResultCallback : public btCollisionWorld::ClosestConvexResultCallback {
public:
	const RigidBodyBullet *m_self_object;
	const bool m_infinite_inertia;
	// Objects the motion leaves out (they gave way in its recovery).
	const btCollisionObject *const *m_left_out = nullptr;
	int m_left_out_count = 0;

	TanduKinClosestConvexResultCallback(const btVector3 &p_from, const btVector3 &p_to, const RigidBodyBullet *p_self_object, bool p_infinite_inertia) :
			btCollisionWorld::ClosestConvexResultCallback(p_from, p_to),
			m_self_object(p_self_object),
			m_infinite_inertia(p_infinite_inertia) {}

	bool needsCollision(btBroadphaseProxy *p_proxy) const override;
};

class TanduAllContactResultCallback : public btCollisionWorld::ContactResultCallback {
public:
	const btCollisionObject *m_self_object;
	PhysicsDirectSpaceState::ShapeResult *m_results;
	int m_resultMax;
	const Set<RID> *m_exclude;
	int m_count = 0;
	bool collide_with_bodies;
	bool collide_with_areas;

	TanduAllContactResultCallback(const btCollisionObject *p_self_object, PhysicsDirectSpaceState::ShapeResult *r_results, int p_resultMax, const Set<RID> *p_exclude, bool p_collide_with_bodies, bool p_collide_with_areas) :
			m_self_object(p_self_object),
			m_results(r_results),
			m_resultMax(p_resultMax),
			m_exclude(p_exclude),
			collide_with_bodies(p_collide_with_bodies),
			collide_with_areas(p_collide_with_areas) {}

	bool needsCollision(btBroadphaseProxy *p_proxy) const override;
	btScalar addSingleResult(btManifoldPoint &r_cp, const btCollisionObjectWrapper *p_wrap0, int p_part0, int p_index0, const btCollisionObjectWrapper *p_wrap1, int p_part1, int p_index1) override;
};

class TanduContactPairContactResultCallback : public btCollisionWorld::ContactResultCallback {
public:
	const btCollisionObject *m_self_object;
	Vector3 *m_results;
	int m_resultMax;
	const Set<RID> *m_exclude;
	int m_count = 0;
	bool collide_with_bodies;
	bool collide_with_areas;

	TanduContactPairContactResultCallback(const btCollisionObject *p_self_object, Vector3 *r_results, int p_resultMax, const Set<RID> *p_exclude, bool p_collide_with_bodies, bool p_collide_with_areas) :
			m_self_object(p_self_object),
			m_results(r_results),
			m_resultMax(p_resultMax),
			m_exclude(p_exclude),
			collide_with_bodies(p_collide_with_bodies),
			collide_with_areas(p_collide_with_areas) {}

	bool needsCollision(btBroadphaseProxy *p_proxy) const override;
	btScalar addSingleResult(btManifoldPoint &r_cp, const btCollisionObjectWrapper *p_wrap0, int p_part0, int p_index0, const btCollisionObjectWrapper *p_wrap1, int p_part1, int p_index1) override;
};

class TanduRestInfoContactResultCallback : public btCollisionWorld::ContactResultCallback {
public:
	const btCollisionObject *m_self_object;
	PhysicsDirectSpaceState::ShapeRestInfo *m_result;
	const Set<RID> *m_exclude;
	bool m_collided = false;
	btScalar m_min_distance = 0;
	const btCollisionObject *m_rest_info_collision_object = nullptr;
	btVector3 m_rest_info_bt_point = btVector3(0, 0, 0);
	bool collide_with_bodies;
	bool collide_with_areas;

	TanduRestInfoContactResultCallback(const btCollisionObject *p_self_object, PhysicsDirectSpaceState::ShapeRestInfo *r_result, const Set<RID> *p_exclude, bool p_collide_with_bodies, bool p_collide_with_areas) :
			m_self_object(p_self_object),
			m_result(r_result),
			m_exclude(p_exclude),
			collide_with_bodies(p_collide_with_bodies),
			collide_with_areas(p_collide_with_areas) {}

	bool needsCollision(btBroadphaseProxy *p_proxy) const override;
	btScalar addSingleResult(btManifoldPoint &r_cp, const btCollisionObjectWrapper *p_wrap0, int p_part0, int p_index0, const btCollisionObjectWrapper *p_wrap1, int p_part1, int p_index1) override;
};

// Records the deepest contact a collision algorithm reports for one pair,
// as a normal and point in world space seen from the first object. A
// penetration below 0 is a hit.
class TanduDeepPenetrationContactResultCallback : public btManifoldResult {
public:
	btVector3 m_pointNormalWorld = btVector3(0, 0, 0);
	btVector3 m_pointWorld = btVector3(0, 0, 0);
	btScalar m_penetration_distance = 0;
	int m_other_compound_shape_index = 0;

	TanduDeepPenetrationContactResultCallback(const btCollisionObjectWrapper *p_body0, const btCollisionObjectWrapper *p_body1) :
			btManifoldResult(p_body0, p_body1) {}

	bool hasHit() const { return m_penetration_distance < 0; }

	void addContactPoint(const btVector3 &p_normal_on_b_in_world, const btVector3 &p_point_in_world, btScalar p_depth) override;
};
