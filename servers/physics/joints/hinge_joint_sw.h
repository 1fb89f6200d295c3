#pragma once

#include "servers/physics/joints/jacobian_entry_sw.h"
#include "servers/physics/joints_sw.h"

// The fast angle approximation the hinge and the slider measure with. At
// (0, 0), where it would divide zero by zero, it answers 0.
real_t atan2fast(real_t p_y, real_t p_x);
// Two unit vectors completing p_n to an orthonormal set.
void plane_space(const Vector3 &p_n, Vector3 &r_p, Vector3 &r_q);

// Two bodies sharing an anchor and an axis: the three relative translations
// at the anchor and the two rotations across the axis are removed, the
// rotation about it is free, optionally bounded by an angular limit and
// driven by a motor.
class HingeJointSW : public JointSW {
	JacobianEntrySW jac[3];
	JacobianEntrySW jac_ang[3];

	Transform frame_a;
	Transform frame_b; // its Z column points opposite to B's hinge axis

	// Not set by the design: a motor switched on without them holds still
	// and may push with one unit.
	real_t motor_target_velocity = 0;
	real_t motor_max_impulse = 1;

	real_t limit_softness = 0.9;
	real_t limit_bias = 0.3;
	real_t relaxation = 1.0;
	real_t lower_limit = Math_PI;
	real_t upper_limit = -Math_PI;

	real_t k_hinge = 0;
	real_t limit_sign = 0;
	real_t correction = 0;
	real_t acc_limit_impulse = 0;
	real_t bias = 0.3;

	bool use_limit = false;
	bool enable_motor = false;
	bool solve_limit = false;

public:
	PhysicsServer::JointType get_type() const override { return PhysicsServer::JOINT_HINGE; }

	bool setup(real_t p_step) override;
	void solve(real_t p_step) override;
	bool keeps_bodies_awake() const override { return enable_motor; }

	real_t get_hinge_angle() const;

	void set_param(PhysicsServer::HingeJointParam p_param, real_t p_value);
	real_t get_param(PhysicsServer::HingeJointParam p_param) const;
	void set_flag(PhysicsServer::HingeJointFlag p_flag, bool p_value);
	bool get_flag(PhysicsServer::HingeJointFlag p_flag) const;

	// Whether this step's setup found the angle at or beyond a limit.
	bool is_at_limit() const { return solve_limit; }

	HingeJointSW(BodySW *p_body_a, BodySW *p_body_b, const Transform &p_frame_a, const Transform &p_frame_b);
	HingeJointSW(BodySW *p_body_a, BodySW *p_body_b, const Vector3 &p_pivot_a, const Vector3 &p_pivot_b, const Vector3 &p_axis_a, const Vector3 &p_axis_b);
};
