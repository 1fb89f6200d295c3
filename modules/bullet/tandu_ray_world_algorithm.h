#pragma once

#include <BulletCollision/CollisionDispatch/btActivatingCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCollisionCreateFunc.h>

class btDiscreteDynamicsWorld;
class btPersistentManifold;

// How a ray shape (btRayShape) meets any other shape: the segment is cast
// against the other object alone and one contact is reported at the hit,
// as deep as the ray's end reaches past the surface, so the solver pushes
// the ray's owner back until the ray just touches. Two rays never meet (the
// collision configuration gives them the empty algorithm).
class TanduRayWorldAlgorithm : public btActivatingCollisionAlgorithm {
	const btDiscreteDynamicsWorld *world;
	btPersistentManifold *manifold;
	bool owns_manifold = false;
	bool swapped; // the ray is the pair's second object

public:
	struct CreateFunc : public btCollisionAlgorithmCreateFunc {
		const btDiscreteDynamicsWorld *world;
		explicit CreateFunc(const btDiscreteDynamicsWorld *p_world) :
				world(p_world) {}
		btCollisionAlgorithm *CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo &p_info, const btCollisionObjectWrapper *p_body_0, const btCollisionObjectWrapper *p_body_1) override;
	};

	struct SwappedCreateFunc : public btCollisionAlgorithmCreateFunc {
		const btDiscreteDynamicsWorld *world;
		explicit SwappedCreateFunc(const btDiscreteDynamicsWorld *p_world) :
				world(p_world) {}
		btCollisionAlgorithm *CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo &p_info, const btCollisionObjectWrapper *p_body_0, const btCollisionObjectWrapper *p_body_1) override;
	};

	TanduRayWorldAlgorithm(const btDiscreteDynamicsWorld *p_world, btPersistentManifold *p_manifold, const btCollisionAlgorithmConstructionInfo &p_info, const btCollisionObjectWrapper *p_body_0, const btCollisionObjectWrapper *p_body_1, bool p_swapped);
	~TanduRayWorldAlgorithm() override;

	void processCollision(const btCollisionObjectWrapper *p_body_0, const btCollisionObjectWrapper *p_body_1, const btDispatcherInfo &p_dispatch_info, btManifoldResult *r_result) override;
	// Rays take no part in continuous collision.
	btScalar calculateTimeOfImpact(btCollisionObject *p_body_0, btCollisionObject *p_body_1, const btDispatcherInfo &p_dispatch_info, btManifoldResult *r_result) override;
	void getAllContactManifolds(btManifoldArray &r_manifolds) override;
};
