/*
 * Answers point, ray, shape, sweep and closest-point queries against one space by running Bullet's
 * own tests on its dynamics world. Each query first refuses non-finite input, then builds its
 * probe and passes it to a result callback that carries the exclusion set, the mask and the body
 * and area switches. Shape queries build a temporary convex shape with the scale baked in and
 * place it with an unscaled transform. The probes are never added to the world, and their shapes
 * must outlive the test, because the collision objects hold only raw pointers to them.
 */
#include "modules/bullet/bullet_physics_direct_space_state.h"

#include "core/object.h"
#include "core/object_db.h"
#include "core/ustring.h"
#include "modules/bullet/bullet_physics_server.h"
#include "modules/bullet/bullet_types_converter.h"
#include "modules/bullet/collision_object_bullet.h"
#include "modules/bullet/shape_bullet.h"
#include "modules/bullet/space_bullet.h"
#include "modules/bullet/tandu_result_callbacks.h"

#include <BulletCollision/CollisionShapes/btConvexShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>
#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <memory>

// The probe of a point query: a sphere this small touches what the point
// lies on.
static const btScalar POINT_PROBE_RADIUS = 0.001;
// A swept shape stops this far short of what it hits (scene units).
static const real_t CAST_SAFE_BACK_OFF = 0.01;
// Where the GJK search for a closest point starts.
static const btScalar QUERY_GJK_START_DISTANCE = 1e18;

// Returns null when the space has no server, so callers handle that and an unresolved shape with
// the same check.
static ShapeBullet *query_shape(SpaceBullet *p_space, RID p_shape) {
	BulletPhysicsServer *server = p_space->get_physics_server();
	return server ? server->get_shape(p_shape) : nullptr;
}

// The query's Bullet shape, or null (after a report) when it cannot be
// built or is not convex; the caller deletes it.
static btConvexShape *build_convex(ShapeBullet *p_shape, const Vector3 &p_scale, real_t p_margin) {
	// The scale and margin go into the shape itself, which is why the transform used with it must
	// come from query_unscaled.
	btCollisionShape *shape = p_shape->create_bt_shape(p_scale, p_margin);
	// This test is what makes the downcast below valid. A rejected shape is deleted here because
	// the caller receives only null and could not free it.
	if (!shape->isConvex()) {
		delete shape;
		REPORT_ERROR("The shape is not a convex shape, then is not supported: shape type: " + itos(p_shape->get_type()));
		return nullptr;
	}
	return static_cast<btConvexShape *>(shape);
}

// Bullet expects a rigid transform. With a basis scaled by 2, the shape is already built twice as
// large, so leaving the scale in here would apply it a second time.
static btTransform query_unscaled(const Transform &p_transform) {
	btTransform t;
	T_TO_B(p_transform, t);
	UNSCALE_BT_BASIS(t);
	return t;
}

// The velocity of a rigid body at a world point, from the point's offset to
// the body's origin (what Bullet's velocity query takes).
static Vector3 velocity_at(const btCollisionObject *p_object, const btVector3 &p_world_point) {
	// The upcast gives null for anything that is not a rigid body, such as an area's ghost object,
	// and such a hit reports zero velocity.
	const btRigidBody *body = btRigidBody::upcast(p_object);
	if (!body) {
		return Vector3();
	}
	Vector3 v;
	// Bullet adds the linear velocity to the cross product of the angular velocity and this
	// offset. A body spinning at (0, 0, 2) adds (0, 6, 0) at a point 3 units along X from its
	// origin.
	B_TO_T(body->getVelocityInLocalPoint(p_world_point - body->getWorldTransform().getOrigin()), v);
	return v;
}

int BulletPhysicsDirectSpaceState::intersect_point(const Vector3 &p_point, ShapeResult *r_results, int p_result_max, const Set<RID> &p_exclude, uint32_t p_collision_mask, bool p_collide_with_bodies, bool p_collide_with_areas) {
	// Asking for no results returns before the array check, so a null array is accepted without a
	// report in that case.
	if (p_result_max <= 0) {
		return 0;
	}
	FAIL_NULL_V(r_results, 0);
	FAIL_IF_V(!is_finite_bt(p_point), 0);
	// The callback writes straight into r_results, so the limit passed to it must never exceed
	// what the caller asked for; MIN can only lower it.
	p_result_max = MIN(p_result_max, MAX_QUERY_RESULTS);

	btCollisionObject collision_object_point;
	btSphereShape sphere_point(POINT_PROBE_RADIUS);
	collision_object_point.setCollisionShape(&sphere_point);
	btVector3 bt_point;
	T_TO_B(p_point, bt_point);
	collision_object_point.setWorldTransform(btTransform(btQuaternion::getIdentity(), bt_point));

	TanduAllContactResultCallback btResult(&collision_object_point, r_results, p_result_max, &p_exclude, p_collide_with_bodies, p_collide_with_areas);
	btResult.m_collisionFilterGroup = 0;
	// The cast keeps the bit pattern: a mask with all 32 bits set becomes -1, which still matches
	// every layer.
	btResult.m_collisionFilterMask = int(p_collision_mask);
	space->get_dynamic_world()->contactTest(&collision_object_point, btResult);
	return btResult.m_count;
}

bool BulletPhysicsDirectSpaceState::intersect_ray(const Vector3 &p_from, const Vector3 &p_to, RayResult &r_result, const Set<RID> &p_exclude, uint32_t p_collision_mask, bool p_collide_with_bodies, bool p_collide_with_areas, bool p_pick_ray) {
	// Both ends are checked before any arithmetic, so a non-finite difference further down can
	// only come from overflow.
	FAIL_IF_V(!is_finite_bt(p_from) || !is_finite_bt(p_to), false);
	// Bullet's ray test finds nothing along rays much longer than this (its
	// ray fractions and bounds lose every near hit): longer rays are cut to
	// it, past the broad phase's reach anyway.
	const real_t max_ray_length = 1e15;
	Vector3 to = p_to;
	Vector3 ray = p_to - p_from;
	if (!is_finite_bt(ray)) {
		ray = p_to * 0.5 - p_from * 0.5; // Same way, half as long.
	}
	// The longest component stands in for the length, which would need squares. For a ray of
	// (3e15, 4e15, 0), largest is 4e15, the scaled ray (0.75, 1, 0) normalizes to (0.6, 0.8, 0),
	// and the new end lies (6e14, 8e14, 0) from the start.
	const real_t largest = MAX(Math::abs(ray.x), MAX(Math::abs(ray.y), Math::abs(ray.z)));
	if (largest > max_ray_length) {
		// Scaled first: the squared length of a ray this long overflows.
		to = p_from + (ray / largest).normalized() * max_ray_length;
	}
	btVector3 btVec_from;
	btVector3 btVec_to;
	T_TO_B(p_from, btVec_from);
	T_TO_B(to, btVec_to);

	TanduClosestRayResultCallback btResult(btVec_from, btVec_to, &p_exclude, p_collide_with_bodies, p_collide_with_areas);
	btResult.m_collisionFilterGroup = 0;
	btResult.m_collisionFilterMask = int(p_collision_mask);
	btResult.m_pickRay = p_pick_ray;
	space->get_dynamic_world()->rayTest(btVec_from, btVec_to, btResult);
	// On a miss r_result is left untouched, so callers must look at the return value before
	// reading it.
	if (!btResult.hasHit()) {
		return false;
	}
	B_TO_T(btResult.m_hitPointWorld, r_result.position);
	B_TO_T(btResult.m_hitNormalWorld.normalized(), r_result.normal);
	// The user pointer leads from Bullet's object back to its wrapper. When it is null the hit
	// still counts: position and normal are filled in, but the shape, RID and collider fields keep
	// their earlier values.
	const CollisionObjectBullet *gObj = static_cast<const CollisionObjectBullet *>(btResult.m_collisionObject->getUserPointer());
	if (gObj) {
		r_result.shape = btResult.m_shapeId;
		r_result.rid = gObj->get_self();
		r_result.collider_id = gObj->get_instance_id();
		// The id is looked up rather than a pointer stored, so a collider whose instance is
		// already freed comes out as null.
		r_result.collider = r_result.collider_id == 0 ? nullptr : ObjectDB::get_instance(r_result.collider_id);
	} else {
		REPORT_WARNING("The raycast performed has hit a collision object that is not part of Tandu scene, please check it.");
	}
	return true;
}

int BulletPhysicsDirectSpaceState::intersect_shape(const RID &p_shape, const Transform &p_xform, float p_margin, ShapeResult *r_results, int p_result_max, const Set<RID> &p_exclude, uint32_t p_collision_mask, bool p_collide_with_bodies, bool p_collide_with_areas) {
	if (p_result_max <= 0) {
		return 0;
	}
	FAIL_NULL_V(r_results, 0);
	FAIL_IF_V(!is_finite_bt(p_xform) || !is_finite_bt(p_margin), 0);
	p_result_max = MIN(p_result_max, MAX_QUERY_RESULTS);
	ShapeBullet *shape = query_shape(space, p_shape);
	FAIL_IF_V(!shape, 0);
	// The unique_ptr frees the temporary shape on every return path. It is declared before the
	// collision object that points to it, so it is also destroyed after it.
	std::unique_ptr<btConvexShape> btConvex(build_convex(shape, p_xform.basis.get_scale_abs(), p_margin));
	if (!btConvex) {
		return 0;
	}
	btCollisionObject collision_object;
	collision_object.setCollisionShape(btConvex.get());
	collision_object.setWorldTransform(query_unscaled(p_xform));

	TanduAllContactResultCallback btQuery(&collision_object, r_results, p_result_max, &p_exclude, p_collide_with_bodies, p_collide_with_areas);
	btQuery.m_collisionFilterGroup = 0;
	btQuery.m_collisionFilterMask = int(p_collision_mask);
	// With a threshold of 0, objects that are merely near the shape are not wanted, only those
	// touching or overlapping it.
	btQuery.m_closestDistanceThreshold = 0;
	space->get_dynamic_world()->contactTest(&collision_object, btQuery);
	return btQuery.m_count;
}

// The return value says whether the sweep could be run, not whether it hit: a free path returns
// true with both fractions at 1. A false return leaves the fractions and r_info unwritten.
bool BulletPhysicsDirectSpaceState::cast_motion(const RID &p_shape, const Transform &p_xform, const Vector3 &p_motion, float p_margin, float &r_closest_safe, float &r_closest_unsafe, const Set<RID> &p_exclude, uint32_t p_collision_mask, bool p_collide_with_bodies, bool p_collide_with_areas, ShapeRestInfo *r_info) {
	FAIL_IF_V(!is_finite_bt(p_xform) || !is_finite_bt(p_motion) || !is_finite_bt(p_margin), false);
	ShapeBullet *shape = query_shape(space, p_shape);
	FAIL_IF_V(!shape, false);
	std::unique_ptr<btConvexShape> bt_convex_shape(build_convex(shape, p_xform.basis.get_scale(), p_margin));
	if (!bt_convex_shape) {
		return false;
	}

	btVector3 bt_motion;
	T_TO_B(p_motion, bt_motion);
	const btTransform bt_xform_from = query_unscaled(p_xform);
	// The end transform copies the start and moves only the origin, so the sweep is a pure
	// translation without rotation.
	btTransform bt_xform_to(bt_xform_from);
	bt_xform_to.getOrigin() += bt_motion;

	TanduClosestConvexResultCallback btResult(bt_xform_from.getOrigin(), bt_xform_to.getOrigin(), &p_exclude, p_collide_with_bodies, p_collide_with_areas);
	btResult.m_collisionFilterGroup = 0;
	btResult.m_collisionFilterMask = int(p_collision_mask);
	space->get_dynamic_world()->convexSweepTest(bt_convex_shape.get(), bt_xform_from, bt_xform_to, btResult, space->get_dynamic_world()->getDispatchInfo().m_allowedCcdPenetration);

	// These defaults mean that the whole motion is free; they stand unless the sweep reports a
	// hit.
	r_closest_unsafe = 1.0;
	r_closest_safe = 1.0;
	if (btResult.hasHit()) {
		// The back-off is a distance, so it is turned into a fraction of the motion. For a motion
		// of 2 units hit at 0.5, it is 0.01 / 2 = 0.005 and the safe fraction is 0.495. A hit at
		// 0.002 would give a negative value, which MAX raises to 0.
		const btScalar l = bt_motion.length();
		r_closest_unsafe = btResult.m_closestHitFraction;
		// A motion shorter than the back-off has no safe part.
		r_closest_safe = l > CAST_SAFE_BACK_OFF ? MAX(r_closest_unsafe - (1 - ((l - CAST_SAFE_BACK_OFF) / l)), 0) : 0;
		// r_info is optional and is filled only on a hit, so after a free sweep it still holds
		// what the caller put there.
		if (r_info) {
			r_info->linear_velocity = velocity_at(btResult.m_hitCollisionObject, btResult.m_hitPointWorld);
			B_TO_T(btResult.m_hitPointWorld, r_info->point);
			B_TO_T(btResult.m_hitNormalWorld, r_info->normal);
			const CollisionObjectBullet *collision_object = static_cast<const CollisionObjectBullet *>(btResult.m_hitCollisionObject->getUserPointer());
			r_info->rid = collision_object->get_self();
			r_info->collider_id = collision_object->get_instance_id();
			r_info->shape = btResult.m_shapeId;
		}
	}
	return true;
}

bool BulletPhysicsDirectSpaceState::collide_shape(RID p_shape, const Transform &p_shape_xform, float p_margin, Vector3 *r_results, int p_result_max, int &r_result_count, const Set<RID> &p_exclude, uint32_t p_collision_mask, bool p_collide_with_bodies, bool p_collide_with_areas) {
	if (p_result_max <= 0) {
		return false;
	}
	FAIL_NULL_V(r_results, false);
	FAIL_IF_V(!is_finite_bt(p_shape_xform) || !is_finite_bt(p_margin), false);
	p_result_max = MIN(p_result_max, MAX_QUERY_RESULTS);
	ShapeBullet *shape = query_shape(space, p_shape);
	FAIL_IF_V(!shape, false);
	std::unique_ptr<btConvexShape> btConvex(build_convex(shape, p_shape_xform.basis.get_scale_abs(), p_margin));
	if (!btConvex) {
		return false;
	}
	btCollisionObject collision_object;
	collision_object.setCollisionShape(btConvex.get());
	collision_object.setWorldTransform(query_unscaled(p_shape_xform));

	TanduContactPairContactResultCallback btQuery(&collision_object, r_results, p_result_max, &p_exclude, p_collide_with_bodies, p_collide_with_areas);
	btQuery.m_collisionFilterGroup = 0;
	btQuery.m_collisionFilterMask = int(p_collision_mask);
	btQuery.m_closestDistanceThreshold = 0;
	space->get_dynamic_world()->contactTest(&collision_object, btQuery);
	// The count is written only once the test has run; an earlier false return leaves
	// r_result_count as the caller set it.
	r_result_count = btQuery.m_count;
	// The count converts to bool, so any contact at all gives true.
	return btQuery.m_count;
}

bool BulletPhysicsDirectSpaceState::rest_info(RID p_shape, const Transform &p_shape_xform, float p_margin, ShapeRestInfo *r_info, const Set<RID> &p_exclude, uint32_t p_collision_mask, bool p_collide_with_bodies, bool p_collide_with_areas) {
	FAIL_NULL_V(r_info, false);
	FAIL_IF_V(!is_finite_bt(p_shape_xform) || !is_finite_bt(p_margin), false);
	ShapeBullet *shape = query_shape(space, p_shape);
	FAIL_IF_V(!shape, false);
	std::unique_ptr<btConvexShape> btConvex(build_convex(shape, p_shape_xform.basis.get_scale_abs(), p_margin));
	if (!btConvex) {
		return false;
	}
	btCollisionObject collision_object;
	collision_object.setCollisionShape(btConvex.get());
	collision_object.setWorldTransform(query_unscaled(p_shape_xform));

	// The callback receives r_info itself, while the contact point and the object hit stay in the
	// callback's own fields until the code below turns them into a point and a velocity.
	TanduRestInfoContactResultCallback btQuery(&collision_object, r_info, &p_exclude, p_collide_with_bodies, p_collide_with_areas);
	btQuery.m_collisionFilterGroup = 0;
	btQuery.m_collisionFilterMask = int(p_collision_mask);
	btQuery.m_closestDistanceThreshold = 0;
	space->get_dynamic_world()->contactTest(&collision_object, btQuery);
	// This must come before the velocity lookup, which needs the object recorded by a contact.
	if (!btQuery.m_collided) {
		return false;
	}
	r_info->linear_velocity = velocity_at(btQuery.m_rest_info_collision_object, btQuery.m_rest_info_bt_point);
	B_TO_T(btQuery.m_rest_info_bt_point, r_info->point);
	return true;
}

Vector3 BulletPhysicsDirectSpaceState::get_closest_point_to_object_volume(RID p_object, const Vector3 p_point) const {
	BulletPhysicsServer *server = space->get_physics_server();
	RigidCollisionObjectBullet *rigid_object = server ? server->get_rigid_collisin_object(p_object) : nullptr;
	FAIL_IF_V(!rigid_object, Vector3());
	FAIL_IF_V(!is_finite_bt(p_point), Vector3());

	const int shape_count = rigid_object->get_shape_count();
	if (!shape_count) {
		// With no shapes there is no volume to measure, so the object's own origin serves as the
		// closest point.
		return rigid_object->get_transform().origin;
	}
	// The starting distance exceeds the GJK search limits, so the first measured shape replaces
	// it.
	btScalar out_closest_distance = 1e20;
	btVector3 out_closest_point(0, 0, 0);
	btVector3 bt_point;
	T_TO_B(p_point, bt_point);
	// A sphere of radius zero is a single point, which lets the convex pair detector measure from
	// point to shape.
	btSphereShape point_shape(0.);
	btGjkPairDetector::ClosestPointInput input;
	input.m_transformA.setIdentity();
	input.m_transformA.setOrigin(bt_point);
	for (int i = shape_count - 1; 0 <= i; --i) {
		btCollisionShape *shape = rigid_object->get_bt_shape(i);
		// GJK works on convex shapes only, so others are passed over. If every shape is passed
		// over, the result stays at the zero vector.
		if (!shape || !shape->isConvex()) {
			continue;
		}
		// The shape's transform is relative to its object, so the object's world transform must be
		// on the left of the product.
		input.m_transformB = rigid_object->get_transform__bullet() * rigid_object->get_bt_shape_transform(i);
		input.m_maximumDistanceSquared = QUERY_GJK_START_DISTANCE;
		btPointCollector result;
		// Both solvers belong to the space and are reused for each shape, so this query must not
		// overlap another use of them.
		btGjkPairDetector gjk_pair_detector(&point_shape, static_cast<btConvexShape *>(shape), space->get_gjk_simplex_solver(), space->get_gjk_epa_penetration_solver());
		gjk_pair_detector.getClosestPoints(input, result, nullptr);
		// The collected point lies on the second shape, the object's. Distances go negative on
		// penetration, so a shape containing the point beats one merely near it; on a tie the
		// shape visited first, with the higher index, is kept.
		if (out_closest_distance > result.m_distance) {
			out_closest_distance = result.m_distance;
			out_closest_point = result.m_pointInWorld;
		}
	}
	Vector3 out;
	B_TO_T(out_closest_point, out);
	return out;
}
