#pragma once

#include <BulletCollision/CollisionDispatch/btDefaultCollisionConfiguration.h>
#include <BulletSoftBody/btSoftBodyRigidBodyCollisionConfiguration.h>

class btDiscreteDynamicsWorld;

// Bullet's collision configurations with the ray shape routed through
// TanduRayWorldAlgorithm: a ray against anything else uses it (swapped when
// the ray is second), two rays use the empty algorithm, every other pair is
// the base's. The world is only remembered (it may not be constructed yet)
// and used while it steps. Two classes, a plain and a soft-body one, since
// Bullet's soft configuration is a separate base.
class TanduCollisionConfiguration : public btDefaultCollisionConfiguration {
	btCollisionAlgorithmCreateFunc *ray_world_create_func;
	btCollisionAlgorithmCreateFunc *swapped_ray_world_create_func;

public:
	TanduCollisionConfiguration(const btDiscreteDynamicsWorld *p_world, const btDefaultCollisionConstructionInfo &p_info = btDefaultCollisionConstructionInfo());
	~TanduCollisionConfiguration() override;

	btCollisionAlgorithmCreateFunc *getCollisionAlgorithmCreateFunc(int p_shape_type_0, int p_shape_type_1) override;
	btCollisionAlgorithmCreateFunc *getClosestPointsAlgorithmCreateFunc(int p_shape_type_0, int p_shape_type_1) override;
};

class TanduSoftCollisionConfiguration : public btSoftBodyRigidBodyCollisionConfiguration {
	btCollisionAlgorithmCreateFunc *ray_world_create_func;
	btCollisionAlgorithmCreateFunc *swapped_ray_world_create_func;

public:
	TanduSoftCollisionConfiguration(const btDiscreteDynamicsWorld *p_world, const btDefaultCollisionConstructionInfo &p_info = btDefaultCollisionConstructionInfo());
	~TanduSoftCollisionConfiguration() override;

	btCollisionAlgorithmCreateFunc *getCollisionAlgorithmCreateFunc(int p_shape_type_0, int p_shape_type_1) override;
	btCollisionAlgorithmCreateFunc *getClosestPointsAlgorithmCreateFunc(int p_shape_type_0, int p_shape_type_1) override;
};
