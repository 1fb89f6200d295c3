/*
 * Joins two bodies at a common point and axis, leaving them free to turn about that axis within an
 * optional limit and under an optional motor. setup() builds the linear rows, measures the angle
 * and decides whether a limit is active; solve() then pulls the anchors together, removes spin
 * across the axis, realigns the axes and applies limit and motor torques. The limit state and
 * k_hinge pass from setup() to solve(), so the two must run in that order. Both constructors store
 * B's axis reversed, and the alignment step relies on it.
 */
#include "servers/physics/joints/hinge_joint_sw.h"

#include "core/math/quat.h"
#include "servers/physics/body_sw.h"

#include <cmath>

// Where the hinge's world hinge axis and its relative rotation would have no
// direction to normalise.
static const real_t HINGE_EPSILON = 0.00001;

// Replaces the arctangent by a straight line in a ratio r that runs from 1 to -1 across a quarter
// turn. It is exact at multiples of 45 degrees and slightly off between them: y = 1, x = 2 gives r
// = 1/3 and an angle of 0.524, where the true one is 0.464. The sign of y is put back at the end.
real_t atan2fast(real_t p_y, real_t p_x) {
	const real_t coeff_1 = Math_PI / 4.0f;
	const real_t coeff_2 = 3.0f * coeff_1;
	const real_t abs_y = Math::abs(p_y);
	if (p_x == 0 && p_y == 0) {
		return 0;
	}
	real_t angle;
	if (p_x >= 0.0f) {
		const real_t r = (p_x - abs_y) / (p_x + abs_y);
		angle = coeff_1 - coeff_1 * r;
	} else {
		const real_t r = (p_x + abs_y) / (abs_y - p_x);
		angle = coeff_2 - coeff_1 * r;
	}
	return (p_y < 0.0f) ? -angle : angle;
}

// p_n must have unit length. Branching on |z| against the square root of 1/2 keeps a at about 1/2
// or more, so the division stays well away from zero. r_q is the cross product of p_n and r_p: (0,
// 0, 1) gives (0, -1, 0) and (1, 0, 0).
void plane_space(const Vector3 &p_n, Vector3 &r_p, Vector3 &r_q) {
	if (Math::abs(p_n.z) > 0.7071067811865476) {
		// Choose p in the y-z plane.
		const real_t a = p_n.y * p_n.y + p_n.z * p_n.z;
		const real_t k = 1.0 / Math::sqrt(a);
		r_p = Vector3(0, -p_n.z * k, p_n.y * k);
		r_q = Vector3(a * k, -p_n.x * r_p.z, p_n.x * r_p.y);
	} else {
		// Choose p in the x-y plane.
		const real_t a = p_n.x * p_n.x + p_n.y * p_n.y;
		const real_t k = 1.0 / Math::sqrt(a);
		r_p = Vector3(-p_n.y * k, p_n.x * k, 0);
		r_q = Vector3(-p_n.z * r_p.y, p_n.z * r_p.x, a * k);
	}
}

// The two bodies' angular effective-mass denominator about p_axis; the
// callers skip a row where it is not positive instead of dividing.
static real_t _angular_denominator(const BodySW *p_a, const BodySW *p_b, const Vector3 &p_axis) {
	return p_a->compute_angular_impulse_denominator(p_axis) + p_b->compute_angular_impulse_denominator(p_axis);
}

HingeJointSW::HingeJointSW(BodySW *p_body_a, BodySW *p_body_b, const Transform &p_frame_a, const Transform &p_frame_b) :
		JointSW(p_body_a, p_body_b) {
	frame_a = p_frame_a;
	frame_b = p_frame_b;
	// B's hinge axis is kept pointing the other way.
	frame_b.basis.set_axis(2, -frame_b.basis.get_axis(2));
}

// Builds both frames from a pivot and an axis per body. The X and Y directions across the axis are
// free to choose, but they fix where the hinge angle is zero.
HingeJointSW::HingeJointSW(BodySW *p_body_a, BodySW *p_body_b, const Vector3 &p_pivot_a, const Vector3 &p_pivot_b, const Vector3 &p_axis_a, const Vector3 &p_axis_b) :
		JointSW(p_body_a, p_body_b) {
	frame_a.origin = p_pivot_a;
	frame_b.origin = p_pivot_b;

	const Basis &basis_a = p_body_a->get_transform().basis;
	const Vector3 col_x = basis_a.get_axis(0);
	const Vector3 col_y = basis_a.get_axis(1);
	const Vector3 col_z = basis_a.get_axis(2);

	Vector3 u1, u2;
	const double d = col_x.dot(p_axis_a);
	// Close to parallel, the cross product with col_x would be almost zero and give no usable
	// direction, so the other two columns serve instead. The sign of u1 differs between the two
	// cases to keep u1, u2 and the axis right-handed.
	if (d >= 0.99999) {
		u1 = -col_z;
		u2 = col_y;
	} else if (d <= -0.99999) {
		u1 = col_z;
		u2 = col_y;
	} else {
		u2 = p_axis_a.cross(col_x);
		u1 = u2.cross(p_axis_a);
	}
	frame_a.basis.set(u1, u2, p_axis_a);

	// Carrying u1 over with the rotation between the two axes gives B's frame a matching reference
	// direction.
	const Quat rot(p_axis_a, p_axis_b);
	const Vector3 b1 = rot.xform(u1);
	const Vector3 b2 = p_axis_b.cross(b1);
	frame_b.basis.set(b1, b2, -p_axis_b);
}

// Measures B's Y direction against A's X and Y: zero when it lies along A's Y, positive as it
// swings towards A's X. The angle therefore grows when A turns positively about the hinge axis
// relative to B, the sign that the limit and the motor in solve() use.
real_t HingeJointSW::get_hinge_angle() const {
	const BodySW *a = _arr[0];
	const BodySW *b = _arr[1];
	const Vector3 ref0 = a->get_transform().basis.xform(frame_a.basis.get_axis(0));
	const Vector3 ref1 = a->get_transform().basis.xform(frame_a.basis.get_axis(1));
	const Vector3 swing = b->get_transform().basis.xform(frame_b.basis.get_axis(1));
	return atan2fast(swing.dot(ref0), swing.dot(ref1));
}

bool HingeJointSW::setup(real_t p_step) {
	if (!is_attached()) {
		return false;
	}
	BodySW *a = _arr[0];
	BodySW *b = _arr[1];

	const Vector3 world_a = a->get_transform().xform(frame_a.origin);
	const Vector3 world_b = b->get_transform().xform(frame_b.origin);
	const Vector3 rel = world_b - world_a;

	Vector3 normal[3];
	// Anchors that nearly coincide give no direction to normalise, so a fixed one stands in;
	// plane_space() needs a unit vector.
	if (rel.length_squared() > 0.00001) {
		normal[0] = rel.normalized();
	} else {
		normal[0] = Vector3(1, 0, 0);
	}
	plane_space(normal[0], normal[1], normal[2]);

	for (int i = 0; i < 3; i++) {
		jac[i] = JacobianEntrySW(
				a->get_principal_inertia_axes().transposed(),
				b->get_principal_inertia_axes().transposed(),
				world_a - a->get_transform().origin - a->get_center_of_mass(),
				world_b - b->get_transform().origin - b->get_center_of_mass(),
				normal[i],
				a->get_inv_inertia(),
				a->get_inv_mass(),
				b->get_inv_inertia(),
				b->get_inv_mass());
	}

	// Two orthogonal axes across the hinge axis, in world orientation.
	Vector3 ortho_p, ortho_q;
	plane_space(frame_a.basis.get_axis(2), ortho_p, ortho_q);
	const Vector3 joint_0 = a->get_transform().basis.xform(ortho_p);
	const Vector3 joint_1 = a->get_transform().basis.xform(ortho_q);
	const Vector3 hinge_axis_a = a->get_transform().basis.xform(frame_a.basis.get_axis(2));
	const Vector3 axes[3] = { joint_0, joint_1, hinge_axis_a };
	for (int i = 0; i < 3; i++) {
		jac_ang[i] = JacobianEntrySW(axes[i],
				a->get_principal_inertia_axes().transposed(),
				b->get_principal_inertia_axes().transposed(),
				a->get_inv_inertia(),
				b->get_inv_inertia());
	}

	const real_t angle = get_hinge_angle();
	correction = 0;
	limit_sign = 0;
	solve_limit = false;
	acc_limit_impulse = 0;
	// Lower above upper means no limit, even with the flag set. Correction is the signed way back:
	// at angle 1.2 with an upper limit of 1.0 it is -0.2 with sign -1, so their product is not
	// negative on either side.
	if (use_limit && lower_limit <= upper_limit) {
		if (angle <= lower_limit) {
			correction = lower_limit - angle;
			limit_sign = 1.0;
			solve_limit = true;
		} else if (angle >= upper_limit) {
			correction = upper_limit - angle;
			limit_sign = -1.0;
			solve_limit = true;
		}
	}

	// Neither body turning about the axis (both static, say): no limit or
	// motor impulse rather than a division by zero.
	const real_t denominator = _angular_denominator(a, b, hinge_axis_a);
	k_hinge = denominator > 0 ? 1.0f / denominator : 0;
	return true;
}

// Positions and velocities are read from the bodies as they are now, and p_step must not be zero.
void HingeJointSW::solve(real_t p_step) {
	if (!is_attached()) {
		return;
	}
	BodySW *a = _arr[0];
	BodySW *b = _arr[1];

	const Vector3 world_a = a->get_transform().xform(frame_a.origin);
	const Vector3 world_b = b->get_transform().xform(frame_b.origin);
	const real_t inv_step = 1.0 / p_step;

	// Linear part: one relative velocity read for all three rows.
	{
		const Vector3 rel_a = world_a - a->get_transform().origin;
		const Vector3 rel_b = world_b - b->get_transform().origin;
		const Vector3 vel = a->get_velocity_in_local_point(rel_a) - b->get_velocity_in_local_point(rel_b);
		for (int i = 0; i < 3; i++) {
			if (!jac[i].is_usable()) {
				continue;
			}
			const Vector3 &normal = jac[i].m_axis;
			const real_t inv_diag = 1.0f / jac[i].get_diagonal();
			const real_t rel_vel = normal.dot(vel);
			const real_t depth = -(world_a - world_b).dot(normal);
			// The first term closes the fraction bias of the gap in one step, the second cancels
			// the present velocity. A gap of 0.01 with bias 0.3 and a step of 1/60 asks for 0.01 *
			// 0.3 * 60 = 0.18 units per second.
			const real_t impulse = depth * bias * inv_step * inv_diag - rel_vel * inv_diag;
			const Vector3 j = normal * impulse;
			a->apply_impulse(rel_a, j);
			b->apply_impulse(rel_b, -j);
		}
	}

	// Angular part, from the angular velocities as they were at its start.
	const Vector3 axis_a = a->get_transform().basis.xform(frame_a.basis.get_axis(2));
	// Opposite to axis_a while the hinge is aligned.
	const Vector3 axis_b = b->get_transform().basis.xform(frame_b.basis.get_axis(2));
	const Vector3 ang_vel_a = a->get_angular_velocity();
	const Vector3 ang_vel_b = b->get_angular_velocity();

	const Vector3 ang_vel_along_a = axis_a * axis_a.dot(ang_vel_a);
	const Vector3 ang_vel_along_b = axis_b * axis_b.dot(ang_vel_b);
	// Spin along each body's own axis is taken out first, so this correction does not brake the
	// hinge's free rotation.
	Vector3 vel_ortho = (ang_vel_a - ang_vel_along_a) - (ang_vel_b - ang_vel_along_b);
	{
		const real_t len = vel_ortho.length();
		if (len > HINGE_EPSILON) {
			const real_t denominator = _angular_denominator(a, b, vel_ortho / len);
			vel_ortho = denominator > 0 ? vel_ortho * (relaxation / denominator) : Vector3();
		}
	}

	// As axis_b is reversed, the product is zero for an aligned hinge and otherwise points along
	// the turn that brings A's axis onto B's. Without the stored reversal the sign would drive the
	// axes apart.
	Vector3 align_error = -axis_a.cross(axis_b) * inv_step;
	{
		const real_t len = align_error.length();
		if (len > HINGE_EPSILON) {
			const real_t denominator = _angular_denominator(a, b, align_error / len);
			align_error = denominator > 0 ? align_error / denominator : Vector3();
		}
	}

	a->apply_torque_impulse(align_error - vel_ortho);
	b->apply_torque_impulse(vel_ortho - align_error);

	if (solve_limit) {
		const real_t amount = limit_sign * k_hinge * ((ang_vel_b - ang_vel_a).dot(axis_a) * relaxation + inv_step * limit_bias * correction);
		const real_t old = acc_limit_impulse;
		// Clamping the running sum, not the single impulse, lets a later call take back part of an
		// earlier push while the total stays a push away from the limit. With old 0.5 and amount
		// -0.8 the sum becomes 0 and -0.5 is applied.
		acc_limit_impulse = MAX(old + amount, real_t(0));
		const Vector3 limit_torque = axis_a * ((acc_limit_impulse - old) * limit_sign);
		a->apply_torque_impulse(limit_torque);
		b->apply_torque_impulse(-limit_torque);
	}

	if (enable_motor) {
		const Vector3 hinge_axis_a = axis_a;
		const Vector3 vel_along = hinge_axis_a * hinge_axis_a.dot(ang_vel_along_a - ang_vel_along_b);
		const real_t along = hinge_axis_a.dot(vel_along);
		// The target is the speed of A relative to B about the axis. A target of 2, a present
		// speed of 0.5 and k_hinge 0.4 give 0.6; the cap below applies to each call by itself.
		real_t impulse = (motor_target_velocity - along) * k_hinge;
		if (impulse > motor_max_impulse) {
			impulse = motor_max_impulse;
		}
		if (impulse < -motor_max_impulse) {
			impulse = -motor_max_impulse;
		}
		const Vector3 motor_torque = hinge_axis_a * impulse;
		a->apply_torque_impulse(motor_torque);
		b->apply_torque_impulse(-motor_torque);
	}
}

// Values are stored unchecked. New angular limits count from the next setup(), which compares
// them; the biases, the relaxation and the motor values are read in solve().
void HingeJointSW::set_param(PhysicsServer::HingeJointParam p_param, real_t p_value) {
	switch (p_param) {
		case PhysicsServer::HINGE_JOINT_BIAS:
			bias = p_value;
			break;
		case PhysicsServer::HINGE_JOINT_LIMIT_UPPER:
			upper_limit = p_value;
			break;
		case PhysicsServer::HINGE_JOINT_LIMIT_LOWER:
			lower_limit = p_value;
			break;
		case PhysicsServer::HINGE_JOINT_LIMIT_BIAS:
			limit_bias = p_value;
			break;
		case PhysicsServer::HINGE_JOINT_LIMIT_SOFTNESS:
			limit_softness = p_value;
			break;
		case PhysicsServer::HINGE_JOINT_LIMIT_RELAXATION:
			relaxation = p_value;
			break;
		case PhysicsServer::HINGE_JOINT_MOTOR_TARGET_VELOCITY:
			motor_target_velocity = p_value;
			break;
		case PhysicsServer::HINGE_JOINT_MOTOR_MAX_IMPULSE:
			motor_max_impulse = p_value;
			break;
	}
}

real_t HingeJointSW::get_param(PhysicsServer::HingeJointParam p_param) const {
	switch (p_param) {
		case PhysicsServer::HINGE_JOINT_BIAS:
			return bias;
		case PhysicsServer::HINGE_JOINT_LIMIT_UPPER:
			return upper_limit;
		case PhysicsServer::HINGE_JOINT_LIMIT_LOWER:
			return lower_limit;
		case PhysicsServer::HINGE_JOINT_LIMIT_BIAS:
			return limit_bias;
		case PhysicsServer::HINGE_JOINT_LIMIT_SOFTNESS:
			return limit_softness;
		case PhysicsServer::HINGE_JOINT_LIMIT_RELAXATION:
			return relaxation;
		case PhysicsServer::HINGE_JOINT_MOTOR_TARGET_VELOCITY:
			return motor_target_velocity;
		case PhysicsServer::HINGE_JOINT_MOTOR_MAX_IMPULSE:
			return motor_max_impulse;
	}
	return 0;
}

void HingeJointSW::set_flag(PhysicsServer::HingeJointFlag p_flag, bool p_value) {
	switch (p_flag) {
		case PhysicsServer::HINGE_JOINT_FLAG_USE_LIMIT:
			use_limit = p_value;
			break;
		case PhysicsServer::HINGE_JOINT_FLAG_ENABLE_MOTOR:
			enable_motor = p_value;
			break;
	}
}

bool HingeJointSW::get_flag(PhysicsServer::HingeJointFlag p_flag) const {
	switch (p_flag) {
		case PhysicsServer::HINGE_JOINT_FLAG_USE_LIMIT:
			return use_limit;
		case PhysicsServer::HINGE_JOINT_FLAG_ENABLE_MOTOR:
			return enable_motor;
	}
	return false;
}
