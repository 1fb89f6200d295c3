/*
 * Holds two bodies together at a pivot and pushes back when the swing or twist between them leaves
 * its limits. Setup measures the pose, builds three linear rows and decides which limits are
 * active, with their axes, errors and effective masses. Solve turns that into impulses and may run
 * repeatedly on one setup, as the accumulated limit impulses carry over between its calls. Setup
 * must come first in a step, because it clears those sums.
 */
#include "servers/physics/joints/cone_twist_joint_sw.h"

#include "core/math/quat.h"
#include "servers/physics/body_sw.h"
#include "servers/physics/joints/hinge_joint_sw.h"

// Spans below this take their direction out of the cone measure.
static const real_t CONE_TWIST_MIN_SPAN = 0.05;
// The linear rows correct this share of the pivot separation per second,
// whatever the limit bias.
static const real_t CONE_TWIST_PIVOT_BIAS = 0.3;

// 1 / the pair's angular denominator about p_axis, or 0 where neither body
// can turn about it (no limit impulse rather than a division by zero).
static real_t _cone_twist_inverse_denominator(const BodySW *p_a, const BodySW *p_b, const Vector3 &p_axis) {
	const real_t denominator = p_a->compute_angular_impulse_denominator(p_axis) + p_b->compute_angular_impulse_denominator(p_axis);
	return denominator > 0 ? 1 / denominator : 0;
}

ConeTwistJointSW::ConeTwistJointSW(BodySW *p_body_a, BodySW *p_body_b, const Transform &p_frame_a, const Transform &p_frame_b) :
		JointSW(p_body_a, p_body_b),
		frame_a(p_frame_a),
		frame_b(p_frame_b) {
}

bool ConeTwistJointSW::setup(real_t p_step) {
	if (!is_attached()) {
		return false;
	}
	BodySW *a = _arr[0];
	BodySW *b = _arr[1];

	// A limit is active just for the step that found it exceeded, so the flags and sums of the
	// previous step must go.
	swing_correction = 0;
	twist_correction = 0;
	solve_twist_limit = false;
	solve_swing_limit = false;
	acc_twist_limit_impulse = 0;
	acc_swing_limit_impulse = 0;

	const Vector3 pivot_a = a->get_transform().xform(frame_a.origin);
	const Vector3 pivot_b = b->get_transform().xform(frame_b.origin);
	Vector3 normal[3];
	const Vector3 rel = pivot_b - pivot_a;
	// The first row points along the separation, so it carries the whole position error. Pivots
	// closer than about 0.003 have no reliable direction and use X instead.
	normal[0] = rel.length_squared() > 0.00001 ? rel.normalized() : Vector3(1, 0, 0);
	plane_space(normal[0], normal[1], normal[2]);
	for (int i = 0; i < 3; i++) {
		jac[i] = JacobianEntrySW(
				a->get_principal_inertia_axes().transposed(),
				b->get_principal_inertia_axes().transposed(),
				pivot_a - a->get_transform().origin - a->get_center_of_mass(),
				pivot_b - b->get_transform().origin - b->get_center_of_mass(),
				normal[i],
				a->get_inv_inertia(),
				a->get_inv_mass(),
				b->get_inv_inertia(),
				b->get_inv_mass());
	}

	// Despite the numbering, the b1 axes belong to body B and the b2 axes to body A.
	const Vector3 b1_axis1 = b->get_transform().basis.xform(frame_b.basis.get_axis(0));
	const Vector3 b1_axis2 = b->get_transform().basis.xform(frame_b.basis.get_axis(1));
	const Vector3 b2_axis1 = a->get_transform().basis.xform(frame_a.basis.get_axis(0));
	Vector3 b2_axis2 = a->get_transform().basis.xform(frame_a.basis.get_axis(1));
	Vector3 b2_axis3 = a->get_transform().basis.xform(frame_a.basis.get_axis(2));

	real_t swing1 = 0, swing2 = 0;
	real_t swx, swy = 0, swz = 0;
	real_t ellipse = 0;

	if (swing_span_1 >= CONE_TWIST_MIN_SPAN) {
		swx = b1_axis1.dot(b2_axis1);
		swy = b1_axis1.dot(b2_axis2);
		swing1 = atan2fast(swy, swx);
		// When B's axis is nearly perpendicular to this plane, its projection is short and the
		// angle unsteady, so the angle is faded out. A projection of length 1 keeps 100/101 of it,
		// one of length 0.1 keeps half.
		const real_t fact = (swy * swy + swx * swx) * 100;
		swing1 = swing1 * fact / (fact + 1);
		ellipse = swing1 * swing1 / (swing_span_1 * swing_span_1);
	} else {
		b2_axis2 = Vector3();
	}

	if (swing_span_2 >= CONE_TWIST_MIN_SPAN) {
		swx = b1_axis1.dot(b2_axis1);
		swz = b1_axis1.dot(b2_axis3);
		swing2 = atan2fast(swz, swx);
		const real_t fact = (swz * swz + swx * swx) * 100;
		swing2 = swing2 * fact / (fact + 1);
		ellipse += swing2 * swing2 / (swing_span_2 * swing_span_2);
	} else {
		b2_axis3 = Vector3();
	}

	// The sum exceeds 1 outside the elliptic cone. With both spans at 0.785 and both angles at
	// 0.6, each part is about 0.58 and the correction about 0.17, though neither angle alone is
	// over its span.
	if (ellipse > 1.0f) {
		swing_correction = ellipse - 1.0f;
		solve_swing_limit = true;
		swing_axis = b1_axis1.cross(b2_axis2 * swy + b2_axis3 * swz);
		swing_axis = swing_axis.length() > 0 ? swing_axis.normalized() : Vector3();
		// Past 90 degrees the cross product turns round; the sign keeps the axis on the side of an
		// outward swing of B, which the one-sided impulse in solve relies on.
		const real_t swing_axis_sign = (b1_axis1.dot(b2_axis1) >= 0.0f) ? 1.0f : -1.0f;
		swing_axis *= swing_axis_sign;
		k_swing = _cone_twist_inverse_denominator(a, b, swing_axis);
	}

	// A negative span turns the twist limit off. Otherwise the rotation lays B's axis on A's
	// first, so that the angle measured holds twist without swing.
	if (twist_span >= 0.0f) {
		const Quat rot(b1_axis1, b2_axis1);
		const Vector3 twist_ref = rot.xform(b1_axis2);
		const real_t twist = atan2fast(twist_ref.dot(b2_axis3), twist_ref.dot(b2_axis2));
		// The limit engages at this share of the span. With a span of 1 and softness 0.8 it starts
		// at 0.8, with a correction of -0.2 that still lets the bodies turn. A span of 0.05 or
		// less gives 0, which keeps the limit engaged at every angle.
		const real_t lock_softness = (twist_span > CONE_TWIST_MIN_SPAN) ? limit_softness : 0;
		const Vector3 mid = (b1_axis1 + b2_axis1) * 0.5f;
		const Vector3 mid_axis = mid.length() > 0 ? mid.normalized() : Vector3();
		if (twist <= -twist_span * lock_softness) {
			twist_correction = -(twist + twist_span);
			solve_twist_limit = true;
			// The axis is reversed on the lower side, so a positive impulse reduces the twist on
			// both sides.
			twist_axis = -mid_axis;
			k_twist = _cone_twist_inverse_denominator(a, b, twist_axis);
		} else if (twist > twist_span * lock_softness) {
			twist_correction = (twist - twist_span);
			solve_twist_limit = true;
			twist_axis = mid_axis;
			k_twist = _cone_twist_inverse_denominator(a, b, twist_axis);
		}
	}
	// True even when no limit is active, since the linear rows still have to hold the pivot.
	return true;
}

void ConeTwistJointSW::solve(real_t p_step) {
	if (!is_attached()) {
		return;
	}
	BodySW *a = _arr[0];
	BodySW *b = _arr[1];

	const Vector3 pivot_a = a->get_transform().xform(frame_a.origin);
	const Vector3 pivot_b = b->get_transform().xform(frame_b.origin);
	const Vector3 rel_a = pivot_a - a->get_transform().origin;
	const Vector3 rel_b = pivot_b - b->get_transform().origin;
	const Vector3 vel = a->get_velocity_in_local_point(rel_a) - b->get_velocity_in_local_point(rel_b);

	for (int i = 0; i < 3; i++) {
		// An unusable row is skipped because its diagonal is divided by below.
		if (!jac[i].is_usable()) {
			continue;
		}
		const Vector3 &normal = jac[i].m_axis;
		const real_t inv_diag = 1 / jac[i].get_diagonal();
		const real_t rel_vel = normal.dot(vel);
		const real_t depth = -(pivot_a - pivot_b).dot(normal);
		// The first part closes 0.3 of the gap per second of step rate, the second cancels the
		// present relative speed. A gap of 0.01 at a step of 1/60 asks for 0.01 * 0.3 * 60 = 0.18
		// units per second.
		const real_t impulse = depth * CONE_TWIST_PIVOT_BIAS / p_step * inv_diag - rel_vel * inv_diag;
		const Vector3 j = normal * impulse;
		a->apply_impulse(rel_a, j);
		b->apply_impulse(rel_b, -j);
	}

	// Read after the linear rows, which may have changed the spin. Both limits below work from
	// these same values.
	const Vector3 ang_vel_a = a->get_angular_velocity();
	const Vector3 ang_vel_b = b->get_angular_velocity();

	if (solve_swing_limit) {
		const real_t amount = ((ang_vel_b - ang_vel_a).dot(swing_axis) * relaxation * relaxation + swing_correction * (1 / p_step) * limit_bias) * k_swing;
		const real_t old = acc_swing_limit_impulse;
		// The sum is clamped, not the single amount, so a later call may take back part of an
		// earlier push but never pull. With 2 accumulated and an amount of -3, the sum becomes 0
		// and -2 is applied.
		acc_swing_limit_impulse = MAX(old + amount, real_t(0));
		const Vector3 torque = swing_axis * (acc_swing_limit_impulse - old);
		a->apply_torque_impulse(torque);
		b->apply_torque_impulse(-torque);
	}

	if (solve_twist_limit) {
		const real_t amount = ((ang_vel_b - ang_vel_a).dot(twist_axis) * relaxation * relaxation + twist_correction * (1 / p_step) * limit_bias) * k_twist;
		const real_t old = acc_twist_limit_impulse;
		acc_twist_limit_impulse = MAX(old + amount, real_t(0));
		const Vector3 torque = twist_axis * (acc_twist_limit_impulse - old);
		a->apply_torque_impulse(torque);
		b->apply_torque_impulse(-torque);
	}
}

// One swing value sets both half-angles, so the cone is round after this call. Spans and softness
// take effect at the next setup; bias and relaxation are read by solve directly.
void ConeTwistJointSW::set_param(PhysicsServer::ConeTwistJointParam p_param, real_t p_value) {
	switch (p_param) {
		case PhysicsServer::CONE_TWIST_JOINT_SWING_SPAN:
			swing_span_1 = p_value;
			swing_span_2 = p_value;
			break;
		case PhysicsServer::CONE_TWIST_JOINT_TWIST_SPAN:
			twist_span = p_value;
			break;
		case PhysicsServer::CONE_TWIST_JOINT_BIAS:
			limit_bias = p_value;
			break;
		case PhysicsServer::CONE_TWIST_JOINT_SOFTNESS:
			limit_softness = p_value;
			break;
		case PhysicsServer::CONE_TWIST_JOINT_RELAXATION:
			relaxation = p_value;
			break;
	}
}

real_t ConeTwistJointSW::get_param(PhysicsServer::ConeTwistJointParam p_param) const {
	switch (p_param) {
		case PhysicsServer::CONE_TWIST_JOINT_SWING_SPAN:
			return swing_span_1;
		case PhysicsServer::CONE_TWIST_JOINT_TWIST_SPAN:
			return twist_span;
		case PhysicsServer::CONE_TWIST_JOINT_BIAS:
			return limit_bias;
		case PhysicsServer::CONE_TWIST_JOINT_SOFTNESS:
			return limit_softness;
		case PhysicsServer::CONE_TWIST_JOINT_RELAXATION:
			return relaxation;
	}
	return 0;
}
