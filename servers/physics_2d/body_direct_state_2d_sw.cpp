#include "servers/physics_2d/body_direct_state_2d_sw.h"

#include "core/math/finite.h"
#include "servers/physics_2d/body_2d_sw.h"
#include "servers/physics_2d/space_2d_sw.h"

#include <cmath>

Physics2DDirectBodyStateSW *Physics2DDirectBodyStateSW::singleton = nullptr;
Body2DSW *(*Physics2DDirectBodyStateSW::resolve_body)(const RID &p_body) = nullptr;
Physics2DDirectSpaceState *(*Physics2DDirectBodyStateSW::space_state_of)(const RID &p_space) = nullptr;

// A velocity that is no finite number would reach every body this one
// touches in the next solve: refused.
static bool _state_finite(const Vector2 &p_value) {
	return is_finite(p_value);
}

// The metadata of the shape a contact touched, if its body and that shape
// are still there.
static Variant _collider_shape_metadata(const Body2DSW::Contact &p_contact) {
	Body2DSW *other = Physics2DDirectBodyStateSW::resolve_body ? Physics2DDirectBodyStateSW::resolve_body(p_contact.collider) : nullptr;
	if (!other || p_contact.collider_shape < 0 || p_contact.collider_shape >= other->get_shape_count()) {
		return Variant(); // Gone, or its shapes changed since the step.
	}
	return other->get_shape_metadata(p_contact.collider_shape);
}

// Each operation that reads or changes the body first refuses a state that
// views none ("Parameter ' body ' is null.", and a neutral answer), then a
// velocity that is no finite number or a contact the body did not report.

// The space's and the areas' values the body feels.
Vector2 Physics2DDirectBodyStateSW::get_total_gravity() const {
	FAIL_NULL_V(body, Vector2());
	return body->get_total_gravity();
}

real_t Physics2DDirectBodyStateSW::get_total_angular_damp() const {
	FAIL_NULL_V(body, 0);
	return body->get_total_angular_damp();
}

real_t Physics2DDirectBodyStateSW::get_total_linear_damp() const {
	FAIL_NULL_V(body, 0);
	return body->get_total_linear_damp();
}

// Mass.
real_t Physics2DDirectBodyStateSW::get_inverse_mass() const {
	FAIL_NULL_V(body, 0);
	return body->get_inv_mass();
}

real_t Physics2DDirectBodyStateSW::get_inverse_inertia() const {
	FAIL_NULL_V(body, 0);
	return body->get_inv_inertia();
}

// Motion.
void Physics2DDirectBodyStateSW::set_linear_velocity(const Vector2 &p_velocity) {
	FAIL_NULL(body);
	FAIL_IF(!_state_finite(p_velocity));
	body->set_linear_velocity(p_velocity);
}

Vector2 Physics2DDirectBodyStateSW::get_linear_velocity() const {
	FAIL_NULL_V(body, Vector2());
	return body->get_linear_velocity();
}

void Physics2DDirectBodyStateSW::set_angular_velocity(real_t p_velocity) {
	FAIL_NULL(body);
	FAIL_IF(!std::isfinite(p_velocity));
	body->set_angular_velocity(p_velocity);
}

real_t Physics2DDirectBodyStateSW::get_angular_velocity() const {
	FAIL_NULL_V(body, 0);
	return body->get_angular_velocity();
}

void Physics2DDirectBodyStateSW::set_transform(const Transform2D &p_transform) {
	FAIL_NULL(body);
	body->set_state(Physics2DServer::BODY_STATE_TRANSFORM, p_transform);
}

Transform2D Physics2DDirectBodyStateSW::get_transform() const {
	FAIL_NULL_V(body, Transform2D());
	return body->get_transform();
}

// Forces and impulses; the body refuses values that are no finite number.
void Physics2DDirectBodyStateSW::add_central_force(const Vector2 &p_force) {
	FAIL_NULL(body);
	body->add_central_force(p_force);
}

void Physics2DDirectBodyStateSW::add_force(const Vector2 &p_offset, const Vector2 &p_force) {
	FAIL_NULL(body);
	body->add_force(p_offset, p_force);
}

void Physics2DDirectBodyStateSW::add_torque(real_t p_torque) {
	FAIL_NULL(body);
	body->add_torque(p_torque);
}

void Physics2DDirectBodyStateSW::apply_central_impulse(const Vector2 &p_impulse) {
	FAIL_NULL(body);
	body->apply_central_impulse(p_impulse);
}

void Physics2DDirectBodyStateSW::apply_torque_impulse(real_t p_torque) {
	FAIL_NULL(body);
	body->apply_torque_impulse(p_torque);
}

void Physics2DDirectBodyStateSW::apply_impulse(const Vector2 &p_offset, const Vector2 &p_force) {
	FAIL_NULL(body);
	body->apply_impulse(p_offset, p_force);
}

// Sleep.
void Physics2DDirectBodyStateSW::set_sleep_state(bool p_sleep) {
	FAIL_NULL(body);
	body->set_active(!p_sleep);
}

bool Physics2DDirectBodyStateSW::is_sleeping() const {
	FAIL_NULL_V(body, false);
	return !body->is_active();
}

// The contacts of the last step.
int Physics2DDirectBodyStateSW::get_contact_count() const {
	FAIL_NULL_V(body, 0);
	return body->get_contact_count();
}

Vector2 Physics2DDirectBodyStateSW::get_contact_local_position(int p_contact_idx) const {
	FAIL_NULL_V(body, Vector2());
	FAIL_INDEX_V(p_contact_idx, body->contact_count, Vector2());
	return body->contacts[p_contact_idx].local_position;
}

Vector2 Physics2DDirectBodyStateSW::get_contact_local_normal(int p_contact_idx) const {
	FAIL_NULL_V(body, Vector2());
	FAIL_INDEX_V(p_contact_idx, body->contact_count, Vector2());
	return body->contacts[p_contact_idx].local_normal;
}

int Physics2DDirectBodyStateSW::get_contact_local_shape(int p_contact_idx) const {
	FAIL_NULL_V(body, -1);
	FAIL_INDEX_V(p_contact_idx, body->contact_count, -1);
	return body->contacts[p_contact_idx].local_shape;
}

RID Physics2DDirectBodyStateSW::get_contact_collider(int p_contact_idx) const {
	FAIL_NULL_V(body, RID());
	FAIL_INDEX_V(p_contact_idx, body->contact_count, RID());
	return body->contacts[p_contact_idx].collider;
}

Vector2 Physics2DDirectBodyStateSW::get_contact_collider_position(int p_contact_idx) const {
	FAIL_NULL_V(body, Vector2());
	FAIL_INDEX_V(p_contact_idx, body->contact_count, Vector2());
	return body->contacts[p_contact_idx].collider_position;
}

ObjectID Physics2DDirectBodyStateSW::get_contact_collider_id(int p_contact_idx) const {
	FAIL_NULL_V(body, 0);
	FAIL_INDEX_V(p_contact_idx, body->contact_count, 0);
	return body->contacts[p_contact_idx].collider_instance_id;
}

int Physics2DDirectBodyStateSW::get_contact_collider_shape(int p_contact_idx) const {
	FAIL_NULL_V(body, 0);
	FAIL_INDEX_V(p_contact_idx, body->contact_count, 0);
	return body->contacts[p_contact_idx].collider_shape;
}

Variant Physics2DDirectBodyStateSW::get_contact_collider_shape_metadata(int p_contact_idx) const {
	FAIL_NULL_V(body, Variant());
	FAIL_INDEX_V(p_contact_idx, body->contact_count, Variant());
	return _collider_shape_metadata(body->contacts[p_contact_idx]);
}

Vector2 Physics2DDirectBodyStateSW::get_contact_collider_velocity_at_position(int p_contact_idx) const {
	FAIL_NULL_V(body, Vector2());
	FAIL_INDEX_V(p_contact_idx, body->contact_count, Vector2());
	return body->contacts[p_contact_idx].collider_velocity_at_position;
}

// The space the body is in, from the server that owns the spaces.
Physics2DDirectSpaceState *Physics2DDirectBodyStateSW::get_space_state() {
	FAIL_NULL_V(body, nullptr);
	return body->get_space() && space_state_of ? space_state_of(body->get_space()->get_self()) : nullptr;
}

real_t Physics2DDirectBodyStateSW::get_step() const {
	return step;
}

Physics2DDirectBodyStateSW::Physics2DDirectBodyStateSW() {
	singleton = this;
}

Physics2DDirectBodyStateSW::~Physics2DDirectBodyStateSW() {
	if (singleton == this) {
		singleton = nullptr;
	}
}
