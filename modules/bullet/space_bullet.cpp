#include "modules/bullet/space_bullet.h"

#include <cmath>

#include "core/os/memory.h"
#include "core/project_settings.h"
#include "core/ustring.h"
#include "modules/bullet/area_bullet.h"
#include "modules/bullet/bullet_physics_direct_space_state.h"
#include "modules/bullet/bullet_types_converter.h"
#include "modules/bullet/constraint_bullet.h"
#include "modules/bullet/rigid_body_bullet.h"
#include "modules/bullet/soft_body_bullet.h"
#include "modules/bullet/tandu_collision_configuration.h"
#include "modules/bullet/tandu_collision_dispatcher.h"
#include "modules/bullet/tandu_dynamics_world.h"
#include "modules/bullet/tandu_filter_callback.h"
#include "modules/bullet/proxy_pair_list_cache.h"
#include "modules/bullet/tandu_result_callbacks.h"

#include <BulletCollision/BroadphaseCollision/btCollisionAlgorithm.h>
#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <BulletCollision/CollisionShapes/btCollisionShape.h>
#include <BulletCollision/CollisionShapes/btCompoundShape.h>
#include <BulletCollision/CollisionShapes/btConvexShape.h>
#include <BulletCollision/CollisionShapes/btStaticPlaneShape.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>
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
static const btScalar SPACE_GJK_START_DISTANCE = 1e18;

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

int SpaceBullet::quiet_rebuilds = 0;

SpaceBullet::SpaceBullet() {
	use_soft_world = GLOBAL_DEF("physics/3d/active_soft_world", true);
	direct_access = memnew(BulletPhysicsDirectSpaceState(this));
}

SpaceBullet::~SpaceBullet() {
	// Joints outlive the space they were in: they leave the world and keep
	// no pointer to it.
	while (constraints.size()) {
		remove_constraint(constraints[constraints.size() - 1]);
	}
	memdelete(direct_access);
	destroy_world();
}

void SpaceBullet::flush_queries() {
	if (!dynamicsWorld || dispatching) {
		return;
	}
	// A handler may free or move any object here, the one whose turn it is
	// included: the turns come from a copy of the list, and an object that
	// left the space on the way is passed over.
	const btCollisionObjectArray &colObjs = dynamicsWorld->getCollisionObjectArray();
	FAIL_IF(dispatch_turns.resize(colObjs.size()) != OK);
	for (int i = 0; i < colObjs.size(); i++) {
		dispatch_turns.ptrw()[i] = static_cast<CollisionObjectBullet *>(colObjs[colObjs.size() - 1 - i]->getUserPointer());
	}
	dispatching = true;
	for (int i = 0; i < dispatch_turns.size(); i++) {
		if (!left_in_dispatch.has(dispatch_turns[i])) {
			dispatch_turns[i]->dispatch_callbacks();
		}
	}
	dispatching = false;
	left_in_dispatch.clear();
}

void SpaceBullet::_left(const CollisionObjectBullet *p_object) {
	if (dispatching) {
		left_in_dispatch.insert(p_object);
	}
}

void SpaceBullet::_came(const CollisionObjectBullet *p_object) {
	if (dispatching) {
		left_in_dispatch.erase(p_object);
	}
}

void SpaceBullet::step(real_t p_delta_time) {
	delta_time = p_delta_time;
	if (!dynamicsWorld) {
		// Nothing was ever placed here: an empty world's step does nothing.
		return;
	}
	_let_in();
	// No sub-steps: Bullet takes exactly one internal step of this length.
	stepping = true;
	steps_taken++;
	_remember_soft_step_start();
	dynamicsWorld->stepSimulation(p_delta_time, 0, 0);
	_stop_runaway_soft_bodies();
	stepping = false;
}

void SpaceBullet::_remember_soft_step_start() {
	soft_step_start_nodes.clear();
	if (!use_soft_world) {
		return;
	}
	btSoftBodyArray &bodies = static_cast<btSoftRigidDynamicsWorld *>(dynamicsWorld)->getSoftBodyArray();
	for (int i = 0; i < bodies.size(); i++) {
		const btSoftBody::tNodeArray &nodes = bodies[i]->m_nodes;
		for (int n = 0; n < nodes.size(); n++) {
			soft_step_start_nodes.push_back(nodes[n].m_x);
		}
	}
}

void SpaceBullet::_default_gravity_changed() {
	if (!dynamicsWorld) {
		return;
	}
	// Every body takes it, the sleeping ones too: they wake to fall anew.
	btAlignedObjectArray<btRigidBody *> &bodies = dynamicsWorld->getNonStaticRigidBodies();
	for (int i = 0; i < bodies.size(); i++) {
		if (bodies[i]->getUserIndex() == CollisionObjectBullet::TYPE_RIGID_BODY) {
			static_cast<RigidBodyBullet *>(bodies[i]->getUserPointer())->scratch_space_override_modificator();
		}
		bodies[i]->activate();
	}
}

void SpaceBullet::set_param(PhysicsServer::AreaParameter p_param, const Variant &p_value) {
	switch (p_param) {
		case PhysicsServer::AREA_PARAM_GRAVITY: {
			const real_t magnitude = p_value;
			FAIL_IF(!is_finite_bt(magnitude));
			if (magnitude != gravityMagnitude) {
				gravityMagnitude = magnitude;
				update_gravity();
				_default_gravity_changed();
			}
		} break;
		case PhysicsServer::AREA_PARAM_GRAVITY_VECTOR: {
			const Vector3 direction = p_value;
			FAIL_IF(!is_finite_bt(direction));
			if (direction != gravityDirection) {
				gravityDirection = direction;
				update_gravity();
				_default_gravity_changed();
			}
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
	_came(p_area);
	areas.push_back(p_area);
	_world()->addCollisionObject(p_area->get_bt_ghost(), int(p_area->get_collision_layer()), int(p_area->get_collision_mask()));
}

void SpaceBullet::remove_area(AreaBullet *p_area) {
	_left(p_area);
	const int index = areas.find(p_area);
	if (index != -1) {
		areas.remove(index);
	}
	_world()->removeCollisionObject(p_area->get_bt_ghost());
}

void SpaceBullet::reload_collision_filters(AreaBullet *p_area) {
	btGhostObject *ghost_object = p_area->get_bt_ghost();
	_world()->removeCollisionObject(ghost_object);
	_world()->addCollisionObject(ghost_object, int(p_area->get_collision_layer()), int(p_area->get_collision_mask()));
}

void SpaceBullet::come_in(RigidBodyBullet *p_body) {
	_came(p_body);
	// The world is made now, as for any object placed.
	_world();
	p_body->set_entered_at_step(steps_taken);
	// Whether it wakes what it meets is told by how it came: a body put to
	// sleep after it came in stays asleep where it enters.
	const bool wakes = !p_body->is_awake_and_moving();
	if (stepping) {
		// A handler's body takes part in the step under way, as it would
		// have in the world.
		_enter_world(p_body, wakes);
		return;
	}
	if (p_body->get_entering_index() == -1) {
		p_body->set_entering_index(entering.size());
		p_body->set_entry_wakes(wakes);
		entering.push_back(p_body);
	}
}

bool SpaceBullet::is_entering(const RigidBodyBullet *p_body) const {
	const int index = p_body->get_entering_index();
	return index != -1 && index < entering.size() && entering[index] == p_body;
}

void SpaceBullet::_wake_where_bodies_left() {
	// A wake only marks bodies awake: nothing calls out while the list is
	// read. Emptied keeping its memory, for the next level's teardown.
	for (int i = 0; i + 1 < left_bounds.size(); i += 2) {
		wake_bodies_in(left_bounds[i], left_bounds[i + 1]);
	}
	left_bounds.resize(0);
}

void SpaceBullet::_let_in() {
	// The wakes of bodies gone before those that came: as when each woke
	// its neighbours as it left.
	wake_where_bodies_left();
	if (entering.empty()) {
		return;
	}
	for (int i = 0; i < entering.size(); i++) {
		entering[i]->set_entering_index(-1);
	}
	// Taken first: nothing an entry does brings another body in.
	const Vector<RigidBodyBullet *> bodies = entering;
	entering.clear();
	for (int i = 0; i < bodies.size(); i++) {
		_enter_world(bodies[i], bodies[i]->get_entry_wakes());
	}
}

void SpaceBullet::add_rigid_body(RigidBodyBullet *p_body) {
	_came(p_body);
	if (is_entering(p_body)) {
		// It enters as it is at its turn.
		return;
	}
	_enter_world(p_body, !p_body->is_awake_and_moving());
}

void SpaceBullet::_enter_world(RigidBodyBullet *p_body, bool p_wake) {
	// Not there when the bodies gone before it left: none of them wakes it.
	wake_where_bodies_left();
	btRigidBody *bt_body = p_body->get_bt_rigid_body();
	if (p_body->is_static_object()) {
		_world()->addCollisionObject(bt_body, int(p_body->get_collision_layer()), int(p_body->get_collision_mask()));
	} else {
		// The world gives each body it takes its own gravity, zero here; a
		// body asleep works out its own only once it wakes, and keeps the one
		// it had until then.
		const btVector3 gravity = bt_body->getGravity();
		_world()->addRigidBody(bt_body, int(p_body->get_collision_layer()), int(p_body->get_collision_mask()));
		bt_body->setGravity(gravity);
		p_body->scratch_space_override_modificator();
	}
	p_body->set_entered_at_step(steps_taken);
	// Every change of a body's shapes, mode or filters takes it out of the
	// world and back: what it may touch now wakes. A moving body wakes what
	// it meets by itself, as Bullet looks at every pair with one awake body
	// in it; a level's bodies entering one after another at the origin
	// would each wake all the others there.
	if (!quiet_rebuilds && p_wake) {
		wake_bodies_touching(bt_body);
	}
}

void SpaceBullet::remove_rigid_body(RigidBodyBullet *p_body, bool p_leaving) {
	_left(p_body);
	if (is_entering(p_body)) {
		// Never in the world: it leaves the queue, the last taking its turn.
		const int index = p_body->get_entering_index();
		const int last = entering.size() - 1;
		if (index != last) {
			entering.write_proxy[index] = entering[last];
			entering[index]->set_entering_index(index);
		}
		entering.remove(last);
		p_body->set_entering_index(-1);
		return;
	}
	// What it touched wakes. A body that has not been through a step since
	// it entered holds nothing up yet (what it met on entering was woken
	// then), which spares bodies freed or placed in the frame they came.
	if (quiet_rebuilds || p_body->get_entered_at_step() == steps_taken) {
		// Woken by nothing of its own, it still is by those gone before it.
		wake_where_bodies_left();
	} else {
		btRigidBody *bt_body = p_body->get_bt_rigid_body();
		const btBroadphaseProxy *proxy = bt_body->getBroadphaseHandle();
		if (p_leaving && proxy) {
			// It is among what its bounds meet: it wakes now, the others
			// before anything can tell.
			bt_body->activate();
			left_bounds.push_back(proxy->m_aabbMin);
			left_bounds.push_back(proxy->m_aabbMax);
			if (left_bounds.size() >= LEFT_BOUNDS_MAX) {
				_wake_where_bodies_left();
			}
		} else {
			wake_bodies_touching(bt_body);
		}
	}
	if (p_body->is_static_object()) {
		_world()->removeCollisionObject(p_body->get_bt_rigid_body());
	} else {
		_world()->removeRigidBody(p_body->get_bt_rigid_body());
	}
}

void SpaceBullet::reload_collision_filters(RigidBodyBullet *p_body) {
	if (is_entering(p_body)) {
		return; // it enters with the filters it has then
	}
	// Filters set to what they hold still take the body out and back, but
	// change no contact: nothing wakes for them.
	const btBroadphaseProxy *proxy = p_body->get_bt_rigid_body()->getBroadphaseHandle();
	const bool same = proxy && proxy->m_collisionFilterGroup == int(p_body->get_collision_layer()) && proxy->m_collisionFilterMask == int(p_body->get_collision_mask());
	const QuietRebuild quiet(same);
	remove_rigid_body(p_body);
	add_rigid_body(p_body);
}

// Contacts are only made between bodies in the world, and a body taken out
// of it drops its own, so the lists of the space's reporting bodies are all
// that can name p_body: a removal costs a pass over those, not over every
// body (a level of thousands freed at once).
void SpaceBullet::forget_contacts_with(RigidBodyBullet *p_body) {
	p_body->clear_collisions();
	for (int i = 0; i < reporting_bodies.size(); i++) {
		RigidBodyBullet *other = reporting_bodies[i];
		if (other != p_body) {
			other->drop_collisions_with(p_body);
		}
	}
}

void SpaceBullet::add_reporting_body(RigidBodyBullet *p_body) {
	if (p_body->get_reporting_index() != -1) {
		return;
	}
	p_body->set_reporting_index(reporting_bodies.size());
	reporting_bodies.push_back(p_body);
}

void SpaceBullet::remove_reporting_body(RigidBodyBullet *p_body) {
	const int index = p_body->get_reporting_index();
	if (index == -1) {
		return;
	}
	// The last takes its place.
	const int last = reporting_bodies.size() - 1;
	if (index != last) {
		reporting_bodies.write_proxy[index] = reporting_bodies[last];
		reporting_bodies[index]->set_reporting_index(index);
	}
	reporting_bodies.remove(last);
	p_body->set_reporting_index(-1);
}

namespace {

// Wakes the bodies the broad phase finds; areas have no sleep, and static
// and kinematic bodies are left as they are by Bullet's activate.
struct WakeBodiesCallback : public btBroadphaseAabbCallback {
	bool process(const btBroadphaseProxy *p_proxy) override {
		const btCollisionObject *object = static_cast<const btCollisionObject *>(p_proxy->m_clientObject);
		const int type = object->getUserIndex();
		if (type == CollisionObjectBullet::TYPE_RIGID_BODY || type == CollisionObjectBullet::TYPE_SOFT_BODY) {
			// Also resets the time it has been still: woken, it does not fall
			// asleep again at its next step.
			object->activate();
		}
		return true;
	}
};

} // namespace

void SpaceBullet::wake_bodies_in(const btVector3 &p_min, const btVector3 &p_max) {
	if (!dynamicsWorld) {
		return;
	}
	WakeBodiesCallback callback;
	broadphase->aabbTest(p_min, p_max, callback);
}

void SpaceBullet::wake_bodies_touching(const btCollisionObject *p_object) {
	const btBroadphaseProxy *proxy = p_object->getBroadphaseHandle();
	if (proxy) {
		wake_bodies_in(proxy->m_aabbMin, proxy->m_aabbMax);
	}
}

void SpaceBullet::wake_bodies_touching(const btCollisionObject *p_object, const btTransform &p_transform) {
	const btCollisionShape *shape = p_object->getCollisionShape();
	if (!shape) {
		return;
	}
	btVector3 aabb_min;
	btVector3 aabb_max;
	shape->getAabb(p_transform, aabb_min, aabb_max);
	// As the world grows an object's bounds: contacts start this far apart.
	const btVector3 threshold(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
	wake_bodies_in(aabb_min - threshold, aabb_max + threshold);
}

void SpaceBullet::add_soft_body(SoftBodyBullet *p_body) {
	wake_where_bodies_left();
	_came(p_body);
	if (soft_bodies.find(p_body) == -1) {
		soft_bodies.push_back(p_body);
	}
	if (!is_using_soft_world()) {
		REPORT_ERROR("This soft body can't be added to non soft world");
		return;
	}
	btSoftBody *bt_body = p_body->get_bt_soft_body();
	if (bt_body) {
		btSoftRigidDynamicsWorld *world = static_cast<btSoftRigidDynamicsWorld *>(_world());
		bt_body->m_worldInfo = soft_body_world_info;
		world->addSoftBody(bt_body, int(p_body->get_collision_layer()), int(p_body->get_collision_mask()));
	}
}

void SpaceBullet::forget_soft_body(SoftBodyBullet *p_body) {
	soft_bodies.erase(p_body);
}

void SpaceBullet::remove_soft_body(SoftBodyBullet *p_body) {
	wake_where_bodies_left();
	_left(p_body);
	btSoftBody *bt_body = p_body->get_bt_soft_body();
	if (is_using_soft_world() && bt_body) {
		static_cast<btSoftRigidDynamicsWorld *>(_world())->removeSoftBody(bt_body);
		bt_body->m_worldInfo = nullptr;
	}
}

void SpaceBullet::reload_collision_filters(SoftBodyBullet *p_body) {
	if (!is_using_soft_world()) {
		REPORT_ERROR("This soft body can't be added to non soft world");
		return;
	}
	btSoftBody *bt_body = p_body->get_bt_soft_body();
	if (bt_body) {
		btSoftRigidDynamicsWorld *world = static_cast<btSoftRigidDynamicsWorld *>(_world());
		world->removeSoftBody(bt_body);
		bt_body->m_worldInfo = nullptr;
		bt_body->m_worldInfo = soft_body_world_info;
		world->addSoftBody(bt_body, int(p_body->get_collision_layer()), int(p_body->get_collision_mask()));
	}
}

// A joint that comes or goes pulls its bodies anew (or stops holding
// them), and changes whether they collide: neither stays asleep over it.
static void _wake_joined(btTypedConstraint *p_constraint) {
	p_constraint->getRigidBodyA().activate();
	p_constraint->getRigidBodyB().activate();
}

// The engine body behind one end of a constraint, or null for the world's
// fixed body, which has no user pointer.
static RigidBodyBullet *_joined_body(btRigidBody &p_body) {
	return static_cast<RigidBodyBullet *>(static_cast<CollisionObjectBullet *>(p_body.getUserPointer()));
}

void SpaceBullet::add_constraint(ConstraintBullet *p_constraint, bool p_disable_collisions_between_linked_bodies) {
	p_constraint->set_space(this);
	btTypedConstraint *bt_constraint = p_constraint->get_bt_constraint();
	_world()->addConstraint(bt_constraint, p_disable_collisions_between_linked_bodies);
	constraints.push_back(p_constraint);
	if (!p_disable_collisions_between_linked_bodies) {
		// Bullet itself keeps no record of this one on the bodies.
		if (RigidBodyBullet *a = _joined_body(bt_constraint->getRigidBodyA())) {
			a->add_colliding_joint(p_constraint);
		}
		if (RigidBodyBullet *b = _joined_body(bt_constraint->getRigidBodyB())) {
			b->add_colliding_joint(p_constraint);
		}
	}
	_wake_joined(bt_constraint);
}

void SpaceBullet::remove_constraint(ConstraintBullet *p_constraint) {
	const int index = constraints.find(p_constraint);
	if (index == -1) {
		return;
	}
	constraints.remove(index);
	btTypedConstraint *bt_constraint = p_constraint->get_bt_constraint();
	_world()->removeConstraint(bt_constraint);
	// Whatever the flag says now: it may have changed since the constraint
	// was added.
	if (RigidBodyBullet *a = _joined_body(bt_constraint->getRigidBodyA())) {
		a->remove_colliding_joint(p_constraint);
	}
	if (RigidBodyBullet *b = _joined_body(bt_constraint->getRigidBodyB())) {
		b->remove_colliding_joint(p_constraint);
	}
	_wake_joined(bt_constraint);
	p_constraint->set_space(nullptr);
}

int SpaceBullet::get_num_collision_objects() const {
	return (dynamicsWorld ? dynamicsWorld->getNumCollisionObjects() : 0) + entering.size();
}

void SpaceBullet::remove_all_collision_objects() {
	while (entering.size()) {
		entering[entering.size() - 1]->set_space(nullptr);
	}
	for (int i = (dynamicsWorld ? dynamicsWorld->getNumCollisionObjects() : 0) - 1; 0 <= i; --i) {
		btCollisionObject *btObj = dynamicsWorld->getCollisionObjectArray()[i];
		CollisionObjectBullet *colObj = static_cast<CollisionObjectBullet *>(btObj->getUserPointer());
		colObj->set_space(nullptr);
	}
	while (soft_bodies.size()) {
		soft_bodies[soft_bodies.size() - 1]->set_space(nullptr);
	}
}

void SpaceBullet::onBulletPreTickCallback(btDynamicsWorld *p_dynamicsWorld, btScalar p_timeStep) {
	(void)p_timeStep;
	static_cast<SpaceBullet *>(p_dynamicsWorld->getWorldUserInfo())->flush_queries();
	// Bullet puts a body to sleep by its speed alone; a joint's motor that
	// is on keeps both its bodies awake, or a slow one would stop for good.
	for (int i = p_dynamicsWorld->getNumConstraints() - 1; 0 <= i; --i) {
		btTypedConstraint *constraint = p_dynamicsWorld->getConstraint(i);
		const ConstraintBullet *joint = static_cast<const ConstraintBullet *>(constraint->getUserConstraintPtr());
		if (joint && joint->keeps_bodies_awake()) {
			constraint->getRigidBodyA().activate();
			constraint->getRigidBodyB().activate();
		}
	}
	static_cast<SpaceBullet *>(p_dynamicsWorld->getWorldUserInfo())->_remember_step_start();
}

void SpaceBullet::_remember_step_start() {
	// Nothing outside Bullet runs from here to the end of the step, so the
	// list keeps its order until the check.
	btAlignedObjectArray<btRigidBody *> &bodies = dynamicsWorld->getNonStaticRigidBodies();
	step_start_transforms.resize(bodies.size());
	for (int i = 0; i < bodies.size(); i++) {
		step_start_transforms[i] = bodies[i]->getWorldTransform();
	}
}

static bool _is_finite_bt(const btVector3 &p_v) {
	return std::isfinite(p_v.x()) && std::isfinite(p_v.y()) && std::isfinite(p_v.z());
}

void SpaceBullet::_stop_runaway_bodies() {
	// A push past every finite value (a huge mass on a light body, a joint
	// with huge limits or motors) turns a body's velocity and place to NaN,
	// which the next step would carry into every pair it has.
	btAlignedObjectArray<btRigidBody *> &bodies = dynamicsWorld->getNonStaticRigidBodies();
	if (bodies.size() != step_start_transforms.size()) {
		return;
	}
	for (int i = 0; i < bodies.size(); i++) {
		btRigidBody *body = bodies[i];
		const btTransform &t = body->getWorldTransform();
		const btMatrix3x3 &b = t.getBasis();
		if (_is_finite_bt(t.getOrigin()) && _is_finite_bt(b[0]) && _is_finite_bt(b[1]) && _is_finite_bt(b[2]) && _is_finite_bt(body->getLinearVelocity()) && _is_finite_bt(body->getAngularVelocity())) {
			continue;
		}
		REPORT_WARNING("A body's velocity ran past every finite value in a step; it is stopped where it was.");
		body->setLinearVelocity(btVector3(0, 0, 0));
		body->setAngularVelocity(btVector3(0, 0, 0));
		body->clearForces();
		// Also the place the motion state hands on after the step.
		body->setCenterOfMassTransform(step_start_transforms[i]);
	}
}

void SpaceBullet::_stop_runaway_soft_bodies() {
	// Stiffness, pressure or a mass at the far ends of the float range make
	// the solver's corrections inf and then NaN, which would stay in the
	// body's nodes and bounds for good.
	if (!use_soft_world) {
		return;
	}
	btSoftBodyArray &bodies = static_cast<btSoftRigidDynamicsWorld *>(dynamicsWorld)->getSoftBodyArray();
	int start = 0;
	for (int i = 0; i < bodies.size(); i++) {
		btSoftBody *body = bodies[i];
		btSoftBody::tNodeArray &nodes = body->m_nodes;
		if (start + nodes.size() > soft_step_start_nodes.size()) {
			return; // The world changed during the step.
		}
		bool finite = true;
		for (int n = 0; n < nodes.size() && finite; n++) {
			finite = _is_finite_bt(nodes[n].m_x) && _is_finite_bt(nodes[n].m_v);
		}
		if (!finite) {
			REPORT_WARNING("A soft body's nodes ran past every finite value in a step; they are stopped where the step began.");
			for (int n = 0; n < nodes.size(); n++) {
				btSoftBody::Node &node = nodes[n];
				node.m_x = soft_step_start_nodes[start + n];
				node.m_q = node.m_x;
				node.m_v = btVector3(0, 0, 0);
				node.m_vn = btVector3(0, 0, 0);
				node.m_f = btVector3(0, 0, 0);
			}
			body->updateNormals();
			body->updateBounds();
		}
		start += nodes.size();
	}
}

void SpaceBullet::onBulletTickCallback(btDynamicsWorld *p_dynamicsWorld, btScalar p_timeStep) {
	(void)p_timeStep;
	static_cast<SpaceBullet *>(p_dynamicsWorld->getWorldUserInfo())->_stop_runaway_bodies();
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
		world_mem = btAlignedAlloc(sizeof(TanduDynamicsWorld<btSoftRigidDynamicsWorld>), 16);
	} else {
		world_mem = btAlignedAlloc(sizeof(TanduDynamicsWorld<btDiscreteDynamicsWorld>), 16);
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
	pairCache = new ProxyPairListCache;
	broadphase = new btDbvtBroadphase(pairCache);
	solver = new btSequentialImpulseConstraintSolver;

	if (p_create_soft_world) {
		dynamicsWorld = new (world_mem) TanduDynamicsWorld<btSoftRigidDynamicsWorld>(dispatcher, broadphase, solver, collisionConfiguration);
		soft_body_world_info = new btSoftBodyWorldInfo;
	} else {
		dynamicsWorld = new (world_mem) TanduDynamicsWorld<btDiscreteDynamicsWorld>(dispatcher, broadphase, solver, collisionConfiguration);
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
	if (!dynamicsWorld) {
		return;
	}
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
	delete pairCache;
	pairCache = nullptr;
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
	if (!dynamicsWorld) {
		// The world takes it when it is made.
		return;
	}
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

static btTransform space_unscaled(const Transform &p_transform) {
	btTransform t;
	T_TO_B(p_transform, t);
	UNSCALE_BT_BASIS(t);
	return t;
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
							gjk_input.m_maximumDistanceSquared = SPACE_GJK_START_DISTANCE;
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
							algorithm->processCollision(&obA, &obB, _world()->getDispatchInfo(), &contactPointResult);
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

/* Motion tests and penetration recovery */

// Passes of penetration recovery before a motion, and in a ray separation.
static const int RECOVERING_MOVEMENT_CYCLES = 4;
// The fraction of each penetration a pass corrects; the last pass of a
// motion test corrects all of it.
static const btScalar RECOVERING_MOVEMENT_SCALE = 0.4;
static const btScalar FINAL_RECOVERY_SCALE = 1.0;

// Collects the plain collision objects and rigid bodies whose boxes meet a
// shape's, by the layer rule; never areas, soft bodies or the body itself.
struct RecoverPenetrationBroadPhaseCallback : public btBroadphaseAabbCallback {
	const btCollisionObject *self_collision_object;
	uint32_t collision_layer;
	uint32_t collision_mask;
	btAlignedObjectArray<btCollisionObject *> results;

	RecoverPenetrationBroadPhaseCallback(const btCollisionObject *p_self_collision_object, uint32_t p_collision_layer, uint32_t p_collision_mask) :
			self_collision_object(p_self_collision_object),
			collision_layer(p_collision_layer),
			collision_mask(p_collision_mask) {}

	bool process(const btBroadphaseProxy *p_proxy) override {
		btCollisionObject *co = static_cast<btCollisionObject *>(p_proxy->m_clientObject);
		if (co->getInternalType() <= btCollisionObject::CO_RIGID_BODY) {
			if (self_collision_object != p_proxy->m_clientObject && TanduFilterCallback::test_collision_filters(collision_layer, collision_mask, uint32_t(p_proxy->m_collisionFilterGroup), uint32_t(p_proxy->m_collisionFilterMask))) {
				results.push_back(co);
				return true;
			}
		}
		return false;
	}

	void reset() { results.clear(); }
};

static bool is_ray_type(const btCollisionShape *p_shape) {
	return p_shape->getShapeType() == CUSTOM_CONVEX_SHAPE_TYPE;
}

// A static body holds what is pushed against it: recovery never moves a
// body into one. Bullet marks kinematic bodies static too: the engine's
// mode tells them apart.
static bool holds_still_bt(const btCollisionObject *p_object) {
	const CollisionObjectBullet *object = static_cast<const CollisionObjectBullet *>(p_object->getUserPointer());
	return object && object->getType() == CollisionObjectBullet::TYPE_RIGID_BODY && static_cast<const RigidBodyBullet *>(object)->get_mode() == PhysicsServer::BODY_MODE_STATIC;
}

static Vector3 velocity_at_offset(const btCollisionObject *p_object, const btVector3 &p_world_point) {
	const btRigidBody *body = btRigidBody::upcast(p_object);
	if (!body) {
		return Vector3();
	}
	Vector3 v;
	B_TO_T(body->getLinearVelocity() + body->getAngularVelocity().cross(p_world_point - body->getWorldTransform().getOrigin()), v);
	return v;
}

bool SpaceBullet::test_body_motion(RigidBodyBullet *p_body, const Transform &p_from, const Vector3 &p_motion, bool p_infinite_inertia, PhysicsServer::MotionResult *r_result, bool p_exclude_raycast_shapes) {
	FAIL_IF_V(!p_body->get_kinematic_utilities(), false);
	FAIL_IF_V(!is_finite_bt(p_from) || !is_finite_bt(p_motion), false);
	_let_in();

	btTransform body_transform = space_unscaled(p_from);
	btVector3 initial_recover_motion(0, 0, 0);
	RecoverGiveWay give_way;
	T_TO_B(gravityDirection.normalized(), give_way.down);
	for (int t = RECOVERING_MOVEMENT_CYCLES; 0 < t; --t) {
		if (!recover_from_penetration(p_body, body_transform, RECOVERING_MOVEMENT_SCALE, p_infinite_inertia, initial_recover_motion, nullptr, &give_way)) {
			break;
		}
	}
	give_way.adding = false;
	body_transform.getOrigin() += initial_recover_motion;

	btVector3 motion;
	T_TO_B(p_motion, motion);
	const Vector<RigidBodyBullet::KinematicShape> &kinematic_shapes = p_body->get_kinematic_utilities()->get_shapes();
	const int shape_count = MIN(p_body->get_shape_count(), kinematic_shapes.size());
	for (int shIndex = 0; shIndex < shape_count; ++shIndex) {
		if (p_body->is_shape_disabled(shIndex)) {
			continue;
		}
		btCollisionShape *own_shape = p_body->get_bt_shape(shIndex);
		if (!own_shape || !own_shape->isConvex()) {
			continue;
		}
		if (p_exclude_raycast_shapes && is_ray_type(own_shape)) {
			continue;
		}
		const btTransform shape_world_from = body_transform * kinematic_shapes[shIndex].transform;
		btTransform shape_world_to(shape_world_from);
		shape_world_to.getOrigin() += motion;

		TanduKinClosestConvexResultCallback btResult(shape_world_from.getOrigin(), shape_world_to.getOrigin(), p_body, p_infinite_inertia);
		btResult.m_left_out = give_way.objects;
		btResult.m_left_out_count = give_way.count;
		btResult.m_collisionFilterGroup = int(p_body->get_collision_layer());
		btResult.m_collisionFilterMask = int(p_body->get_collision_mask());
		_world()->convexSweepTest(static_cast<btConvexShape *>(own_shape), shape_world_from, shape_world_to, btResult, _world()->getDispatchInfo().m_allowedCcdPenetration);
		if (btResult.hasHit()) {
			motion *= btResult.m_closestHitFraction;
		}
	}
	body_transform.getOrigin() += motion;

	btVector3 __rec(0, 0, 0);
	RecoverResult r_recover_result;
	const bool has_penetration = recover_from_penetration(p_body, body_transform, FINAL_RECOVERY_SCALE, p_infinite_inertia, __rec, &r_recover_result, &give_way);

	if (r_result) {
		B_TO_T(motion + initial_recover_motion + __rec, r_result->motion);
		if (has_penetration) {
			const btRigidBody *btRigid = btRigidBody::upcast(r_recover_result.other_collision_object);
			const CollisionObjectBullet *collisionObject = static_cast<const CollisionObjectBullet *>(btRigid ? btRigid->getUserPointer() : r_recover_result.other_collision_object->getUserPointer());
			B_TO_T(motion, r_result->remainder);
			r_result->remainder = p_motion - r_result->remainder;
			B_TO_T(r_recover_result.pointWorld, r_result->collision_point);
			B_TO_T(r_recover_result.normal, r_result->collision_normal);
			r_result->collider_velocity = velocity_at_offset(r_recover_result.other_collision_object, r_recover_result.pointWorld);
			r_result->collision_local_shape = r_recover_result.local_shape_most_recovered;
			r_result->collider_id = collisionObject->get_instance_id();
			r_result->collider = collisionObject->get_self();
			r_result->collider_shape = r_recover_result.other_compound_shape_index;
		} else {
			r_result->remainder = Vector3();
		}
	}
	return has_penetration;
}

int SpaceBullet::test_ray_separation(RigidBodyBullet *p_body, const Transform &p_transform, bool p_infinite_inertia, Vector3 &r_recover_motion, PhysicsServer::SeparationResult *r_results, int p_result_max, float p_margin) {
	(void)p_margin;
	r_recover_motion = Vector3();
	FAIL_IF_V(!p_body->get_kinematic_utilities(), 0);
	FAIL_IF_V(!is_finite_bt(p_transform), 0);
	_let_in();
	if (p_result_max <= 0) {
		return 0;
	}
	FAIL_NULL_V(r_results, 0);

	// Each cycle tests the shapes at the start plus the recovery so far (the
	// pair tests add it): the start itself never moves.
	const btTransform body_transform = space_unscaled(p_transform);
	btVector3 recover_motion(0, 0, 0);
	int rays_found = 0;
	for (int t = RECOVERING_MOVEMENT_CYCLES; 0 < t; --t) {
		const int last_ray_index = recover_from_penetration_ray(p_body, body_transform, RECOVERING_MOVEMENT_SCALE, p_infinite_inertia, p_result_max, recover_motion, r_results);
		rays_found = MAX(last_ray_index, rays_found);
		if (!rays_found) {
			break;
		}
	}
	// Keep only the entries that hold a contact.
	for (int i = 0; i < rays_found; ++i) {
		if (r_results[i].collision_depth >= 0) {
			--rays_found;
			SWAP(r_results[i], r_results[rays_found]);
			--i; // look at the entry moved here
		}
	}
	B_TO_T(recover_motion, r_recover_motion);
	return rays_found;
}

// A static body this near a body pushed by another holds it.
static const btScalar HOLD_DISTANCE = 0.05;

btVector3 SpaceBullet::RecoverHolds::along(const btVector3 &p_push) const {
	btVector3 push = p_push;
	// Two rounds take a push off a floor and a wall it meets at once.
	for (int round = 0; round < 2; round++) {
		for (int i = 0; i < count; i++) {
			const btScalar into = push.dot(out[i]);
			if (into < 0) {
				push -= out[i] * into;
			}
		}
	}
	for (int i = 0; i < count; i++) {
		if (push.dot(out[i]) < -CMP_EPSILON) {
			return btVector3(0, 0, 0); // pressed into holds it cannot slide along
		}
	}
	return push;
}

bool SpaceBullet::RFP_convex_convex_test(const btConvexShape *p_shapeA, const btConvexShape *p_shapeB, btCollisionObject *p_objectB, int p_shapeId_B, const btTransform &p_transformA, const btTransform &p_transformB, float p_recover_scale, btVector3 &r_delta_recover_movement, RecoverResult *r_recover_result, RecoverHolds *r_holds) {
	btGjkPairDetector::ClosestPointInput gjk_input;
	gjk_input.m_transformA = p_transformA;
	gjk_input.m_transformA.getOrigin() += r_delta_recover_movement;
	gjk_input.m_transformB = p_transformB;
	gjk_input.m_maximumDistanceSquared = SPACE_GJK_START_DISTANCE;

	btPointCollector result;
	btGjkPairDetector gjk_pair_detector(p_shapeA, p_shapeB, gjk_simplex_solver, gjk_epa_pen_solver);
	gjk_pair_detector.getClosestPoints(gjk_input, result, nullptr);
	if (r_holds && result.m_hasResult && result.m_distance < HOLD_DISTANCE) {
		r_holds->add(result.m_normalOnBInWorld);
	}
	if (0 > result.m_distance) {
		r_delta_recover_movement += result.m_normalOnBInWorld * (result.m_distance * -1 * p_recover_scale);
		if (r_recover_result && result.m_distance < r_recover_result->penetration_distance) {
			r_recover_result->hasPenetration = true;
			r_recover_result->other_collision_object = p_objectB;
			r_recover_result->other_compound_shape_index = p_shapeId_B;
			r_recover_result->penetration_distance = result.m_distance;
			r_recover_result->pointWorld = result.m_pointInWorld;
			r_recover_result->normal = result.m_normalOnBInWorld;
		}
		return true;
	}
	return false;
}

bool SpaceBullet::RFP_convex_world_test(const btConvexShape *p_shapeA, const btCollisionShape *p_shapeB, btCollisionObject *p_objectA, btCollisionObject *p_objectB, int p_shapeId_A, int p_shapeId_B, const btTransform &p_transformA, const btTransform &p_transformB, float p_recover_scale, btVector3 &r_delta_recover_movement, RecoverResult *r_recover_result, RecoverHolds *r_holds) {
	btTransform tA(p_transformA);
	tA.getOrigin() += r_delta_recover_movement;
	if (p_shapeB->getShapeType() == STATIC_PLANE_PROXYTYPE && p_shapeA->getShapeType() != CUSTOM_CONVEX_SHAPE_TYPE) {
		// Bullet's convex-plane algorithm reports only pairs its dispatcher
		// would collide, never a kinematic body (inactive) against a static
		// plane: kinematic bodies would sink through plane floors. The
		// depth is the plane's distance to the shape's deepest point.
		const btStaticPlaneShape *plane = static_cast<const btStaticPlaneShape *>(p_shapeB);
		const btVector3 normal = p_transformB.getBasis() * plane->getPlaneNormal();
		const btScalar constant = plane->getPlaneConstant() + normal.dot(p_transformB.getOrigin());
		const btVector3 deepest = tA(p_shapeA->localGetSupportingVertex(tA.getBasis().transpose() * -normal));
		const btScalar distance = normal.dot(deepest) - constant;
		if (r_holds && distance < HOLD_DISTANCE) {
			r_holds->add(normal);
		}
		if (distance >= 0) {
			return false;
		}
		r_delta_recover_movement += normal * (distance * -1 * p_recover_scale);
		if (r_recover_result && distance < r_recover_result->penetration_distance) {
			r_recover_result->hasPenetration = true;
			r_recover_result->other_collision_object = p_objectB;
			r_recover_result->other_compound_shape_index = p_shapeId_B;
			r_recover_result->penetration_distance = distance;
			r_recover_result->pointWorld = deepest - normal * distance;
			r_recover_result->normal = normal;
		}
		return true;
	}
	btCollisionObjectWrapper obA(nullptr, p_shapeA, p_objectA, tA, -1, p_shapeId_A);
	btCollisionObjectWrapper obB(nullptr, p_shapeB, p_objectB, p_transformB, -1, p_shapeId_B);
	btCollisionAlgorithm *algorithm = dispatcher->findAlgorithm(&obA, &obB, nullptr, BT_CONTACT_POINT_ALGORITHMS);
	if (!algorithm) {
		return false;
	}
	TanduDeepPenetrationContactResultCallback contactPointResult(&obA, &obB);
	algorithm->processCollision(&obA, &obB, _world()->getDispatchInfo(), &contactPointResult);
	algorithm->~btCollisionAlgorithm();
	dispatcher->freeCollisionAlgorithm(algorithm);
	if (!contactPointResult.hasHit()) {
		return false;
	}
	if (r_holds) {
		r_holds->add(contactPointResult.m_pointNormalWorld);
	}
	r_delta_recover_movement += contactPointResult.m_pointNormalWorld * (contactPointResult.m_penetration_distance * -1 * p_recover_scale);
	if (r_recover_result && contactPointResult.m_penetration_distance < r_recover_result->penetration_distance) {
		r_recover_result->hasPenetration = true;
		r_recover_result->other_collision_object = p_objectB;
		r_recover_result->other_compound_shape_index = p_shapeId_B;
		r_recover_result->penetration_distance = contactPointResult.m_penetration_distance;
		r_recover_result->pointWorld = contactPointResult.m_pointWorld;
		r_recover_result->normal = contactPointResult.m_pointNormalWorld;
	}
	return true;
}

bool SpaceBullet::recover_from_penetration(RigidBodyBullet *p_body, const btTransform &p_body_position, float p_recover_scale, bool p_infinite_inertia, btVector3 &r_delta_recover_movement, RecoverResult *r_recover_result, RecoverGiveWay *r_give_way) {
	RecoverPenetrationBroadPhaseCallback recover_broad_result(p_body->get_bt_collision_object(), p_body->get_collision_layer(), p_body->get_collision_mask());
	btTransform body_shape_position;
	btTransform body_shape_position_recovered;
	bool penetration = false;
	// Static bodies correct the body in turn; the pushes of the rest are
	// summed apart and then kept off the static bodies the body touches,
	// so that a lift coming down cannot press it into or through its floor.
	RecoverHolds holds;
	btVector3 push(0, 0, 0);
	// What each moving body pushed, to find who presses down while held up.
	const int PRESSING_MAX = RecoverGiveWay::MAX;
	const btCollisionObject *pressing[PRESSING_MAX];
	btVector3 pressing_push[PRESSING_MAX];
	int pressing_count = 0;
	bool held_up = false;
	const btScalar COSINE = Math_SQRT12;
	const Vector<RigidBodyBullet::KinematicShape> &kinematic_shapes = p_body->get_kinematic_utilities()->get_shapes();
	for (int kinIndex = kinematic_shapes.size() - 1; 0 <= kinIndex; --kinIndex) {
		recover_broad_result.reset();
		const RigidBodyBullet::KinematicShape &kin_shape = kinematic_shapes[kinIndex];
		if (!kin_shape.shape || is_ray_type(kin_shape.shape)) {
			continue;
		}
		// The box reaches the static bodies near enough to hold it.
		const btVector3 hold_reach(HOLD_DISTANCE, HOLD_DISTANCE, HOLD_DISTANCE);
		body_shape_position = p_body_position * kin_shape.transform;
		body_shape_position_recovered = body_shape_position;
		body_shape_position_recovered.getOrigin() += r_delta_recover_movement;

		btVector3 minAabb, maxAabb;
		kin_shape.shape->getAabb(body_shape_position_recovered, minAabb, maxAabb);
		_world()->getBroadphase()->aabbTest(minAabb - hold_reach, maxAabb + hold_reach, recover_broad_result);

		for (int i = recover_broad_result.results.size() - 1; 0 <= i; --i) {
			btCollisionObject *otherObject = recover_broad_result.results[i];
			const bool holds_still = holds_still_bt(otherObject);
			if (!holds_still) {
				// Only static bodies are looked for beyond the shape's box.
				const btBroadphaseProxy *proxy = otherObject->getBroadphaseHandle();
				if (!proxy || !TestAabbAgainstAabb2(minAabb, maxAabb, proxy->m_aabbMin, proxy->m_aabbMax)) {
					continue;
				}
			}
			if (p_infinite_inertia && !otherObject->isStaticOrKinematicObject()) {
				otherObject->activate(); // pushed, not avoided
				continue;
			}
			if (!p_body->get_bt_collision_object()->checkCollideWith(otherObject) || !otherObject->checkCollideWith(p_body->get_bt_collision_object())) {
				continue;
			}
			if (r_give_way && r_give_way->has(otherObject)) {
				continue;
			}
			const btVector3 delta_before = r_delta_recover_movement;
			const btVector3 push_before = push;
			// A static body corrects the accumulated recovery itself; any
			// other pushes a copy that carries the pass's pushes so far,
			// and what it adds becomes the push.
			btVector3 pushed = r_delta_recover_movement + push;
			btVector3 &correction = holds_still ? r_delta_recover_movement : pushed;
			RecoverHolds *hold = holds_still ? &holds : nullptr;
			if (otherObject->getCollisionShape()->isCompound()) {
				const btCompoundShape *cs = static_cast<const btCompoundShape *>(otherObject->getCollisionShape());
				for (int x = cs->getNumChildShapes() - 1; 0 <= x; --x) {
					const btCollisionShape *child = cs->getChildShape(x);
					const btTransform child_transform = otherObject->getWorldTransform() * cs->getChildTransform(x);
					if (child->isConvex()) {
						if (RFP_convex_convex_test(kin_shape.shape, static_cast<const btConvexShape *>(child), otherObject, x, body_shape_position, child_transform, p_recover_scale, correction, r_recover_result, hold)) {
							penetration = true;
						}
					} else if (RFP_convex_world_test(kin_shape.shape, child, p_body->get_bt_collision_object(), otherObject, kinIndex, x, body_shape_position, child_transform, p_recover_scale, correction, r_recover_result, hold)) {
						penetration = true;
					}
				}
			} else if (otherObject->getCollisionShape()->isConvex()) {
				if (RFP_convex_convex_test(kin_shape.shape, static_cast<const btConvexShape *>(otherObject->getCollisionShape()), otherObject, 0, body_shape_position, otherObject->getWorldTransform(), p_recover_scale, correction, r_recover_result, hold)) {
					penetration = true;
				}
			} else if (RFP_convex_world_test(kin_shape.shape, otherObject->getCollisionShape(), p_body->get_bt_collision_object(), otherObject, kinIndex, 0, body_shape_position, otherObject->getWorldTransform(), p_recover_scale, correction, r_recover_result, hold)) {
				penetration = true;
			}
			if (!holds_still) {
				push = pushed - r_delta_recover_movement;
			}
			if (r_give_way) {
				const btVector3 pushed_now = holds_still ? r_delta_recover_movement - delta_before : push - push_before;
				const btScalar length = pushed_now.length();
				const btScalar along = length > 0 ? pushed_now.dot(r_give_way->down) / length : 0;
				held_up = held_up || along <= -COSINE;
				if (!holds_still && along >= COSINE && pressing_count < PRESSING_MAX) {
					pressing[pressing_count] = otherObject;
					pressing_push[pressing_count++] = pushed_now;
				}
			}
			if (r_recover_result && r_recover_result->hasPenetration && r_recover_result->other_collision_object == otherObject) {
				r_recover_result->local_shape_most_recovered = kinIndex;
			}
		}
	}
	if (r_give_way && r_give_way->adding && held_up) {
		for (int k = 0; k < pressing_count && r_give_way->count < RecoverGiveWay::MAX; k++) {
			if (!r_give_way->has(pressing[k])) {
				r_give_way->objects[r_give_way->count++] = pressing[k];
			}
			push -= pressing_push[k];
		}
	}
	r_delta_recover_movement += holds.along(push);
	return penetration;
}

int SpaceBullet::recover_from_penetration_ray(RigidBodyBullet *p_body, const btTransform &p_body_position, float p_recover_scale, bool p_infinite_inertia, int p_result_max, btVector3 &r_delta_recover_movement, PhysicsServer::SeparationResult *r_results) {
	RecoverPenetrationBroadPhaseCallback recover_broad_result(p_body->get_bt_collision_object(), p_body->get_collision_layer(), p_body->get_collision_mask());
	btTransform body_shape_position;
	btTransform body_shape_position_recovered;
	int ray_index = 0;
	const Vector<RigidBodyBullet::KinematicShape> &kinematic_shapes = p_body->get_kinematic_utilities()->get_shapes();
	for (int kinIndex = kinematic_shapes.size() - 1; 0 <= kinIndex; --kinIndex) {
		recover_broad_result.reset();
		if (ray_index >= p_result_max) {
			break;
		}
		const RigidBodyBullet::KinematicShape &kin_shape = kinematic_shapes[kinIndex];
		if (!kin_shape.shape || !is_ray_type(kin_shape.shape)) {
			continue;
		}
		body_shape_position = p_body_position * kin_shape.transform;
		body_shape_position_recovered = body_shape_position;
		body_shape_position_recovered.getOrigin() += r_delta_recover_movement;

		btVector3 minAabb, maxAabb;
		kin_shape.shape->getAabb(body_shape_position_recovered, minAabb, maxAabb);
		_world()->getBroadphase()->aabbTest(minAabb, maxAabb, recover_broad_result);

		for (int i = recover_broad_result.results.size() - 1; 0 <= i; --i) {
			btCollisionObject *otherObject = recover_broad_result.results[i];
			if (p_infinite_inertia && !otherObject->isStaticOrKinematicObject()) {
				otherObject->activate();
				continue;
			}
			if (!p_body->get_bt_collision_object()->checkCollideWith(otherObject) || !otherObject->checkCollideWith(p_body->get_bt_collision_object())) {
				continue;
			}
			if (otherObject->getCollisionShape()->isCompound()) {
				const btCompoundShape *cs = static_cast<const btCompoundShape *>(otherObject->getCollisionShape());
				for (int x = cs->getNumChildShapes() - 1; 0 <= x; --x) {
					RecoverResult recover_result;
					if (RFP_convex_world_test(kin_shape.shape, cs->getChildShape(x), p_body->get_bt_collision_object(), otherObject, kinIndex, x, body_shape_position, otherObject->getWorldTransform() * cs->getChildTransform(x), p_recover_scale, r_delta_recover_movement, &recover_result)) {
						convert_to_separation_result(&r_results[ray_index], recover_result, kinIndex, otherObject);
					}
				}
			} else {
				RecoverResult recover_result;
				if (RFP_convex_world_test(kin_shape.shape, otherObject->getCollisionShape(), p_body->get_bt_collision_object(), otherObject, kinIndex, 0, body_shape_position, otherObject->getWorldTransform(), p_recover_scale, r_delta_recover_movement, &recover_result)) {
					convert_to_separation_result(&r_results[ray_index], recover_result, kinIndex, otherObject);
				}
			}
		}
		++ray_index;
	}
	return ray_index;
}

void SpaceBullet::convert_to_separation_result(PhysicsServer::SeparationResult *r_result, const RecoverResult &p_recover_result, int p_shape_id, const btCollisionObject *p_other_object) const {
	const CollisionObjectBullet *collisionObject = static_cast<const CollisionObjectBullet *>(p_other_object->getUserPointer());
	r_result->collision_depth = p_recover_result.penetration_distance;
	B_TO_T(p_recover_result.pointWorld, r_result->collision_point);
	B_TO_T(p_recover_result.normal, r_result->collision_normal);
	r_result->collider_velocity = velocity_at_offset(p_other_object, p_recover_result.pointWorld);
	r_result->collision_local_shape = p_shape_id;
	r_result->collider_id = collisionObject->get_instance_id();
	r_result->collider = collisionObject->get_self();
	r_result->collider_shape = p_recover_result.other_compound_shape_index;
}
