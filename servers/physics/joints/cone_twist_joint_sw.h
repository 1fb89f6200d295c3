#pragma once

#include "servers/physics/joints/jacobian_entry_sw.h"
#include "servers/physics/joints_sw.h"

// A ball joint with two angular limits: the X axis of B's joint frame stays
// inside an elliptic cone about the X axis of A's (half-angles towards A's
// frame Y and Z), and B's turn about that axis stays within the twist span.
class ConeTwistJointSW : public JointSW {
	JacobianEntrySW jac[3];

	Transform frame_a;
	Transform frame_b;

	// Not set by the design: 1 makes the twist limit engage at the span.
	real_t limit_softness = 1.0;
	real_t limit_bias = 0.3;
	real_t relaxation = 1.0;

	real_t swing_span_1 = Math_PI / 4.0;
	real_t swing_span_2 = Math_PI / 4.0;
	real_t twist_span = Math_PI * 2.0;

	Vector3 swing_axis;
	Vector3 twist_axis;

	real_t k_swing = 0;
	real_t k_twist = 0;
	real_t swing_correction = 0;
	real_t twist_correction = 0;
	real_t acc_swing_limit_impulse = 0;
	real_t acc_twist_limit_impulse = 0;

	bool solve_twist_limit = false;
	bool solve_swing_limit = false;

public:
	PhysicsServer::JointType get_type() const override { return PhysicsServer::JOINT_CONE_TWIST; }

	bool setup(real_t p_step) override;
	void solve(real_t p_step) override;

	void set_param(PhysicsServer::ConeTwistJointParam p_param, real_t p_value);
	real_t get_param(PhysicsServer::ConeTwistJointParam p_param) const;

	bool is_swing_limited() const { return solve_swing_limit; }
	bool is_twist_limited() const { return solve_twist_limit; }

	ConeTwistJointSW(BodySW *p_body_a, BodySW *p_body_b, const Transform &p_frame_a, const Transform &p_frame_b);
};
