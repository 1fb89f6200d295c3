#pragma once

#include "modules/bullet/constraint_bullet.h"

class btGeneric6DofSpring2Constraint;

// Each of the three linear and three angular axes limited, sprung or driven
// on its own. The limits and switches last given are kept here, so a limit
// turned off and on again keeps its values.
class Generic6DOFJointBullet : public JointBullet {
	btGeneric6DofSpring2Constraint *sixDOFConstraint;

	// Index 0 linear, 1 angular.
	Vector3 limits_lower[2];
	Vector3 limits_upper[2];
	// Per axis and flag. All off at the start, which matches none of
	// Bullet's own (locked linear, free angular) until a flag is set.
	bool flags[3][6];

public:
	Generic6DOFJointBullet(RigidBodyBullet *p_body_a, RigidBodyBullet *p_body_b, const Transform &p_frame_a, const Transform &p_frame_b);
	~Generic6DOFJointBullet() override;

	PhysicsServer::JointType get_type() const override { return PhysicsServer::JOINT_6DOF; }

	Transform getFrameOffsetA() const;
	Transform getFrameOffsetB() const;

	void set_linear_lower_limit(const Vector3 &p_limit);
	void set_linear_upper_limit(const Vector3 &p_limit);
	void set_angular_lower_limit(const Vector3 &p_limit);
	void set_angular_upper_limit(const Vector3 &p_limit);

	void set_param(Vector3::Axis p_axis, PhysicsServer::G6DOFJointAxisParam p_param, real_t p_value);
	real_t get_param(Vector3::Axis p_axis, PhysicsServer::G6DOFJointAxisParam p_param) const;

	void set_flag(Vector3::Axis p_axis, PhysicsServer::G6DOFJointAxisFlag p_flag, bool p_value);
	bool get_flag(Vector3::Axis p_axis, PhysicsServer::G6DOFJointAxisFlag p_flag) const;
	bool keeps_bodies_awake() const override;

	// The precision overrides the solver's iteration count for the whole
	// island, so it stays within the node's range: below it 1, silently;
	// above it the bound, with a report.
	static constexpr int MAX_PRECISION = 99999;

	void set_precision(int p_precision);
	int get_precision() const;
};
