/*
 * Builds a Bullet hinge from two frames or from pivots and axes, and maps the engine's limit and
 * motor settings onto it. limit_free records that the hinge turns freely: Bullet then holds an
 * inverted range, so the parameter methods use -pi..pi in its place. Setting either end of the
 * limit clears limit_free, and switching the limit flag off sets it. Motor settings go directly to
 * the constraint and are read back from it.
 */
#include "modules/bullet/hinge_joint_bullet.h"

#include "core/math/math_defs.h"
#include "modules/bullet/bullet_types_converter.h"
#include "modules/bullet/rigid_body_bullet.h"

#include <BulletDynamics/ConstraintSolver/btHingeConstraint.h>

HingeJointBullet::HingeJointBullet(RigidBodyBullet *p_body_a, RigidBodyBullet *p_body_b, const Transform &p_frame_a, const Transform &p_frame_b) {
	const btTransform frame_a = frame_to_bullet(p_frame_a, p_body_a->get_body_scale());
	if (p_body_b) {
		const btTransform frame_b = frame_to_bullet(p_frame_b, p_body_b->get_body_scale());
		// The last argument decides the sign of Bullet's hinge angle. Each constructor call here
		// passes false, so that angles and limits mean the same however the hinge was made.
		hingeConstraint = new btHingeConstraint(*p_body_a->get_bt_rigid_body(), *p_body_b->get_bt_rigid_body(), frame_a, frame_b, false);
	} else {
		hingeConstraint = new btHingeConstraint(*p_body_a->get_bt_rigid_body(), frame_a, false);
	}
	setup(hingeConstraint);
}

HingeJointBullet::HingeJointBullet(RigidBodyBullet *p_body_a, RigidBodyBullet *p_body_b, const Vector3 &p_pivot_a, const Vector3 &p_pivot_b, const Vector3 &p_axis_a, const Vector3 &p_axis_b) {
	// The axes are scaled like points and not normalised afterwards.
	const btVector3 pivot_a = point_to_bullet(p_pivot_a, p_body_a->get_body_scale());
	const btVector3 axis_a = point_to_bullet(p_axis_a, p_body_a->get_body_scale());
	if (p_body_b) {
		const btVector3 pivot_b = point_to_bullet(p_pivot_b, p_body_b->get_body_scale());
		const btVector3 axis_b = point_to_bullet(p_axis_b, p_body_b->get_body_scale());
		hingeConstraint = new btHingeConstraint(*p_body_a->get_bt_rigid_body(), *p_body_b->get_bt_rigid_body(), pivot_a, pivot_b, axis_a, axis_b, false);
	} else {
		// Without a second body the hinge holds p_body_a to the world, and p_pivot_b and p_axis_b
		// are ignored.
		hingeConstraint = new btHingeConstraint(*p_body_a->get_bt_rigid_body(), pivot_a, axis_a, false);
	}
	setup(hingeConstraint);
}

HingeJointBullet::~HingeJointBullet() {}

// While the hinge is free, p_low and p_high are ignored, but softness, bias and relaxation still
// reach Bullet and can be read back later.
void HingeJointBullet::_set_limit(real_t p_low, real_t p_high, real_t p_softness, real_t p_bias, real_t p_relaxation) {
	if (limit_free) {
		// Bullet's free form: low above high.
		hingeConstraint->setLimit(1, -1, p_softness, p_bias, p_relaxation);
	} else {
		hingeConstraint->setLimit(p_low, p_high, p_softness, p_bias, p_relaxation);
	}
}

real_t HingeJointBullet::get_hinge_angle() {
	return hingeConstraint->getHingeAngle();
}

void HingeJointBullet::set_param(PhysicsServer::HingeJointParam p_param, real_t p_value) {
	// Bullet sets the angular limit only as a whole: read back the other
	// four values and set it again.
	const btScalar low = limit_free ? btScalar(-Math_PI) : hingeConstraint->getLowerLimit();
	// Both ends must be read before the switch below clears limit_free. On a free hinge Bullet's
	// own values are 1 and -1, which would otherwise be taken for real limits.
	const btScalar high = limit_free ? btScalar(Math_PI) : hingeConstraint->getUpperLimit();
	const btScalar softness = hingeConstraint->getLimitSoftness();
	const btScalar bias = hingeConstraint->getLimitBiasFactor();
	const btScalar relaxation = hingeConstraint->getLimitRelaxationFactor();
	switch (p_param) {
		case PhysicsServer::HINGE_JOINT_LIMIT_UPPER:
			// Setting one end makes the limit real, with the other end at its full extent. On a
			// free hinge, an upper limit of 1 gives -pi..1, and a lower limit of -0.5 after that
			// gives -0.5..1.
			limit_free = false;
			hingeConstraint->setLimit(low, p_value, softness, bias, relaxation);
			break;
		case PhysicsServer::HINGE_JOINT_LIMIT_LOWER:
			limit_free = false;
			hingeConstraint->setLimit(p_value, high, softness, bias, relaxation);
			break;
		case PhysicsServer::HINGE_JOINT_LIMIT_BIAS:
			// Goes through _set_limit(), unlike the two ends above, so changing the bias, softness
			// or relaxation leaves a free hinge free.
			_set_limit(low, high, softness, p_value, relaxation);
			break;
		case PhysicsServer::HINGE_JOINT_LIMIT_SOFTNESS:
			_set_limit(low, high, p_value, bias, relaxation);
			break;
		case PhysicsServer::HINGE_JOINT_LIMIT_RELAXATION:
			_set_limit(low, high, softness, bias, p_value);
			break;
		case PhysicsServer::HINGE_JOINT_MOTOR_TARGET_VELOCITY:
			hingeConstraint->setMotorTargetVelocity(p_value);
			break;
		case PhysicsServer::HINGE_JOINT_MOTOR_MAX_IMPULSE:
			hingeConstraint->setMaxMotorImpulse(p_value);
			break;
		case PhysicsServer::HINGE_JOINT_BIAS:
		default:
			WARN_DEPRECATED_ONCE();
	}
}

real_t HingeJointBullet::get_param(PhysicsServer::HingeJointParam p_param) const {
	switch (p_param) {
		case PhysicsServer::HINGE_JOINT_BIAS:
			return 0;
		case PhysicsServer::HINGE_JOINT_LIMIT_UPPER:
			return limit_free ? real_t(Math_PI) : real_t(hingeConstraint->getUpperLimit());
		case PhysicsServer::HINGE_JOINT_LIMIT_LOWER:
			return limit_free ? real_t(-Math_PI) : real_t(hingeConstraint->getLowerLimit());
		case PhysicsServer::HINGE_JOINT_LIMIT_BIAS:
			return hingeConstraint->getLimitBiasFactor();
		case PhysicsServer::HINGE_JOINT_LIMIT_SOFTNESS:
			return hingeConstraint->getLimitSoftness();
		case PhysicsServer::HINGE_JOINT_LIMIT_RELAXATION:
			return hingeConstraint->getLimitRelaxationFactor();
		case PhysicsServer::HINGE_JOINT_MOTOR_TARGET_VELOCITY:
			return hingeConstraint->getMotorTargetVelocity();
		case PhysicsServer::HINGE_JOINT_MOTOR_MAX_IMPULSE:
			return hingeConstraint->getMaxMotorImpulse();
		default:
			WARN_DEPRECATED_ONCE();
			return 0;
	}
}

void HingeJointBullet::set_flag(PhysicsServer::HingeJointFlag p_flag, bool p_value) {
	switch (p_flag) {
		case PhysicsServer::HINGE_JOINT_FLAG_USE_LIMIT:
			// Turning the limit on keeps -pi..pi until a limit is set again.
			if (!p_value) {
				// Has to come before the call, since _set_limit() picks the free form by this
				// field. The call also puts softness, bias and relaxation back to 0.9, 0.3 and
				// 1.0, so values set earlier are lost when the limit is turned off.
				limit_free = true;
				_set_limit(-Math_PI, Math_PI, 0.9, 0.3, 1.0);
			}
			break;
		case PhysicsServer::HINGE_JOINT_FLAG_ENABLE_MOTOR:
			// Target velocity and maximum impulse are kept by the constraint while the motor is
			// off, so they may be set before or after this.
			hingeConstraint->enableMotor(p_value);
			break;
		default:
			break;
	}
}

bool HingeJointBullet::get_flag(PhysicsServer::HingeJointFlag p_flag) const {
	switch (p_flag) {
		case PhysicsServer::HINGE_JOINT_FLAG_USE_LIMIT:
			return true;
		case PhysicsServer::HINGE_JOINT_FLAG_ENABLE_MOTOR:
			return hingeConstraint->getEnableAngularMotor();
		default:
			return false;
	}
}

bool HingeJointBullet::keeps_bodies_awake() const {
	// Depends on the switch alone: a motor holding the hinge still at a target velocity of 0
	// counts too.
	return hingeConstraint->getEnableAngularMotor();
}
