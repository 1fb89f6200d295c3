#include "modules/bullet/tandu_result_callbacks.h"

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>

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
