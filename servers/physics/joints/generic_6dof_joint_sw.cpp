/*
 * Limits the relative motion of two bodies along and about three axes, and can drive the rotations
 * with motors. setup() caches the world joint frames, the angles between them, a shared anchor and
 * the constraint rows; solve() turns these into impulses, given to one body and negated for the
 * other. The limit classes do the arithmetic for one axis at a time and keep a running impulse
 * that setup() clears, so setup() has to come before solve() in a step.
 */
#include "servers/physics/joints/generic_6dof_joint_sw.h"

#include "servers/physics/body_sw.h"

// Below this a motor's wanted relative velocity is taken as reached.
static const real_t G6DOF_MOTOR_EPSILON = 0.00001;
// The bounds of an accumulated impulse: as good as none.
static const real_t G6DOF_IMPULSE_BOUND = 1e30;

int G6DOFRotationalLimitMotorSW::test_limit_value(real_t p_test_value) {
	if (lo_limit > hi_limit) {
		current_limit = 0; // free
		return 0;
	}
	if (p_test_value < lo_limit) {
		current_limit = 1;
		current_limit_error = p_test_value - lo_limit;
		return 1;
	} else if (p_test_value > hi_limit) {
		current_limit = 2;
		current_limit_error = p_test_value - hi_limit;
		return 2;
	}
	current_limit = 0;
	return 0;
}

// Steers the spin of A relative to B about the world-space p_axis towards a target speed, and
// returns the impulse applied. p_time_step must not be zero, as a violated limit divides by it.
real_t G6DOFRotationalLimitMotorSW::solve_angular_limits(real_t p_time_step, const Vector3 &p_axis, real_t p_jac_diag_inv, BodySW *p_a, BodySW *p_b) {
	if (!need_apply_torques()) {
		return 0.0f;
	}
	real_t target = target_velocity;
	real_t max_force = max_motor_force;
	// A violated limit overrides the motor and brings its own force cap. Its target speed undoes
	// the fraction erp of the error in one step: error 0.2, erp 0.5 and a step of 1/60 give -0.5 *
	// 0.2 * 60 = -6.
	if (current_limit != 0) {
		target = -erp * current_limit_error / p_time_step;
		max_force = max_limit_force;
	}
	const real_t max_impulse = max_force * p_time_step;

	const real_t rel_vel = p_axis.dot(p_a->get_angular_velocity() - p_b->get_angular_velocity());
	const real_t motor_relvel = limit_softness * (target - damping * rel_vel);
	if (motor_relvel < G6DOF_MOTOR_EPSILON && motor_relvel > -G6DOF_MOTOR_EPSILON) {
		return 0.0f;
	}

	const real_t unclipped = (1 + bounce) * motor_relvel * p_jac_diag_inv;
	// The cap bounds this call's impulse, not the running sum: a force of 300 over 1/60 allows 5
	// either way.
	real_t clipped = unclipped > 0.0f ? MIN(unclipped, max_impulse) : MAX(unclipped, -max_impulse);

	const real_t old = accumulated_impulse;
	const real_t sum = old + clipped;
	// A sum past the bound falls back to 0, not to the bound. The bodies then get the change in
	// the sum, which keeps the stored total equal to what was applied.
	accumulated_impulse = sum > G6DOF_IMPULSE_BOUND ? 0.0f : (sum < -G6DOF_IMPULSE_BOUND ? 0.0f : sum);
	clipped = accumulated_impulse - old;

	const Vector3 torque = p_axis * clipped;
	p_a->apply_torque_impulse(torque);
	p_b->apply_torque_impulse(-torque);
	return clipped;
}

// Acts at the shared anchor, while the limits bound the distance between the two frame origins
// p_point_a and p_point_b along p_axis. Strictly between unequal limits, or exactly on one, it
// returns 0 and leaves the running impulse alone.
real_t G6DOFTranslationalLimitMotorSW::solve_linear_axis(real_t p_time_step, real_t p_jac_diag_inv, BodySW *p_a, const Vector3 &p_point_a, BodySW *p_b, const Vector3 &p_point_b, int p_axis_index, const Vector3 &p_axis, const Vector3 &p_anchor) {
	const Vector3 rel_a = p_anchor - p_a->get_transform().origin;
	const Vector3 rel_b = p_anchor - p_b->get_transform().origin;
	const Vector3 vel = p_a->get_velocity_in_local_point(rel_a) - p_b->get_velocity_in_local_point(rel_b);
	const real_t rel_vel = p_axis.dot(vel);

	// Positive when B's point lies further along the axis than A's; a positive impulse pushes A
	// forward and B back, and so reduces it.
	real_t depth = -(p_point_a - p_point_b).dot(p_axis);
	real_t lo = -G6DOF_IMPULSE_BOUND;
	real_t hi = G6DOF_IMPULSE_BOUND;

	const real_t min_limit = lower_limit[p_axis_index];
	const real_t max_limit = upper_limit[p_axis_index];
	// Past a limit, depth shrinks to the excess and one sign of the running impulse is barred, so
	// that the limit pushes back into the range without pulling outwards. With limits -1 and 1, a
	// depth of 1.5 becomes 0.5 and lo becomes 0. Equal limits skip this, leaving both signs open.
	if (min_limit < max_limit) {
		if (depth > max_limit) {
			depth -= max_limit;
			lo = 0.0f;
		} else if (depth < min_limit) {
			depth -= min_limit;
			hi = 0.0f;
		} else {
			return 0.0f;
		}
	}

	real_t impulse = limit_softness[p_axis_index] * (restitution[p_axis_index] * depth / p_time_step - damping[p_axis_index] * rel_vel) * p_jac_diag_inv;

	const real_t old = accumulated_impulse[p_axis_index];
	const real_t sum = old + impulse;
	// Crossing the barred side takes back what was accumulated: with lo at 0, an old sum of 2 and
	// a new impulse of -3 give a sum of 0 and an applied -2.
	accumulated_impulse[p_axis_index] = sum > hi ? 0.0f : (sum < lo ? 0.0f : sum);
	impulse = accumulated_impulse[p_axis_index] - old;

	const Vector3 j = p_axis * impulse;
	p_a->apply_impulse(rel_a, j);
	p_b->apply_impulse(rel_b, -j);
	return impulse;
}

Generic6DOFJointSW::Generic6DOFJointSW(BodySW *p_body_a, BodySW *p_body_b, const Transform &p_frame_a, const Transform &p_frame_b, bool p_use_linear_reference_frame_a) :
		JointSW(p_body_a, p_body_b),
		frame_a(p_frame_a),
		frame_b(p_frame_b),
		use_linear_reference_frame_a(p_use_linear_reference_frame_a) {
}

void Generic6DOFJointSW::calculate_angle_info() {
	const Basis relative_frame = calc_b.basis.inverse() * calc_a.basis;
	calculated_angle_diff = relative_frame.get_euler_xyz();

	// The axes about which the three angles turn, in world space.
	const Vector3 axis_0 = calc_b.basis.get_axis(0);
	const Vector3 axis_2 = calc_a.basis.get_axis(2);
	// The middle axis is perpendicular to both A's z and B's x, and the outer two are built from
	// it, so it has to come first. For aligned frames this yields plain y, x and z. Should A's z
	// and B's x become parallel, the three vectors vanish and rows built from them are not usable.
	calculated_axis[1] = axis_2.cross(axis_0);
	calculated_axis[0] = calculated_axis[1].cross(axis_2);
	calculated_axis[2] = axis_0.cross(calculated_axis[1]);
}

void Generic6DOFJointSW::calculate_transforms() {
	calc_a = _arr[0]->get_transform() * frame_a;
	calc_b = _arr[1]->get_transform() * frame_b;
	calculate_angle_info();
}

void Generic6DOFJointSW::calc_anchor_pos() {
	const real_t inv_mass_a = _arr[0]->get_inv_mass();
	const real_t inv_mass_b = _arr[1]->get_inv_mass();
	// The body with the larger inverse mass draws the anchor to its own frame: masses 1 and 3 give
	// A a weight of 1 / (1 + 1/3) = 0.75. Testing B for zero also covers two bodies of zero
	// inverse mass, where the quotient would be 0 / 0.
	const real_t weight = inv_mass_b == 0.0f ? 1.0f : inv_mass_a / (inv_mass_a + inv_mass_b);
	anchor_pos = calc_a.origin * weight + calc_b.origin * (1.0f - weight);
}

// Pivots and normal are in world space. The transposed principal axes act as inverse rotations,
// taking world vectors into the inertia frames.
void Generic6DOFJointSW::build_linear_jacobian(JacobianEntrySW &r_jac, const Vector3 &p_normal, const Vector3 &p_pivot_a, const Vector3 &p_pivot_b) {
	const BodySW *a = _arr[0];
	const BodySW *b = _arr[1];
	r_jac = JacobianEntrySW(
			a->get_principal_inertia_axes().transposed(),
			b->get_principal_inertia_axes().transposed(),
			p_pivot_a - a->get_transform().origin - a->get_center_of_mass(),
			p_pivot_b - b->get_transform().origin - b->get_center_of_mass(),
			p_normal,
			a->get_inv_inertia(),
			a->get_inv_mass(),
			b->get_inv_inertia(),
			b->get_inv_mass());
}

// This kind of row leaves m_axis zero, which is why solve() passes calculated_axis along
// separately.
void Generic6DOFJointSW::build_angular_jacobian(JacobianEntrySW &r_jac, const Vector3 &p_axis) {
	r_jac = JacobianEntrySW(p_axis,
			_arr[0]->get_principal_inertia_axes().transposed(),
			_arr[1]->get_principal_inertia_axes().transposed(),
			_arr[0]->get_inv_inertia(),
			_arr[1]->get_inv_inertia());
}

// Refreshes current_limit first; asked before that, need_apply_torques() would answer for the
// previous angle.
bool Generic6DOFJointSW::test_angular_limit_motor(int p_axis_index) {
	angular_limits[p_axis_index].test_limit_value(calculated_angle_diff[p_axis_index]);
	return angular_limits[p_axis_index].need_apply_torques();
}

Vector3 Generic6DOFJointSW::_linear_axis(int p_axis) const {
	return use_linear_reference_frame_a ? calc_a.basis.get_axis(p_axis) : calc_b.basis.get_axis(p_axis);
}

bool Generic6DOFJointSW::keeps_bodies_awake() const {
	for (int i = 0; i < 3; i++) {
		if (angular_limits[i].enable_motor) {
			return true;
		}
	}
	return false;
}

// Returns false with nothing changed when the joint is not attached. The frames must be computed
// before the anchor, and both before the rows, since each stage reads the one before.
bool Generic6DOFJointSW::setup(real_t p_step) {
	if (!is_attached()) {
		return false;
	}
	linear_limits.accumulated_impulse = Vector3();
	for (int i = 0; i < 3; i++) {
		angular_limits[i].accumulated_impulse = 0;
	}
	calculate_transforms();
	calc_anchor_pos();

	for (int i = 0; i < 3; i++) {
		if (linear_limits.enable_limit[i] && linear_limits.is_limited(i)) {
			build_linear_jacobian(jac_lin[i], _linear_axis(i), anchor_pos, anchor_pos);
		}
	}
	for (int i = 0; i < 3; i++) {
		if (angular_limits[i].enable_limit && test_angular_limit_motor(i)) {
			build_angular_jacobian(jac_ang[i], calculated_axis[i]);
		}
	}
	return true;
}

// Uses the frames, axes and anchor cached by setup() but reads the velocities anew for each axis,
// so later axes respond to earlier impulses. Repeated calls after one setup() keep adding to the
// same running impulses.
void Generic6DOFJointSW::solve(real_t p_step) {
	if (!is_attached()) {
		return;
	}
	time_step = p_step;

	for (int i = 0; i < 3; i++) {
		// is_usable() has to be tested before the reciprocal is taken.
		if (linear_limits.enable_limit[i] && linear_limits.is_limited(i) && jac_lin[i].is_usable()) {
			linear_limits.solve_linear_axis(time_step, 1.0f / jac_lin[i].get_diagonal(), _arr[0], calc_a.origin, _arr[1], calc_b.origin, i, _linear_axis(i), anchor_pos);
		}
	}
	for (int i = 0; i < 3; i++) {
		if (angular_limits[i].enable_limit && angular_limits[i].need_apply_torques() && jac_ang[i].is_usable()) {
			angular_limits[i].solve_angular_limits(time_step, calculated_axis[i], 1.0f / jac_ang[i].get_diagonal(), _arr[0], _arr[1]);
		}
	}
}

// Stores the value without a range check. Angular limits are compared in setup() and so take
// effect there; the linear limits and the tuning factors are also read during solve().
void Generic6DOFJointSW::set_param(Vector3::Axis p_axis, PhysicsServer::G6DOFJointAxisParam p_param, real_t p_value) {
	FAIL_INDEX(p_axis, 3);
	G6DOFRotationalLimitMotorSW &angular = angular_limits[p_axis];
	switch (p_param) {
		case PhysicsServer::G6DOF_JOINT_LINEAR_LOWER_LIMIT:
			linear_limits.lower_limit[p_axis] = p_value;
			break;
		case PhysicsServer::G6DOF_JOINT_LINEAR_UPPER_LIMIT:
			linear_limits.upper_limit[p_axis] = p_value;
			break;
		case PhysicsServer::G6DOF_JOINT_LINEAR_LIMIT_SOFTNESS:
			linear_limits.limit_softness[p_axis] = p_value;
			break;
		case PhysicsServer::G6DOF_JOINT_LINEAR_RESTITUTION:
			linear_limits.restitution[p_axis] = p_value;
			break;
		case PhysicsServer::G6DOF_JOINT_LINEAR_DAMPING:
			linear_limits.damping[p_axis] = p_value;
			break;
		case PhysicsServer::G6DOF_JOINT_ANGULAR_LOWER_LIMIT:
			angular.lo_limit = p_value;
			break;
		case PhysicsServer::G6DOF_JOINT_ANGULAR_UPPER_LIMIT:
			angular.hi_limit = p_value;
			break;
		case PhysicsServer::G6DOF_JOINT_ANGULAR_LIMIT_SOFTNESS:
			angular.limit_softness = p_value;
			break;
		case PhysicsServer::G6DOF_JOINT_ANGULAR_DAMPING:
			angular.damping = p_value;
			break;
		case PhysicsServer::G6DOF_JOINT_ANGULAR_RESTITUTION:
			angular.bounce = p_value;
			break;
		case PhysicsServer::G6DOF_JOINT_ANGULAR_FORCE_LIMIT:
			angular.max_limit_force = p_value;
			break;
		case PhysicsServer::G6DOF_JOINT_ANGULAR_ERP:
			angular.erp = p_value;
			break;
		case PhysicsServer::G6DOF_JOINT_ANGULAR_MOTOR_TARGET_VELOCITY:
			angular.target_velocity = p_value;
			break;
		case PhysicsServer::G6DOF_JOINT_ANGULAR_MOTOR_FORCE_LIMIT:
			angular.max_motor_force = p_value;
			break;
		default:
			break; // the linear motor and the springs are not supported
	}
}

// Parameters that set_param() ignores read back as 0, as does a bad axis.
real_t Generic6DOFJointSW::get_param(Vector3::Axis p_axis, PhysicsServer::G6DOFJointAxisParam p_param) const {
	FAIL_INDEX_V(p_axis, 3, 0);
	const G6DOFRotationalLimitMotorSW &angular = angular_limits[p_axis];
	switch (p_param) {
		case PhysicsServer::G6DOF_JOINT_LINEAR_LOWER_LIMIT:
			return linear_limits.lower_limit[p_axis];
		case PhysicsServer::G6DOF_JOINT_LINEAR_UPPER_LIMIT:
			return linear_limits.upper_limit[p_axis];
		case PhysicsServer::G6DOF_JOINT_LINEAR_LIMIT_SOFTNESS:
			return linear_limits.limit_softness[p_axis];
		case PhysicsServer::G6DOF_JOINT_LINEAR_RESTITUTION:
			return linear_limits.restitution[p_axis];
		case PhysicsServer::G6DOF_JOINT_LINEAR_DAMPING:
			return linear_limits.damping[p_axis];
		case PhysicsServer::G6DOF_JOINT_ANGULAR_LOWER_LIMIT:
			return angular.lo_limit;
		case PhysicsServer::G6DOF_JOINT_ANGULAR_UPPER_LIMIT:
			return angular.hi_limit;
		case PhysicsServer::G6DOF_JOINT_ANGULAR_LIMIT_SOFTNESS:
			return angular.limit_softness;
		case PhysicsServer::G6DOF_JOINT_ANGULAR_DAMPING:
			return angular.damping;
		case PhysicsServer::G6DOF_JOINT_ANGULAR_RESTITUTION:
			return angular.bounce;
		case PhysicsServer::G6DOF_JOINT_ANGULAR_FORCE_LIMIT:
			return angular.max_limit_force;
		case PhysicsServer::G6DOF_JOINT_ANGULAR_ERP:
			return angular.erp;
		case PhysicsServer::G6DOF_JOINT_ANGULAR_MOTOR_TARGET_VELOCITY:
			return angular.target_velocity;
		case PhysicsServer::G6DOF_JOINT_ANGULAR_MOTOR_FORCE_LIMIT:
			return angular.max_motor_force;
		default:
			return 0;
	}
}

// Builds no row: a limit switched on here gets its row in the next setup(), while one switched off
// is skipped by the next solve().
void Generic6DOFJointSW::set_flag(Vector3::Axis p_axis, PhysicsServer::G6DOFJointAxisFlag p_flag, bool p_value) {
	FAIL_INDEX(p_axis, 3);
	switch (p_flag) {
		case PhysicsServer::G6DOF_JOINT_FLAG_ENABLE_LINEAR_LIMIT:
			linear_limits.enable_limit[p_axis] = p_value;
			break;
		case PhysicsServer::G6DOF_JOINT_FLAG_ENABLE_ANGULAR_LIMIT:
			angular_limits[p_axis].enable_limit = p_value;
			break;
		case PhysicsServer::G6DOF_JOINT_FLAG_ENABLE_MOTOR:
			angular_limits[p_axis].enable_motor = p_value;
			break;
		default:
			break;
	}
}

bool Generic6DOFJointSW::get_flag(Vector3::Axis p_axis, PhysicsServer::G6DOFJointAxisFlag p_flag) const {
	FAIL_INDEX_V(p_axis, 3, false);
	switch (p_flag) {
		case PhysicsServer::G6DOF_JOINT_FLAG_ENABLE_LINEAR_LIMIT:
			return linear_limits.enable_limit[p_axis];
		case PhysicsServer::G6DOF_JOINT_FLAG_ENABLE_ANGULAR_LIMIT:
			return angular_limits[p_axis].enable_limit;
		case PhysicsServer::G6DOF_JOINT_FLAG_ENABLE_MOTOR:
			return angular_limits[p_axis].enable_motor;
		default:
			return false;
	}
}
