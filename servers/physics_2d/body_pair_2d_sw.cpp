#include "servers/physics_2d/body_pair_2d_sw.h"

#include "servers/physics_2d/body_2d_sw.h"
#include "servers/physics_2d/collision_solver_2d_sw.h"
#include "servers/physics_2d/contact_solver_2d_sw.h"
#include "servers/physics_2d/shape_2d_sw.h"
#include "servers/physics_2d/space_2d_sw.h"

// The position-correction factor of a pair whose shapes set no bias of their
// own (the space's constraint bias is for joints).
static const real_t BODY_PAIR_DEFAULT_BIAS = 0.3;

// A body whose motion in a step is below this is never cast.
static const real_t BODY_PAIR_CCD_MIN_MOTION = 1e-05;

static bool _pair_body_is_fixed(const Body2DSW *p_body) {
	return p_body->get_mode() <= Physics2DServer::BODY_MODE_KINEMATIC;
}

// Bounce adds up, within 0 to 1.
static real_t _pair_combine_bounce(Body2DSW *A, Body2DSW *B) {
	return CLAMP(A->get_bounce() + B->get_bounce(), 0, 1);
}

// The lower friction wins.
static real_t _pair_combine_friction(Body2DSW *A, Body2DSW *B) {
	return ABS(MIN(A->get_friction(), B->get_friction()));
}

void BodyPair2DSW::_add_contact(const Vector2 &p_point_A, const Vector2 &p_point_B, void *p_self) {
	static_cast<BodyPair2DSW *>(p_self)->_contact_added_callback(p_point_A, p_point_B);
}

void BodyPair2DSW::_contact_added_callback(const Vector2 &p_point_A, const Vector2 &p_point_B) {
	const Vector2 local_A = A->get_inv_transform().basis_xform(p_point_A);
	const Vector2 local_B = B->get_inv_transform().basis_xform(p_point_B - offset_B);

	int new_index = contact_count;

	FAIL_IF(new_index >= (MAX_CONTACTS + 1));

	Contact contact;
	contact.normal = (p_point_A - p_point_B).normalized();
	contact.local_A = local_A;
	contact.local_B = local_B;
	contact.reused = true;

	// The same contact as last step when both points are within the recycle
	// radius: it keeps its impulses, so the solver starts warm.
	const real_t recycle_radius_2 = space->get_contact_recycle_radius() * space->get_contact_recycle_radius();
	for (int i = 0; i < contact_count; i++) {
		const Contact &c = contacts[i];
		if (c.local_A.distance_squared_to(local_A) < recycle_radius_2 && c.local_B.distance_squared_to(local_B) < recycle_radius_2) {
			contact.acc_normal_impulse = c.acc_normal_impulse;
			contact.acc_tangent_impulse = c.acc_tangent_impulse;
			new_index = i;
			break;
		}
	}

	if (new_index < MAX_CONTACTS) {
		if (new_index == contact_count) {
			contact_count++;
		}
		contacts[new_index] = contact;
		return;
	}

	// Full and new: keep the two deepest of the three.
	int least_deep = -1;
	real_t min_depth = 1e10;
	const Transform2D &transform_A = A->get_transform();
	const Transform2D &transform_B = B->get_transform();
	for (int i = 0; i <= contact_count; i++) {
		const Contact &c = (i == contact_count) ? contact : contacts[i];
		const Vector2 global_A = transform_A.basis_xform(c.local_A);
		const Vector2 global_B = transform_B.basis_xform(c.local_B) + offset_B;
		const real_t depth = c.normal.dot(global_A - global_B);
		if (depth < min_depth) {
			min_depth = depth;
			least_deep = i;
		}
	}

	FAIL_IF(least_deep == -1);

	if (least_deep < contact_count) {
		contacts[least_deep] = contact;
	}
}

void BodyPair2DSW::_validate_contacts() {
	const real_t max_separation = space->get_contact_max_separation();
	const real_t max_separation2 = max_separation * max_separation;

	for (int i = 0; i < contact_count; i++) {
		Contact &c = contacts[i];

		bool erase = false;
		if (!c.reused) {
			erase = true; // Not reported by last step's shape test.
		} else {
			c.reused = false;

			const Vector2 global_A = A->get_transform().basis_xform(c.local_A);
			const Vector2 global_B = B->get_transform().basis_xform(c.local_B) + offset_B;
			const Vector2 axis = global_A - global_B;
			const real_t depth = axis.dot(c.normal);

			// Separated, or slid apart along the surface.
			if (depth < -max_separation || (global_B + c.normal * depth - global_A).length_squared() > max_separation2) {
				erase = true;
			}
		}
		if (erase) {
			if (i < contact_count - 1) {
				contacts[i] = contacts[contact_count - 1];
			}
			i--;
			contact_count--;
		}
	}
}

bool BodyPair2DSW::_test_ccd(real_t p_step, Body2DSW *p_A, int p_shape_A, const Transform2D &p_xform_A, Body2DSW *p_B, int p_shape_B, const Transform2D &p_xform_B, bool p_swap_result) {
	Vector2 motion = p_A->get_linear_velocity() * p_step;
	const real_t mlen = motion.length();
	if (mlen < BODY_PAIR_CCD_MIN_MOTION) {
		return false;
	}

	const Vector2 mnormal = motion / mlen;

	real_t min = 0, max = 0;
	p_A->get_shape(p_shape_A)->project_rangev(mnormal, p_xform_A, min, max);
	// A body that moves no more than three tenths of its own extent along
	// its motion cannot pass anything the shape test would miss.
	if (double(max - min) * 0.3 >= double(mlen)) {
		return false;
	}

	// The support point farthest along the motion, from the shape's own
	// frame: the world direction taken back through the shape's basis.
	Vector2 supports[2];
	int support_count = 0;
	p_A->get_shape(p_shape_A)->get_supports(p_xform_A.basis_xform_inv(mnormal).normalized(), supports, support_count);
	if (support_count == 0) {
		return false;
	}
	const Vector2 from = p_xform_A.xform(supports[0]);
	const Vector2 to = from + motion;

	const Transform2D from_inv = p_xform_B.affine_inverse();

	// Start a tenth of the motion behind the support, so a body that ends
	// the step barely inside still hits.
	const Vector2 local_from = from_inv.xform(from - mnormal * mlen * 0.1);
	const Vector2 local_to = from_inv.xform(to);

	Vector2 rpos, rnorm;
	if (!p_B->get_shape(p_shape_B)->intersect_segment(local_from, local_to, rpos, rnorm)) {
		return false;
	}

	const Vector2 contact_A = to;
	const Vector2 contact_B = p_xform_B.xform(rpos);
	if (p_swap_result) {
		_contact_added_callback(contact_B, contact_A);
	} else {
		_contact_added_callback(contact_A, contact_B);
	}
	return true;
}

bool BodyPair2DSW::_one_way_holds(const Transform2D &p_shape_xform, const Body2DSW *p_other, real_t p_side) const {
	// The shape holds only what comes along its local Y axis, through a
	// contact whose normal (from B to A) faces against that axis, as seen
	// from the one-way shape's side.
	const Vector2 direction = p_shape_xform.get_axis(1).normalized();
	if (p_other->get_linear_velocity().dot(direction) < 0) {
		return false;
	}
	for (int i = 0; i < contact_count; i++) {
		const Contact &c = contacts[i];
		if (c.reused && c.normal.dot(direction) * p_side <= 0) {
			return true;
		}
	}
	return false;
}

bool BodyPair2DSW::_stop() {
	collided = false;
	return false;
}

bool BodyPair2DSW::setup(real_t p_step) {
	if (!A->test_collision_mask(B) || A->has_exception(B->get_self()) || B->has_exception(A->get_self())) {
		return _stop();
	}

	const bool report_contacts = A->can_report_contacts() || B->can_report_contacts();
	if (_pair_body_is_fixed(A) && _pair_body_is_fixed(B) && !report_contacts) {
		return _stop();
	}

	if (A->is_shape_set_as_disabled(shape_A) || B->is_shape_set_as_disabled(shape_B)) {
		return _stop();
	}

	offset_B = B->get_transform().get_origin() - A->get_transform().get_origin();

	_validate_contacts();

	const Vector2 offset_A = A->get_transform().get_origin();
	const Transform2D xform_Au = A->get_transform().untranslated();
	const Transform2D xform_A = xform_Au * A->get_shape_transform(shape_A);

	Transform2D xform_Bu = B->get_transform();
	xform_Bu.columns[2] -= offset_A;
	const Transform2D xform_B = xform_Bu * B->get_shape_transform(shape_B);

	Shape2DSW *shape_A_ptr = A->get_shape(shape_A);
	Shape2DSW *shape_B_ptr = B->get_shape(shape_B);

	Vector2 motion_A, motion_B;
	if (A->get_continuous_collision_detection_mode() == Physics2DServer::CCD_MODE_CAST_SHAPE) {
		motion_A = A->get_motion();
	}
	if (B->get_continuous_collision_detection_mode() == Physics2DServer::CCD_MODE_CAST_SHAPE) {
		motion_B = B->get_motion();
	}

	collided = CollisionSolver2DSW::solve(shape_A_ptr, xform_A, motion_A, shape_B_ptr, xform_B, motion_B, _add_contact, this, &sep_axis, 0, 0);
	if (!collided) {
		// Too fast for the shape test: cast along the motion.
		if (A->get_continuous_collision_detection_mode() == Physics2DServer::CCD_MODE_CAST_RAY && !_pair_body_is_fixed(A)) {
			if (_test_ccd(p_step, A, shape_A, xform_A, B, shape_B, xform_B)) {
				collided = true;
			}
		}
		if (B->get_continuous_collision_detection_mode() == Physics2DServer::CCD_MODE_CAST_RAY && !_pair_body_is_fixed(B)) {
			if (_test_ccd(p_step, B, shape_B, xform_B, A, shape_A, xform_A, true)) {
				collided = true;
			}
		}
		if (!collided) {
			oneway_disabled = false;
			return false;
		}
	}

	// A body that began to pass through a one-way shape finishes passing
	// before the shape can hold it.
	if (oneway_disabled) {
		return false;
	}

	if ((A->is_shape_set_as_one_way_collision(shape_A) && !_one_way_holds(xform_A, B, 1)) || (B->is_shape_set_as_one_way_collision(shape_B) && !_one_way_holds(xform_B, A, -1))) {
		collided = false;
		oneway_disabled = true;
		return false;
	}

	real_t bias = BODY_PAIR_DEFAULT_BIAS;
	if (shape_A_ptr->get_custom_bias() || shape_B_ptr->get_custom_bias()) {
		if (shape_A_ptr->get_custom_bias() == 0) {
			bias = shape_B_ptr->get_custom_bias();
		} else if (shape_B_ptr->get_custom_bias() == 0) {
			bias = shape_A_ptr->get_custom_bias();
		} else {
			bias = (shape_B_ptr->get_custom_bias() + shape_A_ptr->get_custom_bias()) * 0.5;
		}
	}

	if (contact_count == 0) {
		return false;
	}
	position_bias = bias;

	bool do_process = false;
	for (int i = 0; i < contact_count; i++) {
		Contact &c = contacts[i];

		const Vector2 global_A = xform_Au.xform(c.local_A);
		const Vector2 global_B = xform_Bu.xform(c.local_B);

		const real_t depth = c.normal.dot(global_A - global_B);

		if (depth <= 0 || !c.reused) {
			c.active = false;
			continue;
		}

		c.active = true;
		c.rA = global_A;
		c.rB = global_B - offset_B;

		if (A->can_report_contacts()) {
			const Vector2 crB = B->velocity_at(c.rB);
			A->add_contact(global_A + offset_A, -c.normal, depth, shape_A, global_B + offset_A, shape_B, B->get_instance_id(), B->get_self(), crB);
		}
		if (B->can_report_contacts()) {
			const Vector2 crA = A->velocity_at(c.rA);
			B->add_contact(global_B + offset_A, c.normal, depth, shape_B, global_A + offset_A, shape_A, A->get_instance_id(), A->get_self(), crA);
		}

		if (_pair_body_is_fixed(A) && _pair_body_is_fixed(B)) {
			c.active = false;
			collided = false;
			continue;
		}

		// Effective masses along the normal and the tangent.
		const real_t rnA = c.rA.dot(c.normal);
		const real_t rnB = c.rB.dot(c.normal);
		real_t kNormal = A->get_inv_mass() + B->get_inv_mass();
		kNormal += A->get_inv_inertia() * (c.rA.dot(c.rA) - rnA * rnA) + B->get_inv_inertia() * (c.rB.dot(c.rB) - rnB * rnB);
		c.mass_normal = 1.0f / kNormal;

		const Vector2 tangent = c.normal.tangent();
		const real_t rtA = c.rA.dot(tangent);
		const real_t rtB = c.rB.dot(tangent);
		real_t kTangent = A->get_inv_mass() + B->get_inv_mass();
		kTangent += A->get_inv_inertia() * (c.rA.dot(c.rA) - rtA * rtA) + B->get_inv_inertia() * (c.rB.dot(c.rB) - rtB * rtB);
		c.mass_tangent = 1.0f / kTangent;

		c.depth = depth;

		// Warm start with last step's impulses.
		const Vector2 P = c.normal * c.acc_normal_impulse + tangent * c.acc_tangent_impulse;
		A->solver_impulse(c.rA, -P);
		B->solver_impulse(c.rB, P);

		c.bounce = _pair_combine_bounce(A, B);
		if (c.bounce) {
			const Vector2 dv = B->velocity_at(c.rB) - A->velocity_at(c.rA);
			c.bounce = c.bounce * dv.dot(c.normal);
		}

		do_process = true;
	}

	return do_process;
}

void BodyPair2DSW::solve(real_t p_step) {
	if (!collided) {
		return;
	}

	for (int i = 0; i < contact_count; ++i) {
		Contact &c = contacts[i];
		if (!c.active) {
			continue;
		}

		const Vector2 dv = B->velocity_at(c.rB) - A->velocity_at(c.rA);
		const real_t vn = dv.dot(c.normal);
		const Vector2 tangent = c.normal.tangent();
		const real_t vt = dv.dot(tangent);

		const real_t jn = -(c.bounce + vn) * c.mass_normal;
		const real_t jnOld = c.acc_normal_impulse;
		c.acc_normal_impulse = MAX(jnOld + jn, 0.0f);

		const real_t friction = _pair_combine_friction(A, B);
		const real_t jtMax = friction * c.acc_normal_impulse;
		const real_t jt = -vt * c.mass_tangent;
		const real_t jtOld = c.acc_tangent_impulse;
		c.acc_tangent_impulse = CLAMP(jtOld + jt, -jtMax, jtMax);

		const Vector2 j = c.normal * (c.acc_normal_impulse - jnOld) + tangent * (c.acc_tangent_impulse - jtOld);
		A->solver_impulse(c.rA, -j);
		B->solver_impulse(c.rB, j);
	}
}

// Position correction runs apart from the velocity iterations, on where the
// contact will be after this step's motion, and moves the bodies without
// turning them; it never pulls. Solved among the velocity iterations, as
// accumulated impulses on the contact arms, it took its aim from the depth
// before the motion and could turn boxes: the rocking it left in a tall stack
// lifted contacts off, which then started cold, and a 30-row pyramid or a
// deep pile of circles crushed itself.
void BodyPair2DSW::solve_position(real_t p_step) {
	if (!collided) {
		return;
	}
	const real_t inv_mass_sum = A->get_inv_mass() + B->get_inv_mass();
	if (inv_mass_sum <= 0) {
		return;
	}
	const real_t max_penetration = space->get_contact_max_allowed_penetration();
	for (int i = 0; i < contact_count; ++i) {
		const Contact &c = contacts[i];
		if (!c.active) {
			continue;
		}
		const Vector2 dv = B->velocity_at(c.rB) + B->biased_velocity_at(c.rB) - A->velocity_at(c.rA) - A->biased_velocity_at(c.rA);
		const real_t depth = c.depth - dv.dot(c.normal) * p_step;
		// Only what is deeper than the allowed penetration is pushed out,
		// the same share of it in every pass.
		const real_t push = (depth - max_penetration) * position_bias;
		if (!(push > 0)) {
			continue;
		}
		const Vector2 j = c.normal * (push / (p_step * inv_mass_sum));
		A->solver_bias_push(-j);
		B->solver_bias_push(j);
	}
}

void BodyPair2DSW::gather_contacts(ContactSolver2DSW &r_solver) {
	if (!collided) {
		return;
	}
	int active_count = 0;
	for (int i = 0; i < contact_count; ++i) {
		active_count += contacts[i].active ? 1 : 0;
	}
	if (active_count == 0) {
		return;
	}
	const int slot_A = r_solver.body_slot(A);
	const int slot_B = r_solver.body_slot(B);
	FAIL_IF(slot_A < 0 || slot_B < 0);
	ContactSolver2DSW::ContactRecord *record = r_solver.add_pair(this, active_count);
	FAIL_IF(!record);
	const real_t friction = _pair_combine_friction(A, B);
	const real_t max_penetration = space->get_contact_max_allowed_penetration();
	for (int i = 0; i < contact_count; ++i) {
		const Contact &c = contacts[i];
		if (!c.active) {
			continue;
		}
		record->body_a = slot_A;
		record->body_b = slot_B;
		record->normal = c.normal;
		record->arm_a = c.rA;
		record->arm_b = c.rB;
		record->mass_normal = c.mass_normal;
		record->mass_tangent = c.mass_tangent;
		record->bounce = c.bounce;
		record->friction = friction;
		record->depth = c.depth;
		record->normal_impulse = c.acc_normal_impulse;
		record->tangent_impulse = c.acc_tangent_impulse;
		record->position_bias = position_bias;
		record->max_penetration = max_penetration;
		record->index = i;
		record++;
	}
}

BodyPair2DSW::BodyPair2DSW(Body2DSW *p_A, int p_shape_A, Body2DSW *p_B, int p_shape_B) :
		Constraint2DSW(_arr, 2),
		A(p_A),
		B(p_B),
		shape_A(p_shape_A),
		shape_B(p_shape_B),
		space(p_A->get_space()) {
	solver_kind = SOLVER_CONTACTS;
	_arr[0] = p_A;
	_arr[1] = p_B;
	A->add_constraint(this, 0);
	B->add_constraint(this, 1);
}

BodyPair2DSW::~BodyPair2DSW() {
	A->remove_constraint(this);
	B->remove_constraint(this);
}
