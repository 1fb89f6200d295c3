#pragma once

#include <BulletCollision/CollisionShapes/btConvexInternalShape.h>

// The engine's ray collision shape: a segment from the shape's origin along
// its local +Z. Bullet has no such shape; it meets every other shape through
// TanduRayWorldAlgorithm, which casts the segment and reports one contact at
// the hit. Its shape type is Bullet's custom convex type, which nothing else
// in the back end uses, so the collision configuration can route it.
//
// The cache (scaled length, far end) is computed from the margin and scaling
// in force when the constructor, setLength or reload_cache runs; the base's
// margin and scaling setters do not refresh it.
class btRayShape : public btConvexInternalShape {
	btScalar length = 1;
	bool slips_on_slope = false;
	btVector3 shape_axis;
	btTransform cache_support_point;
	btScalar cache_scaled_length = 0;

public:
	BT_DECLARE_ALIGNED_ALLOCATOR();

	explicit btRayShape(btScalar p_length);
	~btRayShape() override;

	void setLength(btScalar p_length);
	btScalar getLength() const { return length; }
	void setSlipsOnSlope(bool p_slips) { slips_on_slope = p_slips; }
	bool getSlipsOnSlope() const { return slips_on_slope; }
	void reload_cache();

	const btTransform &getSupportPoint() const { return cache_support_point; }
	btScalar getScaledLength() const { return cache_scaled_length; }

	btVector3 localGetSupportingVertex(const btVector3 &p_dir) const override;
	btVector3 localGetSupportingVertexWithoutMargin(const btVector3 &p_dir) const override;
	void batchedUnitVectorGetSupportingVertexWithoutMargin(const btVector3 *p_dirs, btVector3 *r_points, int p_count) const override;
	void getAabb(const btTransform &p_transform, btVector3 &r_min, btVector3 &r_max) const override;
	void calculateLocalInertia(btScalar p_mass, btVector3 &r_inertia) const override;
	const char *getName() const override { return "RayZ"; }
	int getNumPreferredPenetrationDirections() const override { return 0; }
	void getPreferredPenetrationDirection(int p_index, btVector3 &r_direction) const override;
};
