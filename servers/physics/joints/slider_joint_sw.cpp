/*
 * Holds body B to one axis of body A by impulses, with optional limits on how far it may slide and
 * turn. The work is split in two: setup places both joint frames in the world, measures the linear
 * and angular errors and stores them with the lever arms and inverse masses; solve turns that
 * stored state and the bodies' current velocities into equal and opposite impulses. So solve
 * depends on a setup made for the same step. The parameters decide how strongly each kind of error
 * is corrected.
 */
#include "servers/physics/joints/slider_joint_sw.h"

#include "servers/physics/body_sw.h"
#include "servers/physics/joints/hinge_joint_sw.h"

// Below this an orthogonal relative rotation has no direction to correct
// along.
static const real_t SLIDER_EPSILON = 0.00001;

// The change in relative spin about p_axis, a unit vector, made by a unit angular impulse between
// the two bodies; dividing by it turns a wanted spin change into an impulse. With 0.5 from one
// body and 0.25 from the other it is 0.75, so an impulse of about 1.33 changes the spin by 1. It
// is zero when neither body can be turned, hence the callers' tests before dividing.
static real_t _slider_angular_denominator(const BodySW *p_a, const BodySW *p_b, const Vector3 &p_axis) {
	return p_a->compute_angular_impulse_denominator(p_axis) + p_b->compute_angular_impulse_denominator(p_axis);
}

SliderJointSW::SliderJointSW(BodySW *p_body_a, BodySW *p_body_b, const Transform &p_frame_a, const Transform &p_frame_b) :
		JointSW(p_body_a, p_body_b),
		frame_a(p_frame_a),
		frame_b(p_frame_b) {
	init_params();
}

// The params array has no initialiser of its own, so an entry left out here would be read
// undefined.
void SliderJointSW::init_params() {
	typedef PhysicsServer PS;
	static const real_t SOFTNESS = 1.0;
	static const real_t RESTITUTION = 0.7;
	static const real_t DAMPING = 1.0;
	// Upper below lower switches the linear limit off, so a new joint slides freely; the equal
	// angular limits below hold its turn at zero.
	params[PS::SLIDER_JOINT_LINEAR_LIMIT_UPPER] = -1.0;
	params[PS::SLIDER_JOINT_LINEAR_LIMIT_LOWER] = 1.0;
	params[PS::SLIDER_JOINT_ANGULAR_LIMIT_UPPER] = 0.0;
	params[PS::SLIDER_JOINT_ANGULAR_LIMIT_LOWER] = 0.0;
	params[PS::SLIDER_JOINT_LINEAR_MOTION_SOFTNESS] = SOFTNESS;
	params[PS::SLIDER_JOINT_LINEAR_MOTION_RESTITUTION] = RESTITUTION;
	params[PS::SLIDER_JOINT_LINEAR_MOTION_DAMPING] = 0.0;
	params[PS::SLIDER_JOINT_ANGULAR_MOTION_SOFTNESS] = SOFTNESS;
	params[PS::SLIDER_JOINT_ANGULAR_MOTION_RESTITUTION] = RESTITUTION;
	params[PS::SLIDER_JOINT_ANGULAR_MOTION_DAMPING] = 0.0;
	params[PS::SLIDER_JOINT_LINEAR_LIMIT_SOFTNESS] = SOFTNESS;
	params[PS::SLIDER_JOINT_LINEAR_LIMIT_RESTITUTION] = RESTITUTION;
	params[PS::SLIDER_JOINT_LINEAR_LIMIT_DAMPING] = DAMPING;
	params[PS::SLIDER_JOINT_ANGULAR_LIMIT_SOFTNESS] = SOFTNESS;
	params[PS::SLIDER_JOINT_ANGULAR_LIMIT_RESTITUTION] = RESTITUTION;
	params[PS::SLIDER_JOINT_ANGULAR_LIMIT_DAMPING] = DAMPING;
	params[PS::SLIDER_JOINT_LINEAR_ORTHOGONAL_SOFTNESS] = SOFTNESS;
	params[PS::SLIDER_JOINT_LINEAR_ORTHOGONAL_RESTITUTION] = RESTITUTION;
	params[PS::SLIDER_JOINT_LINEAR_ORTHOGONAL_DAMPING] = DAMPING;
	params[PS::SLIDER_JOINT_ANGULAR_ORTHOGONAL_SOFTNESS] = SOFTNESS;
	params[PS::SLIDER_JOINT_ANGULAR_ORTHOGONAL_RESTITUTION] = RESTITUTION;
	params[PS::SLIDER_JOINT_ANGULAR_ORTHOGONAL_DAMPING] = DAMPING;
}

void SliderJointSW::calculate_transforms() {
	const BodySW *a = _arr[0];
	const BodySW *b = _arr[1];
	calc_a = a->get_transform() * frame_a;
	calc_b = b->get_transform() * frame_b;
	real_pivot_a = calc_a.origin;
	real_pivot_b = calc_b.origin;
	slider_axis = calc_a.basis.get_axis(0);
	delta = real_pivot_b - real_pivot_a;
	// The point of A's axis nearest to B's pivot. With A's pivot at the origin, an X axis and
	// delta (3, 0.2, 0), it is (3, 0, 0), and depth becomes (3, 0.2, 0).
	proj_pivot = real_pivot_a + slider_axis * slider_axis.dot(delta);
	for (int i = 0; i < 3; i++) {
		depth[i] = delta.dot(calc_a.basis.get_axis(i));
	}
}

// Turns depth.x from the slide into the overshoot past a limit, so it has to follow
// calculate_transforms and run only once after it.
void SliderJointSW::test_lin_limits() {
	typedef PhysicsServer PS;
	solve_lin_lim = false;
	const real_t lower = _param(PS::SLIDER_JOINT_LINEAR_LIMIT_LOWER);
	const real_t upper = _param(PS::SLIDER_JOINT_LINEAR_LIMIT_UPPER);
	const real_t d = depth.x;
	depth.x = 0;
	if (upper >= lower) {
		if (d > upper) {
			// With limits -1 and 2, a slide of 2.5 leaves 0.5 and one of -1.5 leaves -0.5; the
			// sign tells solve which way to push.
			depth.x = d - upper;
			solve_lin_lim = true;
		} else if (d < lower) {
			depth.x = d - lower;
			solve_lin_lim = true;
		}
	}
}

// Zero when both Y axes line up, and a quarter turn when B's Y axis points along A's Z.
// test_ang_limits measures the same way, and the two must agree.
real_t SliderJointSW::get_angular_position() const {
	const Transform ca = _arr[0]->get_transform() * frame_a;
	const Transform cb = _arr[1]->get_transform() * frame_b;
	const Vector3 b_y = cb.basis.get_axis(1);
	return atan2fast(b_y.dot(ca.basis.get_axis(2)), b_y.dot(ca.basis.get_axis(1)));
}

real_t SliderJointSW::get_linear_position() const {
	const Transform ca = _arr[0]->get_transform() * frame_a;
	const Transform cb = _arr[1]->get_transform() * frame_b;
	return (cb.origin - ca.origin).dot(ca.basis.get_axis(0));
}

// The measured turn lies within half a turn either way, so a limit beyond that is never reached.
// Upper below lower leaves the turn free.
void SliderJointSW::test_ang_limits() {
	typedef PhysicsServer PS;
	ang_depth = 0;
	solve_ang_lim = false;
	const real_t lower = _param(PS::SLIDER_JOINT_ANGULAR_LIMIT_LOWER);
	const real_t upper = _param(PS::SLIDER_JOINT_ANGULAR_LIMIT_UPPER);
	if (upper >= lower) {
		const Vector3 b_y = calc_b.basis.get_axis(1);
		const real_t rot = atan2fast(b_y.dot(calc_a.basis.get_axis(2)), b_y.dot(calc_a.basis.get_axis(1)));
		if (rot < lower) {
			ang_depth = rot - lower;
			solve_ang_lim = true;
		} else if (rot > upper) {
			ang_depth = rot - upper;
			solve_ang_lim = true;
		}
	}
}

bool SliderJointSW::setup(real_t p_step) {
	if (!is_attached()) {
		return false;
	}
	BodySW *a = _arr[0];
	BodySW *b = _arr[1];

	calculate_transforms();
	// A's lever arm reaches to the projected pivot, not to its own, so sideways impulses act on A
	// level with where B now is.
	rel_pos_a = proj_pivot - a->get_transform().origin;
	rel_pos_b = real_pivot_b - b->get_transform().origin;

	for (int i = 0; i < 3; i++) {
		const Vector3 normal = calc_a.basis.get_axis(i);
		jac_lin[i] = JacobianEntrySW(
				a->get_principal_inertia_axes().transposed(),
				b->get_principal_inertia_axes().transposed(),
				rel_pos_a - a->get_center_of_mass(),
				rel_pos_b - b->get_center_of_mass(),
				normal,
				a->get_inv_inertia(),
				a->get_inv_mass(),
				b->get_inv_inertia(),
				b->get_inv_mass());
		// An unusable row is skipped in solve, not divided by.
		jac_lin_diag_inv[i] = jac_lin[i].is_usable() ? 1 / jac_lin[i].get_diagonal() : 0;
	}
	test_lin_limits();

	for (int i = 0; i < 3; i++) {
		jac_ang[i] = JacobianEntrySW(calc_a.basis.get_axis(i),
				a->get_principal_inertia_axes().transposed(),
				b->get_principal_inertia_axes().transposed(),
				a->get_inv_inertia(),
				b->get_inv_inertia());
	}
	test_ang_limits();

	const real_t denominator = _slider_angular_denominator(a, b, slider_axis);
	k_angle = denominator > 0 ? 1 / denominator : 0;
	return true;
}

// Reads velocities afresh on each call, so repeated calls within a step close in on the wanted
// velocities instead of adding the same impulse again. p_step must not be zero.
void SliderJointSW::solve(real_t p_step) {
	typedef PhysicsServer PS;
	if (!is_attached()) {
		return;
	}
	BodySW *a = _arr[0];
	BodySW *b = _arr[1];
	const real_t inv_step = 1 / p_step;

	// Linear rows, from one relative velocity.
	const Vector3 vel = a->get_velocity_in_local_point(rel_pos_a) - b->get_velocity_in_local_point(rel_pos_b);
	for (int i = 0; i < 3; i++) {
		if (!jac_lin[i].is_usable()) {
			continue;
		}
		const Vector3 &normal = jac_lin[i].m_axis;
		const real_t rel_vel = normal.dot(vel);
		real_t softness, restitution, damping;
		if (i == 0) {
			if (solve_lin_lim) {
				softness = _param(PS::SLIDER_JOINT_LINEAR_LIMIT_SOFTNESS);
				restitution = _param(PS::SLIDER_JOINT_LINEAR_LIMIT_RESTITUTION);
				damping = _param(PS::SLIDER_JOINT_LINEAR_LIMIT_DAMPING);
			} else {
				softness = _param(PS::SLIDER_JOINT_LINEAR_MOTION_SOFTNESS);
				restitution = _param(PS::SLIDER_JOINT_LINEAR_MOTION_RESTITUTION);
				damping = _param(PS::SLIDER_JOINT_LINEAR_MOTION_DAMPING);
			}
		} else {
			softness = _param(PS::SLIDER_JOINT_LINEAR_ORTHOGONAL_SOFTNESS);
			restitution = _param(PS::SLIDER_JOINT_LINEAR_ORTHOGONAL_RESTITUTION);
			damping = _param(PS::SLIDER_JOINT_LINEAR_ORTHOGONAL_DAMPING);
		}
		// Aims for a relative velocity that removes part of the error in one step. With depth 0.1,
		// restitution 0.7, damping 1 and a step of 1/60 the target is 4.2; once rel_vel is there
		// the impulse is zero. Between the limits depth.x is zero, so the slide is only damped.
		const real_t impulse = softness * (restitution * depth[i] * inv_step - damping * rel_vel) * jac_lin_diag_inv[i];
		const Vector3 j = normal * impulse;
		a->apply_impulse(rel_pos_a, j);
		b->apply_impulse(rel_pos_b, -j);
	}

	// Angular part, from the angular velocities at its start.
	const Vector3 axis_a = calc_a.basis.get_axis(0);
	const Vector3 axis_b = calc_b.basis.get_axis(0);
	const Vector3 ang_vel_a = a->get_angular_velocity();
	const Vector3 ang_vel_b = b->get_angular_velocity();

	// Spin about each body's own slider axis is taken out first, so the free turn is not braked
	// here.
	Vector3 vel_ortho = (ang_vel_a - axis_a * axis_a.dot(ang_vel_a)) - (ang_vel_b - axis_b * axis_b.dot(ang_vel_b));
	{
		const real_t len = vel_ortho.length();
		if (len > SLIDER_EPSILON) {
			const real_t denominator = _slider_angular_denominator(a, b, vel_ortho / len);
			vel_ortho = denominator > 0 ? vel_ortho * (_param(PS::SLIDER_JOINT_ANGULAR_ORTHOGONAL_SOFTNESS) * _param(PS::SLIDER_JOINT_ANGULAR_ORTHOGONAL_DAMPING) / denominator) : Vector3();
		}
	}
	// The cross product is the axis that turns A's slider axis onto B's, with the sine of the
	// angle between them as its length.
	Vector3 align_error = axis_a.cross(axis_b) * inv_step;
	{
		const real_t len = align_error.length();
		if (len > SLIDER_EPSILON) {
			const real_t denominator = _slider_angular_denominator(a, b, align_error / len);
			align_error = denominator > 0 ? align_error * (_param(PS::SLIDER_JOINT_ANGULAR_ORTHOGONAL_SOFTNESS) * _param(PS::SLIDER_JOINT_ANGULAR_ORTHOGONAL_RESTITUTION) / denominator) : Vector3();
		}
	}
	a->apply_torque_impulse(align_error - vel_ortho);
	b->apply_torque_impulse(vel_ortho - align_error);

	// Positive when B turns ahead of A. A positive ang_depth has the same sense, so both push A
	// forward and B back.
	const real_t rel = axis_a.dot(ang_vel_b - ang_vel_a);
	real_t mag;
	if (solve_ang_lim) {
		mag = (rel * _param(PS::SLIDER_JOINT_ANGULAR_LIMIT_DAMPING) + ang_depth * _param(PS::SLIDER_JOINT_ANGULAR_LIMIT_RESTITUTION) * inv_step) * k_angle * _param(PS::SLIDER_JOINT_ANGULAR_LIMIT_SOFTNESS);
	} else {
		mag = (rel * _param(PS::SLIDER_JOINT_ANGULAR_MOTION_DAMPING) + ang_depth * _param(PS::SLIDER_JOINT_ANGULAR_MOTION_RESTITUTION) * inv_step) * k_angle * _param(PS::SLIDER_JOINT_ANGULAR_MOTION_SOFTNESS);
	}
	const Vector3 torque = axis_a * mag;
	a->apply_torque_impulse(torque);
	b->apply_torque_impulse(-torque);
}

// An index out of range is ignored here and reads as 0 in get_param; _param makes no such check.
void SliderJointSW::set_param(PhysicsServer::SliderJointParam p_param, real_t p_value) {
	if (p_param < 0 || p_param >= PhysicsServer::SLIDER_JOINT_MAX) {
		return;
	}
	params[p_param] = p_value;
}

real_t SliderJointSW::get_param(PhysicsServer::SliderJointParam p_param) const {
	if (p_param < 0 || p_param >= PhysicsServer::SLIDER_JOINT_MAX) {
		return 0;
	}
	return params[p_param];
}
