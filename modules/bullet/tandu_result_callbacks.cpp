#include "modules/bullet/tandu_result_callbacks.h"

#include "core/object.h"
#include "core/object_db.h"
#include "modules/bullet/bullet_types_converter.h"
#include "modules/bullet/collision_object_bullet.h"
#include "modules/bullet/rigid_body_bullet.h"
#include "modules/bullet/tandu_filter_callback.h"

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>

bool tandu_query_needs_collision(const btBroadphaseProxy *p_proxy, int p_group, int p_mask, const Set<RID> *p_exclude, bool p_collide_with_bodies, bool p_collide_with_areas, bool p_pick_ray) {
	if (!TanduFilterCallback::test_collision_filters(uint32_t(p_group), uint32_t(p_mask), uint32_t(p_proxy->m_collisionFilterGroup), uint32_t(p_proxy->m_collisionFilterMask))) {
		return false;
	}
	const btCollisionObject *bt_object = static_cast<const btCollisionObject *>(p_proxy->m_clientObject);
	const CollisionObjectBullet *object = static_cast<const CollisionObjectBullet *>(bt_object->getUserPointer());
	if (!object) {
		return false;
	}
	if (object->getType() == CollisionObjectBullet::TYPE_AREA) {
		if (!p_collide_with_areas) {
			return false;
		}
	} else if (!p_collide_with_bodies) {
		return false;
	}
	if (p_pick_ray && !object->is_ray_pickable()) {
		return false;
	}
	return !(p_exclude && p_exclude->has(object->get_self()));
}

/* Ray */

bool TanduClosestRayResultCallback::needsCollision(btBroadphaseProxy *p_proxy) const {
	return tandu_query_needs_collision(p_proxy, m_collisionFilterGroup, m_collisionFilterMask, m_exclude, collide_with_bodies, collide_with_areas, m_pickRay);
}

btScalar TanduClosestRayResultCallback::addSingleResult(btCollisionWorld::LocalRayResult &r_ray_result, bool p_normal_in_world_space) {
	m_shapeId = r_ray_result.m_localShapeInfo ? r_ray_result.m_localShapeInfo->m_triangleIndex : 0;
	return btCollisionWorld::ClosestRayResultCallback::addSingleResult(r_ray_result, p_normal_in_world_space);
}

/* Closest convex */

bool TanduClosestConvexResultCallback::needsCollision(btBroadphaseProxy *p_proxy) const {
	return tandu_query_needs_collision(p_proxy, m_collisionFilterGroup, m_collisionFilterMask, m_exclude, collide_with_bodies, collide_with_areas);
}

btScalar TanduClosestConvexResultCallback::addSingleResult(btCollisionWorld::LocalConvexResult &r_convex_result, bool p_normal_in_world_space) {
	m_shapeId = r_convex_result.m_localShapeInfo ? r_convex_result.m_localShapeInfo->m_triangleIndex : 0;
	return btCollisionWorld::ClosestConvexResultCallback::addSingleResult(r_convex_result, p_normal_in_world_space);
}

/* Kinematic sweep */

bool TanduKinClosestConvexResultCallback::needsCollision(btBroadphaseProxy *p_proxy) const {
	if (!TanduFilterCallback::test_collision_filters(uint32_t(m_collisionFilterGroup), uint32_t(m_collisionFilterMask), uint32_t(p_proxy->m_collisionFilterGroup), uint32_t(p_proxy->m_collisionFilterMask))) {
		return false;
	}
	const btCollisionObject *bt_object = static_cast<const btCollisionObject *>(p_proxy->m_clientObject);
	const CollisionObjectBullet *object = static_cast<const CollisionObjectBullet *>(bt_object->getUserPointer());
	if (!object || object == m_self_object) {
		return false;
	}
	if (m_infinite_inertia && !bt_object->isStaticOrKinematicObject()) {
		return false;
	}
	if (object->getType() == CollisionObjectBullet::TYPE_AREA) {
		return false;
	}
	for (int i = 0; i < m_left_out_count; i++) {
		if (m_left_out[i] == bt_object) {
			return false;
		}
	}
	return !(m_self_object->has_collision_exception(object) || object->has_collision_exception(m_self_object));
}

/* All contacts */

bool TanduAllContactResultCallback::needsCollision(btBroadphaseProxy *p_proxy) const {
	if (m_count >= m_resultMax) {
		return false;
	}
	return tandu_query_needs_collision(p_proxy, m_collisionFilterGroup, m_collisionFilterMask, m_exclude, collide_with_bodies, collide_with_areas);
}

btScalar TanduAllContactResultCallback::addSingleResult(btManifoldPoint &r_cp, const btCollisionObjectWrapper *p_wrap0, int p_part0, int p_index0, const btCollisionObjectWrapper *p_wrap1, int p_part1, int p_index1) {
	if (m_count >= m_resultMax || r_cp.getDistance() > 0) {
		return r_cp.getDistance();
	}
	const CollisionObjectBullet *collider;
	int shape;
	if (m_self_object == p_wrap0->getCollisionObject()) {
		collider = static_cast<const CollisionObjectBullet *>(p_wrap1->getCollisionObject()->getUserPointer());
		shape = p_index1;
	} else {
		collider = static_cast<const CollisionObjectBullet *>(p_wrap0->getCollisionObject()->getUserPointer());
		shape = p_index0;
	}
	PhysicsDirectSpaceState::ShapeResult &result = m_results[m_count];
	result.collider_id = collider->get_instance_id();
	result.collider = result.collider_id ? ObjectDB::get_instance(result.collider_id) : nullptr;
	result.rid = collider->get_self();
	result.shape = shape;
	++m_count;
	return r_cp.getDistance();
}

/* Contact pairs */

bool TanduContactPairContactResultCallback::needsCollision(btBroadphaseProxy *p_proxy) const {
	if (m_count >= m_resultMax) {
		return false;
	}
	return tandu_query_needs_collision(p_proxy, m_collisionFilterGroup, m_collisionFilterMask, m_exclude, collide_with_bodies, collide_with_areas);
}

btScalar TanduContactPairContactResultCallback::addSingleResult(btManifoldPoint &r_cp, const btCollisionObjectWrapper *p_wrap0, int p_part0, int p_index0, const btCollisionObjectWrapper *p_wrap1, int p_part1, int p_index1) {
	if (m_count >= m_resultMax) {
		return 1;
	}
	if (m_self_object == p_wrap0->getCollisionObject()) {
		B_TO_T(r_cp.m_localPointA, m_results[m_count * 2 + 0]);
		B_TO_T(r_cp.m_localPointB, m_results[m_count * 2 + 1]);
	} else {
		B_TO_T(r_cp.m_localPointB, m_results[m_count * 2 + 0]);
		B_TO_T(r_cp.m_localPointA, m_results[m_count * 2 + 1]);
	}
	++m_count;
	return 1;
}

/* Rest information */

bool TanduRestInfoContactResultCallback::needsCollision(btBroadphaseProxy *p_proxy) const {
	return tandu_query_needs_collision(p_proxy, m_collisionFilterGroup, m_collisionFilterMask, m_exclude, collide_with_bodies, collide_with_areas);
}

btScalar TanduRestInfoContactResultCallback::addSingleResult(btManifoldPoint &r_cp, const btCollisionObjectWrapper *p_wrap0, int p_part0, int p_index0, const btCollisionObjectWrapper *p_wrap1, int p_part1, int p_index1) {
	if (r_cp.getDistance() > m_min_distance) {
		return 1;
	}
	m_min_distance = r_cp.getDistance();
	const CollisionObjectBullet *collider;
	if (m_self_object == p_wrap0->getCollisionObject()) {
		B_TO_T(r_cp.getPositionWorldOnB(), m_result->point);
		B_TO_T(r_cp.m_normalWorldOnB, m_result->normal);
		m_rest_info_bt_point = r_cp.getPositionWorldOnB();
		m_rest_info_collision_object = p_wrap1->getCollisionObject();
		m_result->shape = p_index1;
	} else {
		B_TO_T(r_cp.getPositionWorldOnA(), m_result->point);
		B_TO_T(r_cp.m_normalWorldOnB * -1, m_result->normal);
		m_rest_info_bt_point = r_cp.getPositionWorldOnA();
		m_rest_info_collision_object = p_wrap0->getCollisionObject();
		m_result->shape = p_index0;
	}
	collider = static_cast<const CollisionObjectBullet *>(m_rest_info_collision_object->getUserPointer());
	m_result->collider_id = collider->get_instance_id();
	m_result->rid = collider->get_self();
	m_collided = true;
	return 1;
}

/* Deep penetration */

void TanduDeepPenetrationContactResultCallback::addContactPoint(const btVector3 &p_normal_on_b_in_world, const btVector3 &p_point_in_world, btScalar p_depth) {
	if (m_penetration_distance <= p_depth) {
		return;
	}
	m_penetration_distance = p_depth;
	const bool isSwapped = m_manifoldPtr && m_manifoldPtr->getBody0() != m_body0Wrap->getCollisionObject();
	if (isSwapped) {
		m_other_compound_shape_index = m_index0;
		m_pointNormalWorld = -p_normal_on_b_in_world;
		m_pointWorld = p_point_in_world + p_normal_on_b_in_world * p_depth;
	} else {
		m_other_compound_shape_index = m_index1;
		m_pointNormalWorld = p_normal_on_b_in_world;
		m_pointWorld = p_point_in_world;
	}
}
