#include "modules/bullet/tandu_collision_configuration.h"

#include "modules/bullet/tandu_ray_world_algorithm.h"

#include <BulletCollision/BroadphaseCollision/btBroadphaseProxy.h>
#include <LinearMath/btAlignedAllocator.h>

#include <new>

// The ray shape's Bullet type; no other shape of the back end has it.
static const int RAY_SHAPE_TYPE = CUSTOM_CONVEX_SHAPE_TYPE;

template <class T>
static btCollisionAlgorithmCreateFunc *new_create_func(const btDiscreteDynamicsWorld *p_world) {
	void *memory = btAlignedAlloc(sizeof(T), 16);
	return new (memory) T(p_world);
}

static void delete_create_func(btCollisionAlgorithmCreateFunc *p_func) {
	p_func->~btCollisionAlgorithmCreateFunc();
	btAlignedFree(p_func);
}

// The choice shared by both configurations; null means "ask the base".
static btCollisionAlgorithmCreateFunc *ray_choice(int p_type_0, int p_type_1, btCollisionAlgorithmCreateFunc *p_empty, btCollisionAlgorithmCreateFunc *p_ray, btCollisionAlgorithmCreateFunc *p_swapped) {
	if (p_type_0 == RAY_SHAPE_TYPE && p_type_1 == RAY_SHAPE_TYPE) {
		return p_empty;
	}
	if (p_type_0 == RAY_SHAPE_TYPE) {
		return p_ray;
	}
	if (p_type_1 == RAY_SHAPE_TYPE) {
		return p_swapped;
	}
	return nullptr;
}

TanduCollisionConfiguration::TanduCollisionConfiguration(const btDiscreteDynamicsWorld *p_world, const btDefaultCollisionConstructionInfo &p_info) :
		btDefaultCollisionConfiguration(p_info) {
	ray_world_create_func = new_create_func<TanduRayWorldAlgorithm::CreateFunc>(p_world);
	swapped_ray_world_create_func = new_create_func<TanduRayWorldAlgorithm::SwappedCreateFunc>(p_world);
}

TanduCollisionConfiguration::~TanduCollisionConfiguration() {
	delete_create_func(ray_world_create_func);
	delete_create_func(swapped_ray_world_create_func);
}

btCollisionAlgorithmCreateFunc *TanduCollisionConfiguration::getCollisionAlgorithmCreateFunc(int p_shape_type_0, int p_shape_type_1) {
	btCollisionAlgorithmCreateFunc *func = ray_choice(p_shape_type_0, p_shape_type_1, m_emptyCreateFunc, ray_world_create_func, swapped_ray_world_create_func);
	return func ? func : btDefaultCollisionConfiguration::getCollisionAlgorithmCreateFunc(p_shape_type_0, p_shape_type_1);
}

btCollisionAlgorithmCreateFunc *TanduCollisionConfiguration::getClosestPointsAlgorithmCreateFunc(int p_shape_type_0, int p_shape_type_1) {
	btCollisionAlgorithmCreateFunc *func = ray_choice(p_shape_type_0, p_shape_type_1, m_emptyCreateFunc, ray_world_create_func, swapped_ray_world_create_func);
	return func ? func : btDefaultCollisionConfiguration::getClosestPointsAlgorithmCreateFunc(p_shape_type_0, p_shape_type_1);
}

TanduSoftCollisionConfiguration::TanduSoftCollisionConfiguration(const btDiscreteDynamicsWorld *p_world, const btDefaultCollisionConstructionInfo &p_info) :
		btSoftBodyRigidBodyCollisionConfiguration(p_info) {
	ray_world_create_func = new_create_func<TanduRayWorldAlgorithm::CreateFunc>(p_world);
	swapped_ray_world_create_func = new_create_func<TanduRayWorldAlgorithm::SwappedCreateFunc>(p_world);
}

TanduSoftCollisionConfiguration::~TanduSoftCollisionConfiguration() {
	delete_create_func(ray_world_create_func);
	delete_create_func(swapped_ray_world_create_func);
}

btCollisionAlgorithmCreateFunc *TanduSoftCollisionConfiguration::getCollisionAlgorithmCreateFunc(int p_shape_type_0, int p_shape_type_1) {
	btCollisionAlgorithmCreateFunc *func = ray_choice(p_shape_type_0, p_shape_type_1, m_emptyCreateFunc, ray_world_create_func, swapped_ray_world_create_func);
	return func ? func : btSoftBodyRigidBodyCollisionConfiguration::getCollisionAlgorithmCreateFunc(p_shape_type_0, p_shape_type_1);
}

btCollisionAlgorithmCreateFunc *TanduSoftCollisionConfiguration::getClosestPointsAlgorithmCreateFunc(int p_shape_type_0, int p_shape_type_1) {
	btCollisionAlgorithmCreateFunc *func = ray_choice(p_shape_type_0, p_shape_type_1, m_emptyCreateFunc, ray_world_create_func, swapped_ray_world_create_func);
	return func ? func : btDefaultCollisionConfiguration::getClosestPointsAlgorithmCreateFunc(p_shape_type_0, p_shape_type_1);
}
