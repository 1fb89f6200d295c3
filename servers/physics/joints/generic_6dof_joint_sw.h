#pragma once

#include "servers/physics/joints/jacobian_entry_sw.h"
#include "servers/physics/joints_sw.h"

// The three rotations of a six-degree-of-freedom joint, one motor each: a
// limit between two angles and a motor with a target velocity, applied only
// while the axis's limit flag is set.
class G6DOFRotationalLimitMotorSW {
public:
	real_t lo_limit = -1e30;
	real_t hi_limit = 1e30;
	real_t target_velocity = 0;
	real_t max_motor_force = 0.1;
	real_t max_limit_force = 300.0;
	real_t damping = 1.0;
	real_t limit_softness = 0.5;
	real_t erp = 0.5;
	real_t bounce = 0;
	bool enable_motor = false;
	bool enable_limit = false;

	real_t current_limit_error = 0;
	int current_limit = 0; // 0 free, 1 below lo_limit, 2 above hi_limit
	real_t accumulated_impulse = 0;

	bool need_apply_torques() const { return current_limit != 0 || enable_motor; }
	int test_limit_value(real_t p_test_value);
	real_t solve_angular_limits(real_t p_time_step, const Vector3 &p_axis, real_t p_jac_diag_inv, BodySW *p_a, BodySW *p_b);
};

// The three translations of a six-degree-of-freedom joint, each held
// between a lower and an upper limit (lower above upper: free).
class G6DOFTranslationalLimitMotorSW {
public:
	Vector3 lower_limit;
	Vector3 upper_limit;
	Vector3 accumulated_impulse;
	Vector3 limit_softness = Vector3(0.7, 0.7, 0.7);
	Vector3 damping = Vector3(1.0, 1.0, 1.0);
	Vector3 restitution = Vector3(0.5, 0.5, 0.5);
	bool enable_limit[3] = { true, true, true };

	bool is_limited(int p_axis) const { return upper_limit[p_axis] >= lower_limit[p_axis]; }
	real_t solve_linear_axis(real_t p_time_step, real_t p_jac_diag_inv, BodySW *p_a, const Vector3 &p_point_a, BodySW *p_b, const Vector3 &p_point_b, int p_axis_index, const Vector3 &p_axis, const Vector3 &p_anchor);
};

// Relative motion held separately along and about each axis of a joint
// frame. The motors of the rotations run only on axes whose angular limit
// flag is set; the translations have no motor.
class Generic6DOFJointSW : public JointSW {
	Transform frame_a;
	Transform frame_b;

	JacobianEntrySW jac_lin[3];
	JacobianEntrySW jac_ang[3];

	G6DOFTranslationalLimitMotorSW linear_limits;
	G6DOFRotationalLimitMotorSW angular_limits[3];

	real_t time_step = 0;
	Transform calc_a;
	Transform calc_b;
	Vector3 calculated_angle_diff;
	Vector3 calculated_axis[3];
	Vector3 anchor_pos;
	bool use_linear_reference_frame_a;

	void build_linear_jacobian(JacobianEntrySW &r_jac, const Vector3 &p_normal, const Vector3 &p_pivot_a, const Vector3 &p_pivot_b);
	void build_angular_jacobian(JacobianEntrySW &r_jac, const Vector3 &p_axis);
	bool test_angular_limit_motor(int p_axis_index);
	Vector3 _linear_axis(int p_axis) const;

public:
	PhysicsServer::JointType get_type() const override { return PhysicsServer::JOINT_6DOF; }

	bool setup(real_t p_step) override;
	void solve(real_t p_step) override;
	bool keeps_bodies_awake() const override;

	void calculate_transforms();
	void calculate_angle_info();
	virtual void calc_anchor_pos();

	Vector3 get_axis(int p_axis) const { return calculated_axis[p_axis]; }
	real_t get_angle(int p_axis) const { return calculated_angle_diff[p_axis]; }
	const Vector3 &get_anchor_pos() const { return anchor_pos; }

	// An axis outside 0 to 2 is reported and changes nothing.
	void set_param(Vector3::Axis p_axis, PhysicsServer::G6DOFJointAxisParam p_param, real_t p_value);
	real_t get_param(Vector3::Axis p_axis, PhysicsServer::G6DOFJointAxisParam p_param) const;
	void set_flag(Vector3::Axis p_axis, PhysicsServer::G6DOFJointAxisFlag p_flag, bool p_value);
	bool get_flag(Vector3::Axis p_axis, PhysicsServer::G6DOFJointAxisFlag p_flag) const;

	Generic6DOFJointSW(BodySW *p_body_a, BodySW *p_body_b, const Transform &p_frame_a, const Transform &p_frame_b, bool p_use_linear_reference_frame_a);
};
