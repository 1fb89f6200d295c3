#include "servers/physics/body_sw.h"

#include "core/object_db.h"
#include "servers/contact_report_slots.h"
#include "servers/physics/area_sw.h"
#include "servers/physics/body_direct_state_sw.h"
#include "servers/physics/finite_sw.h"
#include "servers/physics/shape_sw.h"
#include "servers/physics/space_sw.h"

#include <cmath>

void BodySW::_update_inertia() {
	if (get_space() && !inertia_update_list.in_list()) {
		get_space()->body_add_to_inertia_update_list(&inertia_update_list);
	}
}

void BodySW::_update_transform_dependant() {
	center_of_mass = get_transform().basis.xform(center_of_mass_local);
	principal_inertia_axes = get_transform().basis * principal_inertia_axes_local;

	// The inertia tensor in world axes.
	Basis tb = principal_inertia_axes;
	Basis tbt = tb.transposed();
	Basis diag;
	diag.scale(_inv_inertia);
	_inv_inertia_tensor = tb * diag * tbt;
}

// A shape's share of a body's mass goes by its volume; a shape without a
// finite volume (a plane) takes no share, else one plane among the shapes
// made every share infinity over infinity.
static real_t _body_mass_area(const BodySW *p_body, int p_shape) {
	const real_t area = p_body->get_shape_area(p_shape);
	return std::isfinite(area) && area > 0 ? area : 0;
}

void BodySW::update_inertias() {
	switch (mode) {
		case PhysicsServer::BODY_MODE_RIGID: {
			real_t total_area = 0;
			for (int i = 0; i < get_shape_count(); i++) {
				total_area += _body_mass_area(this, i);
			}

			// Without volume the body is a point mass at its origin: no
			// share of mass per shape, no rotational inertia.
			if (!(total_area > 0)) {
				center_of_mass_local = Vector3();
				principal_inertia_axes_local = Basis();
				_inv_inertia = Vector3();
				_inv_mass = mass > 0 ? 1.0 / mass : 0;
				break;
			}

			center_of_mass_local = Vector3();
			for (int i = 0; i < get_shape_count(); i++) {
				const real_t area = _body_mass_area(this, i);
				const real_t shape_mass = area * mass / total_area;
				center_of_mass_local += shape_mass * get_shape_transform(i).origin;
			}
			center_of_mass_local /= mass;

			Basis inertia_tensor;
			inertia_tensor.set_zero();
			for (int i = 0; i < get_shape_count(); i++) {
				if (is_shape_disabled(i)) {
					continue;
				}
				const ShapeSW *shape = get_shape(i);
				const real_t shape_mass = _body_mass_area(this, i) * mass / total_area;
				if (!(shape_mass > 0)) {
					continue;
				}

				Basis shape_inertia_tensor;
				shape_inertia_tensor.set_zero();
				const Vector3 moments = shape->get_moment_of_inertia(shape_mass);
				shape_inertia_tensor.set_diagonal(moments);
				const Transform shape_transform = get_shape_transform(i);
				const Basis shape_basis = shape_transform.basis.orthonormalized();

				// Parallel axes: the shape's inertia about the centre of mass.
				const Vector3 o = shape_transform.origin - center_of_mass_local;
				Basis shift;
				shift.set_zero();
				shift.set_diagonal(Vector3(o.dot(o), o.dot(o), o.dot(o)));
				shift = shift - Basis(o.x * o, o.y * o, o.z * o);
				inertia_tensor = inertia_tensor + shape_basis * shape_inertia_tensor * shape_basis.transposed() + shift * shape_mass;
			}

			// The rotation to the principal axes.
			principal_inertia_axes_local = inertia_tensor.diagonalize().transposed();
			// A zero moment (a flat or zero-volume shape along an axis) would
			// make an infinite inverse: no rotation about that axis instead.
			for (int a = 0; a < 3; a++) {
				const real_t moment = inertia_tensor[a][a];
				_inv_inertia[a] = moment > 0 ? 1.0 / moment : 0;
			}
			_inv_mass = mass > 0 ? 1.0 / mass : 0;
		} break;
		case PhysicsServer::BODY_MODE_KINEMATIC:
		case PhysicsServer::BODY_MODE_STATIC: {
			_inv_inertia_tensor.set_zero();
			_inv_mass = 0;
		} break;
		case PhysicsServer::BODY_MODE_CHARACTER: {
			_inv_inertia_tensor.set_zero();
			_inv_mass = 1.0 / mass;
		} break;
	}

	_update_transform_dependant();
}

void BodySW::set_active(bool p_active) {
	if (active == p_active) {
		return;
	}
	active = p_active;
	if (!p_active) {
		if (get_space()) {
			get_space()->body_remove_from_active_list(&active_list);
		}
	} else {
		// Woken: the time it lay still before is no reason to sleep at its
		// next step (one step of a weak gravity is below the threshold), and
		// the position correction of its last step is spent.
		still_time = 0;
		biased_linear_velocity = Vector3();
		biased_angular_velocity = Vector3();
		if (mode == PhysicsServer::BODY_MODE_STATIC) {
			return; // static bodies never become active
		}
		if (get_space()) {
			get_space()->body_add_to_active_list(&active_list);
		}
	}
}

void BodySW::set_param(PhysicsServer::BodyParameter p_param, real_t p_value) {
	switch (p_param) {
		case PhysicsServer::BODY_PARAM_BOUNCE:
			bounce = p_value;
			break;
		case PhysicsServer::BODY_PARAM_FRICTION:
			wake_if_changed(friction, p_value); // it may hold the body, or what rests on it
			friction = p_value;
			break;
		case PhysicsServer::BODY_PARAM_MASS:
			FAIL_IF(p_value <= 0);
			FAIL_IF(!is_finite_sw(p_value)); // a NaN passes the test above
			mass = p_value;
			_update_inertia();
			break;
		case PhysicsServer::BODY_PARAM_GRAVITY_SCALE:
			wake_if_changed(gravity_scale, p_value); // what pulls it
			gravity_scale = p_value;
			break;
		case PhysicsServer::BODY_PARAM_LINEAR_DAMP:
			linear_damp = p_value;
			break;
		case PhysicsServer::BODY_PARAM_ANGULAR_DAMP:
			angular_damp = p_value;
			break;
		default: {
		}
	}
}

real_t BodySW::get_param(PhysicsServer::BodyParameter p_param) const {
	switch (p_param) {
		case PhysicsServer::BODY_PARAM_BOUNCE:
			return bounce;
		case PhysicsServer::BODY_PARAM_FRICTION:
			return friction;
		case PhysicsServer::BODY_PARAM_MASS:
			return mass;
		case PhysicsServer::BODY_PARAM_GRAVITY_SCALE:
			return gravity_scale;
		case PhysicsServer::BODY_PARAM_LINEAR_DAMP:
			return linear_damp;
		case PhysicsServer::BODY_PARAM_ANGULAR_DAMP:
			return angular_damp;
		default: {
		}
	}
	return 0;
}

void BodySW::set_mode(PhysicsServer::BodyMode p_mode) {
	const PhysicsServer::BodyMode prev = mode;
	mode = p_mode;

	switch (p_mode) {
		case PhysicsServer::BODY_MODE_STATIC:
		case PhysicsServer::BODY_MODE_KINEMATIC: {
			_set_inv_transform(get_transform().affine_inverse());
			_inv_mass = 0;
			_set_static(p_mode == PhysicsServer::BODY_MODE_STATIC);
			set_active(p_mode == PhysicsServer::BODY_MODE_KINEMATIC && contacts.size());
			linear_velocity = Vector3();
			angular_velocity = Vector3();
			if (mode == PhysicsServer::BODY_MODE_KINEMATIC && prev != mode) {
				first_time_kinematic = true;
				new_transform = get_transform();
			}
		} break;
		case PhysicsServer::BODY_MODE_RIGID:
		case PhysicsServer::BODY_MODE_CHARACTER: {
			_inv_mass = mass > 0 ? (1.0 / mass) : 0;
			_set_static(false);
		} break;
	}

	// In the new mode: a body made rigid again falls from where it was
	// held, and what rests on it meets a body that collides differently
	// (a static one never pairs with another, a kinematic one pushes).
	// The rigid bodies it touches keep their pairs whatever its mode.
	wake_if_changed(prev, p_mode);
	_update_inertia();
}

void BodySW::set_state(PhysicsServer::BodyState p_state, const Variant &p_variant) {
	switch (p_state) {
		case PhysicsServer::BODY_STATE_TRANSFORM: {
			if (mode == PhysicsServer::BODY_MODE_KINEMATIC) {
				new_transform = p_variant;
				set_active(true);
				// Until its first step in a space it is still being put in
				// place (added, then moved to its spawn point): it is there
				// at once, else the other bodies' motion tests met it where
				// it was made and pushed what stands there aside. Its first
				// step still takes the velocity of the move.
				if (!first_time_kinematic && get_space() && get_space()->get_steps_begun() == entered_at_step) {
					if (!placed_before_step) {
						placed_from = get_transform();
						placed_before_step = true;
					}
					_set_transform(p_variant);
					_set_inv_transform(get_transform().affine_inverse());
				}
				if (first_time_kinematic) {
					_set_transform(p_variant);
					_set_inv_transform(get_transform().affine_inverse());
					first_time_kinematic = false;
				}
			} else if (mode == PhysicsServer::BODY_MODE_STATIC) {
				// Before the move as well as after it: the move drops the
				// pairs of the bodies it leaves and makes those of the
				// bodies it comes to. Put where it is, its boxes are placed
				// all the same (queries before the next step find it).
				const Transform t = p_variant;
				const bool moved = wake_if_changed(get_transform(), t);
				_set_transform(t);
				_set_inv_transform(t.affine_inverse());
				if (moved) {
					wake_for_change();
				}
			} else {
				Transform t = p_variant;
				t.orthonormalize();
				new_transform = get_transform(); // used as the old one
				if (!wake_if_changed(get_transform(), t)) {
					break;
				}
				_set_transform(t);
				_set_inv_transform(t.inverse());
				wake_for_change();
			}
		} break;
		case PhysicsServer::BODY_STATE_LINEAR_VELOCITY: {
			// A floor's constant velocity carries what rests on it.
			const Vector3 v = p_variant;
			wake_if_changed(linear_velocity, v);
			linear_velocity = v;
		} break;
		case PhysicsServer::BODY_STATE_ANGULAR_VELOCITY: {
			const Vector3 v = p_variant;
			wake_if_changed(angular_velocity, v);
			angular_velocity = v;
		} break;
		case PhysicsServer::BODY_STATE_SLEEPING: {
			if (mode == PhysicsServer::BODY_MODE_STATIC || mode == PhysicsServer::BODY_MODE_KINEMATIC) {
				break;
			}
			const bool do_sleep = p_variant;
			if (do_sleep) {
				linear_velocity = Vector3();
				angular_velocity = Vector3();
				set_active(false);
			} else {
				set_active(true);
			}
		} break;
		case PhysicsServer::BODY_STATE_CAN_SLEEP: {
			const bool v = p_variant;
			if (v == can_sleep) {
				break; // told again: a body put to sleep stays asleep
			}
			can_sleep = v;
			if (mode == PhysicsServer::BODY_MODE_RIGID && !active && !can_sleep) {
				set_active(true);
			}
		} break;
	}
}

Variant BodySW::get_state(PhysicsServer::BodyState p_state) const {
	switch (p_state) {
		case PhysicsServer::BODY_STATE_TRANSFORM:
			return get_transform();
		case PhysicsServer::BODY_STATE_LINEAR_VELOCITY:
			return linear_velocity;
		case PhysicsServer::BODY_STATE_ANGULAR_VELOCITY:
			return angular_velocity;
		case PhysicsServer::BODY_STATE_SLEEPING:
			return !is_active();
		case PhysicsServer::BODY_STATE_CAN_SLEEP:
			return can_sleep;
	}
	return Variant();
}

void BodySW::set_space(SpaceSW *p_space) {
	if (get_space()) {
		// Leaving ends every contact: what rested on it falls, and it
		// enters its next space awake, to find out what holds it there
		// (unless told to sleep in between).
		wake_for_change();
		_leave_contacts();
		if (contact_report_list.in_list()) {
			get_space()->body_remove_from_contact_report_list(&contact_report_list);
		}
		if (inertia_update_list.in_list()) {
			get_space()->body_remove_from_inertia_update_list(&inertia_update_list);
		}
		if (active_list.in_list()) {
			get_space()->body_remove_from_active_list(&active_list);
		}
		if (direct_state_query_list.in_list()) {
			get_space()->body_remove_from_state_query_list(&direct_state_query_list);
		}
	}

	SpaceSW *old_space = get_space();
	_set_space(p_space);
	// Leaving ends the body's area pairs, which wake it: it is on no list of
	// the space it left.
	if (old_space && old_space != get_space() && active_list.in_list()) {
		old_space->body_remove_from_active_list(&active_list);
	}

	placed_before_step = false;
	if (get_space()) {
		entered_at_step = get_space()->get_steps_begun();
		_update_contact_report_entry();
		_update_inertia();
		if (active) {
			get_space()->body_add_to_active_list(&active_list);
		}
		if (mode == PhysicsServer::BODY_MODE_KINEMATIC) {
			// Coming in, from no space or another, is no move: it comes in
			// where it was last told to be. The step would take it there
			// from where it left, at a speed that throws what stands on it.
			_set_transform(new_transform);
			_set_inv_transform(new_transform.affine_inverse());
		}
	}

	first_integration = true;
}

void BodySW::_shapes_changed() {
	_update_inertia();
}

// Entering changes what holds the bodies it now touches: a static body put
// back where a box sleeps must push it out, and nothing else would wake the
// box, its island having no active body. Its pairs exist once its shapes are
// placed, at the space's next read.
void BodySW::_entered_space() {
	wakeup_neighbours();
}

void BodySW::set_axis_lock(PhysicsServer::BodyAxis p_axis, bool p_lock) {
	const uint16_t locked = p_lock ? (locked_axis | p_axis) : (locked_axis & ~p_axis);
	wake_if_changed(locked_axis, locked); // a lock may be what held it
	locked_axis = locked;
}

void BodySW::_compute_area_gravity_and_damping(const AreaSW *p_area) {
	if (p_area->is_gravity_point()) {
		const Vector3 v = p_area->get_transform().xform(p_area->get_gravity_vector()) - get_transform().get_origin();
		if (p_area->get_gravity_distance_scale() > 0) {
			const real_t falloff = v.length() * p_area->get_gravity_distance_scale() + 1;
			gravity += v.normalized() * (p_area->get_gravity() / (falloff * falloff));
		} else {
			gravity += v.normalized() * p_area->get_gravity();
		}
	} else {
		gravity += p_area->get_gravity_vector() * p_area->get_gravity();
	}
	area_linear_damp += p_area->get_linear_damp();
	area_angular_damp += p_area->get_angular_damp();
}

void BodySW::add_area(AreaSW *p_area) {
	for (int i = 0; i < areas.size(); i++) {
		if (areas[i].area == p_area) {
			areas.write_proxy[i].refCount++;
			return;
		}
	}
	// Before the first area of a higher priority: the list stays ordered.
	int at = areas.size();
	for (int i = 0; i < areas.size(); i++) {
		if (areas[i].area->get_priority() > p_area->get_priority()) {
			at = i;
			break;
		}
	}
	areas.insert(at, { p_area, 1 });
}

void BodySW::remove_area(AreaSW *p_area) {
	for (int i = 0; i < areas.size(); i++) {
		if (areas[i].area == p_area) {
			areas.write_proxy[i].refCount--;
			if (areas[i].refCount < 1) {
				areas.remove(i);
			}
			return;
		}
	}
}

void BodySW::integrate_forces(real_t p_step) {
	if (mode == PhysicsServer::BODY_MODE_STATIC) {
		return;
	}

	AreaSW *def_area = get_space()->get_default_area();
	FAIL_IF(!def_area);

	gravity = Vector3();
	area_linear_damp = 0;
	area_angular_damp = 0;

	bool stopped = false;
	if (!areas.empty()) {
		// Priorities may have changed since the areas were added. A stable
		// insertion sort: areas of equal priority keep the order they came
		// in, in every run.
		AreaCMP *aa = areas.ptrw();
		for (int i = 1; i < areas.size(); i++) {
			const AreaCMP item = aa[i];
			int j = i - 1;
			while (j >= 0 && aa[j].area->get_priority() > item.area->get_priority()) {
				aa[j + 1] = aa[j];
				j--;
			}
			aa[j + 1] = item;
		}
		for (int i = areas.size() - 1; i >= 0 && !stopped; i--) {
			const PhysicsServer::AreaSpaceOverrideMode mode_i = aa[i].area->get_space_override_mode();
			switch (mode_i) {
				case PhysicsServer::AREA_SPACE_OVERRIDE_COMBINE:
				case PhysicsServer::AREA_SPACE_OVERRIDE_COMBINE_REPLACE: {
					_compute_area_gravity_and_damping(aa[i].area);
					stopped = mode_i == PhysicsServer::AREA_SPACE_OVERRIDE_COMBINE_REPLACE;
				} break;
				case PhysicsServer::AREA_SPACE_OVERRIDE_REPLACE:
				case PhysicsServer::AREA_SPACE_OVERRIDE_REPLACE_COMBINE: {
					gravity = Vector3();
					area_angular_damp = 0;
					area_linear_damp = 0;
					_compute_area_gravity_and_damping(aa[i].area);
					stopped = mode_i == PhysicsServer::AREA_SPACE_OVERRIDE_REPLACE;
				} break;
				default: {
				}
			}
		}
	}

	if (!stopped) {
		_compute_area_gravity_and_damping(def_area);
	}

	gravity *= gravity_scale;

	// A body's own damping replaces the areas'.
	if (angular_damp >= 0) {
		area_angular_damp = angular_damp;
	}
	if (linear_damp >= 0) {
		area_linear_damp = linear_damp;
	}

	Vector3 motion;
	bool do_motion = false;
	// A kinematic body's boxes reach its new transform, turned and scaled
	// as it is there: swept by the move alone, they kept the old basis, and
	// a body scaled after it entered the space was missed by every test.
	bool sweep_to_new_transform = false;

	if (mode == PhysicsServer::BODY_MODE_KINEMATIC) {
		// The velocity that takes the body to its new transform in one step
		// (from before it was placed, in the first).
		const Transform from = placed_before_step ? placed_from : get_transform();
		placed_before_step = false;
		linear_velocity = (new_transform.origin - from.origin) / p_step;

		// The turn from the quaternion's half-angle sine, exact for a slow
		// turn: the matrix's axis-angle read calls a turn under about 0.01
		// rad none, and a turntable under 16 degrees a second carried
		// nothing that stood on it.
		const Basis rot = new_transform.basis.orthonormalized() * from.basis.orthonormalized().transposed();
		Quat q = rot.get_quat();
		if (q.w < 0) {
			q = -q; // the short way round
		}
		const Vector3 half_sine(q.x, q.y, q.z);
		const real_t sine = half_sine.length();
		angular_velocity = sine > 0 ? half_sine / sine * (2 * std::atan2(sine, q.w) / p_step) : Vector3();

		sweep_to_new_transform = true;
		if (get_space()->get_steps_begun() == entered_at_step + 1) {
			// Its first step here: it comes in where it was last told to
			// be before the pairs are made. Swept from where it was made
			// (a spawn point set in _ready), it went through the areas
			// there.
			_set_transform(new_transform);
			_set_inv_transform(new_transform.affine_inverse());
			sweep_to_new_transform = false;
		}
	} else {
		if (!omit_force_integration && !first_integration) {
			real_t damp = 1.0 - p_step * area_linear_damp;
			if (damp < 0) {
				damp = 0;
			}
			real_t angular_damp_factor = 1.0 - p_step * area_angular_damp;
			if (angular_damp_factor < 0) {
				angular_damp_factor = 0;
			}

			linear_velocity *= damp;
			angular_velocity *= angular_damp_factor;

			linear_velocity += _inv_mass * (gravity * mass + applied_force) * p_step;
			angular_velocity += _inv_inertia_tensor.xform(applied_torque) * p_step;
		}

		if (continuous_cd) {
			motion = linear_velocity * p_step;
			do_motion = true;
		}
	}

	applied_force = Vector3();
	applied_torque = Vector3();
	first_integration = false;

	biased_angular_velocity = Vector3();
	biased_linear_velocity = Vector3();

	if (sweep_to_new_transform) {
		_update_shapes_swept_to(new_transform);
	} else if (do_motion) {
		_update_shapes_with_motion(motion);
	}

	contact_count = 0;
}

// A solve can run away from finite settings (a joint's damping or alignment
// push repeated over many sweeps grows the velocity each time, and a zero
// inverse mass times an infinite impulse is NaN even on a static body). A
// body whose velocity or new place is no longer finite stops where it was,
// so the NaN reaches neither its transform nor its pairs.
static void _stop_runaway_body(Vector3 &r_linear, Vector3 &r_angular, Vector3 &r_biased_linear, Vector3 &r_biased_angular) {
	REPORT_WARNING("A body's velocity ran past every finite value in a step; it is stopped where it was.");
	r_linear = Vector3();
	r_angular = Vector3();
	r_biased_linear = Vector3();
	r_biased_angular = Vector3();
}

bool BodySW::stop_if_ran_away() {
	if (is_finite_sw(linear_velocity + biased_linear_velocity) && is_finite_sw(angular_velocity + biased_angular_velocity)) {
		return false;
	}
	_stop_runaway_body(linear_velocity, angular_velocity, biased_linear_velocity, biased_angular_velocity);
	return true;
}

void BodySW::integrate_velocities(real_t p_step) {
	if (stop_if_ran_away()) {
		return;
	}
	if (mode == PhysicsServer::BODY_MODE_STATIC) {
		return;
	}

	if (fi_callback.id) {
		get_space()->body_add_to_state_query_list(&direct_state_query_list);
	}

	// Locked axes keep their place and lose their velocity.
	for (int i = 0; i < 3; i++) {
		if (locked_axis & (1 << i)) {
			new_transform.origin[i] = get_transform().origin[i];
			linear_velocity[i] = 0;
			biased_linear_velocity[i] = 0;
		}
		if (locked_axis & (1 << (i + 3))) {
			angular_velocity[i] = 0;
			biased_angular_velocity[i] = 0;
		}
	}

	if (mode == PhysicsServer::BODY_MODE_KINEMATIC) {
		_set_transform(new_transform, false);
		_set_inv_transform(new_transform.affine_inverse());
		if (contacts.size() == 0 && linear_velocity == Vector3() && angular_velocity == Vector3()) {
			set_active(false); // stopped moving, deactivate
		}
		return;
	}

	const Vector3 total_angular_velocity = angular_velocity + biased_angular_velocity;
	const real_t ang_vel = total_angular_velocity.length();
	Transform transform = get_transform();

	const Vector3 total_linear_velocity = linear_velocity + biased_linear_velocity;
	if (!is_finite_sw(ang_vel) || !is_finite_sw(transform.origin + total_linear_velocity * p_step)) {
		_stop_runaway_body(linear_velocity, angular_velocity, biased_linear_velocity, biased_angular_velocity);
		return;
	}

	if (ang_vel != 0.0) {
		const Vector3 ang_vel_axis = total_angular_velocity / ang_vel;
		const Basis rot(ang_vel_axis, ang_vel * p_step);
		const Basis identity3;
		transform.origin += ((identity3 - rot) * transform.basis).xform(center_of_mass_local);
		transform.basis = rot * transform.basis;
		transform.orthonormalize();
	}

	transform.origin += total_linear_velocity * p_step;

	_set_transform(transform);
	_set_inv_transform(get_transform().inverse());

	_update_transform_dependant();
}

void BodySW::apply_bias_impulse(const Vector3 &p_pos, const Vector3 &p_j, real_t p_max_delta_av) {
	if (_inv_mass == 0) {
		return; // as apply_impulse: no NaN from a zero inverse mass
	}
	biased_linear_velocity += p_j * _inv_mass;
	if (p_max_delta_av != 0.0) {
		Vector3 delta_av = _inv_inertia_tensor.xform((p_pos - center_of_mass).cross(p_j));
		if (p_max_delta_av > 0 && delta_av.length() > p_max_delta_av) {
			delta_av = delta_av.normalized() * p_max_delta_av;
		}
		biased_angular_velocity += delta_av;
	}
}

uint64_t BodySW::constraint_map_work = 0;

int BodySW::_find_constraint(uint64_t p_creation_id) const {
	const ConstraintEntry *entries = constraint_map.ptr();
	int low = 0;
	int high = constraint_map.size();
	while (low < high) {
		const int middle = (low + high) / 2;
		constraint_map_work++;
		if (entries[middle].creation_id < p_creation_id) {
			low = middle + 1;
		} else {
			high = middle;
		}
	}
	return low;
}

void BodySW::_close_constraint_gaps() const {
	ConstraintEntry *entries = constraint_map.ptrw();
	const int size = constraint_map.size();
	int kept = 0;
	for (int i = 0; i < size; i++) {
		if (entries[i].constraint) {
			entries[kept++] = entries[i];
		}
	}
	constraint_map_work += size;
	constraint_map.resize_shrink(kept);
	constraint_gaps = 0;
}

void BodySW::add_constraint(ConstraintSW *p_constraint, int p_pos) {
	const uint64_t id = p_constraint->get_creation_id();
	const int at = _find_constraint(id);
	if (at < constraint_map.size() && constraint_map[at].creation_id == id) {
		// Already there (a gap is never reused: ids are not).
		constraint_map.write_proxy[at].position = p_pos;
		return;
	}
	ConstraintEntry entry;
	entry.constraint = p_constraint;
	entry.creation_id = id;
	entry.position = p_pos;
	// Constraints are mostly made after those the body has: at the end.
	constraint_map_work += constraint_map.size() - at;
	if (constraint_map.insert(at, entry) != OK) {
		return; // Reported by the array.
	}
}

void BodySW::remove_constraint(ConstraintSW *p_constraint) {
	const uint64_t id = p_constraint->get_creation_id();
	const int at = _find_constraint(id);
	if (at == constraint_map.size() || constraint_map[at].constraint != p_constraint) {
		return;
	}
	constraint_map.write_proxy[at].constraint = nullptr;
	constraint_gaps++;
	if (constraint_gaps * 2 > constraint_map.size()) {
		_close_constraint_gaps();
	}
}

void BodySW::wakeup_neighbours() {
	const ConstraintMap &constraints = get_constraint_map();
	for (int e = 0; e < constraints.size(); e++) {
		const ConstraintSW *c = constraints[e].constraint;
		BodySW **n = c->get_body_ptr();
		const int bc = c->get_body_count();
		for (int i = 0; i < bc; i++) {
			if (i == constraints[e].position) {
				continue;
			}
			BodySW *b = n[i];
			if (b->mode != PhysicsServer::BODY_MODE_RIGID) {
				continue;
			}
			if (!b->is_active()) {
				b->set_active(true);
			}
		}
	}
}

void BodySW::call_queries() {
	if (!fi_callback.id) {
		return;
	}
	PhysicsDirectBodyStateSW *dbs = PhysicsDirectBodyStateSW::singleton;
	if (!dbs) {
		return;
	}
	dbs->body = this;

	const Variant v = dbs;
	Object *obj = ObjectDB::get_instance(fi_callback.id);
	if (!obj) {
		set_force_integration_callback(0, StringName());
		return;
	}
	Variant::CallError ce;
	const int argc = (fi_callback.udata.get_type() == Variant::NIL) ? 1 : 2;
	// Copied first: the callback may replace or drop the record.
	const StringName method = fi_callback.method;
	const Variant udata = fi_callback.udata;
	const Variant *args[2] = { &v, &udata };
	obj->call(method, args, argc, ce);
}

bool BodySW::sleep_test(real_t p_step) {
	if (mode == PhysicsServer::BODY_MODE_STATIC || mode == PhysicsServer::BODY_MODE_KINEMATIC) {
		return true;
	} else if (mode == PhysicsServer::BODY_MODE_CHARACTER) {
		return !active;
	} else if (!can_sleep) {
		return false;
	}

	if (Math::abs(angular_velocity.length()) < get_space()->get_body_angular_velocity_sleep_threshold() && Math::abs(linear_velocity.length_squared()) < get_space()->get_body_linear_velocity_sleep_threshold() * get_space()->get_body_linear_velocity_sleep_threshold()) {
		still_time += p_step;
		return still_time > get_space()->get_body_time_to_sleep();
	}
	still_time = 0; // moving: start again
	return false;
}

void BodySW::set_force_integration_callback(ObjectID p_id, const StringName &p_method, const Variant &p_udata) {
	fi_callback = ForceIntegrationCallback();
	if (p_id != 0) {
		fi_callback.id = p_id;
		fi_callback.method = p_method;
		fi_callback.udata = p_udata;
	}
}

void BodySW::set_max_contacts_reported(int p_size) {
	if (contacts.resize(p_size) != OK) {
		return; // Reported by the array, a negative size too.
	}
	contact_count = 0;
	_update_contact_report_entry();
	if (mode == PhysicsServer::BODY_MODE_KINEMATIC && p_size) {
		set_active(true);
	}
}

void BodySW::add_contact(const Vector3 &p_local_pos, const Vector3 &p_local_normal, real_t p_depth, int p_local_shape, const Vector3 &p_collider_pos, int p_collider_shape, ObjectID p_collider_instance_id, const RID &p_collider, const Vector3 &p_collider_velocity_at_pos) {
	const int c_max = contacts.size();
	if (c_max == 0) {
		return;
	}
	Contact *c = contacts.ptrw();
	const int idx = ContactReportSlots::pick(c, c_max, contact_count, p_depth);
	if (idx == -1) {
		return; // Full, and none shallower than this one.
	}
	c[idx].local_pos = p_local_pos;
	c[idx].local_normal = p_local_normal;
	c[idx].depth = p_depth;
	c[idx].local_shape = p_local_shape;
	c[idx].collider_pos = p_collider_pos;
	c[idx].collider_shape = p_collider_shape;
	c[idx].collider_instance_id = p_collider_instance_id;
	c[idx].collider = p_collider;
	c[idx].collider_velocity_at_pos = p_collider_velocity_at_pos;
}

BodySW::BodySW() :
		CollisionObjectSW(TYPE_BODY),
		active_list(this),
		inertia_update_list(this),
		direct_state_query_list(this),
		contact_report_list(this) {
	_set_static(false);
}

std::atomic<uint64_t> BodySW::destroyed_count{ 0 };

BodySW::~BodySW() {
	destroyed_count.fetch_add(1, std::memory_order_relaxed);
	// A state kept past its callback (by a script, or a debugger reading
	// objects in turn) must not reach this body's memory, nor a body made
	// there later: it views no body until it is handed out again.
	PhysicsDirectBodyStateSW *dbs = PhysicsDirectBodyStateSW::singleton;
	if (dbs && dbs->body == this) {
		dbs->body = nullptr;
	}
}

void BodySW::drop_contacts_with(const RID &p_collider) {
	ContactReportSlots::drop(contacts.ptrw(), contact_count, [&](const Contact &p_contact) { return p_contact.collider == p_collider; });
}

// Only a body that reports contacts keeps any, so the space's list of them
// is every body whose contacts may name this one.
void BodySW::_leave_contacts() {
	const RID self = get_self();
	for (SelfList<BodySW> *E = get_space()->get_contact_report_list().first(); E; E = E->next()) {
		if (E->self() != this) {
			E->self()->drop_contacts_with(self);
		}
	}
	contact_count = 0;
}

void BodySW::_update_contact_report_entry() {
	if (!get_space()) {
		return;
	}
	const bool reports = !contacts.empty();
	if (reports && !contact_report_list.in_list()) {
		get_space()->body_add_to_contact_report_list(&contact_report_list);
	} else if (!reports && contact_report_list.in_list()) {
		get_space()->body_remove_from_contact_report_list(&contact_report_list);
	}
}
