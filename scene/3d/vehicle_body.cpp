/*
 * Simulates a car as one rigid body held up by wheels that are rays, not bodies of their own. A
 * wheel adds itself to its parent body's list on entering the tree, and the body then does the
 * work in its physics callback. There each step poses the wheels, casts their rays, turns the hits
 * into spring forces, applies these as impulses, adds friction and lastly advances the visible
 * spin. The steps hand results on through the wheel's contact record and suspension force, so
 * their order matters: friction limits come from the spring forces of the same step, and those
 * from its ray hits.
 */
#include "scene/3d/vehicle_body.h"

#include "core/class_db.h"
#include "core/object_db.h"
#include "servers/physics_direct_body_state.h"
#include "servers/physics_direct_space_state.h"

#include <cmath>

// The zero vector stays zero instead of dividing by its length.
static Vector3 _vehicle_normalized(const Vector3 &p_v) {
	const real_t len = p_v.length();
	return len == 0 ? Vector3() : p_v / len;
}

// The velocity of a point fixed to the chassis, in world space: linear velocity plus spin crossed
// with the arm from the body's origin. Spinning at (0, 2, 0), a point 1 along X from the origin of
// a body at rest moves at (0, 0, -2).
static Vector3 _chassis_velocity_at(PhysicsDirectBodyState *p_state, const Vector3 &p_point) {
	return p_state->get_linear_velocity() + p_state->get_angular_velocity().cross(p_point - p_state->get_transform().origin);
}

// Ground that is not a physics body arrives here as null and counts as standing still, so the
// callers need no case of their own for it.
static Vector3 _ground_velocity_at(PhysicsBody *p_ground, const Vector3 &p_point) {
	if (!p_ground) {
		return Vector3();
	}
	return p_ground->get_linear_velocity() + p_ground->get_angular_velocity().cross(p_point - p_ground->get_global_transform().origin);
}

// VehicleWheel.

void VehicleWheel::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE: {
			VehicleBody *cb = Object::cast_to<VehicleBody>(get_parent());
			// A wheel under any other kind of parent stays out of the list and takes no part in
			// the simulation.
			if (!cb) {
				return;
			}
			body = cb;
			cb->wheels.push_back(this);
			// The mounting pose is captured once, here. The physics step later overwrites the
			// wheel's own transform with the sprung and steered pose, so reading the mount from
			// the transform each step would feed the suspension's result back into its input.
			chassis_connection_point = get_transform().origin;
			// The suspension points down the wheel's local Y axis, hence the minus. Direction and
			// axle are normalized so that a scale on the node does not stretch the ray or the
			// spring lengths.
			wheel_direction = -_vehicle_normalized(get_transform().basis.get_axis(1));
			wheel_axle = _vehicle_normalized(get_transform().basis.get_axis(0));
		} break;
		case NOTIFICATION_EXIT_TREE: {
			VehicleBody *cb = Object::cast_to<VehicleBody>(get_parent());
			if (!cb) {
				return;
			}
			// The body's list holds plain pointers, so the wheel has to take itself out before it
			// can be freed, or the next step would use a dangling one.
			const int at = cb->wheels.find(this);
			if (at >= 0) {
				cb->wheels.remove(at);
			}
			body = nullptr;
		} break;
	}
}

String VehicleWheel::get_configuration_warning() const {
	return String();
}

void VehicleWheel::_update(PhysicsDirectBodyState *p_state) {
	if (contact.in_contact) {
		const real_t project = contact.contact_normal.dot(contact.world_direction);
		const real_t projected_vel = contact.contact_normal.dot(_chassis_velocity_at(p_state, contact.contact_point));
		if (project >= real_t(-0.1)) {
			suspension_relative_velocity = 0;
			clipped_inv_contact_dot = real_t(1.0) / real_t(0.1);
		} else {
			const real_t inv = real_t(-1.0) / project;
			suspension_relative_velocity = projected_vel * inv;
			clipped_inv_contact_dot = inv;
		}
	} else {
		contact.suspension_length = suspension_rest_length;
		suspension_relative_velocity = 0;
		contact.contact_normal = -contact.world_direction;
		clipped_inv_contact_dot = 1;
	}
}

// Wheel values from scripts and saved scenes reach the step's arithmetic:
// a value that is not finite is refused where it is stored.
#define WHEEL_FINITE(m_value) FAIL_IF(!std::isfinite(m_value))

void VehicleWheel::set_radius(real_t p_radius) {
	// Written as a negated comparison so that NaN is refused too. Zero must stay out because the
	// spin update divides by the radius.
	FAIL_IF(!(p_radius > 0));
	WHEEL_FINITE(p_radius);
	radius = p_radius;
	update_gizmo();
}

void VehicleWheel::set_suspension_rest_length(real_t p_length) {
	WHEEL_FINITE(p_length);
	suspension_rest_length = p_length;
	// Until the first ray cast has measured a real length, the wheel is posed at its rest length,
	// so that length follows the setting. After that the cast owns the value.
	if (!cast_yet) {
		contact.suspension_length = p_length;
	}
	update_gizmo();
}

void VehicleWheel::set_suspension_travel(real_t p_length) {
	WHEEL_FINITE(p_length);
	// Kept in centimetres: 0.2 is stored as 20, and the ray cast multiplies by 0.01 to get back to
	// 0.2.
	suspension_travel_cm = p_length * 100;
}

void VehicleWheel::set_suspension_stiffness(real_t p_value) {
	WHEEL_FINITE(p_value);
	suspension_stiffness = p_value;
}

// The cap bounds a spring that only pushes; below zero it would pull the
// car into the ground.
void VehicleWheel::set_suspension_max_force(real_t p_value) {
	FAIL_IF(p_value < 0);
	WHEEL_FINITE(p_value);
	suspension_max_force = p_value;
}

void VehicleWheel::set_damping_compression(real_t p_value) {
	WHEEL_FINITE(p_value);
	damping_compression = p_value;
}

void VehicleWheel::set_damping_relaxation(real_t p_value) {
	WHEEL_FINITE(p_value);
	damping_relaxation = p_value;
}

void VehicleWheel::set_friction_slip(real_t p_value) {
	// The friction limit is proportional to this value and is compared squared, which would hide a
	// minus sign. The skid factor would then come out negative and reverse the wheel's impulses.
	FAIL_IF(p_value < 0);
	WHEEL_FINITE(p_value);
	friction_slip = p_value;
}

void VehicleWheel::set_roll_influence(real_t p_value) {
	WHEEL_FINITE(p_value);
	roll_influence = p_value;
}

void VehicleWheel::_bind_methods() {
	ClassDB::bind_method("set_radius", &VehicleWheel::set_radius);
	ClassDB::bind_method("get_radius", &VehicleWheel::get_radius);
	ClassDB::bind_method("set_suspension_rest_length", &VehicleWheel::set_suspension_rest_length);
	ClassDB::bind_method("get_suspension_rest_length", &VehicleWheel::get_suspension_rest_length);
	ClassDB::bind_method("set_suspension_travel", &VehicleWheel::set_suspension_travel);
	ClassDB::bind_method("get_suspension_travel", &VehicleWheel::get_suspension_travel);
	ClassDB::bind_method("set_suspension_stiffness", &VehicleWheel::set_suspension_stiffness);
	ClassDB::bind_method("get_suspension_stiffness", &VehicleWheel::get_suspension_stiffness);
	ClassDB::bind_method("set_suspension_max_force", &VehicleWheel::set_suspension_max_force);
	ClassDB::bind_method("get_suspension_max_force", &VehicleWheel::get_suspension_max_force);
	ClassDB::bind_method("set_damping_compression", &VehicleWheel::set_damping_compression);
	ClassDB::bind_method("get_damping_compression", &VehicleWheel::get_damping_compression);
	ClassDB::bind_method("set_damping_relaxation", &VehicleWheel::set_damping_relaxation);
	ClassDB::bind_method("get_damping_relaxation", &VehicleWheel::get_damping_relaxation);
	ClassDB::bind_method("set_use_as_traction", &VehicleWheel::set_use_as_traction);
	ClassDB::bind_method("is_used_as_traction", &VehicleWheel::is_used_as_traction);
	ClassDB::bind_method("set_use_as_steering", &VehicleWheel::set_use_as_steering);
	ClassDB::bind_method("is_used_as_steering", &VehicleWheel::is_used_as_steering);
	ClassDB::bind_method("set_friction_slip", &VehicleWheel::set_friction_slip);
	ClassDB::bind_method("get_friction_slip", &VehicleWheel::get_friction_slip);
	ClassDB::bind_method("is_in_contact", &VehicleWheel::is_in_contact);
	ClassDB::bind_method("set_roll_influence", &VehicleWheel::set_roll_influence);
	ClassDB::bind_method("get_roll_influence", &VehicleWheel::get_roll_influence);
	ClassDB::bind_method("get_skidinfo", &VehicleWheel::get_skidinfo);

	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "use_as_traction"), "set_use_as_traction", "is_used_as_traction");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "use_as_steering"), "set_use_as_steering", "is_used_as_steering");
	// The property names carry the group's prefix while the bound methods do not: wheel_radius
	// goes through set_radius, and wheel_rest_length through set_suspension_rest_length.
	ADD_GROUP("Wheel", "wheel_");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "wheel_roll_influence"), "set_roll_influence", "get_roll_influence");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "wheel_radius"), "set_radius", "get_radius");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "wheel_rest_length"), "set_suspension_rest_length", "get_suspension_rest_length");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "wheel_friction_slip"), "set_friction_slip", "get_friction_slip");
	ADD_GROUP("Suspension", "suspension_");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "suspension_travel"), "set_suspension_travel", "get_suspension_travel");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "suspension_stiffness"), "set_suspension_stiffness", "get_suspension_stiffness");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "suspension_max_force"), "set_suspension_max_force", "get_suspension_max_force");
	ADD_GROUP("Damping", "damping_");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "damping_compression"), "set_damping_compression", "get_damping_compression");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "damping_relaxation"), "set_damping_relaxation", "get_damping_relaxation");
}

// VehicleBody.

void VehicleBody::_update_wheel_transform(VehicleWheel &p_wheel, PhysicsDirectBodyState *p_state) {
	p_wheel.contact.in_contact = false;
	const Transform chassis = p_state->get_transform();
	p_wheel.contact.hard_point = chassis.xform(p_wheel.chassis_connection_point);
	p_wheel.contact.world_direction = _vehicle_normalized(chassis.basis.xform(p_wheel.wheel_direction));
	p_wheel.contact.world_axle = _vehicle_normalized(chassis.basis.xform(p_wheel.wheel_axle));
}

void VehicleBody::_update_wheel(int p_idx, PhysicsDirectBodyState *p_state) {
	VehicleWheel &wheel = *wheels[p_idx];
	_update_wheel_transform(wheel, p_state);

	const Vector3 up = -wheel.contact.world_direction;
	const Vector3 &right = wheel.contact.world_axle;
	const Vector3 fwd = _vehicle_normalized(up.cross(right));
	const real_t steer = wheel.use_as_steering ? steering : real_t(0);

	Basis steering_mat(up, steer);
	Basis rotating_mat(right, wheel.rotation);
	Basis basis2;
	basis2.set(right, up, fwd);

	// The product acts from right to left: the wheel's base axes first, then the spin about the
	// axle, then the steering about the suspension axis. With steering applied before the spin,
	// the wheel would turn about the unsteered axle and wobble.
	wheel.world_transform.set_basis(steering_mat * rotating_mat * basis2);
	// The suspension length is still the one from the previous step, since the rays of this step
	// are cast after the wheels are posed.
	wheel.world_transform.set_origin(wheel.contact.hard_point + wheel.contact.world_direction * wheel.contact.suspension_length);
}

// Finds the ground under one wheel and fills its contact record, spring length and closing speed,
// which the suspension and friction steps read. The returned value is negative on a miss.
real_t VehicleBody::_ray_cast(int p_idx, PhysicsDirectBodyState *p_state) {
	VehicleWheel &wheel = *wheels[p_idx];
	_update_wheel_transform(wheel, p_state);
	wheel.cast_yet = true;

	const real_t raylen = wheel.suspension_rest_length + wheel.radius;
	const Vector3 rayvector = wheel.contact.world_direction * raylen;
	// The ray starts one radius behind the mount and ends at rest length plus radius beyond it.
	// With a rest length of 0.3 and a radius of 0.5 it runs from -0.5 to 0.8 along the suspension
	// direction.
	const Vector3 source = wheel.contact.hard_point - wheel.contact.world_direction * wheel.radius;
	const Vector3 target = wheel.contact.hard_point + rayvector;
	wheel.contact.contact_point = target;
	wheel.contact.ground_id = 0;

	// A ray of no length (or pointing back) finds nothing, nor does one
	// too long to measure (its length squared overflows), and a state
	// without a space leaves the wheel in the air.
	const real_t span = (target - source).length();
	const bool measurable = raylen > 0 && span > 0 && std::isfinite(span);
	PhysicsDirectSpaceState *ss = measurable ? p_state->get_space_state() : nullptr;
	PhysicsDirectSpaceState::RayResult rr;
	// The exclusion set holds the car's own body, without which a ray starting inside the chassis
	// could report the chassis as ground.
	const bool hit = ss && ss->intersect_ray(source, target, rr, exclude, 0xFFFFFFFF, true, false, false);
	if (hit) {
		const real_t param = source.distance_to(rr.position) / span;
		const real_t depth = raylen * param;
		wheel.contact.contact_normal = rr.normal;
		wheel.contact.in_contact = true;
		// The ground is remembered by instance id, not by pointer, so the friction step looks it
		// up afresh instead of trusting an address. A collider that is not a physics body leaves
		// the id at 0.
		if (PhysicsBody *ground = Object::cast_to<PhysicsBody>(rr.collider)) {
			wheel.contact.ground_id = ground->get_instance_id();
		}

		const real_t hit_distance = param * raylen;
		wheel.contact.suspension_length = hit_distance - wheel.radius;
		// Keeps the spring within its travel on both sides of the rest length. With a rest length
		// of 0.3 and a travel of 10 cm the range is 0.2 to 0.4, so a measured 0.5 becomes 0.4.
		const real_t travel = wheel.suspension_travel_cm * real_t(0.01);
		const real_t min_length = wheel.suspension_rest_length - travel;
		const real_t max_length = wheel.suspension_rest_length + travel;
		if (wheel.contact.suspension_length < min_length) {
			wheel.contact.suspension_length = min_length;
		}
		if (wheel.contact.suspension_length > max_length) {
			wheel.contact.suspension_length = max_length;
		}
		wheel.contact.contact_point = rr.position;

		const real_t denominator = wheel.contact.contact_normal.dot(wheel.contact.world_direction);
		const real_t projected_vel = wheel.contact.contact_normal.dot(_chassis_velocity_at(p_state, wheel.contact.contact_point));
		// The denominator is -1 when the suspension meets the surface head-on and nears 0 as it
		// grazes it. The inverse scales motion along the normal into motion along the spring: -0.5
		// gives a factor of 2. From -0.1 upward the factor is held at 10 and the closing speed at
		// zero, so a grazing hit cannot blow up the division.
		if (denominator >= real_t(-0.1)) {
			wheel.suspension_relative_velocity = 0;
			wheel.clipped_inv_contact_dot = real_t(1.0) / real_t(0.1);
		} else {
			const real_t inv = real_t(-1.0) / denominator;
			wheel.suspension_relative_velocity = projected_vel * inv;
			wheel.clipped_inv_contact_dot = inv;
		}
		return depth;
	}
	wheel.contact.in_contact = false;
	// In the air the spring hangs at rest length and the normal points back along the suspension,
	// so later steps read defined values instead of those of the last hit.
	wheel.contact.suspension_length = wheel.suspension_rest_length;
	wheel.suspension_relative_velocity = 0;
	wheel.contact.contact_normal = -wheel.contact.world_direction;
	wheel.clipped_inv_contact_dot = 1;
	return -1;
}

void VehicleBody::_update_suspension(PhysicsDirectBodyState *p_state) {
	const real_t chassis_mass = get_mass();
	for (int i = 0; i < wheels.size(); i++) {
		VehicleWheel &wheel = *wheels[i];
		if (!wheel.contact.in_contact) {
			// The caller applies a suspension impulse for airborne wheels as well, so a force left
			// from the last contact must be cleared.
			wheel.suspension_force = 0;
			continue;
		}
		const real_t spring = wheel.suspension_stiffness * (wheel.suspension_rest_length - wheel.contact.suspension_length) * wheel.clipped_inv_contact_dot;
		// A negative relative velocity means the chassis is nearing the ground, so the compression
		// damping applies; moving away uses the relaxation damping.
		const real_t damping = wheel.suspension_relative_velocity < 0 ? wheel.damping_compression : wheel.damping_relaxation;
		// Scaling by mass keeps the same tuning usable for light and heavy cars. With mass 40,
		// stiffness 50, a spring shortened by 0.1, a contact factor of 1, a relative velocity of
		// -0.5 and compression damping of 0.8, the force is 40 * (5 + 0.4) = 216. A negative
		// result becomes zero, so the spring does not pull the car down.
		const real_t force = chassis_mass * (spring - damping * wheel.suspension_relative_velocity);
		wheel.suspension_force = force >= 0 ? force : real_t(0);
	}
}

// Computes the sideways impulse that works against a wheel slipping along its axle. It cancels a
// share of the slip per call, not the whole of it, and leaves applying the result to
// _update_friction.
void VehicleBody::_resolve_single_bilateral(PhysicsDirectBodyState *p_state, const Vector3 &p_pos1, PhysicsBody *p_body2, const Vector3 &p_pos2, const Vector3 &p_normal, real_t &r_impulse, real_t p_roll_influence) {
	// The direction has to be of about unit length, as the impulse grows with its square. A zero
	// direction passes and yields no impulse.
	if (p_normal.length_squared() > real_t(1.1)) {
		r_impulse = 0;
		return;
	}
	const Vector3 vel = _chassis_velocity_at(p_state, p_pos1) - _ground_velocity_at(p_body2, p_pos2);
	const real_t inv2 = p_body2 ? p_body2->get_inverse_mass() : real_t(0);
	const real_t rel_vel = p_normal.dot(vel);
	// The share of slip removed grows with the step and shrinks as roll influence rises. With a
	// step of 0.01 and a roll influence of 0.1 it is 0.1, so a car of mass 40 slipping at 2 on
	// still ground gets an impulse of -8. Zero or negative roll influence falls back to a fixed
	// 0.2, which also avoids the division.
	const real_t damping = p_roll_influence > 0 ? -(p_state->get_step() / p_roll_influence) : real_t(-0.2);
	r_impulse = damping * rel_vel * (real_t(1.0) / (real_t(1.0) / get_mass() + inv2));
}

VehicleBody::btVehicleWheelContactPoint::btVehicleWheelContactPoint(PhysicsDirectBodyState *p_state, PhysicsBody *p_ground, const Vector3 &p_position, const Vector3 &p_direction, real_t p_max_impulse) :
		chassis_state(p_state),
		ground_body(p_ground),
		friction_position(p_position),
		friction_direction(p_direction),
		max_impulse(p_max_impulse) {
	// The effective mass is how heavy the chassis feels when pushed at this point along this
	// direction. A push through its origin causes no spin and meets the full mass; an off-centre
	// one also turns the body and meets less. The ground's own mass is not counted.
	const Vector3 r = p_position - p_state->get_transform().origin;
	const Vector3 c = r.cross(p_direction);
	const Vector3 vec = p_state->get_inverse_inertia_tensor().transposed().xform(c).cross(r);
	effective_mass = real_t(1.0) / (p_state->get_inverse_mass() + p_direction.dot(vec));
}

real_t VehicleBody::_calc_rolling_friction(btVehicleWheelContactPoint &p_contact) {
	const Vector3 &pos = p_contact.friction_position;
	const Vector3 vel = _chassis_velocity_at(p_contact.chassis_state, pos) - _ground_velocity_at(p_contact.ground_body, pos);
	const real_t vrel = p_contact.friction_direction.dot(vel);
	// This impulse would stop the motion along the friction direction at once; the limit then cuts
	// it to what the brake can give. With an effective mass of 10, a speed of 3 and a limit of 5,
	// the wanted -30 becomes -5.
	real_t j = -vrel * p_contact.effective_mass;
	if (j < -p_contact.max_impulse) {
		j = -p_contact.max_impulse;
	} else if (j > p_contact.max_impulse) {
		j = p_contact.max_impulse;
	}
	return j;
}

// Works in passes over the wheels: ground directions and side impulses, then rolling impulses and
// grip limits, then scaling of skidding wheels, and finally the impulses on the chassis.
void VehicleBody::_update_friction(PhysicsDirectBodyState *p_state) {
	const int n = wheels.size();
	if (n == 0) {
		return;
	}
	FAIL_IF(forward_ws.resize(n) != OK);
	FAIL_IF(axle_ws.resize(n) != OK);
	FAIL_IF(forward_impulse.resize(n) != OK);
	FAIL_IF(side_impulse.resize(n) != OK);
	for (int i = 0; i < n; i++) {
		// Airborne wheels do not write their direction entries below. Their zero impulses are what
		// keeps the last pass from using those entries.
		side_impulse.ptrw()[i] = 0;
		forward_impulse.ptrw()[i] = 0;
	}

	for (int i = 0; i < n; i++) {
		VehicleWheel &wheel = *wheels[i];
		if (!wheel.contact.in_contact) {
			continue;
		}
		PhysicsBody *ground = Object::cast_to<PhysicsBody>(ObjectDB::get_instance(wheel.contact.ground_id));
		const Vector3 &normal = wheel.contact.contact_normal;
		Vector3 axle = wheel.world_transform.basis.get_axis(0);
		// Flattens the steered axle into the ground plane, so friction acts along the surface and
		// adds no lift on a slope.
		axle -= normal * axle.dot(normal);
		axle = _vehicle_normalized(axle);
		axle_ws.ptrw()[i] = axle;
		forward_ws.ptrw()[i] = _vehicle_normalized(normal.cross(axle));
		_resolve_single_bilateral(p_state, wheel.contact.contact_point, ground, wheel.contact.contact_point, axle, side_impulse.ptrw()[i], wheel.roll_influence);
	}

	const real_t step = p_state->get_step();
	bool sliding = false;
	for (int i = 0; i < n; i++) {
		VehicleWheel &wheel = *wheels[i];
		real_t rolling = 0;
		if (wheel.contact.in_contact) {
			if (engine_force != 0) {
				// Forward is normal cross axle, so with a normal of +Y and an axle of +X it points
				// to -Z. The minus therefore makes a positive engine force drive the car toward
				// +Z. While the engine force is not zero the brake is not consulted.
				rolling = -engine_force * step;
			} else {
				PhysicsBody *ground = Object::cast_to<PhysicsBody>(ObjectDB::get_instance(wheel.contact.ground_id));
				// A negative limit would swap the ends of the clamp in _calc_rolling_friction and
				// make it return a constant push instead of a braking impulse.
				const real_t max_brake = brake > 0 ? brake : real_t(0);
				btVehicleWheelContactPoint record(p_state, ground, wheel.contact.contact_point, forward_ws[i], max_brake);
				rolling = _calc_rolling_friction(record);
			}
		}
		forward_impulse.ptrw()[i] = 0;
		wheel.skidinfo = 1;
		if (wheel.contact.in_contact) {
			// Grip grows with the load on the wheel. The forward impulse counts by half against
			// it: with a limit of 10, a rolling impulse of 24 and a side impulse of 16 give a
			// length of sqrt(144 + 256) = 20, so skidinfo becomes 0.5 and the impulses are cut to
			// 12 and 8. The comparison is strict, so the root below is never zero.
			const real_t maximp = wheel.suspension_force * step * wheel.friction_slip;
			forward_impulse.ptrw()[i] = rolling;
			const real_t x = rolling * real_t(0.5);
			const real_t y = side_impulse[i];
			const real_t sq = x * x + y * y;
			if (sq > maximp * maximp) {
				sliding = true;
				wheel.skidinfo = maximp / std::sqrt(sq);
			}
		}
	}

	if (sliding) {
		for (int i = 0; i < n; i++) {
			VehicleWheel &wheel = *wheels[i];
			if (side_impulse[i] != 0 && wheel.skidinfo < 1) {
				forward_impulse.ptrw()[i] *= wheel.skidinfo;
				side_impulse.ptrw()[i] *= wheel.skidinfo;
			}
		}
	}

	for (int i = 0; i < n; i++) {
		VehicleWheel &wheel = *wheels[i];
		const Transform chassis = p_state->get_transform();
		Vector3 rel = wheel.contact.contact_point - chassis.origin;
		if (forward_impulse[i] != 0) {
			p_state->apply_impulse(rel, forward_ws[i] * forward_impulse[i]);
		}
		if (side_impulse[i] != 0) {
			const Vector3 side = axle_ws[i] * side_impulse[i];
			const Vector3 up = chassis.basis.get_axis(1);
			// Shortens the height of the lever arm so that cornering tips the car less. With a
			// roll influence of 0.1, a contact 0.5 below the origin acts as if 0.05 below. The arm
			// is changed in place, so the forward impulse has to be applied before this.
			rel -= up * (up.dot(rel) * (1 - wheel.roll_influence));
			p_state->apply_impulse(rel, side);
		}
	}
}

void VehicleBody::_direct_state_changed(Object *p_state) {
	const Object::CallOutScope scope(this);
	RigidBody::_direct_state_changed(p_state);
	// The script hook of the rigid part may have freed the body.
	if (scope.freed()) {
		return;
	}
	PhysicsDirectBodyState *s = Object::cast_to<PhysicsDirectBodyState>(p_state);
	if (!s) {
		return;
	}
	const real_t step = s->get_step();

	for (int i = 0; i < wheels.size(); i++) {
		_update_wheel(i, s);
	}
	for (int i = 0; i < wheels.size(); i++) {
		_ray_cast(i, s);
		// The wheel node is a child of the body, so its world pose is brought back into chassis
		// space before it is stored.
		wheels[i]->set_transform(s->get_transform().inverse() * wheels[i]->world_transform);
	}

	_update_suspension(s);

	for (int i = 0; i < wheels.size(); i++) {
		VehicleWheel &wheel = *wheels[i];
		// The cap works on a local copy; the friction limits in _update_friction use the uncapped
		// force.
		real_t suspension_force = wheel.suspension_force;
		if (suspension_force > wheel.suspension_max_force) {
			suspension_force = wheel.suspension_max_force;
		}
		const Vector3 impulse = wheel.contact.contact_normal * suspension_force * step;
		s->apply_impulse(wheel.contact.contact_point - s->get_transform().origin, impulse);
	}

	_update_friction(s);

	for (int i = 0; i < wheels.size(); i++) {
		VehicleWheel &wheel = *wheels[i];
		const Vector3 vel = _chassis_velocity_at(s, wheel.contact.hard_point);
		if (wheel.contact.in_contact) {
			const Transform chassis = s->get_transform();
			// The rolling speed is the chassis velocity along its own Z axis, flattened into the
			// ground plane. At speed 5, a step of 0.02 and a radius of 0.5, the wheel turns 0.2
			// radians.
			Vector3 fwd = chassis.basis.get_axis(2);
			const real_t proj = fwd.dot(wheel.contact.contact_normal);
			fwd -= wheel.contact.contact_normal * proj;
			const real_t proj2 = fwd.dot(vel);
			wheel.delta_rotation = (proj2 * step) / wheel.radius;
		}
		wheel.rotation += wheel.delta_rotation;
		// A wheel in the air keeps its last turn per step and loses one percent each step. On the
		// ground the value is recomputed before it is used, so the decay has no effect there.
		wheel.delta_rotation *= real_t(0.99);
	}
}

void VehicleBody::set_engine_force(real_t p_engine_force) {
	// The value goes straight into the impulses on the body, where one NaN or infinity would
	// spread to its velocity and position.
	FAIL_IF(!std::isfinite(p_engine_force));
	engine_force = p_engine_force;
}

void VehicleBody::set_brake(real_t p_brake) {
	FAIL_IF(!std::isfinite(p_brake));
	brake = p_brake;
}

void VehicleBody::set_steering(real_t p_steering) {
	FAIL_IF(!std::isfinite(p_steering));
	steering = p_steering;
}

void VehicleBody::_bind_methods() {
	ClassDB::bind_method("set_engine_force", &VehicleBody::set_engine_force);
	ClassDB::bind_method("get_engine_force", &VehicleBody::get_engine_force);
	ClassDB::bind_method("set_brake", &VehicleBody::set_brake);
	ClassDB::bind_method("get_brake", &VehicleBody::get_brake);
	ClassDB::bind_method("set_steering", &VehicleBody::set_steering);
	ClassDB::bind_method("get_steering", &VehicleBody::get_steering);

	ADD_GROUP("Motion", "");
	// The ranges are hints for the editor. The setters refuse just values that are not finite, so
	// scripts can go outside them.
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "engine_force", PROPERTY_HINT_RANGE, "0.00,1024.0,0.01,or_greater"), "set_engine_force", "get_engine_force");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "brake", PROPERTY_HINT_RANGE, "0.0,1.0,0.01"), "set_brake", "get_brake");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "steering", PROPERTY_HINT_RANGE, "-180,180.0,0.01"), "set_steering", "get_steering");
}

VehicleBody::VehicleBody() {
	set_use_continuous_collision_detection(false);
	// Has to hold the body's own RID before the first step, as the wheel rays start within or near
	// the chassis.
	exclude.insert(get_rid());
	set_mass(40);
	// Its wheels push it only while it is awake: asleep, a car still
	// settling on its springs stopped where it was.
	set_can_sleep(false);
}
