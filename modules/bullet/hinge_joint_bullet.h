#pragma once

#include "modules/bullet/constraint_bullet.h"

class btHingeConstraint;

// A door hinge: the bodies turn about the frames' Z axes, with an angular
// limit and a motor.
class HingeJointBullet : public JointBullet {
	btHingeConstraint *hingeConstraint;
	// The limit switched off reads back as -pi..pi, but Bullet fades a
	// motor out as the angle nears a limit, so a wheel driven past half a
	// turn would brake to a stop there: while off, Bullet's limit is its
	// free form (low above high) and the reads give -pi..pi.
	bool limit_free = false;

	void _set_limit(real_t p_low, real_t p_high, real_t p_softness, real_t p_bias, real_t p_relaxation);

public:
	HingeJointBullet(RigidBodyBullet *p_body_a, RigidBodyBullet *p_body_b, const Transform &p_frame_a, const Transform &p_frame_b);
	HingeJointBullet(RigidBodyBullet *p_body_a, RigidBodyBullet *p_body_b, const Vector3 &p_pivot_a, const Vector3 &p_pivot_b, const Vector3 &p_axis_a, const Vector3 &p_axis_b);
	~HingeJointBullet() override;

	PhysicsServer::JointType get_type() const override { return PhysicsServer::JOINT_HINGE; }

	real_t get_hinge_angle();

	void set_param(PhysicsServer::HingeJointParam p_param, real_t p_value);
	real_t get_param(PhysicsServer::HingeJointParam p_param) const;

	void set_flag(PhysicsServer::HingeJointFlag p_flag, bool p_value);
	bool get_flag(PhysicsServer::HingeJointFlag p_flag) const;
	bool keeps_bodies_awake() const override;
};
