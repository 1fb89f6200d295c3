/*
 * Supplies the shared, engine-independent part of the 3D body state: the lookup of a contact's
 * object, a default integration step and the script bindings. Both working methods are built on
 * the virtual accessors alone, so they serve an implementation without knowing how it stores its
 * bodies. Integration reads the step, gravity, damping and velocities first and writes the two
 * velocities back at the end.
 */
#include "servers/physics_direct_body_state.h"

#include "core/class_db.h"
#include "core/method_bind.h"
#include "core/object_db.h"
#include "servers/physics_server.h"

// The index goes straight to get_contact_collider_id, which is where its range has to be checked.
// An id of 0, meaning no object, skips the lookup and gives null.
Object *PhysicsDirectBodyState::get_contact_collider_object(int p_contact_idx) const {
	const ObjectID id = get_contact_collider_id(p_contact_idx);
	return id ? ObjectDB::get_instance(id) : nullptr;
}

void PhysicsDirectBodyState::integrate_forces() {
	const real_t step = get_step();
	Vector3 lv = get_linear_velocity();
	// Gravity is an acceleration, so it is scaled by the step alone. It changes only the linear
	// velocity; the angular velocity is just damped.
	lv += get_total_gravity() * step;
	Vector3 av = get_angular_velocity();

	// Damping is a linear factor per step, not an exponential decay, so the result depends
	// slightly on the step length. With a step of 0.1, a damp of 0.5, gravity of -10 along y and a
	// body at rest, the velocity becomes -1, the factor is 0.95 and the result is -0.95.
	real_t linear_damp = 1.0 - step * get_total_linear_damp();
	// Without this floor a strong damp would reverse the motion: a step of 0.1 and a damp of 20
	// give 1 - 2 = -1, which is raised to 0.
	if (linear_damp < 0) {
		linear_damp = 0;
	}
	real_t angular_damp = 1.0 - step * get_total_angular_damp();
	if (angular_damp < 0) {
		angular_damp = 0;
	}
	lv *= linear_damp;
	av *= angular_damp;

	// Written through the setters, so an implementation sees the change as it would one made by a
	// script.
	set_linear_velocity(lv);
	set_angular_velocity(av);
}

void PhysicsDirectBodyState::_bind_methods() {
	// Many of these pointers name pure virtual methods. A call through such a pointer still
	// dispatches virtually, so scripts reach the implementation's override, and integrate_forces
	// can be replaced in the same way.
	ClassDB::bind_method("get_total_gravity", &PhysicsDirectBodyState::get_total_gravity);
	ClassDB::bind_method("get_total_angular_damp", &PhysicsDirectBodyState::get_total_angular_damp);
	ClassDB::bind_method("get_total_linear_damp", &PhysicsDirectBodyState::get_total_linear_damp);
	ClassDB::bind_method("get_center_of_mass", &PhysicsDirectBodyState::get_center_of_mass);
	ClassDB::bind_method("get_principal_inertia_axes", &PhysicsDirectBodyState::get_principal_inertia_axes);
	ClassDB::bind_method("get_inverse_mass", &PhysicsDirectBodyState::get_inverse_mass);
	ClassDB::bind_method("get_inverse_inertia", &PhysicsDirectBodyState::get_inverse_inertia);
	ClassDB::bind_method("set_linear_velocity", &PhysicsDirectBodyState::set_linear_velocity);
	ClassDB::bind_method("get_linear_velocity", &PhysicsDirectBodyState::get_linear_velocity);
	ClassDB::bind_method("set_angular_velocity", &PhysicsDirectBodyState::set_angular_velocity);
	ClassDB::bind_method("get_angular_velocity", &PhysicsDirectBodyState::get_angular_velocity);
	ClassDB::bind_method("set_transform", &PhysicsDirectBodyState::set_transform);
	ClassDB::bind_method("get_transform", &PhysicsDirectBodyState::get_transform);
	ClassDB::bind_method("add_central_force", &PhysicsDirectBodyState::add_central_force);
	// Both arguments are vectors here and in apply_impulse, so reordering the parameters of either
	// would still compile while changing what existing script calls mean.
	ClassDB::bind_method("add_force", &PhysicsDirectBodyState::add_force);
	ClassDB::bind_method("add_torque", &PhysicsDirectBodyState::add_torque);
	ClassDB::bind_method("apply_central_impulse", &PhysicsDirectBodyState::apply_central_impulse);
	ClassDB::bind_method("apply_impulse", &PhysicsDirectBodyState::apply_impulse);
	ClassDB::bind_method("apply_torque_impulse", &PhysicsDirectBodyState::apply_torque_impulse);
	ClassDB::bind_method("set_sleep_state", &PhysicsDirectBodyState::set_sleep_state);
	ClassDB::bind_method("is_sleeping", &PhysicsDirectBodyState::is_sleeping);
	ClassDB::bind_method("get_contact_count", &PhysicsDirectBodyState::get_contact_count);
	// The contact getters take an index, so they are published as methods only and have no
	// matching properties below.
	ClassDB::bind_method("get_contact_local_position", &PhysicsDirectBodyState::get_contact_local_position);
	ClassDB::bind_method("get_contact_local_normal", &PhysicsDirectBodyState::get_contact_local_normal);
	ClassDB::bind_method("get_contact_impulse", &PhysicsDirectBodyState::get_contact_impulse);
	ClassDB::bind_method("get_contact_local_shape", &PhysicsDirectBodyState::get_contact_local_shape);
	ClassDB::bind_method("get_contact_collider", &PhysicsDirectBodyState::get_contact_collider);
	ClassDB::bind_method("get_contact_collider_position", &PhysicsDirectBodyState::get_contact_collider_position);
	ClassDB::bind_method("get_contact_collider_id", &PhysicsDirectBodyState::get_contact_collider_id);
	ClassDB::bind_method("get_contact_collider_object", &PhysicsDirectBodyState::get_contact_collider_object);
	ClassDB::bind_method("get_contact_collider_shape", &PhysicsDirectBodyState::get_contact_collider_shape);
	ClassDB::bind_method("get_contact_collider_velocity_at_position", &PhysicsDirectBodyState::get_contact_collider_velocity_at_position);
	ClassDB::bind_method("get_step", &PhysicsDirectBodyState::get_step);
	ClassDB::bind_method("integrate_forces", &PhysicsDirectBodyState::integrate_forces);
	ClassDB::bind_method("get_space_state", &PhysicsDirectBodyState::get_space_state);

	// Values up to the inertia axes are paired with getters alone; the velocities, sleep state and
	// transform that follow can also be written.
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "step"), "", "get_step");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "inverse_mass"), "", "get_inverse_mass");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "total_angular_damp"), "", "get_total_angular_damp");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "total_linear_damp"), "", "get_total_linear_damp");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR3, "inverse_inertia"), "", "get_inverse_inertia");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR3, "total_gravity"), "", "get_total_gravity");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR3, "center_of_mass"), "", "get_center_of_mass");
	ADD_PROPERTY(PropertyInfo(Variant::BASIS, "principal_inertia_axes"), "", "get_principal_inertia_axes");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR3, "angular_velocity"), "set_angular_velocity", "get_angular_velocity");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR3, "linear_velocity"), "set_linear_velocity", "get_linear_velocity");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "sleeping"), "set_sleep_state", "is_sleeping");
	ADD_PROPERTY(PropertyInfo(Variant::TRANSFORM, "transform"), "set_transform", "get_transform");
}
