#pragma once

#include "modules/bullet/constraint_bullet.h"

class btSliderConstraint;

// A body slides along and turns about the X axis of the joint frames, with
// limits, motion and orthogonal softness, restitution and damping.
class SliderJointBullet : public JointBullet {
	btSliderConstraint *sliderConstraint;

public:
	SliderJointBullet(RigidBodyBullet *p_body_a, RigidBodyBullet *p_body_b, const Transform &p_frame_a, const Transform &p_frame_b);
	~SliderJointBullet() override;

	PhysicsServer::JointType get_type() const override { return PhysicsServer::JOINT_SLIDER; }

	// The engine body of each end; null for Bullet's fixed world body.
	RigidBodyBullet *getRigidBodyA() const;
	RigidBodyBullet *getRigidBodyB() const;
	Transform getFrameOffsetA() const;
	Transform getFrameOffsetB() const;
	real_t getLinearPos() const;

	void set_param(PhysicsServer::SliderJointParam p_param, real_t p_value);
	real_t get_param(PhysicsServer::SliderJointParam p_param) const;
};
