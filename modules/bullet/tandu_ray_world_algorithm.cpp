#include "modules/bullet/tandu_ray_world_algorithm.h"

#include "modules/bullet/bt_ray_shape.h"

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btCollisionWorld.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>

// A hit this close to the ray's end (half the margin) counts as touching, so
// a body resting on its ray gets no push and does not jitter.
static const btScalar RESTING_DEPTH_FRACTION_OF_MARGIN = 0.5;

btCollisionAlgorithm *TanduRayWorldAlgorithm::CreateFunc::CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo &p_info, const btCollisionObjectWrapper *p_body_0, const btCollisionObjectWrapper *p_body_1) {
	void *memory = p_info.m_dispatcher1->allocateCollisionAlgorithm(sizeof(TanduRayWorldAlgorithm));
	if (!memory) {
		return nullptr;
	}
	return new (memory) TanduRayWorldAlgorithm(world, p_info.m_manifold, p_info, p_body_0, p_body_1, false);
}

btCollisionAlgorithm *TanduRayWorldAlgorithm::SwappedCreateFunc::CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo &p_info, const btCollisionObjectWrapper *p_body_0, const btCollisionObjectWrapper *p_body_1) {
	void *memory = p_info.m_dispatcher1->allocateCollisionAlgorithm(sizeof(TanduRayWorldAlgorithm));
	if (!memory) {
		return nullptr;
	}
	return new (memory) TanduRayWorldAlgorithm(world, p_info.m_manifold, p_info, p_body_0, p_body_1, true);
}

TanduRayWorldAlgorithm::TanduRayWorldAlgorithm(const btDiscreteDynamicsWorld *p_world, btPersistentManifold *p_manifold, const btCollisionAlgorithmConstructionInfo &p_info, const btCollisionObjectWrapper *p_body_0, const btCollisionObjectWrapper *p_body_1, bool p_swapped) :
		btActivatingCollisionAlgorithm(p_info, p_body_0, p_body_1),
		world(p_world),
		manifold(p_manifold),
		swapped(p_swapped) {}

TanduRayWorldAlgorithm::~TanduRayWorldAlgorithm() {
	if (owns_manifold && manifold) {
		m_dispatcher->releaseManifold(manifold);
	}
}

void TanduRayWorldAlgorithm::processCollision(const btCollisionObjectWrapper *p_body_0, const btCollisionObjectWrapper *p_body_1, const btDispatcherInfo &p_dispatch_info, btManifoldResult *r_result) {
	(void)p_dispatch_info;
	const btCollisionObjectWrapper *ray_side = swapped ? p_body_1 : p_body_0;
	const btCollisionObjectWrapper *other_side = swapped ? p_body_0 : p_body_1;
	if (!manifold) {
		manifold = m_dispatcher->getNewManifold(ray_side->getCollisionObject(), other_side->getCollisionObject());
		owns_manifold = true;
	}
	manifold->clearManifold();
	r_result->setPersistentManifold(manifold);

	const btRayShape *ray = static_cast<const btRayShape *>(ray_side->getCollisionShape());
	const btTransform &ray_transform = ray_side->getWorldTransform();
	const btTransform to = ray_transform * ray->getSupportPoint();

	btCollisionWorld::ClosestRayResultCallback callback(ray_transform.getOrigin(), to.getOrigin());
	btCollisionWorld::rayTestSingleInternal(ray_transform, to, other_side, callback);
	if (!callback.hasHit()) {
		return;
	}
	btScalar depth = ray->getScaledLength() * (callback.m_closestHitFraction - 1);
	if (depth >= -ray->getMargin() * RESTING_DEPTH_FRACTION_OF_MARGIN) {
		depth = 0;
	}
	btVector3 normal;
	if (ray->getSlipsOnSlope()) {
		normal = callback.m_hitNormalWorld;
	} else {
		normal = (ray_transform.getOrigin() - to.getOrigin()).normalized();
	}
	r_result->addContactPoint(normal, callback.m_hitPointWorld, depth);
}

btScalar TanduRayWorldAlgorithm::calculateTimeOfImpact(btCollisionObject *p_body_0, btCollisionObject *p_body_1, const btDispatcherInfo &p_dispatch_info, btManifoldResult *r_result) {
	(void)p_body_0;
	(void)p_body_1;
	(void)p_dispatch_info;
	(void)r_result;
	return 1;
}

void TanduRayWorldAlgorithm::getAllContactManifolds(btManifoldArray &r_manifolds) {
	if (owns_manifold && manifold) {
		r_manifolds.push_back(manifold);
	}
}
