/*
 * Builds a Bullet cone twist constraint between two bodies, or between one body and the world, and
 * maps the engine's five joint parameters onto it. No parameter is cached here: values are written
 * to the constraint and read back from it. The constructor hands the constraint to the base class
 * through setup(), and the base class deletes it, so coneConstraint is only a typed pointer to the
 * same object.
 */
#include "modules/bullet/cone_twist_joint_bullet.h"

#include "modules/bullet/bullet_types_converter.h"
#include "modules/bullet/rigid_body_bullet.h"

#include <BulletDynamics/ConstraintSolver/btConeTwistConstraint.h>

ConeTwistJointBullet::ConeTwistJointBullet(RigidBodyBullet *p_body_a, RigidBodyBullet *p_body_b, const Transform &p_frame_a, const Transform &p_frame_b) {
	// p_body_a must not be null. p_body_b may be, and p_frame_b is then ignored.
	const btTransform frame_a = frame_to_bullet(p_frame_a, p_body_a->get_body_scale());
	if (p_body_b) {
		const btTransform frame_b = frame_to_bullet(p_frame_b, p_body_b->get_body_scale());
		coneConstraint = new btConeTwistConstraint(*p_body_a->get_bt_rigid_body(), *p_body_b->get_bt_rigid_body(), frame_a, frame_b);
	} else {
		coneConstraint = new btConeTwistConstraint(*p_body_a->get_bt_rigid_body(), frame_a);
	}
	setup(coneConstraint);
}

ConeTwistJointBullet::~ConeTwistJointBullet() {}

// Each supported case rewrites the whole limit and passes back the current values it does not
// change, so earlier calls are kept. With swing spans of 0.5 and a twist span of 0.8, a new bias
// of 0.2 gives setLimit(0.5, 0.5, 0.8, softness, 0.2, relaxation).
void ConeTwistJointBullet::set_param(PhysicsServer::ConeTwistJointParam p_param, real_t p_value) {
	btConeTwistConstraint *c = coneConstraint;
	// Bullet sets the softness, bias and relaxation only with the spans.
	switch (p_param) {
		case PhysicsServer::CONE_TWIST_JOINT_SWING_SPAN:
			// One value for both swing spans: the cone is circular.
			c->setLimit(p_value, p_value, c->getTwistSpan(), c->getLimitSoftness(), c->getBiasFactor(), c->getRelaxationFactor());
			break;
		case PhysicsServer::CONE_TWIST_JOINT_TWIST_SPAN:
			c->setLimit(c->getSwingSpan1(), c->getSwingSpan2(), p_value, c->getLimitSoftness(), c->getBiasFactor(), c->getRelaxationFactor());
			break;
		case PhysicsServer::CONE_TWIST_JOINT_BIAS:
			c->setLimit(c->getSwingSpan1(), c->getSwingSpan2(), c->getTwistSpan(), c->getLimitSoftness(), p_value, c->getRelaxationFactor());
			break;
		case PhysicsServer::CONE_TWIST_JOINT_SOFTNESS:
			c->setLimit(c->getSwingSpan1(), c->getSwingSpan2(), c->getTwistSpan(), p_value, c->getBiasFactor(), c->getRelaxationFactor());
			break;
		case PhysicsServer::CONE_TWIST_JOINT_RELAXATION:
			c->setLimit(c->getSwingSpan1(), c->getSwingSpan2(), c->getTwistSpan(), c->getLimitSoftness(), c->getBiasFactor(), p_value);
			break;
		default:
			WARN_DEPRECATED_ONCE();
	}
}

real_t ConeTwistJointBullet::get_param(PhysicsServer::ConeTwistJointParam p_param) const {
	const btConeTwistConstraint *c = coneConstraint;
	switch (p_param) {
		case PhysicsServer::CONE_TWIST_JOINT_SWING_SPAN:
			// Either swing span would do, since set_param() gives both the same value.
			return c->getSwingSpan1();
		case PhysicsServer::CONE_TWIST_JOINT_TWIST_SPAN:
			return c->getTwistSpan();
		case PhysicsServer::CONE_TWIST_JOINT_BIAS:
			return c->getBiasFactor();
		case PhysicsServer::CONE_TWIST_JOINT_SOFTNESS:
			return c->getLimitSoftness();
		case PhysicsServer::CONE_TWIST_JOINT_RELAXATION:
			return c->getRelaxationFactor();
		default:
			WARN_DEPRECATED_ONCE();
			return 0;
	}
}
