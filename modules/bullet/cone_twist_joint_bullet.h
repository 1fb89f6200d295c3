#pragma once

#include "modules/bullet/constraint_bullet.h"

class btConeTwistConstraint;

// A ball joint whose swing is held in a circular cone and whose twist about
// the frames' X axis in a range.
class ConeTwistJointBullet : public JointBullet {
	btConeTwistConstraint *coneConstraint;

public:
	ConeTwistJointBullet(RigidBodyBullet *p_body_a, RigidBodyBullet *p_body_b, const Transform &p_frame_a, const Transform &p_frame_b);
	~ConeTwistJointBullet() override;

	PhysicsServer::JointType get_type() const override { return PhysicsServer::JOINT_CONE_TWIST; }

	void set_param(PhysicsServer::ConeTwistJointParam p_param, real_t p_value);
	real_t get_param(PhysicsServer::ConeTwistJointParam p_param) const;
};
