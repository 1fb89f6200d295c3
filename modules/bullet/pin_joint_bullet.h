#pragma once

#include "modules/bullet/constraint_bullet.h"

class btPoint2PointConstraint;

// A ball joint: a point of body A held to a point of body B, or to where it
// is in the world when there is no body B.
class PinJointBullet : public JointBullet {
	btPoint2PointConstraint *p2pConstraint;

public:
	PinJointBullet(RigidBodyBullet *p_body_a, const Vector3 &p_pos_a, RigidBodyBullet *p_body_b, const Vector3 &p_pos_b);
	~PinJointBullet() override;

	PhysicsServer::JointType get_type() const override { return PhysicsServer::JOINT_PIN; }

	void set_param(PhysicsServer::PinJointParam p_param, real_t p_value);
	real_t get_param(PhysicsServer::PinJointParam p_param) const;

	// The pivots as Bullet holds them: no body scale applied.
	void setPivotInA(const Vector3 &p_pos);
	void setPivotInB(const Vector3 &p_pos);
	Vector3 getPivotInA();
	Vector3 getPivotInB();
};
