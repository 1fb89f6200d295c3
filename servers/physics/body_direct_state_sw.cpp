/*
 * Gives callers a checked window onto one body: each call is forwarded to the BodySW that the
 * public body pointer currently names. Nothing is cached here, so getters show the body as it is
 * at the moment of the call and setters act on it directly. Contact getters read the body's own
 * contact array, bounded by its contact count. The constructor and destructor maintain the
 * singleton pointer through which the one instance is found.
 */
#include "servers/physics/body_direct_state_sw.h"

#include "servers/physics/finite_sw.h"
#include "servers/physics/space_sw.h"

PhysicsDirectBodyStateSW *PhysicsDirectBodyStateSW::singleton = nullptr;

// Each operation that reads or changes the body first refuses a state that
// views none ("Parameter ' body ' is null.", and a neutral answer), then a
// value that is no finite number or a contact the body did not report.

// The space's and the areas' values the body feels.
Vector3 PhysicsDirectBodyStateSW::get_total_gravity() const {
	FAIL_NULL_V(body, Vector3());
	return body->get_gravity();
}

real_t PhysicsDirectBodyStateSW::get_total_angular_damp() const {
	FAIL_NULL_V(body, 0);
	return body->get_area_angular_damp();
}

real_t PhysicsDirectBodyStateSW::get_total_linear_damp() const {
	FAIL_NULL_V(body, 0);
	return body->get_area_linear_damp();
}

// Mass.
Vector3 PhysicsDirectBodyStateSW::get_center_of_mass() const {
	// An offset from the body's origin along world axes, not a world position: the pair solver
	// subtracts it from contact points that are rotated into world axes but not moved by the
	// origin.
	FAIL_NULL_V(body, Vector3());
	return body->get_center_of_mass();
}

Basis PhysicsDirectBodyStateSW::get_principal_inertia_axes() const {
	FAIL_NULL_V(body, Basis());
	return body->get_principal_inertia_axes();
}

// The pair solver treats an inverse mass of 0 as a body that impulses cannot move. The same 0 is
// the answer when no body is viewed.
real_t PhysicsDirectBodyStateSW::get_inverse_mass() const {
	FAIL_NULL_V(body, 0);
	return body->get_inv_mass();
}

Vector3 PhysicsDirectBodyStateSW::get_inverse_inertia() const {
	FAIL_NULL_V(body, Vector3());
	return body->get_inv_inertia();
}

// Expressed in world axes, as the pair solver applies it directly to torques built from world-axis
// arms and normals.
Basis PhysicsDirectBodyStateSW::get_inverse_inertia_tensor() const {
	FAIL_NULL_V(body, Basis());
	return body->get_inv_inertia_tensor();
}

// Motion.
void PhysicsDirectBodyStateSW::set_linear_velocity(const Vector3 &p_velocity) {
	FAIL_NULL(body);
	// A NaN velocity would not stay with this body: the contact solver computes impulses from both
	// velocities of a pair and would pass it on to whatever the body touches.
	FAIL_IF(!is_finite_sw(p_velocity));
	body->set_linear_velocity(p_velocity);
}

Vector3 PhysicsDirectBodyStateSW::get_linear_velocity() const {
	FAIL_NULL_V(body, Vector3());
	return body->get_linear_velocity();
}

void PhysicsDirectBodyStateSW::set_angular_velocity(const Vector3 &p_velocity) {
	FAIL_NULL(body);
	FAIL_IF(!is_finite_sw(p_velocity));
	body->set_angular_velocity(p_velocity);
}

Vector3 PhysicsDirectBodyStateSW::get_angular_velocity() const {
	FAIL_NULL_V(body, Vector3());
	return body->get_angular_velocity();
}

void PhysicsDirectBodyStateSW::set_transform(const Transform &p_transform) {
	FAIL_NULL(body);
	FAIL_IF(!is_finite_sw(p_transform));
	// Goes through set_state instead of writing the transform, so the body handles the change as
	// it does any other state change.
	body->set_state(PhysicsServer::BODY_STATE_TRANSFORM, p_transform);
}

Transform PhysicsDirectBodyStateSW::get_transform() const {
	FAIL_NULL_V(body, Transform());
	return body->get_transform();
}

// Forces and impulses.
void PhysicsDirectBodyStateSW::add_central_force(const Vector3 &p_force) {
	FAIL_NULL(body);
	FAIL_IF(!is_finite_sw(p_force));
	body->add_central_force(p_force);
}

void PhysicsDirectBodyStateSW::add_force(const Vector3 &p_force, const Vector3 &p_pos) {
	FAIL_NULL(body);
	FAIL_IF(!is_finite_sw(p_force) || !is_finite_sw(p_pos));
	body->add_force(p_force, p_pos);
}

void PhysicsDirectBodyStateSW::add_torque(const Vector3 &p_torque) {
	FAIL_NULL(body);
	FAIL_IF(!is_finite_sw(p_torque));
	body->add_torque(p_torque);
}

void PhysicsDirectBodyStateSW::apply_central_impulse(const Vector3 &p_impulse) {
	FAIL_NULL(body);
	FAIL_IF(!is_finite_sw(p_impulse));
	body->apply_central_impulse(p_impulse);
}

// The position comes first here, while add_force takes the force first; both are Vector3, so
// swapped arguments compile. The position is measured from the body's origin along world axes.
// With the center of mass at (0, 1, 0), an impulse at (0, 1, 0) has no arm and adds no spin.
void PhysicsDirectBodyStateSW::apply_impulse(const Vector3 &p_pos, const Vector3 &p_impulse) {
	FAIL_NULL(body);
	FAIL_IF(!is_finite_sw(p_pos) || !is_finite_sw(p_impulse));
	body->apply_impulse(p_pos, p_impulse);
}

void PhysicsDirectBodyStateSW::apply_torque_impulse(const Vector3 &p_impulse) {
	FAIL_NULL(body);
	FAIL_IF(!is_finite_sw(p_impulse));
	body->apply_torque_impulse(p_impulse);
}

// Sleep.
void PhysicsDirectBodyStateSW::set_sleep_state(bool p_sleep) {
	FAIL_NULL(body);
	// Sleeping is the inverse of the body's active flag: true here becomes set_active(false).
	body->set_active(!p_sleep);
}

bool PhysicsDirectBodyStateSW::is_sleeping() const {
	FAIL_NULL_V(body, false);
	return !body->is_active();
}

// The contacts of the last step.
int PhysicsDirectBodyStateSW::get_contact_count() const {
	// With no body the count is 0, so a loop over the contacts simply does not run.
	FAIL_NULL_V(body, 0);
	return body->get_contact_count();
}

Vector3 PhysicsDirectBodyStateSW::get_contact_local_position(int p_contact_idx) const {
	FAIL_NULL_V(body, Vector3());
	// The body has to be checked first, since the bound is read through it. With a count of 2,
	// indices 0 and 1 pass, while -1 and 2 are refused.
	FAIL_INDEX_V(p_contact_idx, body->contact_count, Vector3());
	return body->contacts[p_contact_idx].local_pos;
}

Vector3 PhysicsDirectBodyStateSW::get_contact_local_normal(int p_contact_idx) const {
	FAIL_NULL_V(body, Vector3());
	FAIL_INDEX_V(p_contact_idx, body->contact_count, Vector3());
	return body->contacts[p_contact_idx].local_normal;
}

// Checks neither the body nor the index. The 0 carries no information about the load on a contact.
real_t PhysicsDirectBodyStateSW::get_contact_impulse(int p_contact_idx) const {
	return 0; // impulses are not reported
}

int PhysicsDirectBodyStateSW::get_contact_local_shape(int p_contact_idx) const {
	// -1 is the neutral answer because 0 is a valid shape index.
	FAIL_NULL_V(body, -1);
	FAIL_INDEX_V(p_contact_idx, body->contact_count, -1);
	return body->contacts[p_contact_idx].local_shape;
}

RID PhysicsDirectBodyStateSW::get_contact_collider(int p_contact_idx) const {
	FAIL_NULL_V(body, RID());
	FAIL_INDEX_V(p_contact_idx, body->contact_count, RID());
	return body->contacts[p_contact_idx].collider;
}

Vector3 PhysicsDirectBodyStateSW::get_contact_collider_position(int p_contact_idx) const {
	FAIL_NULL_V(body, Vector3());
	FAIL_INDEX_V(p_contact_idx, body->contact_count, Vector3());
	return body->contacts[p_contact_idx].collider_pos;
}

ObjectID PhysicsDirectBodyStateSW::get_contact_collider_id(int p_contact_idx) const {
	FAIL_NULL_V(body, 0);
	FAIL_INDEX_V(p_contact_idx, body->contact_count, 0);
	// An id, not a pointer: look it up in ObjectDB before use, since the object may have been
	// freed since the contact was recorded.
	return body->contacts[p_contact_idx].collider_instance_id;
}

int PhysicsDirectBodyStateSW::get_contact_collider_shape(int p_contact_idx) const {
	// Neutral here is 0, unlike the -1 of get_contact_local_shape, so compare the index with
	// get_contact_count to tell a refusal from shape 0.
	FAIL_NULL_V(body, 0);
	FAIL_INDEX_V(p_contact_idx, body->contact_count, 0);
	return body->contacts[p_contact_idx].collider_shape;
}

Vector3 PhysicsDirectBodyStateSW::get_contact_collider_velocity_at_position(int p_contact_idx) const {
	FAIL_NULL_V(body, Vector3());
	FAIL_INDEX_V(p_contact_idx, body->contact_count, Vector3());
	return body->contacts[p_contact_idx].collider_velocity_at_pos;
}

// The space the body is in.
PhysicsDirectSpaceState *PhysicsDirectBodyStateSW::get_space_state() {
	FAIL_NULL_V(body, nullptr);
	// A body outside any space gives null without a report, so callers must test the result even
	// when a body is viewed.
	return body->get_space() ? body->get_space()->get_direct_state() : nullptr;
}

PhysicsDirectBodyStateSW::PhysicsDirectBodyStateSW() {
	// The instance constructed last becomes the singleton.
	singleton = this;
}

PhysicsDirectBodyStateSW::~PhysicsDirectBodyStateSW() {
	// Clears the pointer only if it still names this instance: if a second state was built after
	// this one, destroying this one leaves the second in place.
	if (singleton == this) {
		singleton = nullptr;
	}
}
