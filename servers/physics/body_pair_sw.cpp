#include "servers/physics/body_pair_sw.h"

#include "servers/physics/body_sw.h"
#include "servers/physics/collision_solver_sw.h"
#include "servers/physics/shape_sw.h"
#include "servers/physics/space_sw.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The bias factor when neither shape sets its own.
static const real_t DEFAULT_BIAS = 0.3;
// Shorter motions need no sweep.
static const real_t MIN_CCD_MOTION = 0.00001;
// A depth at or above this is no candidate for the shallowest contact.
static const real_t REPLACE_DEPTH_START = 1e10;

static real_t combine_bounce(BodySW *A, BodySW *B) {
	return CLAMP(A->get_bounce() + B->get_bounce(), 0, 1);
}

static real_t combine_friction(BodySW *A, BodySW *B) {
	return Math::abs(MIN(A->get_friction(), B->get_friction()));
}

// K = [rA]^T IA [rA] + [rB]^T IB [rB], where [r] v = r x v; with it,
// t . ((IA (rA x t)) x rA + (IB (rB x t)) x rB) = t . K t for every t.
// Written out, with M = I [r] first: [r]'s zeros cost nothing.
static void _add_tangent_mass(const Basis &p_inv_inertia, const Vector3 &p_arm, real_t r_k[6]) {
	const real_t x = p_arm.x, y = p_arm.y, z = p_arm.z;
	real_t m[3][3];
	for (int i = 0; i < 3; i++) {
		const Vector3 &row = p_inv_inertia[i];
		m[i][0] = row.y * z - row.z * y;
		m[i][1] = row.z * x - row.x * z;
		m[i][2] = row.x * y - row.y * x;
	}
	r_k[0] += z * m[1][0] - y * m[2][0];
	r_k[1] += x * m[2][1] - z * m[0][1];
	r_k[2] += y * m[0][2] - x * m[1][2];
	r_k[3] += z * m[1][1] - y * m[2][1];
	r_k[4] += z * m[1][2] - y * m[2][2];
	r_k[5] += x * m[2][2] - z * m[0][2];
}

static void _tangent_mass(const Basis &p_inv_inertia_A, const Vector3 &p_arm_A, const Basis &p_inv_inertia_B, const Vector3 &p_arm_B, real_t r_k[6]) {
	for (int i = 0; i < 6; i++) {
		r_k[i] = 0;
	}
	_add_tangent_mass(p_inv_inertia_A, p_arm_A, r_k);
	_add_tangent_mass(p_inv_inertia_B, p_arm_B, r_k);
}

void BodyPairSW::_contact_added_callback(const Vector3 &p_point_A, const Vector3 &p_point_B, void *p_userdata) {
	static_cast<BodyPairSW *>(p_userdata)->contact_added_callback(p_point_A, p_point_B);
}

void BodyPairSW::contact_added_callback(const Vector3 &p_point_A, const Vector3 &p_point_B) {
	const Vector3 local_A = A->get_inv_transform().basis.xform(p_point_A);
	const Vector3 local_B = B->get_inv_transform().basis.xform(p_point_B - offset_B);

	int new_index = contact_count;
	FAIL_IF(new_index >= (MAX_CONTACTS + 1));

	Contact contact;
	contact.normal = (p_point_A - p_point_B).normalized();
	contact.local_A = local_A;
	contact.local_B = local_B;

	// Within the recycle radius on both bodies: the same contact, which
	// keeps its accumulated impulses for warm starting.
	const real_t contact_recycle_radius = space->get_contact_recycle_radius();
	for (int i = 0; i < contact_count; i++) {
		Contact &c = contacts[i];
		if (c.local_A.distance_squared_to(local_A) < (contact_recycle_radius * contact_recycle_radius) && c.local_B.distance_squared_to(local_B) < (contact_recycle_radius * contact_recycle_radius)) {
			contact.acc_normal_impulse = c.acc_normal_impulse;
			contact.acc_bias_impulse = c.acc_bias_impulse;
			contact.acc_bias_impulse_center_of_mass = c.acc_bias_impulse_center_of_mass;
			contact.acc_tangent_impulse = c.acc_tangent_impulse;
			new_index = i;
			break;
		}
	}

	if (new_index == MAX_CONTACTS) {
		// Full: the shallowest of the five gives way.
		real_t least_depth = REPLACE_DEPTH_START;
		int least_deep = -1;
		for (int i = 0; i <= MAX_CONTACTS; i++) {
			const Contact &c = (i == MAX_CONTACTS) ? contact : contacts[i];
			const Vector3 global_A = A->get_transform().basis.xform(c.local_A);
			const Vector3 global_B = B->get_transform().basis.xform(c.local_B) + offset_B;
			const real_t depth = c.normal.dot(global_A - global_B);
			if (depth < least_depth) {
				least_deep = i;
				least_depth = depth;
			}
		}
		FAIL_IF(least_deep == -1);
		if (least_deep < MAX_CONTACTS) {
			contacts[least_deep] = contact;
		}
		return;
	}

	contacts[new_index] = contact;
	if (new_index == contact_count) {
		contact_count++;
	}
}

void BodyPairSW::validate_contacts() {
	const real_t max_separation = space->get_contact_max_separation();
	const real_t max_separation2 = max_separation * max_separation;

	for (int i = 0; i < contact_count; i++) {
		Contact &c = contacts[i];
		const Vector3 global_A = A->get_transform().basis.xform(c.local_A);
		const Vector3 global_B = B->get_transform().basis.xform(c.local_B) + offset_B;
		const Vector3 axis = global_A - global_B;
		const real_t depth = axis.dot(c.normal);

		if (depth < -max_separation || (global_B + c.normal * depth - global_A).length_squared() > max_separation2) {
			// Pulled apart: the last contact takes its slot.
			if (i != contact_count - 1) {
				contacts[i] = contacts[contact_count - 1];
			}
			contact_count--;
			i--;
		}
	}
}

bool BodyPairSW::_test_ccd(real_t p_step, BodySW *p_A, int p_shape_A, const Transform &p_xform_A, BodySW *p_B, int p_shape_B, const Transform &p_xform_B) {
	const Vector3 motion = p_A->get_linear_velocity() * p_step;
	const real_t mlen = motion.length();
	if (mlen < MIN_CCD_MOTION) {
		return false;
	}

	const Vector3 mnormal = motion / mlen;

	real_t min, max;
	p_A->get_shape(p_shape_A)->project_range(mnormal, p_xform_A, min, max);
	// Less than three tenths of its own extent in one step: it cannot skip
	// through anything it would not touch anyway.
	if (mlen <= (max - min) * 0.3) {
		return false;
	}

	// The support point along the motion, in the shape's frame: the
	// direction goes in by the transpose of the basis (its inverse
	// rotation), not by the basis itself.
	const Vector3 support = p_A->get_shape(p_shape_A)->get_support(p_xform_A.basis.xform_inv(mnormal).normalized());
	const Vector3 from = p_xform_A.xform(support);
	const Vector3 to = from + motion;

	const Transform from_inv = p_xform_B.affine_inverse();
	// Start a tenth of the motion behind the support point, so that a
	// surface it already touches is not missed.
	const Vector3 local_from = from_inv.xform(from - mnormal * mlen * 0.1);
	const Vector3 local_to = from_inv.xform(to);

	Vector3 rpos, rnorm;
	if (!p_B->get_shape(p_shape_B)->intersect_segment(local_from, local_to, rpos, rnorm)) {
		return false;
	}

	// Arrive just short of the surface; never a backwards speed.
	const Vector3 hitpos = p_xform_B.xform(rpos);
	const real_t newlen = MAX(hitpos.distance_to(from) - (max - min) * 0.01, 0);
	p_A->set_linear_velocity(mnormal * (newlen / p_step));
	return true;
}

void BodyPairSW::detach_bodies() {
	if (detached) {
		return;
	}
	detached = true;
	collided = false;
	A->remove_constraint(this);
	B->remove_constraint(this);
}

bool BodyPairSW::setup(real_t p_step) {
	if (detached) {
		return false;
	}
	if (!A->test_collision_mask(B) || A->has_exception(B->get_self()) || B->has_exception(A->get_self())) {
		collided = false;
		return false;
	}
	if (A->get_mode() <= PhysicsServer::BODY_MODE_KINEMATIC && B->get_mode() <= PhysicsServer::BODY_MODE_KINEMATIC && A->get_max_contacts_reported() == 0 && B->get_max_contacts_reported() == 0) {
		collided = false;
		return false;
	}
	if (A->is_shape_disabled(shape_A) || B->is_shape_disabled(shape_B)) {
		collided = false;
		return false;
	}

	offset_B = B->get_transform().get_origin() - A->get_transform().get_origin();

	validate_contacts();

	const Vector3 &offset_A = A->get_transform().get_origin();
	const Transform xform_Au = Transform(A->get_transform().basis, Vector3());
	const Transform xform_A = xform_Au * A->get_shape_transform(shape_A);

	const Transform xform_Bu = Transform(B->get_transform().basis, B->get_transform().origin - offset_A);
	const Transform xform_B = xform_Bu * B->get_shape_transform(shape_B);

	ShapeSW *shape_A_ptr = A->get_shape(shape_A);
	ShapeSW *shape_B_ptr = B->get_shape(shape_B);

	collided = CollisionSolverSW::solve_static(shape_A_ptr, xform_A, shape_B_ptr, xform_B, _contact_added_callback, this, &sep_axis, 0, 0);

	if (!collided) {
		if (A->is_continuous_collision_detection_enabled() && A->get_mode() > PhysicsServer::BODY_MODE_KINEMATIC && B->get_mode() <= PhysicsServer::BODY_MODE_KINEMATIC) {
			_test_ccd(p_step, A, shape_A, xform_A, B, shape_B, xform_B);
		}
		if (B->is_continuous_collision_detection_enabled() && B->get_mode() > PhysicsServer::BODY_MODE_KINEMATIC && A->get_mode() <= PhysicsServer::BODY_MODE_KINEMATIC) {
			_test_ccd(p_step, B, shape_B, xform_B, A, shape_A, xform_A);
		}
		return false;
	}

	real_t bias = DEFAULT_BIAS;
	if (shape_A_ptr->get_custom_bias() || shape_B_ptr->get_custom_bias()) {
		if (shape_A_ptr->get_custom_bias() == 0) {
			bias = shape_B_ptr->get_custom_bias();
		} else if (shape_B_ptr->get_custom_bias() == 0) {
			bias = shape_A_ptr->get_custom_bias();
		} else {
			bias = (shape_B_ptr->get_custom_bias() + shape_A_ptr->get_custom_bias()) * 0.5;
		}
	}

	const real_t max_penetration = space->get_contact_max_allowed_penetration();
	const real_t inv_dt = 1.0 / p_step;

	max_bias_av = Math_PI / 8.0 / p_step;
	inv_mass_sum = A->get_inv_mass() + B->get_inv_mass();
	mass_sum = inv_mass_sum > 0 ? 1.0f / inv_mass_sum : 0;
	friction = combine_friction(A, B);

	for (int i = 0; i < contact_count; i++) {
		Contact &c = contacts[i];
		c.active = false;

		const Vector3 global_A = xform_Au.xform(c.local_A);
		const Vector3 global_B = xform_Bu.xform(c.local_B);

		const real_t depth = c.normal.dot(global_A - global_B);

		c.active = true;
		c.rA = global_A - A->get_center_of_mass();
		c.rB = global_B - B->get_center_of_mass() - offset_B;

		// Two bodies of no inverse mass (kept because one reports
		// contacts) have no finite effective mass: they get no impulse.
		c.angular_A = A->get_inv_inertia_tensor().xform(c.rA.cross(c.normal));
		c.angular_B = B->get_inv_inertia_tensor().xform(c.rB.cross(c.normal));
		const real_t kNormal = inv_mass_sum + c.normal.dot(c.angular_A.cross(c.rA) + c.angular_B.cross(c.rB));
		c.mass_normal = kNormal > 0 ? 1.0f / kNormal : 0;
		_tangent_mass(A->get_inv_inertia_tensor(), c.rA, B->get_inv_inertia_tensor(), c.rB, c.tangent_k);

		// A kept contact whose sides have come apart (a box rocking on
		// another, a landing that bounced) is solved too, as one that may
		// close its gap in this step but not go past it: left out, a corner
		// that came down again met nothing until it was inside, and a
		// jittering column sank through itself. It keeps its impulses (its
		// warm start is taken back in the solve when nothing holds it), has
		// no position error to correct and is not reported.
		const bool apart = depth <= 0;

		if (!apart && A->can_report_contacts()) {
			const Vector3 crA = A->get_angular_velocity().cross(c.rA) + A->get_linear_velocity();
			A->add_contact(global_A, -c.normal, depth, shape_A, global_B, shape_B, B->get_instance_id(), B->get_self(), crA);
		}
		if (!apart && B->can_report_contacts()) {
			const Vector3 crB = B->get_angular_velocity().cross(c.rB) + B->get_linear_velocity();
			B->add_contact(global_B, c.normal, depth, shape_B, global_A, shape_A, A->get_instance_id(), A->get_self(), crB);
		}

		c.bias = -bias * inv_dt * MIN(0.0f, -depth + max_penetration);
		c.depth = depth;

		const Vector3 j_vec = c.normal * c.acc_normal_impulse + c.acc_tangent_impulse;
		A->apply_impulse(c.rA + A->get_center_of_mass(), -j_vec);
		B->apply_impulse(c.rB + B->get_center_of_mass(), j_vec);
		c.acc_bias_impulse = 0;
		c.acc_bias_impulse_center_of_mass = 0;

		c.bounce = combine_bounce(A, B);
		if (c.bounce) {
			const Vector3 crA = A->get_angular_velocity().cross(c.rA);
			const Vector3 crB = B->get_angular_velocity().cross(c.rB);
			const Vector3 dv = B->get_linear_velocity() + crB - A->get_linear_velocity() - crA;
			c.bounce = c.bounce * dv.dot(c.normal);
		}
		if (apart) {
			c.bounce = -depth * inv_dt; // the speed that closes the gap
		}
	}

	return true;
}

bool BodyPairSW::wide_solve = true;

void BodyPairSW::solve(real_t p_step) {
	if (!collided || detached) {
		return;
	}
#if defined(__SSE2__)
	if (wide_solve) {
		_solve_wide(p_step);
		return;
	}
#endif
	_solve_plain(p_step);
}

#if defined(__SSE2__)
// The wide solve works on (x, y, z, 0) registers with the plain solve's
// operations in the plain solve's order, lane by lane: every product, sum and
// difference rounds as it does there, and the dot products add x, y, then z.
// So both give the same bits; the plain one is its oracle in the tests.

// Twelve bytes, never read or written past the vector.
static _FORCE_INLINE_ __m128 _bp_load(const Vector3 &p_v) {
	const __m128 xy = _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64 *>(&p_v.x));
	return _mm_movelh_ps(xy, _mm_load_ss(&p_v.z));
}

// A padded vector of a contact: its zero fourth component keeps the
// register's last lane zero, as the twelve-byte load does.
static _FORCE_INLINE_ __m128 _bp_load_padded(const real_t *p_xyz0) {
	return _mm_loadu_ps(p_xyz0);
}

static _FORCE_INLINE_ void _bp_store(Vector3 &r_v, __m128 p_v) {
	_mm_storel_pi(reinterpret_cast<__m64 *>(&r_v.x), p_v);
	_mm_store_ss(&r_v.z, _mm_movehl_ps(p_v, p_v));
}

static _FORCE_INLINE_ __m128 _bp_scale(__m128 p_v, real_t p_s) {
	return _mm_mul_ps(p_v, _mm_set1_ps(p_s));
}

static _FORCE_INLINE_ __m128 _bp_negate(__m128 p_v) {
	return _mm_xor_ps(p_v, _mm_set1_ps(-0.0f));
}

static _FORCE_INLINE_ real_t _bp_dot(__m128 p_a, __m128 p_b) {
	const __m128 p = _mm_mul_ps(p_a, p_b);
	const __m128 xy = _mm_add_ss(p, _mm_shuffle_ps(p, p, _MM_SHUFFLE(1, 1, 1, 1)));
	return _mm_cvtss_f32(_mm_add_ss(xy, _mm_movehl_ps(p, p)));
}

static _FORCE_INLINE_ __m128 _bp_cross(__m128 p_a, __m128 p_b) {
	const __m128 a_yzx = _mm_shuffle_ps(p_a, p_a, _MM_SHUFFLE(3, 0, 2, 1));
	const __m128 b_zxy = _mm_shuffle_ps(p_b, p_b, _MM_SHUFFLE(3, 1, 0, 2));
	const __m128 a_zxy = _mm_shuffle_ps(p_a, p_a, _MM_SHUFFLE(3, 1, 0, 2));
	const __m128 b_yzx = _mm_shuffle_ps(p_b, p_b, _MM_SHUFFLE(3, 0, 2, 1));
	return _mm_sub_ps(_mm_mul_ps(a_yzx, b_zxy), _mm_mul_ps(a_zxy, b_yzx));
}

// A basis as its columns, so that applying it sums the same three products
// per row in the same order as Basis::xform.
struct _BPColumns {
	__m128 c0, c1, c2;

	explicit _BPColumns(const Basis &p_basis) {
		__m128 r0 = _bp_load(p_basis.rows[0]);
		__m128 r1 = _bp_load(p_basis.rows[1]);
		__m128 r2 = _bp_load(p_basis.rows[2]);
		__m128 r3 = _mm_setzero_ps();
		_MM_TRANSPOSE4_PS(r0, r1, r2, r3);
		c0 = r0;
		c1 = r1;
		c2 = r2;
	}
	_FORCE_INLINE_ __m128 xform(__m128 p_v) const {
		const __m128 x = _mm_shuffle_ps(p_v, p_v, _MM_SHUFFLE(0, 0, 0, 0));
		const __m128 y = _mm_shuffle_ps(p_v, p_v, _MM_SHUFFLE(1, 1, 1, 1));
		const __m128 z = _mm_shuffle_ps(p_v, p_v, _MM_SHUFFLE(2, 2, 2, 2));
		return _mm_add_ps(_mm_add_ps(_mm_mul_ps(c0, x), _mm_mul_ps(c1, y)), _mm_mul_ps(c2, z));
	}
};

// One body of the pair, held in registers for the whole solve (the two
// bodies of a pair are never one body), with BodySW's impulse rules.
struct _BPBody {
	__m128 linear, angular, biased_linear, biased_angular;
	__m128 inv_mass;
	bool moves;

	explicit _BPBody(BodySW *p_body) :
			linear(_bp_load(p_body->solver_linear_velocity())),
			angular(_bp_load(p_body->solver_angular_velocity())),
			biased_linear(_bp_load(p_body->solver_biased_linear_velocity())),
			biased_angular(_bp_load(p_body->solver_biased_angular_velocity())),
			inv_mass(_mm_set1_ps(p_body->get_inv_mass())),
			moves(p_body->get_inv_mass() != 0) {}

	_FORCE_INLINE_ void impulse_effect(__m128 p_j, __m128 p_angular) {
		if (moves) {
			linear = _mm_add_ps(linear, _mm_mul_ps(p_j, inv_mass));
			angular = _mm_add_ps(angular, p_angular);
		}
	}
	_FORCE_INLINE_ void bias_impulse_effect(__m128 p_j, __m128 p_angular, real_t p_max_delta_av) {
		if (moves) {
			biased_linear = _mm_add_ps(biased_linear, _mm_mul_ps(p_j, inv_mass));
			const real_t length_squared = _bp_dot(p_angular, p_angular);
			if (length_squared > p_max_delta_av * p_max_delta_av) {
				biased_angular = _mm_add_ps(biased_angular, _bp_scale(p_angular, p_max_delta_av / Math::sqrt(length_squared)));
			} else {
				biased_angular = _mm_add_ps(biased_angular, p_angular);
			}
		}
	}
	_FORCE_INLINE_ void central_bias_impulse(__m128 p_j) {
		if (moves) {
			biased_linear = _mm_add_ps(biased_linear, _mm_mul_ps(p_j, inv_mass));
		}
	}
	// Only a body that moves took anything.
	void store_into(BodySW *p_body) const {
		if (!moves) {
			return;
		}
		_bp_store(p_body->solver_linear_velocity(), linear);
		_bp_store(p_body->solver_angular_velocity(), angular);
		_bp_store(p_body->solver_biased_linear_velocity(), biased_linear);
		_bp_store(p_body->solver_biased_angular_velocity(), biased_angular);
	}
};

// B's velocity at its arm less A's: A's two terms are taken off one at a
// time, as the plain solve does.
static _FORCE_INLINE_ __m128 _bp_relative(__m128 p_linear_B, __m128 p_angular_B, __m128 p_arm_B, __m128 p_linear_A, __m128 p_angular_A, __m128 p_arm_A) {
	return _mm_sub_ps(_mm_sub_ps(_mm_add_ps(p_linear_B, _bp_cross(p_angular_B, p_arm_B)), p_linear_A), _bp_cross(p_angular_A, p_arm_A));
}

// One pair's wide solve: the pair-wide values and both bodies in registers,
// then the contacts one by one, then the bodies written back.
struct BodyPairSW::WideSolve {
	BodyPairSW *pair;
	real_t max_bias_av;
	real_t inv_mass_sum;
	real_t mass_sum;
	real_t friction;
	_BPBody a;
	_BPBody b;
	const _BPColumns inertia_A;
	const _BPColumns inertia_B;

	WideSolve(BodyPairSW *p_pair, real_t p_step) :
			pair(p_pair),
			max_bias_av(p_pair->max_bias_av),
			inv_mass_sum(p_pair->inv_mass_sum),
			mass_sum(p_pair->mass_sum),
			friction(p_pair->friction),
			a(p_pair->A),
			b(p_pair->B),
			inertia_A(p_pair->A->get_inv_inertia_tensor()),
			inertia_B(p_pair->B->get_inv_inertia_tensor()) {}

	_FORCE_INLINE_ bool begin_contact(int p_index);
	_FORCE_INLINE_ void bias_pass(int p_index);
	_FORCE_INLINE_ void normal_pass(int p_index);
	_FORCE_INLINE_ void friction_pass(int p_index);
	_FORCE_INLINE_ void contact(int p_index) {
		if (begin_contact(p_index)) {
			bias_pass(p_index);
			normal_pass(p_index);
			friction_pass(p_index);
		}
	}
	void finish() {
		a.store_into(pair->A);
		b.store_into(pair->B);
	}
};

// The three passes of one contact, apart so that two pairs' passes can
// alternate; each pass reads only what the passes before it wrote.
_FORCE_INLINE_ bool BodyPairSW::WideSolve::begin_contact(int p_index) {
	Contact &c = pair->contacts[p_index];
	if (!c.active) {
		return false;
	}
	c.active = false;
	return true;
}

_FORCE_INLINE_ void BodyPairSW::WideSolve::bias_pass(int p_index) {
	Contact &c = pair->contacts[p_index];
	const __m128 normal = _bp_load_padded(&c.normal.x);
	const __m128 rA = _bp_load_padded(&c.rA.x);
	const __m128 rB = _bp_load_padded(&c.rB.x);

	// Position correction on the biased velocities.
	__m128 dbv = _bp_relative(b.biased_linear, b.biased_angular, rB, a.biased_linear, a.biased_angular, rA);
	real_t vbn = _bp_dot(dbv, normal);

	if (Math::abs(-vbn + c.bias) > MIN_VELOCITY) {
		const real_t jbn = (-vbn + c.bias) * c.mass_normal;
		const real_t jbnOld = c.acc_bias_impulse;
		c.acc_bias_impulse = MAX(jbnOld + jbn, 0.0f);
		const real_t applied = c.acc_bias_impulse - jbnOld;
		const __m128 jb = _bp_scale(normal, applied);

		a.bias_impulse_effect(_bp_negate(jb), _bp_scale(_bp_load_padded(&c.angular_A.x), -applied), max_bias_av);
		b.bias_impulse_effect(jb, _bp_scale(_bp_load_padded(&c.angular_B.x), applied), max_bias_av);

		dbv = _bp_relative(b.biased_linear, b.biased_angular, rB, a.biased_linear, a.biased_angular, rA);
		vbn = _bp_dot(dbv, normal);

		if (Math::abs(-vbn + c.bias) > MIN_VELOCITY && inv_mass_sum > 0) {
			const real_t jbn_com = (-vbn + c.bias) * mass_sum;
			const real_t jbnOld_com = c.acc_bias_impulse_center_of_mass;
			c.acc_bias_impulse_center_of_mass = MAX(jbnOld_com + jbn_com, 0.0f);
			const __m128 jb_com = _bp_scale(normal, c.acc_bias_impulse_center_of_mass - jbnOld_com);

			a.central_bias_impulse(_bp_negate(jb_com));
			b.central_bias_impulse(jb_com);
		}

		c.active = true;
	}
}

_FORCE_INLINE_ void BodyPairSW::WideSolve::normal_pass(int p_index) {
	Contact &c = pair->contacts[p_index];
	const __m128 normal = _bp_load_padded(&c.normal.x);
	const __m128 rA = _bp_load_padded(&c.rA.x);
	const __m128 rB = _bp_load_padded(&c.rB.x);

	// Non-penetration with restitution.
	__m128 dv = _bp_relative(b.linear, b.angular, rB, a.linear, a.angular, rA);
	const real_t vn = _bp_dot(dv, normal);

	if (Math::abs(vn) > MIN_VELOCITY) {
		const real_t jn = -(c.bounce + vn) * c.mass_normal;
		const real_t jnOld = c.acc_normal_impulse;
		c.acc_normal_impulse = MAX(jnOld + jn, 0.0f);
		const real_t applied = c.acc_normal_impulse - jnOld;
		const __m128 j = _bp_scale(normal, applied);

		a.impulse_effect(_bp_negate(j), _bp_scale(_bp_load_padded(&c.angular_A.x), -applied));
		b.impulse_effect(j, _bp_scale(_bp_load_padded(&c.angular_B.x), applied));
		c.active = true;
	}
}

_FORCE_INLINE_ void BodyPairSW::WideSolve::friction_pass(int p_index) {
	Contact &c = pair->contacts[p_index];
	const __m128 normal = _bp_load_padded(&c.normal.x);
	const __m128 rA = _bp_load_padded(&c.rA.x);
	const __m128 rB = _bp_load_padded(&c.rB.x);

	// Friction, from the velocities after the impulses above.
	const __m128 dv = _bp_relative(b.linear, b.angular, rB, a.linear, a.angular, rA);

	const __m128 tv_wide = _mm_sub_ps(dv, _bp_scale(normal, _bp_dot(dv, normal)));
	const real_t tvl2 = _bp_dot(tv_wide, tv_wide);

	if (tvl2 > MIN_VELOCITY * MIN_VELOCITY) {
		Vector3 tv;
		_bp_store(tv, tv_wide);
		const real_t *k = c.tangent_k;
		const real_t tkt = tv.x * (k[0] * tv.x + 2 * (k[3] * tv.y + k[4] * tv.z)) + tv.y * (k[1] * tv.y + 2 * k[5] * tv.z) + k[2] * tv.z * tv.z;
		const real_t t = inv_mass_sum * tvl2 + tkt;
		if (t <= 0) {
			return; // no finite effective mass along the tangent
		}

		__m128 jt = _bp_scale(tv_wide, -tvl2 / t);
		const __m128 jtOld = _bp_load_padded(&c.acc_tangent_impulse.x);
		__m128 acc = _mm_add_ps(jtOld, jt);

		const real_t fi_len2 = _bp_dot(acc, acc);
		const real_t jtMax = c.acc_normal_impulse * friction;
		if (fi_len2 > MIN_TANGENT_IMPULSE * MIN_TANGENT_IMPULSE && fi_len2 > jtMax * jtMax) {
			acc = _bp_scale(acc, jtMax / Math::sqrt(fi_len2));
		}
		_bp_store(c.acc_tangent_impulse, acc);

		jt = _mm_sub_ps(acc, jtOld);
		const __m128 minus_jt = _bp_negate(jt);
		a.impulse_effect(minus_jt, inertia_A.xform(_bp_cross(rA, minus_jt)));
		b.impulse_effect(jt, inertia_B.xform(_bp_cross(rB, jt)));
		c.active = true;
	}
}

void BodyPairSW::_solve_wide(real_t p_step) {
	WideSolve s(this, p_step);
	for (int i = 0; i < contact_count; i++) {
		s.contact(i);
	}
	s.finish();
}
#endif

void BodyPairSW::solve_two(BodyPairSW *p_a, BodyPairSW *p_b, real_t p_step) {
#if defined(__SSE2__)
	if (wide_solve && p_a->collided && !p_a->detached && p_b->collided && !p_b->detached) {
		// Pass by pass, the two pairs in turn: each pair's passes keep their
		// own order, and the two touch no common velocity.
		WideSolve a(p_a, p_step);
		WideSolve b(p_b, p_step);
		const int count = MAX(p_a->contact_count, p_b->contact_count);
		for (int i = 0; i < count; i++) {
			const bool in_a = i < p_a->contact_count && a.begin_contact(i);
			const bool in_b = i < p_b->contact_count && b.begin_contact(i);
			if (in_a) {
				a.bias_pass(i);
			}
			if (in_b) {
				b.bias_pass(i);
			}
			if (in_a) {
				a.normal_pass(i);
			}
			if (in_b) {
				b.normal_pass(i);
			}
			if (in_a) {
				a.friction_pass(i);
			}
			if (in_b) {
				b.friction_pass(i);
			}
		}
		a.finish();
		b.finish();
		return;
	}
#endif
	p_a->solve(p_step);
	p_b->solve(p_step);
}

void BodyPairSW::_solve_plain(real_t p_step) {

	for (int i = 0; i < contact_count; i++) {
		Contact &c = contacts[i];
		if (!c.active) {
			continue;
		}
		c.active = false;

		// Position correction on the biased velocities.
		Vector3 dbv = B->get_biased_linear_velocity() + B->get_biased_angular_velocity().cross(c.rB) - A->get_biased_linear_velocity() - A->get_biased_angular_velocity().cross(c.rA);
		real_t vbn = dbv.dot(c.normal);

		if (Math::abs(-vbn + c.bias) > MIN_VELOCITY) {
			const real_t jbn = (-vbn + c.bias) * c.mass_normal;
			const real_t jbnOld = c.acc_bias_impulse;
			c.acc_bias_impulse = MAX(jbnOld + jbn, 0.0f);
			const real_t applied = c.acc_bias_impulse - jbnOld;
			const Vector3 jb = c.normal * applied;

			A->apply_bias_impulse_effect(-jb, c.angular_A * -applied, max_bias_av);
			B->apply_bias_impulse_effect(jb, c.angular_B * applied, max_bias_av);

			dbv = B->get_biased_linear_velocity() + B->get_biased_angular_velocity().cross(c.rB) - A->get_biased_linear_velocity() - A->get_biased_angular_velocity().cross(c.rA);
			vbn = dbv.dot(c.normal);

			if (Math::abs(-vbn + c.bias) > MIN_VELOCITY && inv_mass_sum > 0) {
				const real_t jbn_com = (-vbn + c.bias) * mass_sum;
				const real_t jbnOld_com = c.acc_bias_impulse_center_of_mass;
				c.acc_bias_impulse_center_of_mass = MAX(jbnOld_com + jbn_com, 0.0f);
				const Vector3 jb_com = c.normal * (c.acc_bias_impulse_center_of_mass - jbnOld_com);

				A->apply_bias_impulse(A->get_center_of_mass(), -jb_com, 0.0f);
				B->apply_bias_impulse(B->get_center_of_mass(), jb_com, 0.0f);
			}

			c.active = true;
		}

		// Non-penetration with restitution.
		Vector3 dv = B->get_linear_velocity() + B->get_angular_velocity().cross(c.rB) - A->get_linear_velocity() - A->get_angular_velocity().cross(c.rA);
		const real_t vn = dv.dot(c.normal);

		if (Math::abs(vn) > MIN_VELOCITY) {
			const real_t jn = -(c.bounce + vn) * c.mass_normal;
			const real_t jnOld = c.acc_normal_impulse;
			c.acc_normal_impulse = MAX(jnOld + jn, 0.0f);
			const real_t applied = c.acc_normal_impulse - jnOld;
			const Vector3 j = c.normal * applied;

			A->apply_impulse_effect(-j, c.angular_A * -applied);
			B->apply_impulse_effect(j, c.angular_B * applied);
			c.active = true;
		}

		// Friction, from the velocities after the impulses above.
		dv = B->get_linear_velocity() + B->get_angular_velocity().cross(c.rB) - A->get_linear_velocity() - A->get_angular_velocity().cross(c.rA);

		const Vector3 tv = dv - c.normal * dv.dot(c.normal);
		const real_t tvl2 = tv.length_squared();

		if (tvl2 > MIN_VELOCITY * MIN_VELOCITY) {
			// Along t = tv / |tv| the impulse is t (-|tv| / (m + t . K t)),
			// which is tv (-1 / (m + tv . K tv / |tv|^2)): no square root
			// and one division, on the path every contact waits on.
			const real_t *k = c.tangent_k;
			const real_t tkt = tv.x * (k[0] * tv.x + 2 * (k[3] * tv.y + k[4] * tv.z)) + tv.y * (k[1] * tv.y + 2 * k[5] * tv.z) + k[2] * tv.z * tv.z;
			const real_t t = inv_mass_sum * tvl2 + tkt;
			if (t <= 0) {
				continue; // no finite effective mass along the tangent
			}

			Vector3 jt = tv * (-tvl2 / t);
			const Vector3 jtOld = c.acc_tangent_impulse;
			c.acc_tangent_impulse += jt;

			const real_t fi_len2 = c.acc_tangent_impulse.length_squared();
			const real_t jtMax = c.acc_normal_impulse * friction;
			if (fi_len2 > MIN_TANGENT_IMPULSE * MIN_TANGENT_IMPULSE && fi_len2 > jtMax * jtMax) {
				c.acc_tangent_impulse *= jtMax / Math::sqrt(fi_len2);
			}

			jt = c.acc_tangent_impulse - jtOld;
			A->apply_impulse_effect(-jt, A->get_inv_inertia_tensor().xform(c.rA.cross(-jt)));
			B->apply_impulse_effect(jt, B->get_inv_inertia_tensor().xform(c.rB.cross(jt)));
			c.active = true;
		}
	}
}

BodyPairSW::BodyPairSW(BodySW *p_A, int p_shape_A, BodySW *p_B, int p_shape_B) :
		ConstraintSW(_arr, 2) {
	mark_body_pair();
	_arr[0] = p_A;
	_arr[1] = p_B;
	A = p_A;
	B = p_B;
	shape_A = p_shape_A;
	shape_B = p_shape_B;
	space = A->get_space();
	A->add_constraint(this, 0);
	B->add_constraint(this, 1);
}

BodyPairSW::~BodyPairSW() {
	if (!detached) {
		A->remove_constraint(this);
		B->remove_constraint(this);
	}
}
