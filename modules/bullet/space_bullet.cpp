#include "modules/bullet/space_bullet.h"

#include "core/os/memory.h"
#include "core/project_settings.h"
#include "core/ustring.h"
#include "modules/bullet/area_bullet.h"
#include "modules/bullet/bullet_physics_direct_space_state.h"
#include "modules/bullet/bullet_types_converter.h"
#include "modules/bullet/rigid_body_bullet.h"
#include "modules/bullet/tandu_collision_configuration.h"
#include "modules/bullet/tandu_collision_dispatcher.h"
#include "modules/bullet/tandu_filter_callback.h"
#include "modules/bullet/tandu_result_callbacks.h"

#include <BulletCollision/BroadphaseCollision/btCollisionAlgorithm.h>
#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <BulletCollision/CollisionShapes/btCollisionShape.h>
#include <BulletCollision/CollisionShapes/btConvexShape.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>
#include <BulletDynamics/ConstraintSolver/btSequentialImpulseConstraintSolver.h>
#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <BulletSoftBody/btSoftRigidDynamicsWorld.h>

#include <new>

// Pools of Bullet's collision configuration: contact manifolds and pair
// algorithms kept ready, so the first steps of a busy scene do not allocate.
static const int DEFAULT_MANIFOLD_POOL_SIZE = 4096;
static const int DEFAULT_ALGORITHM_POOL_SIZE = 4096;
// Where the GJK distance between an area's shape and another's starts.
static const btScalar GJK_START_DISTANCE = 1e18;

static btScalar calculateTanduCombinedRestitution(const btCollisionObject *p_body0, const btCollisionObject *p_body1) {
	return CLAMP(p_body0->getRestitution() + p_body1->getRestitution(), 0, 1);
}

static btScalar calculateTanduCombinedFriction(const btCollisionObject *p_body0, const btCollisionObject *p_body1) {
	return ABS(MIN(p_body0->getFriction(), p_body1->getFriction()));
}

static bool tanduContactAddedCallback(btManifoldPoint &cp, const btCollisionObjectWrapper *p_colObj0Wrap, int p_partId0, int p_index0, const btCollisionObjectWrapper *p_colObj1Wrap, int p_partId1, int p_index1) {
	(void)p_partId0;
	(void)p_index0;
	if (!p_colObj1Wrap->getCollisionObject()->getCollisionShape()->isCompound()) {
		btAdjustInternalEdgeContacts(cp, p_colObj1Wrap, p_colObj0Wrap, p_partId1, p_index1);
	}
	return true;
}

SpaceBullet::SpaceBullet() {
	create_empty_world(GLOBAL_DEF("physics/3d/active_soft_world", true));
	direct_access = memnew(BulletPhysicsDirectSpaceState(this));
}

SpaceBullet::~SpaceBullet() {
	memdelete(direct_access);
	destroy_world();
}

void SpaceBullet::flush_queries() {
	const btCollisionObjectArray &colObjs = dynamicsWorld->getCollisionObjectArray();
	for (int i = colObjs.size() - 1; 0 <= i; --i) {
		static_cast<CollisionObjectBullet *>(colObjs[i]->getUserPointer())->dispatch_callbacks();
	}
}

void SpaceBullet::step(real_t p_delta_time) {
	delta_time = p_delta_time;
	// No sub-steps: Bullet takes exactly one internal step of this length.
	dynamicsWorld->stepSimulation(p_delta_time, 0, 0);
}

void SpaceBullet::set_param(PhysicsServer::AreaParameter p_param, const Variant &p_value) {
	switch (p_param) {
		case PhysicsServer::AREA_PARAM_GRAVITY: {
			const real_t magnitude = p_value;
			FAIL_IF(!is_finite_bt(magnitude));
			gravityMagnitude = magnitude;
			update_gravity();
		} break;
		case PhysicsServer::AREA_PARAM_GRAVITY_VECTOR: {
			const Vector3 direction = p_value;
			FAIL_IF(!is_finite_bt(direction));
			gravityDirection = direction;
			update_gravity();
		} break;
		case PhysicsServer::AREA_PARAM_GRAVITY_IS_POINT:
		case PhysicsServer::AREA_PARAM_GRAVITY_DISTANCE_SCALE:
		case PhysicsServer::AREA_PARAM_GRAVITY_POINT_ATTENUATION:
		case PhysicsServer::AREA_PARAM_LINEAR_DAMP:
		case PhysicsServer::AREA_PARAM_ANGULAR_DAMP:
		case PhysicsServer::AREA_PARAM_PRIORITY:
			break; // a space has none of these
		default:
			REPORT_WARNING("This set parameter (" + itos(p_param) + ") is ignored, the SpaceBullet doesn't support it.");
			break;
	}
}

Variant SpaceBullet::get_param(PhysicsServer::AreaParameter p_param) const {
	switch (p_param) {
		case PhysicsServer::AREA_PARAM_GRAVITY:
			return gravityMagnitude;
		case PhysicsServer::AREA_PARAM_GRAVITY_VECTOR:
			return gravityDirection;
		case PhysicsServer::AREA_PARAM_GRAVITY_IS_POINT:
			return false;
		case PhysicsServer::AREA_PARAM_GRAVITY_DISTANCE_SCALE:
		case PhysicsServer::AREA_PARAM_GRAVITY_POINT_ATTENUATION:
		case PhysicsServer::AREA_PARAM_LINEAR_DAMP:
		case PhysicsServer::AREA_PARAM_ANGULAR_DAMP:
		case PhysicsServer::AREA_PARAM_PRIORITY:
			return 0;
		default:
			REPORT_WARNING("This get parameter (" + itos(p_param) + ") is ignored, the SpaceBullet doesn't support it.");
			return Variant();
	}
}

void SpaceBullet::set_param(PhysicsServer::SpaceParameter p_param, real_t p_value) {
	(void)p_value;
	REPORT_WARNING("This set parameter (" + itos(p_param) + ") is ignored, the SpaceBullet doesn't support it.");
}

real_t SpaceBullet::get_param(PhysicsServer::SpaceParameter p_param) const {
	REPORT_WARNING("The SpaceBullet  doesn't support this get parameter (" + itos(p_param) + "), 0 is returned.");
	return 0.f;
}

void SpaceBullet::add_area(AreaBullet *p_area) {
	areas.push_back(p_area);
	dynamicsWorld->addCollisionObject(p_area->get_bt_ghost(), int(p_area->get_collision_layer()), int(p_area->get_collision_mask()));
}

void SpaceBullet::remove_area(AreaBullet *p_area) {
	const int index = areas.find(p_area);
	if (index != -1) {
		areas.remove(index);
	}
	dynamicsWorld->removeCollisionObject(p_area->get_bt_ghost());
}

void SpaceBullet::reload_collision_filters(AreaBullet *p_area) {
	btGhostObject *ghost_object = p_area->get_bt_ghost();
	dynamicsWorld->removeCollisionObject(ghost_object);
	dynamicsWorld->addCollisionObject(ghost_object, int(p_area->get_collision_layer()), int(p_area->get_collision_mask()));
}

void SpaceBullet::add_rigid_body(RigidBodyBullet *p_body) {
	if (p_body->is_static_object()) {
		dynamicsWorld->addCollisionObject(p_body->get_bt_rigid_body(), int(p_body->get_collision_layer()), int(p_body->get_collision_mask()));
	} else {
		dynamicsWorld->addRigidBody(p_body->get_bt_rigid_body(), int(p_body->get_collision_layer()), int(p_body->get_collision_mask()));
		p_body->scratch_space_override_modificator();
	}
}

void SpaceBullet::remove_rigid_body(RigidBodyBullet *p_body) {
	if (p_body->is_static_object()) {
		dynamicsWorld->removeCollisionObject(p_body->get_bt_rigid_body());
	} else {
		dynamicsWorld->removeRigidBody(p_body->get_bt_rigid_body());
	}
}

void SpaceBullet::reload_collision_filters(RigidBodyBullet *p_body) {
	remove_rigid_body(p_body);
	add_rigid_body(p_body);
}

int SpaceBullet::get_num_collision_objects() const {
	return dynamicsWorld->getNumCollisionObjects();
}

void SpaceBullet::remove_all_collision_objects() {
	for (int i = dynamicsWorld->getNumCollisionObjects() - 1; 0 <= i; --i) {
		btCollisionObject *btObj = dynamicsWorld->getCollisionObjectArray()[i];
		CollisionObjectBullet *colObj = static_cast<CollisionObjectBullet *>(btObj->getUserPointer());
		colObj->set_space(nullptr);
	}
}

void SpaceBullet::onBulletPreTickCallback(btDynamicsWorld *p_dynamicsWorld, btScalar p_timeStep) {
	(void)p_timeStep;
	static_cast<SpaceBullet *>(p_dynamicsWorld->getWorldUserInfo())->flush_queries();
}

void SpaceBullet::onBulletTickCallback(btDynamicsWorld *p_dynamicsWorld, btScalar p_timeStep) {
	(void)p_timeStep;
	const btCollisionObjectArray &colObjs = p_dynamicsWorld->getCollisionObjectArray();
	for (int i = colObjs.size() - 1; 0 <= i; --i) {
		static_cast<CollisionObjectBullet *>(colObjs[i]->getUserPointer())->on_collision_checker_start();
	}
	SpaceBullet *sb = static_cast<SpaceBullet *>(p_dynamicsWorld->getWorldUserInfo());
	sb->check_ghost_overlaps();
	sb->check_body_collision();
	for (int i = colObjs.size() - 1; 0 <= i; --i) {
		static_cast<CollisionObjectBullet *>(colObjs[i]->getUserPointer())->on_collision_checker_end();
	}
}

void SpaceBullet::create_empty_world(bool p_create_soft_world) {
	gjk_epa_pen_solver = new btGjkEpaPenetrationDepthSolver;
	gjk_simplex_solver = new btVoronoiSimplexSolver;

	// The configuration is built first but must know the world's final
	// address for the ray algorithm: take the memory now, construct later.
	void *world_mem;
	if (p_create_soft_world) {
		world_mem = btAlignedAlloc(sizeof(btSoftRigidDynamicsWorld), 16);
	} else {
		world_mem = btAlignedAlloc(sizeof(btDiscreteDynamicsWorld), 16);
	}

	btDefaultCollisionConstructionInfo info;
	info.m_persistentManifoldPool = nullptr;
	info.m_collisionAlgorithmPool = nullptr;
	info.m_defaultMaxPersistentManifoldPoolSize = DEFAULT_MANIFOLD_POOL_SIZE;
	info.m_defaultMaxCollisionAlgorithmPoolSize = DEFAULT_ALGORITHM_POOL_SIZE;
	info.m_customCollisionAlgorithmMaxElementSize = 0;
	info.m_useEpaPenetrationAlgorithm = 1;

	if (p_create_soft_world) {
		collisionConfiguration = new TanduSoftCollisionConfiguration(static_cast<btDiscreteDynamicsWorld *>(world_mem), info);
	} else {
		collisionConfiguration = new TanduCollisionConfiguration(static_cast<btDiscreteDynamicsWorld *>(world_mem), info);
	}

	dispatcher = new TanduCollisionDispatcher(collisionConfiguration);
	broadphase = new btDbvtBroadphase;
	solver = new btSequentialImpulseConstraintSolver;

	if (p_create_soft_world) {
		dynamicsWorld = new (world_mem) btSoftRigidDynamicsWorld(dispatcher, broadphase, solver, collisionConfiguration);
		soft_body_world_info = new btSoftBodyWorldInfo;
	} else {
		dynamicsWorld = new (world_mem) btDiscreteDynamicsWorld(dispatcher, broadphase, solver, collisionConfiguration);
	}

	ghostPairCallback = new btGhostPairCallback();
	tanduFilterCallback = new TanduFilterCallback();

	gCalculateCombinedRestitutionCallback = &calculateTanduCombinedRestitution;
	gCalculateCombinedFrictionCallback = &calculateTanduCombinedFriction;
	gContactAddedCallback = &tanduContactAddedCallback;

	dynamicsWorld->setWorldUserInfo(this);
	dynamicsWorld->setInternalTickCallback(onBulletPreTickCallback, this, true);
	dynamicsWorld->setInternalTickCallback(onBulletTickCallback, this, false);
	dynamicsWorld->getBroadphase()->getOverlappingPairCache()->setInternalGhostPairCallback(ghostPairCallback);
	dynamicsWorld->getPairCache()->setOverlapFilterCallback(tanduFilterCallback);

	if (soft_body_world_info) {
		soft_body_world_info->m_broadphase = broadphase;
		soft_body_world_info->m_dispatcher = dispatcher;
		soft_body_world_info->m_sparsesdf.Initialize();
	}

	update_gravity();
}

void SpaceBullet::destroy_world() {
	dynamicsWorld->getPairCache()->setInternalGhostPairCallback(nullptr);
	dynamicsWorld->getPairCache()->setOverlapFilterCallback(nullptr);

	delete ghostPairCallback;
	ghostPairCallback = nullptr;
	delete tanduFilterCallback;
	tanduFilterCallback = nullptr;

	dynamicsWorld->~btDiscreteDynamicsWorld();
	btAlignedFree(dynamicsWorld);
	dynamicsWorld = nullptr;

	delete solver;
	solver = nullptr;
	delete broadphase;
	broadphase = nullptr;
	delete dispatcher;
	dispatcher = nullptr;
	delete collisionConfiguration;
	collisionConfiguration = nullptr;
	if (soft_body_world_info) {
		soft_body_world_info->m_sparsesdf.Reset();
		delete soft_body_world_info;
		soft_body_world_info = nullptr;
	}
	delete gjk_simplex_solver;
	gjk_simplex_solver = nullptr;
	delete gjk_epa_pen_solver;
	gjk_epa_pen_solver = nullptr;
}

void SpaceBullet::update_gravity() {
	btVector3 btGravity;
	T_TO_B(gravityDirection * gravityMagnitude, btGravity);
	// Rigid bodies set their own gravity from the space and their areas.
	dynamicsWorld->setGravity(btVector3(0, 0, 0));
	if (soft_body_world_info) {
		soft_body_world_info->m_gravity = btGravity;
	}
}

// Bullet's shape types: below 20 convex, 21 to 29 concave, 31 compound.
static bool is_convex_type(int p_type) {
	return p_type < CONCAVE_SHAPES_START_HERE;
}

static bool is_concave_type(int p_type) {
	return p_type > CONCAVE_SHAPES_START_HERE && p_type < CONCAVE_SHAPES_END_HERE;
}

void SpaceBullet::check_ghost_overlaps() {
	for (int area_idx = areas.size() - 1; 0 <= area_idx; --area_idx) {
		AreaBullet *area = areas[area_idx];
		if (!area->is_monitoring()) {
			continue;
		}
		const btVector3 area_scale(area->get_bt_body_scale());

		Vector<AreaBullet::OverlappingObjectData> &overlaps = area->get_overlapping_objects();
		for (int i = 0; i < overlaps.size(); i++) {
			if (overlaps[i].state != AreaBullet::OVERLAP_STATE_ENTER) {
				overlaps.write_proxy[i].state = AreaBullet::OVERLAP_STATE_DIRTY;
			}
		}

		btAlignedObjectArray<btCollisionObject *> ghostOverlaps = area->get_bt_ghost()->getOverlappingPairs();
		for (int i = ghostOverlaps.size() - 1; 0 <= i; --i) {
			btCollisionObject *overlapped_bt_co = ghostOverlaps[i];
			CollisionObjectBullet *otherObject = static_cast<CollisionObjectBullet *>(overlapped_bt_co->getUserPointer());
			const btVector3 other_body_scale(otherObject->get_bt_body_scale());

			bool hasOverlap = false;
			if (!area->is_transform_changed_flag() && !otherObject->is_transform_changed_flag()) {
				// Neither moved: the last answer stands.
				hasOverlap = -1 != area->find_overlapping_object(otherObject);
				if (!hasOverlap) {
					continue;
				}
			} else {
				if (overlapped_bt_co->getUserIndex() == CollisionObjectBullet::TYPE_AREA) {
					if (!static_cast<AreaBullet *>(otherObject)->is_monitorable()) {
						continue;
					}
				} else if (overlapped_bt_co->getUserIndex() != CollisionObjectBullet::TYPE_RIGID_BODY) {
					continue;
				}
				RigidCollisionObjectBullet *other = static_cast<RigidCollisionObjectBullet *>(otherObject);

				for (int our_shape_id = area->get_shape_count() - 1; 0 <= our_shape_id && !hasOverlap; --our_shape_id) {
					btCollisionShape *area_shape = area->get_bt_shape(our_shape_id);
					if (!area_shape || !is_convex_type(area_shape->getShapeType())) {
						continue;
					}
					btTransform area_shape_treansform(area->get_bt_shape_transform(our_shape_id));
					area_shape_treansform.getOrigin() *= area_scale;
					btGjkPairDetector::ClosestPointInput gjk_input;
					gjk_input.m_transformA = area->get_transform__bullet() * area_shape_treansform;

					for (int other_shape_id = other->get_shape_count() - 1; 0 <= other_shape_id; --other_shape_id) {
						btCollisionShape *other_shape = other->get_bt_shape(other_shape_id);
						if (!other_shape || is_concave_type(other_shape->getShapeType())) {
							continue;
						}
						btTransform other_shape_transform(other->get_bt_shape_transform(other_shape_id));
						other_shape_transform.getOrigin() *= other_body_scale;
						gjk_input.m_transformB = other->get_transform__bullet() * other_shape_transform;

						if (is_convex_type(other_shape->getShapeType())) {
							btPointCollector result;
							btGjkPairDetector gjk_pair_detector(static_cast<btConvexShape *>(area_shape), static_cast<btConvexShape *>(other_shape), gjk_simplex_solver, gjk_epa_pen_solver);
							gjk_input.m_maximumDistanceSquared = GJK_START_DISTANCE;
							gjk_pair_detector.getClosestPoints(gjk_input, result, nullptr);
							if (0 >= result.m_distance) {
								hasOverlap = true;
								break;
							}
						} else {
							btCollisionObjectWrapper obA(nullptr, area_shape, area->get_bt_ghost(), gjk_input.m_transformA, -1, our_shape_id);
							btCollisionObjectWrapper obB(nullptr, other_shape, other->get_bt_collision_object(), gjk_input.m_transformB, -1, other_shape_id);
							btCollisionAlgorithm *algorithm = dispatcher->findAlgorithm(&obA, &obB, nullptr, BT_CONTACT_POINT_ALGORITHMS);
							if (!algorithm) {
								continue;
							}
							TanduDeepPenetrationContactResultCallback contactPointResult(&obA, &obB);
							algorithm->processCollision(&obA, &obB, dynamicsWorld->getDispatchInfo(), &contactPointResult);
							algorithm->~btCollisionAlgorithm();
							dispatcher->freeCollisionAlgorithm(algorithm);
							if (contactPointResult.hasHit()) {
								hasOverlap = true;
								break;
							}
						}
					}
				}
				if (!hasOverlap) {
					continue;
				}
			}

			const int index = area->find_overlapping_object(otherObject);
			if (-1 == index) {
				area->add_overlap(otherObject);
			} else {
				area->put_overlap_as_inside(index);
			}
		}

		// Whatever the check did not confirm has left.
		for (int i = area->get_overlapping_objects().size() - 1; 0 <= i; --i) {
			if (area->get_overlapping_objects()[i].state == AreaBullet::OVERLAP_STATE_DIRTY) {
				area->put_overlap_as_exit(i);
			}
		}
	}
}

void SpaceBullet::check_body_collision() {
	const int numManifolds = dynamicsWorld->getDispatcher()->getNumManifolds();
	for (int i = 0; i < numManifolds; ++i) {
		btPersistentManifold *contactManifold = dynamicsWorld->getDispatcher()->getManifoldByIndexInternal(i);
		const btCollisionObject *obA = contactManifold->getBody0();
		const btCollisionObject *obB = contactManifold->getBody1();
		if (CollisionObjectBullet::TYPE_RIGID_BODY != obA->getUserIndex() || CollisionObjectBullet::TYPE_RIGID_BODY != obB->getUserIndex()) {
			continue;
		}
		RigidBodyBullet *bodyA = static_cast<RigidBodyBullet *>(obA->getUserPointer());
		RigidBodyBullet *bodyB = static_cast<RigidBodyBullet *>(obB->getUserPointer());
		if (!bodyA->can_add_collision() && !bodyB->can_add_collision()) {
			continue;
		}
		const int numContacts = contactManifold->getNumContacts();
		if (!numContacts) {
			continue;
		}
		// Only the first point of a manifold is reported.
		const btManifoldPoint &pt = contactManifold->getContactPoint(0);
		if (!(pt.getDistance() <= 0.0 || bodyA->was_colliding(bodyB) || bodyB->was_colliding(bodyA))) {
			continue;
		}
		Vector3 collisionWorldPosition;
		Vector3 collisionLocalPosition;
		Vector3 normalOnB;
		const real_t appliedImpulse = pt.m_appliedImpulse;
		B_TO_T(pt.m_normalWorldOnB, normalOnB);

		if (bodyA->can_add_collision()) {
			B_TO_T(pt.getPositionWorldOnB(), collisionWorldPosition);
			B_TO_T(pt.getPositionWorldOnB() - contactManifold->getBody1()->getWorldTransform().getOrigin(), collisionLocalPosition);
			bodyA->add_collision_object(bodyB, collisionWorldPosition, collisionLocalPosition, normalOnB, appliedImpulse, pt.m_index1, pt.m_index0);
		}
		if (bodyB->can_add_collision()) {
			B_TO_T(pt.getPositionWorldOnA(), collisionWorldPosition);
			B_TO_T(pt.getPositionWorldOnA() - contactManifold->getBody0()->getWorldTransform().getOrigin(), collisionLocalPosition);
			bodyB->add_collision_object(bodyA, collisionWorldPosition, collisionLocalPosition, normalOnB * -1, appliedImpulse * -1, pt.m_index0, pt.m_index1);
		}
	}
}
