/*
 * Gives callers one body's velocities, forces, sleep state and contacts through a single shared
 * object. initSingleton must run first; get_singleton then stores the body, and later calls go to
 * it, either through RigidBodyBullet's own methods or, for gravity, damping, mass and inertia,
 * straight to its btRigidBody. Because the object is shared, a pointer kept from an earlier
 * get_singleton call acts on whichever body was set last. Methods that need the body check it for
 * null before use.
 */
#include "modules/bullet/bullet_physics_direct_body_state.h"

#include "core/os/memory.h"
#include "modules/bullet/bullet_types_converter.h"
#include "modules/bullet/rigid_body_bullet.h"
#include "modules/bullet/space_bullet.h"

#include <BulletDynamics/Dynamics/btRigidBody.h>

BulletPhysicsDirectBodyState *BulletPhysicsDirectBodyState::singleton = nullptr;

void BulletPhysicsDirectBodyState::initSingleton() {
	// A repeated call keeps the existing object and the body it points at, so pointers already
	// handed out stay valid.
	if (!singleton) {
		singleton = memnew(BulletPhysicsDirectBodyState);
	}
}

void BulletPhysicsDirectBodyState::destroySingleton() {
	if (singleton) {
		memdelete(singleton);
		// Clearing the pointer makes get_singleton return null from here on and lets a later
		// initSingleton build a new object.
		singleton = nullptr;
	}
}

BulletPhysicsDirectBodyState *BulletPhysicsDirectBodyState::get_singleton(RigidBodyBullet *p_body) {
	// This retargets the object for every holder, so finish with one body before asking for the
	// state of another.
	if (singleton) {
		singleton->body = p_body;
	}
	return singleton;
}

// Bullet's getGravity returns an acceleration, not a force, so the body's mass is not part of the
// result.
Vector3 BulletPhysicsDirectBodyState::get_total_gravity() const {
	FAIL_NULL_V(body, Vector3());
	Vector3 gVec;
	B_TO_T(body->get_bt_rigid_body()->getGravity(), gVec);
	return gVec;
}

real_t BulletPhysicsDirectBodyState::get_total_angular_damp() const {
	FAIL_NULL_V(body, 0);
	return body->get_bt_rigid_body()->getAngularDamping();
}

real_t BulletPhysicsDirectBodyState::get_total_linear_damp() const {
	FAIL_NULL_V(body, 0);
	return body->get_bt_rigid_body()->getLinearDamping();
}

// The result is a world position, not an offset within the body: Bullet places the centre of mass
// at the origin of the body's world transform.
Vector3 BulletPhysicsDirectBodyState::get_center_of_mass() const {
	FAIL_NULL_V(body, Vector3());
	Vector3 gVec;
	B_TO_T(body->get_bt_rigid_body()->getCenterOfMassPosition(), gVec);
	return gVec;
}

// Bullet keeps local inertia as a diagonal along the body's own axes, so the answer is the
// identity for any body, and no body needs to be set.
Basis BulletPhysicsDirectBodyState::get_principal_inertia_axes() const {
	return Basis();
}

// A mass of 4 gives 0.25. Bullet stores 0 for static and kinematic bodies, so check for zero
// before inverting the result back to a mass.
real_t BulletPhysicsDirectBodyState::get_inverse_mass() const {
	FAIL_NULL_V(body, 0);
	return body->get_bt_rigid_body()->getInvMass();
}

// These are the three diagonal entries in the body's own frame. A zero entry means that torque
// cannot turn the body about that axis.
Vector3 BulletPhysicsDirectBodyState::get_inverse_inertia() const {
	FAIL_NULL_V(body, Vector3());
	Vector3 gVec;
	B_TO_T(body->get_bt_rigid_body()->getInvInertiaDiagLocal(), gVec);
	return gVec;
}

// Unlike get_inverse_inertia, this is in world axes, so it changes as the body turns and can be
// multiplied directly with a world torque.
Basis BulletPhysicsDirectBodyState::get_inverse_inertia_tensor() const {
	FAIL_NULL_V(body, Basis());
	Basis gInertia;
	B_TO_T(body->get_bt_rigid_body()->getInvInertiaTensorWorld(), gInertia);
	return gInertia;
}

void BulletPhysicsDirectBodyState::set_linear_velocity(const Vector3 &p_velocity) {
	FAIL_NULL(body);
	body->set_linear_velocity(p_velocity);
}

Vector3 BulletPhysicsDirectBodyState::get_linear_velocity() const {
	FAIL_NULL_V(body, Vector3());
	return body->get_linear_velocity();
}

void BulletPhysicsDirectBodyState::set_angular_velocity(const Vector3 &p_velocity) {
	FAIL_NULL(body);
	body->set_angular_velocity(p_velocity);
}

Vector3 BulletPhysicsDirectBodyState::get_angular_velocity() const {
	FAIL_NULL_V(body, Vector3());
	return body->get_angular_velocity();
}

void BulletPhysicsDirectBodyState::set_transform(const Transform &p_transform) {
	FAIL_NULL(body);
	body->set_transform(p_transform);
}

Transform BulletPhysicsDirectBodyState::get_transform() const {
	FAIL_NULL_V(body, Transform());
	return body->get_transform();
}

void BulletPhysicsDirectBodyState::add_central_force(const Vector3 &p_force) {
	FAIL_NULL(body);
	body->apply_central_force(p_force);
}

void BulletPhysicsDirectBodyState::add_force(const Vector3 &p_force, const Vector3 &p_pos) {
	FAIL_NULL(body);
	body->apply_force(p_force, p_pos);
}

void BulletPhysicsDirectBodyState::add_torque(const Vector3 &p_torque) {
	FAIL_NULL(body);
	body->apply_torque(p_torque);
}

void BulletPhysicsDirectBodyState::apply_central_impulse(const Vector3 &p_impulse) {
	FAIL_NULL(body);
	body->apply_central_impulse(p_impulse);
}

// The position comes first here but second in add_force. Both arguments are Vector3, so a swapped
// pair still compiles.
void BulletPhysicsDirectBodyState::apply_impulse(const Vector3 &p_pos, const Vector3 &p_impulse) {
	FAIL_NULL(body);
	body->apply_impulse(p_pos, p_impulse);
}

void BulletPhysicsDirectBodyState::apply_torque_impulse(const Vector3 &p_impulse) {
	FAIL_NULL(body);
	body->apply_torque_impulse(p_impulse);
}

void BulletPhysicsDirectBodyState::set_sleep_state(bool p_sleep) {
	FAIL_NULL(body);
	// set_activation_state takes true for awake, the reverse of p_sleep, hence the negation;
	// is_sleeping negates is_active in the same way.
	body->set_activation_state(!p_sleep);
}

bool BulletPhysicsDirectBodyState::is_sleeping() const {
	FAIL_NULL_V(body, false);
	return !body->is_active();
}

int BulletPhysicsDirectBodyState::get_contact_count() const {
	FAIL_NULL_V(body, 0);
	return body->get_contact_count();
}

// The indexed contact getters follow one pattern: check the body, check the index, then read one
// field of the stored contact record. A failed check returns the zero or empty value given in the
// macro.
Vector3 BulletPhysicsDirectBodyState::get_contact_local_position(int p_contact_idx) const {
	FAIL_NULL_V(body, Vector3());
	FAIL_INDEX_V(p_contact_idx, body->get_max_collisions_detection(), Vector3());
	return body->get_collision(p_contact_idx).hitLocalLocation;
}

Vector3 BulletPhysicsDirectBodyState::get_contact_local_normal(int p_contact_idx) const {
	FAIL_NULL_V(body, Vector3());
	FAIL_INDEX_V(p_contact_idx, body->get_max_collisions_detection(), Vector3());
	return body->get_collision(p_contact_idx).hitNormal;
}

real_t BulletPhysicsDirectBodyState::get_contact_impulse(int p_contact_idx) const {
	FAIL_NULL_V(body, 0);
	FAIL_INDEX_V(p_contact_idx, body->get_max_collisions_detection(), 0);
	return body->get_collision(p_contact_idx).appliedImpulse;
}

int BulletPhysicsDirectBodyState::get_contact_local_shape(int p_contact_idx) const {
	FAIL_NULL_V(body, 0);
	FAIL_INDEX_V(p_contact_idx, body->get_max_collisions_detection(), 0);
	return body->get_collision(p_contact_idx).local_shape;
}

RID BulletPhysicsDirectBodyState::get_contact_collider(int p_contact_idx) const {
	FAIL_NULL_V(body, RID());
	FAIL_INDEX_V(p_contact_idx, body->get_max_collisions_detection(), RID());
	const RigidBodyBullet *other = body->get_collision(p_contact_idx).otherObject;
	// A record may have no other object; the result is then an empty RID, and
	// get_contact_collider_id returns 0 in the same case.
	return other ? other->get_self() : RID();
}

Vector3 BulletPhysicsDirectBodyState::get_contact_collider_position(int p_contact_idx) const {
	FAIL_NULL_V(body, Vector3());
	FAIL_INDEX_V(p_contact_idx, body->get_max_collisions_detection(), Vector3());
	return body->get_collision(p_contact_idx).hitWorldLocation;
}

ObjectID BulletPhysicsDirectBodyState::get_contact_collider_id(int p_contact_idx) const {
	FAIL_NULL_V(body, 0);
	FAIL_INDEX_V(p_contact_idx, body->get_max_collisions_detection(), 0);
	const RigidBodyBullet *other = body->get_collision(p_contact_idx).otherObject;
	return other ? other->get_instance_id() : 0;
}

int BulletPhysicsDirectBodyState::get_contact_collider_shape(int p_contact_idx) const {
	FAIL_NULL_V(body, 0);
	FAIL_INDEX_V(p_contact_idx, body->get_max_collisions_detection(), 0);
	return body->get_collision(p_contact_idx).other_object_shape;
}

Vector3 BulletPhysicsDirectBodyState::get_contact_collider_velocity_at_position(int p_contact_idx) const {
	FAIL_NULL_V(body, Vector3());
	FAIL_INDEX_V(p_contact_idx, body->get_max_collisions_detection(), Vector3());
	const RigidBodyBullet::CollisionData &colDat = body->get_collision(p_contact_idx);
	// With no other object there is nothing to ask for a velocity, so the contact counts as at
	// rest.
	if (!colDat.otherObject) {
		return Vector3();
	}
	btVector3 hitLocation;
	T_TO_B(colDat.hitLocalLocation, hitLocation);
	Vector3 velocityAtPoint;
	B_TO_T(colDat.otherObject->get_bt_rigid_body()->getVelocityInLocalPoint(hitLocation), velocityAtPoint);
	return velocityAtPoint;
}

PhysicsDirectSpaceState *BulletPhysicsDirectBodyState::get_space_state() {
	FAIL_NULL_V(body, nullptr);
	SpaceBullet *space = body->get_space();
	// A body outside any space has no space state, so callers must be ready for null even when the
	// body itself is valid.
	return space ? (PhysicsDirectSpaceState *)space->get_direct_state() : nullptr;
}
