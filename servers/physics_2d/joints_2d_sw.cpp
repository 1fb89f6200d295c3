#include "servers/physics_2d/joints_2d_sw.h"

#include "servers/physics_2d/body_2d_sw.h"
#include "servers/physics_2d/space_2d_sw.h"

#include <cmath>

// Relative velocity of B's arm point against A's; no B moves with nothing.
static Vector2 _joint_relative_velocity(const Body2DSW *A, const Body2DSW *B, const Vector2 &p_rA, const Vector2 &p_rB) {
	const Vector2 vb = B ? B->velocity_at(p_rB) : Vector2();
	return vb - A->velocity_at(p_rA);
}

real_t Joint2DSW::_get_bias() const {
	if (bias != 0) {
		return bias;
	}
	// Without a space the joint is not stepped; no correction then.
	return A->get_space() ? A->get_space()->get_constraint_bias() : 0;
}

Joint2DSW::Joint2DSW(Body2DSW *p_A, Body2DSW *p_B) :
		Constraint2DSW(bodies, p_B ? 2 : 1) {
	A = p_A;
	B = p_B;
	A->add_constraint(this, 0);
	if (B) {
		B->add_constraint(this, 1);
	}
}

void Joint2DSW::wake_bodies() {
	for (Body2DSW *body : bodies) {
		if (body) {
			body->wakeup();
		}
	}
}

void Joint2DSW::detach_body(Body2DSW *p_body) {
	if (!A) {
		return;
	}
	// Both bodies forget the joint, the freed one too: it may still walk
	// its constraints (waking its neighbours as it leaves its space).
	A->remove_constraint(this);
	if (B) {
		B->remove_constraint(this);
	}
	p_body->remove_constraint(this);
	A = nullptr;
	B = nullptr;
}

Joint2DSW::~Joint2DSW() {
	if (A) {
		A->remove_constraint(this);
	}
	if (B) {
		B->remove_constraint(this);
	}
}

bool PinJoint2DSW::setup(real_t p_step) {
	if (is_detached()) {
		return false;
	}
	Space2DSW *space = A->get_space();
	FAIL_IF_V(!space, false);

	rA = A->get_transform().basis_xform(anchor_A);
	rB = B ? B->get_transform().basis_xform(anchor_B) : anchor_B;

	// The effective mass matrix K, symmetric; its inverse turns a velocity
	// error into the impulse that removes it.
	const real_t B_inv_mass = B ? B->get_inv_mass() : 0.0;
	Transform2D K1;
	K1[0].x = A->get_inv_mass() + B_inv_mass;
	K1[1].x = 0.0f;
	K1[0].y = 0.0f;
	K1[1].y = A->get_inv_mass() + B_inv_mass;

	Transform2D K2;
	K2[0].x = A->get_inv_inertia() * rA.y * rA.y;
	K2[1].x = -A->get_inv_inertia() * rA.x * rA.y;
	K2[0].y = -A->get_inv_inertia() * rA.x * rA.y;
	K2[1].y = A->get_inv_inertia() * rA.x * rA.x;

	Transform2D K;
	K[0] = K1[0] + K2[0];
	K[1] = K1[1] + K2[1];

	if (B) {
		Transform2D K3;
		K3[0].x = B->get_inv_inertia() * rB.y * rB.y;
		K3[1].x = -B->get_inv_inertia() * rB.x * rB.y;
		K3[0].y = -B->get_inv_inertia() * rB.x * rB.y;
		K3[1].y = B->get_inv_inertia() * rB.x * rB.x;
		K[0] += K3[0];
		K[1] += K3[1];
	}

	K[0].x += softness;
	K[1].y += softness;

	// Bodies that cannot move give a singular K: no impulse, instead of an
	// infinite one.
	if (K.basis_determinant() == 0) {
		M = Transform2D(0, 0, 0, 0, 0, 0);
	} else {
		M = K.affine_inverse();
	}

	const Vector2 gA = rA + A->get_transform().get_origin();
	const Vector2 gB = B ? rB + B->get_transform().get_origin() : rB;
	const Vector2 delta = gB - gA;

	bias_velocity = -_get_bias() * delta * (1.0 / p_step);

	// Warm start.
	A->solver_impulse(rA, -P);
	if (B) {
		B->solver_impulse(rB, P);
	}
	return true;
}

void PinJoint2DSW::solve(real_t p_step) {
	const Vector2 rel_vel = _joint_relative_velocity(A, B, rA, rB);
	const Vector2 impulse = M.basis_xform(bias_velocity - rel_vel - Vector2(softness, softness) * P);

	A->solver_impulse(rA, -impulse);
	if (B) {
		B->solver_impulse(rB, impulse);
	}
	P += impulse;
}

void PinJoint2DSW::set_param(Physics2DServer::PinJointParam p_param, real_t p_value) {
	if (p_param == Physics2DServer::PIN_JOINT_SOFTNESS) {
		_change_field(softness, p_value);
	}
}

real_t PinJoint2DSW::get_param(Physics2DServer::PinJointParam p_param) const {
	if (p_param == Physics2DServer::PIN_JOINT_SOFTNESS) {
		return softness;
	}
	FAIL_NOW_V(0);
}

PinJoint2DSW::PinJoint2DSW(const Vector2 &p_pos, Body2DSW *p_body_a, Body2DSW *p_body_b) :
		Joint2DSW(p_body_a, p_body_b) {
	anchor_A = p_body_a->get_inv_transform().xform(p_pos);
	anchor_B = p_body_b ? p_body_b->get_inv_transform().xform(p_pos) : p_pos;
}

// The rows of K's inverse; a singular K (bodies that cannot move) gives zero
// rows, so the joint exerts nothing.
void GrooveJoint2DSW::k_tensor(const Vector2 &p_rA, const Vector2 &p_rB) {
	const real_t m_sum = A->get_inv_mass() + B->get_inv_mass();
	const real_t k11 = m_sum + A->get_inv_inertia() * p_rA.y * p_rA.y + B->get_inv_inertia() * p_rB.y * p_rB.y;
	const real_t k12 = -A->get_inv_inertia() * p_rA.x * p_rA.y - B->get_inv_inertia() * p_rB.x * p_rB.y;
	const real_t k21 = k12;
	const real_t k22 = m_sum + A->get_inv_inertia() * p_rA.x * p_rA.x + B->get_inv_inertia() * p_rB.x * p_rB.x;

	const real_t determinant = k11 * k22 - k12 * k21;
	k1 = Vector2();
	k2 = Vector2();
	FAIL_IF(determinant == 0.0);

	const real_t det_inv = 1.0f / determinant;
	k1 = Vector2(k22 * det_inv, -k12 * det_inv);
	k2 = Vector2(-k21 * det_inv, k11 * det_inv);
}

bool GrooveJoint2DSW::setup(real_t p_step) {
	if (is_detached()) {
		return false;
	}
	const Vector2 ta = A->get_transform().xform(A_groove_1);
	const Vector2 tb = A->get_transform().xform(A_groove_2);

	const Vector2 n = -(tb - ta).tangent().normalized();
	const real_t d = ta.dot(n);

	xf_normal = n;
	rB = B->get_transform().basis_xform(B_anchor);

	// Where B's anchor lies along the groove.
	const Vector2 tB = B->get_transform().get_origin() + rB;
	const real_t td = tB.cross(n);

	if (td <= ta.cross(n)) {
		clamp = 1.0f;
		rA = ta - A->get_transform().get_origin();
	} else if (td >= tb.cross(n)) {
		clamp = -1.0f;
		rA = tb - A->get_transform().get_origin();
	} else {
		clamp = 0.0f;
		rA = ((-n.tangent() * -td) + n * d) - A->get_transform().get_origin();
	}

	k_tensor(rA, rB);

	jn_max = max_force * p_step;

	const Vector2 delta = (B->get_transform().get_origin() + rB) - (A->get_transform().get_origin() + rA);
	gbias = (delta * -_get_bias() * (1.0 / p_step)).clamped(max_bias);

	// Warm start.
	A->solver_impulse(rA, -jn_acc);
	B->solver_impulse(rB, jn_acc);
	return true;
}

void GrooveJoint2DSW::solve(real_t p_step) {
	const Vector2 vr = _joint_relative_velocity(A, B, rA, rB);
	const Vector2 v = gbias - vr;
	const Vector2 j = Vector2(v.dot(k1), v.dot(k2));

	const Vector2 jOld = jn_acc;
	jn_acc += j;
	// At an end the whole impulse acts only when it keeps the anchor in;
	// otherwise only its part across the groove. A groove whose ends meet
	// has no direction (nothing to project on, 0 / 0): it holds the anchor
	// at that point with the whole impulse, as a pin does.
	const bool whole = xf_normal == Vector2() || (clamp * jn_acc.cross(xf_normal)) > 0;
	jn_acc = (whole ? jn_acc : jn_acc.project(xf_normal)).clamped(jn_max);

	const Vector2 dj = jn_acc - jOld;
	A->solver_impulse(rA, -dj);
	B->solver_impulse(rB, dj);
}

GrooveJoint2DSW::GrooveJoint2DSW(const Vector2 &p_a_groove1, const Vector2 &p_a_groove2, const Vector2 &p_b_anchor, Body2DSW *p_body_a, Body2DSW *p_body_b) :
		Joint2DSW(p_body_a, p_body_b) {
	A_groove_1 = A->get_inv_transform().xform(p_a_groove1);
	A_groove_2 = A->get_inv_transform().xform(p_a_groove2);
	B_anchor = B->get_inv_transform().xform(p_b_anchor);
}

bool DampedSpringJoint2DSW::setup(real_t p_step) {
	if (is_detached()) {
		return false;
	}
	rA = A->get_transform().basis_xform(anchor_A);
	rB = B->get_transform().basis_xform(anchor_B);

	const Vector2 delta = (B->get_transform().get_origin() + rB) - (A->get_transform().get_origin() + rA);
	const real_t dist = delta.length();
	n = dist ? delta / dist : Vector2();

	const real_t k = A->get_inv_mass() + A->get_inv_inertia() * rA.cross(n) * rA.cross(n) + B->get_inv_mass() + B->get_inv_inertia() * rB.cross(n) * rB.cross(n);
	// Bodies that cannot move along the spring take no damping impulse.
	n_mass = k ? 1.0f / k : 0;

	target_vrn = 0.0f;
	v_coef = 1.0f - Math::exp(-damping * p_step * k);

	// The spring's push for the whole step, applied once.
	const real_t f_spring = (rest_length - dist) * stiffness;
	const Vector2 j = n * f_spring * p_step;
	A->solver_impulse(rA, -j);
	B->solver_impulse(rB, j);
	return true;
}

void DampedSpringJoint2DSW::solve(real_t p_step) {
	const real_t vrn = _joint_relative_velocity(A, B, rA, rB).dot(n) - target_vrn;

	// The damping removes a fixed fraction of the approach per iteration.
	const real_t v_damp = -vrn * v_coef;
	target_vrn = vrn + v_damp;
	const Vector2 j = n * v_damp * n_mass;

	A->solver_impulse(rA, -j);
	B->solver_impulse(rB, j);
}

void DampedSpringJoint2DSW::set_param(Physics2DServer::DampedStringParam p_param, real_t p_value) {
	switch (p_param) {
		case Physics2DServer::DAMPED_STRING_REST_LENGTH: {
			_change_field(rest_length, p_value);
		} break;
		case Physics2DServer::DAMPED_STRING_DAMPING: {
			_change_field(damping, p_value);
		} break;
		case Physics2DServer::DAMPED_STRING_STIFFNESS: {
			_change_field(stiffness, p_value);
		} break;
	}
}

real_t DampedSpringJoint2DSW::get_param(Physics2DServer::DampedStringParam p_param) const {
	switch (p_param) {
		case Physics2DServer::DAMPED_STRING_REST_LENGTH: {
			return rest_length;
		} break;
		case Physics2DServer::DAMPED_STRING_DAMPING: {
			return damping;
		} break;
		case Physics2DServer::DAMPED_STRING_STIFFNESS: {
			return stiffness;
		} break;
	}
	FAIL_NOW_V(0);
}

DampedSpringJoint2DSW::DampedSpringJoint2DSW(const Vector2 &p_anchor_a, const Vector2 &p_anchor_b, Body2DSW *p_body_a, Body2DSW *p_body_b) :
		Joint2DSW(p_body_a, p_body_b) {
	anchor_A = A->get_inv_transform().xform(p_anchor_a);
	anchor_B = B->get_inv_transform().xform(p_anchor_b);
	rest_length = p_anchor_a.distance_to(p_anchor_b);
}
