#pragma once

#include <BulletCollision/CollisionDispatch/btManifoldResult.h>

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

	void reset() {
		m_penetration_distance = 0;
	}

	bool hasHit() const { return m_penetration_distance < 0; }

	void addContactPoint(const btVector3 &p_normal_on_b_in_world, const btVector3 &p_point_in_world, btScalar p_depth) override;
};
