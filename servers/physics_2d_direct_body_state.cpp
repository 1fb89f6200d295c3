/*
 * Gives a body's direct state the operations that can be built on its own virtual getters and
 * setters, and registers the whole interface for scripts. Gravity and damping are worked out here
 * from the values an implementation reports and go back through its velocity setters, so no body
 * data is kept in this code. The lookup of a contact's object likewise starts from the id the
 * implementation returns. The binding step publishes the methods first and then the properties,
 * which refer to those methods by name.
 */
#include "servers/physics_2d_direct_body_state.h"

#include "core/class_db.h"
#include "core/method_bind.h"
#include "core/object_db.h"
#include "servers/physics_2d_direct_space_state.h"

// An id of 0 stands for no object and gives null without a lookup. Any other id is looked up anew
// on each call, so no pointer is kept that could outlive its object.
Object *Physics2DDirectBodyState::get_contact_collider_object(int p_contact_idx) const {
	const ObjectID id = get_contact_collider_id(p_contact_idx);
	return id ? ObjectDB::get_instance(id) : nullptr;
}

// Works on local copies and calls each velocity setter once at the end. With a velocity of (0,
// 100), gravity of (0, 100), a step of 0.1 and a linear damp of 2, gravity raises the velocity to
// 110 and the factor 0.8 brings it to 88.
void Physics2DDirectBodyState::integrate_forces() {
	const real_t step = get_step();
	Vector2 lv = get_linear_velocity();
	lv += get_total_gravity() * step;
	real_t av = get_angular_velocity();

	// The share of the velocity kept over this step, linear in the step's length. It must not go
	// below 0, or damping would turn the body round: a step of 0.1 with a damp of 15 gives -0.5,
	// and a speed of 10 would become -5.
	real_t linear_damp = 1.0 - step * get_total_linear_damp();
	if (linear_damp < 0) {
		linear_damp = 0;
	}
	// Spin has its own damping and the same lower limit. Gravity adds nothing to it, so a spin of
	// 0 stays 0 here.
	real_t angular_damp = 1.0 - step * get_total_angular_damp();
	if (angular_damp < 0) {
		angular_damp = 0;
	}
	lv *= linear_damp;
	av *= angular_damp;

	set_linear_velocity(lv);
	set_angular_velocity(av);
}

// The strings are the names scripts use, and the properties at the end repeat them for their
// setters and getters, so a renamed method has to be changed in both places.
void Physics2DDirectBodyState::_bind_methods() {
	// The pointers name virtual methods, so a call through them reaches the override of the object
	// at hand.
	ClassDB::bind_method("get_total_gravity", &Physics2DDirectBodyState::get_total_gravity);
	ClassDB::bind_method("get_total_linear_damp", &Physics2DDirectBodyState::get_total_linear_damp);
	ClassDB::bind_method("get_total_angular_damp", &Physics2DDirectBodyState::get_total_angular_damp);
	ClassDB::bind_method("get_inverse_mass", &Physics2DDirectBodyState::get_inverse_mass);
	ClassDB::bind_method("get_inverse_inertia", &Physics2DDirectBodyState::get_inverse_inertia);
	ClassDB::bind_method("set_linear_velocity", &Physics2DDirectBodyState::set_linear_velocity);
	ClassDB::bind_method("get_linear_velocity", &Physics2DDirectBodyState::get_linear_velocity);
	ClassDB::bind_method("set_angular_velocity", &Physics2DDirectBodyState::set_angular_velocity);
	ClassDB::bind_method("get_angular_velocity", &Physics2DDirectBodyState::get_angular_velocity);
	ClassDB::bind_method("set_transform", &Physics2DDirectBodyState::set_transform);
	ClassDB::bind_method("get_transform", &Physics2DDirectBodyState::get_transform);
	ClassDB::bind_method("add_central_force", &Physics2DDirectBodyState::add_central_force);
	ClassDB::bind_method("add_force", &Physics2DDirectBodyState::add_force);
	ClassDB::bind_method("add_torque", &Physics2DDirectBodyState::add_torque);
	ClassDB::bind_method("apply_central_impulse", &Physics2DDirectBodyState::apply_central_impulse);
	ClassDB::bind_method("apply_torque_impulse", &Physics2DDirectBodyState::apply_torque_impulse);
	ClassDB::bind_method("apply_impulse", &Physics2DDirectBodyState::apply_impulse);
	ClassDB::bind_method("set_sleep_state", &Physics2DDirectBodyState::set_sleep_state);
	ClassDB::bind_method("is_sleeping", &Physics2DDirectBodyState::is_sleeping);
	ClassDB::bind_method("get_contact_count", &Physics2DDirectBodyState::get_contact_count);
	ClassDB::bind_method("get_contact_local_position", &Physics2DDirectBodyState::get_contact_local_position);
	ClassDB::bind_method("get_contact_local_normal", &Physics2DDirectBodyState::get_contact_local_normal);
	ClassDB::bind_method("get_contact_local_shape", &Physics2DDirectBodyState::get_contact_local_shape);
	ClassDB::bind_method("get_contact_collider", &Physics2DDirectBodyState::get_contact_collider);
	ClassDB::bind_method("get_contact_collider_position", &Physics2DDirectBodyState::get_contact_collider_position);
	ClassDB::bind_method("get_contact_collider_id", &Physics2DDirectBodyState::get_contact_collider_id);
	ClassDB::bind_method("get_contact_collider_object", &Physics2DDirectBodyState::get_contact_collider_object);
	ClassDB::bind_method("get_contact_collider_shape", &Physics2DDirectBodyState::get_contact_collider_shape);
	ClassDB::bind_method("get_contact_collider_shape_metadata", &Physics2DDirectBodyState::get_contact_collider_shape_metadata);
	ClassDB::bind_method("get_contact_collider_velocity_at_position", &Physics2DDirectBodyState::get_contact_collider_velocity_at_position);
	ClassDB::bind_method("get_step", &Physics2DDirectBodyState::get_step);
	ClassDB::bind_method("integrate_forces", &Physics2DDirectBodyState::integrate_forces);
	ClassDB::bind_method("get_space_state", &Physics2DDirectBodyState::get_space_state);

	// The class declares no setter for the step, the inverse mass and inertia, the total damps or
	// the total gravity, so these properties name a getter only.
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "step"), "", "get_step");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "inverse_mass"), "", "get_inverse_mass");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "inverse_inertia"), "", "get_inverse_inertia");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "total_angular_damp"), "", "get_total_angular_damp");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "total_linear_damp"), "", "get_total_linear_damp");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "total_gravity"), "", "get_total_gravity");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "angular_velocity"), "set_angular_velocity", "get_angular_velocity");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "linear_velocity"), "set_linear_velocity", "get_linear_velocity");
	// The accessors of this property do not follow its name, unlike those of the other properties.
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "sleeping"), "set_sleep_state", "is_sleeping");
	ADD_PROPERTY(PropertyInfo(Variant::TRANSFORM2D, "transform"), "set_transform", "get_transform");
}
