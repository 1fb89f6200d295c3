#pragma once

#include "servers/physics/joints/jacobian_entry_sw.h"
#include "servers/physics/joints_sw.h"

// Body B slides along, and turns about, one axis fixed in body A (the X axis
// of A's joint frame), each between a lower and an upper limit; the other
// two translations and two rotations are removed. Every kind of correction
// has its own softness, restitution and damping.
class SliderJointSW : public JointSW {
	Transform frame_a;
	Transform frame_b;

	real_t params[PhysicsServer::SLIDER_JOINT_MAX];

	bool solve_lin_lim = false;
	bool solve_ang_lim = false;

	JacobianEntrySW jac_lin[3];
	real_t jac_lin_diag_inv[3] = {};
	JacobianEntrySW jac_ang[3];

	Transform calc_a;
	Transform calc_b;
	Vector3 slider_axis;
	Vector3 real_pivot_a;
	Vector3 real_pivot_b;
	Vector3 proj_pivot;
	Vector3 delta;
	Vector3 depth;
	Vector3 rel_pos_a;
	Vector3 rel_pos_b;
	real_t ang_depth = 0;
	real_t k_angle = 0;

	real_t _param(PhysicsServer::SliderJointParam p_param) const { return params[p_param]; }

public:
	PhysicsServer::JointType get_type() const override { return PhysicsServer::JOINT_SLIDER; }

	bool setup(real_t p_step) override;
	void solve(real_t p_step) override;

	void init_params();
	void calculate_transforms();
	void test_lin_limits();
	void test_ang_limits();

	void set_param(PhysicsServer::SliderJointParam p_param, real_t p_value);
	real_t get_param(PhysicsServer::SliderJointParam p_param) const;

	// The slide along the axis and the turn about it, from the bodies' current
	// transforms.
	real_t get_linear_position() const;
	real_t get_angular_position() const;
	bool is_at_linear_limit() const { return solve_lin_lim; }
	bool is_at_angular_limit() const { return solve_ang_lim; }

	SliderJointSW(BodySW *p_body_a, BodySW *p_body_b, const Transform &p_frame_a, const Transform &p_frame_b);
};
