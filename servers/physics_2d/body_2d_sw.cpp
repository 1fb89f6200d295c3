#include "servers/physics_2d/body_2d_sw.h"

#include "core/math/finite.h"
#include "core/object.h"
#include "core/object_db.h"
#include "core/sorted_search.h"
#include "servers/contact_report_slots.h"
#include "servers/physics_2d/body_direct_state_2d_sw.h"
#include "servers/physics_2d/joints_2d_sw.h"
#include "servers/physics_2d/shape_2d_sw.h"
#include "servers/physics_2d/space_2d_sw.h"

static bool _body_finite(real_t p_value) {
	return is_finite(p_value);
}

static bool _body_finite(const Vector2 &p_value) {
	return is_finite(p_value);
}

static bool _body_finite(const Transform2D &p_value) {
	return is_finite(p_value);
}

// An angle difference taken into (-pi, pi]: a body turning from 3.1 to -3.1
// rad turns by about 0.08, not by -6.2.
static real_t _body_wrap_angle(real_t p_angle) {
	const double pi = Math_PI;
	return real_t(pi - Math::fposmod(pi - double(p_angle), 2 * pi));
}

void Body2DSW::_update_inertia() {
	if (!inertia_update_link.in_list() && get_space() && !custom_inertia) {
		get_space()->body_add_to_inertia_update_list(&inertia_update_link);
	}
}

void Body2DSW::update_inertias() {
	switch (mode) {
		case Physics2DServer::BODY_MODE_RIGID: {
			if (custom_inertia) {
				inverse_mass = mass > 0 ? (1.0 / mass) : 0;
				break;
			}

			real_t total_area = 0;
			for (int i = 0; i < get_shape_count(); i++) {
				total_area += get_shape_aabb(i).get_area();
			}

			// Shapes with no area (segments, rays, points) would share the
			// mass as 0/0: then every shape takes an equal share.
			const int shape_count = get_shape_count();
			real_t inertia = 0;
			for (int i = 0; i < shape_count; i++) {
				if (is_shape_disabled(i)) {
					continue;
				}
				const real_t area = get_shape_aabb(i).get_area();
				const real_t mass_share = total_area > 0 ? mass * area / total_area : mass / shape_count;
				const Transform2D mtx = get_shape_transform(i);
				const Vector2 scale = mtx.get_scale();
				inertia += get_shape(i)->get_moment_of_inertia(mass_share, scale) + mass_share * mtx.get_origin().length_squared();
			}

			inverse_inertia = inertia > 0 ? (1.0 / inertia) : 0;
			inverse_mass = mass > 0 ? (1.0 / mass) : 0;
		} break;
		case Physics2DServer::BODY_MODE_KINEMATIC:
		case Physics2DServer::BODY_MODE_STATIC: {
			inverse_inertia = 0;
			inverse_mass = 0;
		} break;
		case Physics2DServer::BODY_MODE_CHARACTER: {
			inverse_inertia = 0;
			inverse_mass = 1.0 / mass;
		} break;
	}
}

void Body2DSW::set_active(bool p_active) {
	if (active == p_active) {
		return;
	}
	active = p_active;
	if (p_active) {
		// Woken: the time it spent still before is no reason to sleep again
		// at once, while one step of gravity is below the sleep threshold.
		still_time = 0;
	}
	if (!p_active) {
		if (get_space() && active_link.in_list()) {
			get_space()->body_remove_from_active_list(&active_link);
		}
		return;
	}
	if (mode == Physics2DServer::BODY_MODE_STATIC) {
		return; // Static bodies never simulate.
	}
	if (get_space()) {
		get_space()->body_add_to_active_list(&active_link);
	}
}

void Body2DSW::wakeup() {
	if (!get_space() || mode == Physics2DServer::BODY_MODE_STATIC || mode == Physics2DServer::BODY_MODE_KINEMATIC) {
		return;
	}
	still_time = 0;
	set_active(true);
}

// Each parameter is part of what holds (friction, bounce, mass) or pulls
// (gravity scale, damping) the body and those it touches.
void Body2DSW::set_param(Physics2DServer::BodyParameter p_param, real_t p_value) {
	FAIL_IF(!_body_finite(p_value));
	switch (p_param) {
		case Physics2DServer::BODY_PARAM_BOUNCE: {
			_change_field(bounce, p_value);
		} break;
		case Physics2DServer::BODY_PARAM_FRICTION: {
			_change_field(friction, p_value);
		} break;
		case Physics2DServer::BODY_PARAM_MASS: {
			FAIL_IF(p_value <= 0);
			_change(mass, p_value, [&]() {
				mass = p_value;
				if (custom_inertia && (mode == Physics2DServer::BODY_MODE_RIGID || mode == Physics2DServer::BODY_MODE_CHARACTER)) {
					inverse_mass = 1.0 / mass;
				}
			});
			// Asked for the mass it has too, which wakes nothing: the update
			// also takes in what changed without asking for one (a shape
			// disabled since).
			_update_inertia();
		} break;
		case Physics2DServer::BODY_PARAM_INERTIA: {
			// Compared as it is stored, the inverse of a custom inertia; -1
			// stands for one computed from the shapes.
			const real_t held = custom_inertia ? inverse_inertia : -1;
			const real_t wanted = p_value > 0 ? real_t(1.0 / p_value) : -1;
			_change(held, wanted, [&]() {
				custom_inertia = p_value > 0;
				if (custom_inertia) {
					inverse_inertia = wanted;
				}
			});
			// A computed inertia is recomputed on every such set, as for the
			// mass.
			if (!custom_inertia) {
				_update_inertia();
			}
		} break;
		case Physics2DServer::BODY_PARAM_GRAVITY_SCALE: {
			_change_field(gravity_scale, p_value);
		} break;
		case Physics2DServer::BODY_PARAM_LINEAR_DAMP: {
			_change_field(linear_damp, p_value);
		} break;
		case Physics2DServer::BODY_PARAM_ANGULAR_DAMP: {
			_change_field(angular_damp, p_value);
		} break;
		default: {
		}
	}
}

real_t Body2DSW::get_param(Physics2DServer::BodyParameter p_param) const {
	switch (p_param) {
		case Physics2DServer::BODY_PARAM_BOUNCE:
			return bounce;
		case Physics2DServer::BODY_PARAM_FRICTION:
			return friction;
		case Physics2DServer::BODY_PARAM_MASS:
			return mass;
		case Physics2DServer::BODY_PARAM_INERTIA:
			return inverse_inertia == 0 ? 0 : 1.0 / inverse_inertia;
		case Physics2DServer::BODY_PARAM_GRAVITY_SCALE:
			return gravity_scale;
		case Physics2DServer::BODY_PARAM_LINEAR_DAMP:
			return linear_damp;
		case Physics2DServer::BODY_PARAM_ANGULAR_DAMP:
			return angular_damp;
		default: {
		}
	}
	return 0;
}

// A new mode holds or pushes what rests on it differently, and a body made
// rigid or a character again is awake: one left asleep as static or
// kinematic never fell, even when it could not sleep. The same mode again
// applies its settings again and wakes nothing.
void Body2DSW::set_mode(Physics2DServer::BodyMode p_mode) {
	if (!_change(mode, p_mode, [&]() { _apply_mode(p_mode); })) {
		_apply_mode(p_mode);
	}
}

void Body2DSW::_apply_mode(Physics2DServer::BodyMode p_mode) {
	const Physics2DServer::BodyMode prev = mode;
	mode = p_mode;

	switch (p_mode) {
		case Physics2DServer::BODY_MODE_STATIC:
		case Physics2DServer::BODY_MODE_KINEMATIC: {
			_set_inv_transform(get_transform().affine_inverse());
			inverse_mass = 0;
			_set_static(p_mode == Physics2DServer::BODY_MODE_STATIC);
			// Contact reporting keeps a kinematic body awake.
			set_active(p_mode == Physics2DServer::BODY_MODE_KINEMATIC && !contacts.empty());
			linear_velocity = Vector2();
			angular_velocity = 0;
			if (mode == Physics2DServer::BODY_MODE_KINEMATIC && prev != mode) {
				first_kinematic_transform = true;
			}
		} break;
		case Physics2DServer::BODY_MODE_RIGID:
		case Physics2DServer::BODY_MODE_CHARACTER: {
			inverse_mass = mass > 0 ? (1.0 / mass) : 0;
			_set_static(false);
		} break;
		default: {
		}
	}

	_update_inertia();
}

void Body2DSW::_shapes_changed() {
	_update_inertia();
}

// Entering is a change to what holds the bodies it now touches: a static
// body added where a box sleeps must push it out, and nothing else would
// wake the box, its island having no active body.
void Body2DSW::_entered_space() {
	wakeup_neighbours();
}

void Body2DSW::_wake_concerned() {
	wakeup();
	wakeup_neighbours();
}

// A floor's constant velocity carries what rests on it. A moving body's own
// velocity concerns it alone: the island it is in wakes the others at the
// step, if it still touches them.
template <class T>
void Body2DSW::_change_velocity(T &r_velocity, const T &p_value) {
	if (mode == Physics2DServer::BODY_MODE_STATIC) {
		_change_field(r_velocity, p_value);
	} else {
		WakeRule2DSW::change(r_velocity, p_value, [&]() { r_velocity = p_value; }, [this]() { wakeup(); });
	}
}

void Body2DSW::set_state(Physics2DServer::BodyState p_state, const Variant &p_variant) {
	switch (p_state) {
		case Physics2DServer::BODY_STATE_TRANSFORM: {
			const Transform2D value = p_variant;
			FAIL_IF(!_body_finite(value));
			if (mode == Physics2DServer::BODY_MODE_KINEMATIC) {
				pending_transform = value;
				set_active(true);
				// Until its first step in a space it is still being put in
				// place (added, then moved to its spawn point): it is there
				// at once, else the other bodies' motion tests met it where
				// it was made and pushed what stands there aside. Its first
				// step still takes the velocity of the move.
				if (!first_kinematic_transform && get_space() && get_space()->get_steps_begun() == entered_at_step) {
					if (!placed_before_step) {
						placed_from = get_transform();
						placed_before_step = true;
					}
					_change(get_transform(), value, [&]() {
						_set_transform(value);
						_set_inv_transform(value.affine_inverse());
					});
				}
				if (first_kinematic_transform) {
					// A jump: the pairs it leaves are dropped at once.
					_change(get_transform(), value, [&]() {
						_set_transform(value);
						_set_inv_transform(value.affine_inverse());
					});
					first_kinematic_transform = false;
				}
			} else if (mode == Physics2DServer::BODY_MODE_STATIC) {
				_change(get_transform(), value, [&]() {
					_set_transform(value);
					_set_inv_transform(value.affine_inverse());
				});
			} else {
				const Transform2D t = value.orthonormalized();
				pending_transform = get_transform();
				_change(get_transform(), t, [&]() {
					_set_transform(t);
					_set_inv_transform(t.inverse());
				});
			}
		} break;
		case Physics2DServer::BODY_STATE_LINEAR_VELOCITY: {
			const Vector2 value = p_variant;
			FAIL_IF(!_body_finite(value));
			_change_velocity(linear_velocity, value);
		} break;
		case Physics2DServer::BODY_STATE_ANGULAR_VELOCITY: {
			const real_t value = p_variant;
			FAIL_IF(!_body_finite(value));
			_change_velocity(angular_velocity, value);
		} break;
		case Physics2DServer::BODY_STATE_SLEEPING: {
			if (mode == Physics2DServer::BODY_MODE_STATIC || mode == Physics2DServer::BODY_MODE_KINEMATIC) {
				break;
			}
			const bool do_sleep = p_variant;
			if (do_sleep) {
				linear_velocity = Vector2();
				angular_velocity = 0;
				set_active(false);
			} else {
				set_active(true);
			}
		} break;
		case Physics2DServer::BODY_STATE_CAN_SLEEP: {
			can_sleep = p_variant;
			if (mode == Physics2DServer::BODY_MODE_RIGID && !active && !can_sleep) {
				set_active(true);
			}
		} break;
		default: {
		}
	}
}

Variant Body2DSW::get_state(Physics2DServer::BodyState p_state) const {
	switch (p_state) {
		case Physics2DServer::BODY_STATE_TRANSFORM:
			return get_transform();
		case Physics2DServer::BODY_STATE_LINEAR_VELOCITY:
			return linear_velocity;
		case Physics2DServer::BODY_STATE_ANGULAR_VELOCITY:
			return angular_velocity;
		case Physics2DServer::BODY_STATE_SLEEPING:
			return !is_active();
		case Physics2DServer::BODY_STATE_CAN_SLEEP:
			return can_sleep;
		default: {
		}
	}
	return Variant();
}

void Body2DSW::set_space(Space2DSW *p_space) {
	const bool leaving = get_space() != nullptr;
	if (leaving) {
		_leave_contacts();
		if (contact_report_link.in_list()) {
			get_space()->body_remove_from_contact_report_list(&contact_report_link);
		}
		wakeup_neighbours();
		if (inertia_update_link.in_list()) {
			get_space()->body_remove_from_inertia_update_list(&inertia_update_link);
		}
		if (active_link.in_list()) {
			get_space()->body_remove_from_active_list(&active_link);
		}
		if (state_query_link.in_list()) {
			get_space()->body_remove_from_state_query_list(&state_query_link);
		}
	}

	_set_space(p_space);

	// Its rest held in the space it left: it enters a space awake, unless it
	// was told to sleep while in none.
	if (leaving && (mode == Physics2DServer::BODY_MODE_RIGID || mode == Physics2DServer::BODY_MODE_CHARACTER)) {
		active = true;
		still_time = 0;
	}

	placed_before_step = false;
	if (get_space()) {
		entered_at_step = get_space()->get_steps_begun();
		_update_contact_report_entry();
		_update_inertia();
		if (active) {
			get_space()->body_add_to_active_list(&active_link);
		}
		// Entering changes what holds the bodies it now touches: a static
		// body added where a box sleeps must push it out, and nothing else
		// would wake the box, its island having no active body.
		wakeup_neighbours();
	}
}

void Body2DSW::_compute_area_gravity_and_damping(const Area2DSW *p_area) {
	if (p_area->is_gravity_point()) {
		const Vector2 v = p_area->get_transform().xform(p_area->get_gravity_vector()) - get_transform().get_origin();
		if (p_area->get_gravity_distance_scale() > 0) {
			const real_t d = v.length() * p_area->get_gravity_distance_scale() + 1;
			total_gravity += v.normalized() * (p_area->get_gravity() / (d * d));
		} else {
			total_gravity += v.normalized() * p_area->get_gravity();
		}
	} else {
		total_gravity += p_area->get_gravity_vector() * p_area->get_gravity();
	}
	total_linear_damp += p_area->get_linear_damp();
	total_angular_damp += p_area->get_angular_damp();
}

void Body2DSW::integrate_forces(real_t p_step) {
	if (mode == Physics2DServer::BODY_MODE_STATIC) {
		return;
	}
	// A velocity that stopped being finite between steps (a custom
	// integrator's) stops the body before the solve, which would pass the
	// NaN on to every body it touches.
	stop_if_ran_away();

	Area2DSW *def_area = get_space()->get_default_area();
	FAIL_IF(!def_area);

	total_gravity = Vector2();
	total_linear_damp = 0;
	total_angular_damp = 0;

	bool stopped = false;
	if (!areas.empty()) {
		// Priorities may change between steps. Insertion sort: the list is
		// short, nearly sorted, and equal priorities keep their order.
		AreaCMP *aa = areas.ptrw();
		for (int i = 1; i < areas.size(); i++) {
			for (int j = i; j > 0 && aa[j] < aa[j - 1]; j--) {
				SWAP(aa[j], aa[j - 1]);
			}
		}
		for (int i = areas.size() - 1; i >= 0 && !stopped; i--) {
			const Area2DSW *area = aa[i].area;
			switch (area->get_space_override_mode()) {
				case Physics2DServer::AREA_SPACE_OVERRIDE_COMBINE:
				case Physics2DServer::AREA_SPACE_OVERRIDE_COMBINE_REPLACE: {
					_compute_area_gravity_and_damping(area);
					stopped = area->get_space_override_mode() == Physics2DServer::AREA_SPACE_OVERRIDE_COMBINE_REPLACE;
				} break;
				case Physics2DServer::AREA_SPACE_OVERRIDE_REPLACE:
				case Physics2DServer::AREA_SPACE_OVERRIDE_REPLACE_COMBINE: {
					total_gravity = Vector2();
					total_linear_damp = 0;
					total_angular_damp = 0;
					_compute_area_gravity_and_damping(area);
					stopped = area->get_space_override_mode() == Physics2DServer::AREA_SPACE_OVERRIDE_REPLACE;
				} break;
				default: {
				}
			}
		}
	}
	if (!stopped) {
		_compute_area_gravity_and_damping(def_area);
	}

	total_gravity *= gravity_scale;

	// A negative own damping takes the areas'.
	if (angular_damp >= 0) {
		total_angular_damp = angular_damp;
	}
	if (linear_damp >= 0) {
		total_linear_damp = linear_damp;
	}

	Vector2 motion;
	bool do_motion = false;

	if (mode == Physics2DServer::BODY_MODE_KINEMATIC) {
		// Moves to the pending transform in one step, with the velocity that
		// implies.
		// (From before it was placed, in its first step.)
		const Transform2D from = placed_before_step ? placed_from : get_transform();
		placed_before_step = false;
		motion = pending_transform.get_origin() - get_transform().get_origin();
		do_motion = true;
		linear_velocity = (pending_transform.get_origin() - from.get_origin()) / p_step;
		const real_t rot = _body_wrap_angle(pending_transform.get_rotation() - from.get_rotation());
		angular_velocity = rot / p_step;
	} else {
		if (!omit_force_integration) {
			// Damping scales the old velocity, never reverses it.
			real_t damp = 1.0 - p_step * total_linear_damp;
			if (damp < 0) {
				damp = 0;
			}
			real_t angular_damp_factor = 1.0 - p_step * total_angular_damp;
			if (angular_damp_factor < 0) {
				angular_damp_factor = 0;
			}
			linear_velocity *= damp;
			angular_velocity *= angular_damp_factor;

			linear_velocity += (total_gravity * mass + applied_force) * (p_step * inverse_mass);
			angular_velocity += applied_torque * inverse_inertia * p_step;
		}

		if (continuous_cd_mode != Physics2DServer::CCD_MODE_DISABLED) {
			motion = linear_velocity * p_step;
			do_motion = true;
			// Where this step heads: the pairs ask for the motion between the
			// two integrations, and a cast shape must sweep forward. Left at
			// the current transform it swept nothing and fast bodies tunnelled.
			pending_transform = get_transform();
			pending_transform.set_origin(get_transform().get_origin() + motion);
		}
	}

	biased_angular_velocity = 0;
	biased_linear_velocity = Vector2();

	if (do_motion) {
		// The pairs of this step must see everything the body sweeps.
		_update_shapes_with_motion(motion);
		if (mode == Physics2DServer::BODY_MODE_KINEMATIC && (motion != Vector2() || angular_velocity != 0)) {
			// What it moves into, and what rests on it as it moves away.
			wakeup_neighbours();
		}
	}

	contact_count = 0;
}

// A solve can run away from finite settings (a pin's negative softness or a
// spring's negative damping overshoots more at every step). A body whose
// velocity or new place is no longer finite stops where it was, so the NaN
// reaches neither its transform nor its pairs.
void Body2DSW::_stop_runaway() {
	REPORT_WARNING("A body's velocity ran past every finite value in a step; it is stopped where it was.");
	linear_velocity = Vector2();
	angular_velocity = 0;
	biased_linear_velocity = Vector2();
	biased_angular_velocity = 0;
}

bool Body2DSW::stop_if_ran_away() {
	if (_body_finite(linear_velocity + biased_linear_velocity) && _body_finite(angular_velocity + biased_angular_velocity)) {
		return false;
	}
	_stop_runaway();
	return true;
}

void Body2DSW::integrate_velocities(real_t p_step) {
	if (stop_if_ran_away()) {
		return;
	}
	if (mode == Physics2DServer::BODY_MODE_STATIC) {
		return;
	}

	if (fi_callback.id) {
		get_space()->body_add_to_state_query_list(&state_query_link);
	}

	if (mode == Physics2DServer::BODY_MODE_KINEMATIC) {
		// The swept boxes of the force integration already cover the move.
		_set_transform(pending_transform, false);
		_set_inv_transform(get_transform().affine_inverse());
		if (contacts.empty() && linear_velocity == Vector2() && angular_velocity == 0) {
			set_active(false); // A kinematic body that stopped leaves the list.
		}
		return;
	}

	const real_t total_angular_velocity = angular_velocity + biased_angular_velocity;
	const Vector2 total_linear_velocity = linear_velocity + biased_linear_velocity;

	const real_t angle = get_transform().get_rotation() + total_angular_velocity * p_step;
	const Vector2 pos = get_transform().get_origin() + total_linear_velocity * p_step;
	if (!_body_finite(angle) || !_body_finite(pos)) {
		_stop_runaway();
		return;
	}

	_set_transform(Transform2D(angle, pos), continuous_cd_mode == Physics2DServer::CCD_MODE_DISABLED);
	_set_inv_transform(get_transform().inverse());

	if (continuous_cd_mode != Physics2DServer::CCD_MODE_DISABLED) {
		pending_transform = get_transform();
	}
}

Vector2 Body2DSW::get_motion() const {
	if (mode > Physics2DServer::BODY_MODE_KINEMATIC) {
		return pending_transform.get_origin() - get_transform().get_origin();
	} else if (mode == Physics2DServer::BODY_MODE_KINEMATIC) {
		return get_transform().get_origin() - pending_transform.get_origin();
	}
	return Vector2();
}

void Body2DSW::wakeup_neighbours() {
	// The links hold the map's entries in its order, side by side: a moving
	// kinematic body walks them at every step.
	const ConstraintLink *links = constraint_links.ptr();
	for (int l = 0; l < constraint_links.size(); l++) {
		const Constraint2DSW *c = links[l].constraint;
		Body2DSW **n = c->get_body_ptr();
		const int bc = c->get_body_count();
		for (int i = 0; i < bc; i++) {
			if (i == links[l].own) {
				continue;
			}
			Body2DSW *b = n[i];
			if (b->mode != Physics2DServer::BODY_MODE_RIGID) {
				continue;
			}
			b->still_time = 0; // Also when awake: it must not sleep as it was.
			if (!b->is_active()) {
				b->set_active(true);
			}
		}
	}
}

void Body2DSW::clear_constraint_map() {
	ConstraintMap::Element *E = constraint_map.front();
	while (E) {
		ConstraintMap::Element *next = E->next();
		if (!dynamic_cast<Joint2DSW *>(E->key())) {
			constraint_map.erase(E);
		}
		E = next;
	}
	_rebuild_links();
}

int Body2DSW::_find_link(const Constraint2DSW *p_constraint, bool &r_found) const {
	const ConstraintLink *links = constraint_links.ptr();
	const uint64_t id = p_constraint->get_creation_id();
	const int low = sorted_first_not_before(constraint_links.size(), [&](int i) { return links[i].creation_id < id; });
	r_found = low < constraint_links.size() && links[low].constraint == p_constraint;
	return low;
}

void Body2DSW::_rebuild_links() {
	if (constraint_links.resize(constraint_map.size()) != OK) {
		return; // Reported by the array.
	}
	ConstraintLink *links = constraint_links.ptrw();
	int i = 0;
	for (const ConstraintMap::Element *E = constraint_map.front(); E; E = E->next()) {
		links[i++] = ConstraintLink{ E->key(), E->key()->get_creation_id(), E->get() };
	}
}

void Body2DSW::add_constraint(Constraint2DSW *p_constraint, int p_pos) {
	constraint_map[p_constraint] = p_pos;
	bool found = false;
	const int at = _find_link(p_constraint, found);
	if (found) {
		constraint_links.ptrw()[at].own = p_pos;
	} else if (constraint_links.insert(at, ConstraintLink{ p_constraint, p_constraint->get_creation_id(), p_pos }) != OK) {
		// Out of memory (reported): the walk then reads the map's order anew.
		_rebuild_links();
	}
}

void Body2DSW::remove_constraint(Constraint2DSW *p_constraint) {
	constraint_map.erase(p_constraint);
	bool found = false;
	const int at = _find_link(p_constraint, found);
	if (found) {
		constraint_links.remove(at);
	}
}

void Body2DSW::call_queries() {
	if (!fi_callback.id) {
		return;
	}
	Physics2DDirectBodyStateSW *dbs = Physics2DDirectBodyStateSW::singleton;
	if (dbs) {
		dbs->body = this;
	}

	Object *obj = ObjectDB::get_instance(fi_callback.id);
	if (!obj) {
		set_force_integration_callback(0, StringName());
		return;
	}
	const Variant v = dbs;
	// Copied first: the callback may replace or drop the record.
	const StringName method = fi_callback.method;
	const Variant udata = fi_callback.udata;
	const Variant *vp[2] = { &v, &udata };
	Variant::CallError ce;
	const int argc = (udata.get_type() == Variant::NIL) ? 1 : 2;
	obj->call(method, vp, argc, ce);
}

bool Body2DSW::sleep_test(real_t p_step) {
	if (mode == Physics2DServer::BODY_MODE_STATIC || mode == Physics2DServer::BODY_MODE_KINEMATIC) {
		return true;
	} else if (mode == Physics2DServer::BODY_MODE_CHARACTER) {
		return !active; // A character body sleeps only when told.
	} else if (!can_sleep) {
		return false;
	}

	if (Math::abs(angular_velocity) < get_space()->get_body_angular_velocity_sleep_threshold() && Math::abs(linear_velocity.length_squared()) < get_space()->get_body_linear_velocity_sleep_threshold() * get_space()->get_body_linear_velocity_sleep_threshold()) {
		still_time += p_step;
		return still_time > get_space()->get_body_time_to_sleep();
	}
	still_time = 0;
	return false;
}

void Body2DSW::set_force_integration_callback(ObjectID p_id, const StringName &p_method, const Variant &p_udata) {
	fi_callback = ForceIntegrationCallback();
	if (p_id != 0) {
		fi_callback.id = p_id;
		fi_callback.method = p_method;
		fi_callback.udata = p_udata;
	}
}

void Body2DSW::add_area(Area2DSW *p_area) {
	const AreaCMP key(p_area);
	for (int i = 0; i < areas.size(); i++) {
		if (areas[i] == key) {
			areas.ptrw()[i].ref_count++;
			return;
		}
	}
	// After every area of equal priority: the list stays sorted.
	int pos = areas.size();
	for (int i = 0; i < areas.size(); i++) {
		if (areas[i].area->get_priority() > p_area->get_priority()) {
			pos = i;
			break;
		}
	}
	areas.insert(pos, key);
}

void Body2DSW::remove_area(Area2DSW *p_area) {
	const AreaCMP key(p_area);
	for (int i = 0; i < areas.size(); i++) {
		if (areas[i] == key) {
			AreaCMP &entry = areas.ptrw()[i];
			entry.ref_count--;
			if (entry.ref_count < 1) {
				areas.remove(i);
			}
			return;
		}
	}
}

void Body2DSW::set_max_contacts_reported(int p_size) {
	if (contacts.resize(p_size) != OK) {
		return; // A negative size is reported by the array and changes nothing.
	}
	contact_count = 0;
	_update_contact_report_entry();
	if (mode == Physics2DServer::BODY_MODE_KINEMATIC && p_size) {
		set_active(true);
	}
}

void Body2DSW::add_contact(const Vector2 &p_local_pos, const Vector2 &p_local_normal, real_t p_depth, int p_local_shape, const Vector2 &p_collider_pos, int p_collider_shape, ObjectID p_collider_instance_id, const RID &p_collider, const Vector2 &p_collider_velocity_at_pos) {
	const int c_max = contacts.size();
	if (c_max == 0) {
		return;
	}

	Contact *c = contacts.ptrw();
	const int idx = ContactReportSlots::pick(c, c_max, contact_count, p_depth);
	if (idx == -1) {
		return; // Full, and none shallower than this one.
	}

	c[idx].local_position = p_local_pos;
	c[idx].local_normal = p_local_normal;
	c[idx].depth = p_depth;
	c[idx].local_shape = p_local_shape;
	c[idx].collider_position = p_collider_pos;
	c[idx].collider_shape = p_collider_shape;
	c[idx].collider_instance_id = p_collider_instance_id;
	c[idx].collider = p_collider;
	c[idx].collider_velocity_at_position = p_collider_velocity_at_pos;
}

void Body2DSW::apply_central_impulse(const Vector2 &p_impulse) {
	FAIL_IF(!_body_finite(p_impulse));
	linear_velocity += p_impulse * inverse_mass;
}

void Body2DSW::apply_impulse(const Vector2 &p_offset, const Vector2 &p_impulse) {
	FAIL_IF(!_body_finite(p_offset) || !_body_finite(p_impulse));
	solver_impulse(p_offset, p_impulse);
}

void Body2DSW::apply_torque_impulse(real_t p_torque) {
	FAIL_IF(!_body_finite(p_torque));
	angular_velocity += inverse_inertia * p_torque;
}

void Body2DSW::apply_bias_impulse(const Vector2 &p_pos, const Vector2 &p_j) {
	FAIL_IF(!_body_finite(p_pos) || !_body_finite(p_j));
	solver_bias_impulse(p_pos, p_j);
}

void Body2DSW::set_applied_force(const Vector2 &p_force) {
	FAIL_IF(!_body_finite(p_force));
	applied_force = p_force;
}

void Body2DSW::set_applied_torque(real_t p_torque) {
	FAIL_IF(!_body_finite(p_torque));
	applied_torque = p_torque;
}

void Body2DSW::add_central_force(const Vector2 &p_force) {
	FAIL_IF(!_body_finite(p_force));
	applied_force += p_force;
}

void Body2DSW::add_force(const Vector2 &p_offset, const Vector2 &p_force) {
	FAIL_IF(!_body_finite(p_offset) || !_body_finite(p_force));
	applied_force += p_force;
	applied_torque += p_offset.cross(p_force);
}

void Body2DSW::add_torque(real_t p_torque) {
	FAIL_IF(!_body_finite(p_torque));
	applied_torque += p_torque;
}

Body2DSW::Body2DSW() :
		CollisionObject2DSW(TYPE_BODY),
		active_link(this),
		inertia_update_link(this),
		state_query_link(this),
		contact_report_link(this) {
	_set_static(false);
}

Body2DSW::~Body2DSW() {
	// A state kept past its callback (by a script, or a debugger reading
	// objects in turn) must not reach this body's memory, nor a body made
	// there later: it views no body until it is handed out again.
	Physics2DDirectBodyStateSW *dbs = Physics2DDirectBodyStateSW::singleton;
	if (dbs && dbs->body == this) {
		dbs->body = nullptr;
	}
	// Pairs went when the body left its space; what is left are joints,
	// which the server frees later: they must not reach this body then.
	while (constraint_map.front()) {
		Constraint2DSW *c = constraint_map.front()->key();
		remove_constraint(c);
		Joint2DSW *joint = dynamic_cast<Joint2DSW *>(c);
		if (joint) {
			joint->detach_body(this);
		}
	}
}

void Body2DSW::drop_contacts_with(const RID &p_collider) {
	ContactReportSlots::drop(contacts.ptrw(), contact_count, [&](const Contact &p_contact) { return p_contact.collider == p_collider; });
}

// Only a body that reports contacts keeps any, so the space's list of them
// is every body whose contacts may name this one.
void Body2DSW::_leave_contacts() {
	const RID self = get_self();
	for (SelfList<Body2DSW> *E = get_space()->get_contact_report_list().first(); E; E = E->next()) {
		if (E->self() != this) {
			E->self()->drop_contacts_with(self);
		}
	}
	contact_count = 0;
}

void Body2DSW::_update_contact_report_entry() {
	if (!get_space()) {
		return;
	}
	const bool reports = !contacts.empty();
	if (reports && !contact_report_link.in_list()) {
		get_space()->body_add_to_contact_report_list(&contact_report_link);
	} else if (!reports && contact_report_link.in_list()) {
		get_space()->body_remove_from_contact_report_list(&contact_report_link);
	}
}
