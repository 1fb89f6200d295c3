#pragma once

#include "servers/physics/joints/jacobian_entry_sw.h"
#include "servers/physics/joints_sw.h"

// A point-to-point (ball) joint: keeps an anchor fixed in body A at the
// world position of an anchor fixed in body B, leaving rotation free.
class PinJointSW : public JointSW {
	real_t bias = 0.3; // bias
	real_t damping = 1.0;
	real_t impulse_clamp = 0; // 0 or less: no clamp
	real_t applied_impulse = 0;

	JacobianEntrySW jac[3] = {};

	Vector3 local_a;
	Vector3 local_b;

public:
	PhysicsServer::JointType get_type() const override { return PhysicsServer::JOINT_PIN; }

	bool setup(real_t p_step) override;
	void solve(real_t p_step) override;

	void set_param(PhysicsServer::PinJointParam p_param, real_t p_value);
	real_t get_param(PhysicsServer::PinJointParam p_param) const;

	void set_pos_a(const Vector3 &p_pos) { local_a = p_pos; }
	void set_pos_b(const Vector3 &p_pos) { local_b = p_pos; }
	Vector3 get_position_a() const { return local_a; }
	Vector3 get_position_b() const { return local_b; }

	PinJointSW(BodySW *p_body_a, const Vector3 &p_pos_a, BodySW *p_body_b, const Vector3 &p_pos_b);
};
