/*
 * Implements a convex shape that is a line segment, answering Bullet's support, bounds and inertia
 * queries. The constructor, setLength and direct calls all refresh one cache through reload_cache,
 * and the support and bounds methods read the cached scaled length, not the raw one. Code that
 * changes the scaling through the base class must therefore call reload_cache before the shape is
 * queried again.
 */
#include "modules/bullet/bt_ray_shape.h"

#include <BulletCollision/BroadphaseCollision/btBroadphaseProxy.h>

// The box around the segment is widened by this much on every side, so a
// ray lying along a face still yields a broad-phase pair.
static const btScalar RAY_AABB_PADDING = 0.1;

btRayShape::btRayShape(btScalar p_length) :
		btConvexInternalShape(),
		length(p_length),
		shape_axis(0, 0, 1) {
	m_shapeType = CUSTOM_CONVEX_SHAPE_TYPE;
	reload_cache();
}

btRayShape::~btRayShape() {}

void btRayShape::setLength(btScalar p_length) {
	length = p_length;
	reload_cache();
}

void btRayShape::reload_cache() {
	// Only the Z scale counts, since the segment lies on Z: length 2 at Z scale 1.5 caches 3, and
	// a margin of 0.04 puts the far end at 3.04.
	cache_scaled_length = length * m_localScaling[2];
	cache_support_point.setIdentity();
	cache_support_point.setOrigin(shape_axis * (cache_scaled_length + getMargin()));
}

btVector3 btRayShape::localGetSupportingVertex(const btVector3 &p_dir) const {
	return localGetSupportingVertexWithoutMargin(p_dir) + shape_axis * getMargin();
}

btVector3 btRayShape::localGetSupportingVertexWithoutMargin(const btVector3 &p_dir) const {
	if (p_dir.z() > 0) {
		return shape_axis * cache_scaled_length;
	}
	return btVector3(0, 0, 0);
}

void btRayShape::batchedUnitVectorGetSupportingVertexWithoutMargin(const btVector3 *p_dirs, btVector3 *r_points, int p_count) const {
	for (int i = 0; i < p_count; i++) {
		r_points[i] = localGetSupportingVertexWithoutMargin(p_dirs[i]);
	}
}

void btRayShape::getAabb(const btTransform &p_transform, btVector3 &r_min, btVector3 &r_max) const {
	// Unrotated, with a scaled length of 1 and a margin of 0.04, reach is 1.04 and the box spans
	// -0.1 to 1.14 in Z.
	const btScalar reach = cache_scaled_length + getMargin();
	const btVector3 half_extents = shape_axis * (reach * btScalar(0.5)) + btVector3(RAY_AABB_PADDING, RAY_AABB_PADDING, RAY_AABB_PADDING);
	const btVector3 centre = p_transform(shape_axis * (reach * btScalar(0.5)));
	const btMatrix3x3 abs_basis = p_transform.getBasis().absolute();
	const btVector3 extent(abs_basis[0].dot(half_extents), abs_basis[1].dot(half_extents), abs_basis[2].dot(half_extents));
	r_min = centre - extent;
	r_max = centre + extent;
}

void btRayShape::calculateLocalInertia(btScalar p_mass, btVector3 &r_inertia) const {
	(void)p_mass;
	// Bullet reads a zero inertia as an infinite one, so this shape alone gives a body no way to
	// be turned by torque.
	r_inertia.setValue(0, 0, 0);
}

void btRayShape::getPreferredPenetrationDirection(int p_index, btVector3 &r_direction) const {
	(void)p_index;
	r_direction.setValue(0, 0, 0);
}
