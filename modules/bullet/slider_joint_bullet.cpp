/*
 * Wraps a Bullet slider constraint between two bodies, or between one body and the world. The
 * constructor converts the joint frames, builds the constraint and hands it to setup; the other
 * methods then read or change that one constraint directly and keep no copy of its values.
 * Parameters go through two switches that pair each engine constant with a Bullet setter and
 * getter, so the two have to be kept in step.
 */
#include "modules/bullet/slider_joint_bullet.h"

#include "modules/bullet/bullet_types_converter.h"
#include "modules/bullet/rigid_body_bullet.h"

#include <BulletDynamics/ConstraintSolver/btSliderConstraint.h>

// p_body_a is required, as its scale is read at once, while p_body_b may be null, in which case
// p_frame_b is ignored. The final true makes Bullet measure the sliding in the first body's frame.
// The slide runs along the frame's X axis.
SliderJointBullet::SliderJointBullet(RigidBodyBullet *p_body_a, RigidBodyBullet *p_body_b, const Transform &p_frame_a, const Transform &p_frame_b) {
	const btTransform frame_a = frame_to_bullet(p_frame_a, p_body_a->get_body_scale());
	if (p_body_b) {
		// Each frame is converted with the scale of its own body, since the two bodies may be
		// scaled differently.
		const btTransform frame_b = frame_to_bullet(p_frame_b, p_body_b->get_body_scale());
		sliderConstraint = new btSliderConstraint(*p_body_a->get_bt_rigid_body(), *p_body_b->get_bt_rigid_body(), frame_a, frame_b, true);
	} else {
		// Bullet takes the one body as the slider's second and fixes the
		// first to the world where the frame now is.
		sliderConstraint = new btSliderConstraint(*p_body_a->get_bt_rigid_body(), frame_a, true);
	}
	setup(sliderConstraint);
}

SliderJointBullet::~SliderJointBullet() {}

static RigidBodyBullet *_slider_engine_body(const btRigidBody &p_body) {
	// Bullet's fixed body carries no user pointer; ours carry their object.
	CollisionObjectBullet *object = static_cast<CollisionObjectBullet *>(p_body.getUserPointer());
	return object ? static_cast<RigidBodyBullet *>(object) : nullptr;
}

// For a joint with one body this returns null, because Bullet's fixed body stands first; the body
// given as p_body_a then comes from getRigidBodyB.
RigidBodyBullet *SliderJointBullet::getRigidBodyA() const {
	return _slider_engine_body(sliderConstraint->getRigidBodyA());
}

RigidBodyBullet *SliderJointBullet::getRigidBodyB() const {
	return _slider_engine_body(sliderConstraint->getRigidBodyB());
}

// For a joint with one body this is the world frame Bullet fixed at construction, and the frame
// given for that body is returned by getFrameOffsetB.
Transform SliderJointBullet::getFrameOffsetA() const {
	Transform out;
	B_TO_T(sliderConstraint->getFrameOffsetA(), out);
	return out;
}

Transform SliderJointBullet::getFrameOffsetB() const {
	Transform out;
	B_TO_T(sliderConstraint->getFrameOffsetB(), out);
	return out;
}

// Gives the position Bullet stored when it last updated the constraint, so a body moved since then
// does not show here yet.
real_t SliderJointBullet::getLinearPos() const {
	return sliderConstraint->getLinearPos();
}

// In Bullet's names Lim values act at a limit, Dir values along or about the slide axis within the
// limits, and Ortho values across it. An unknown parameter changes nothing.
void SliderJointBullet::set_param(PhysicsServer::SliderJointParam p_param, real_t p_value) {
	btSliderConstraint *c = sliderConstraint;
	switch (p_param) {
		case PhysicsServer::SLIDER_JOINT_LINEAR_LIMIT_UPPER: c->setUpperLinLimit(p_value); break;
		// A lower limit above the upper one leaves the slide free in Bullet: 1 and -1 mean no
		// limit, while -1 and 2 allow 3 units of travel. The angular pair follows the same rule.
		case PhysicsServer::SLIDER_JOINT_LINEAR_LIMIT_LOWER: c->setLowerLinLimit(p_value); break;
		case PhysicsServer::SLIDER_JOINT_LINEAR_LIMIT_SOFTNESS: c->setSoftnessLimLin(p_value); break;
		case PhysicsServer::SLIDER_JOINT_LINEAR_LIMIT_RESTITUTION: c->setRestitutionLimLin(p_value); break;
		case PhysicsServer::SLIDER_JOINT_LINEAR_LIMIT_DAMPING: c->setDampingLimLin(p_value); break;
		case PhysicsServer::SLIDER_JOINT_LINEAR_MOTION_SOFTNESS: c->setSoftnessDirLin(p_value); break;
		case PhysicsServer::SLIDER_JOINT_LINEAR_MOTION_RESTITUTION: c->setRestitutionDirLin(p_value); break;
		case PhysicsServer::SLIDER_JOINT_LINEAR_MOTION_DAMPING: c->setDampingDirLin(p_value); break;
		case PhysicsServer::SLIDER_JOINT_LINEAR_ORTHOGONAL_SOFTNESS: c->setSoftnessOrthoLin(p_value); break;
		case PhysicsServer::SLIDER_JOINT_LINEAR_ORTHOGONAL_RESTITUTION: c->setRestitutionOrthoLin(p_value); break;
		case PhysicsServer::SLIDER_JOINT_LINEAR_ORTHOGONAL_DAMPING: c->setDampingOrthoLin(p_value); break;
		// Bullet wraps angular limits into the range from -pi to pi, so 4.712 is stored as about
		// -1.571 and get_param returns that value.
		case PhysicsServer::SLIDER_JOINT_ANGULAR_LIMIT_UPPER: c->setUpperAngLimit(p_value); break;
		case PhysicsServer::SLIDER_JOINT_ANGULAR_LIMIT_LOWER: c->setLowerAngLimit(p_value); break;
		case PhysicsServer::SLIDER_JOINT_ANGULAR_LIMIT_SOFTNESS: c->setSoftnessLimAng(p_value); break;
		case PhysicsServer::SLIDER_JOINT_ANGULAR_LIMIT_RESTITUTION: c->setRestitutionLimAng(p_value); break;
		case PhysicsServer::SLIDER_JOINT_ANGULAR_LIMIT_DAMPING: c->setDampingLimAng(p_value); break;
		case PhysicsServer::SLIDER_JOINT_ANGULAR_MOTION_SOFTNESS: c->setSoftnessDirAng(p_value); break;
		case PhysicsServer::SLIDER_JOINT_ANGULAR_MOTION_RESTITUTION: c->setRestitutionDirAng(p_value); break;
		case PhysicsServer::SLIDER_JOINT_ANGULAR_MOTION_DAMPING: c->setDampingDirAng(p_value); break;
		case PhysicsServer::SLIDER_JOINT_ANGULAR_ORTHOGONAL_SOFTNESS: c->setSoftnessOrthoAng(p_value); break;
		case PhysicsServer::SLIDER_JOINT_ANGULAR_ORTHOGONAL_RESTITUTION: c->setRestitutionOrthoAng(p_value); break;
		case PhysicsServer::SLIDER_JOINT_ANGULAR_ORTHOGONAL_DAMPING: c->setDampingOrthoAng(p_value); break;
		default: break;
	}
}

real_t SliderJointBullet::get_param(PhysicsServer::SliderJointParam p_param) const {
	btSliderConstraint *c = sliderConstraint;
	switch (p_param) {
		case PhysicsServer::SLIDER_JOINT_LINEAR_LIMIT_UPPER: return c->getUpperLinLimit();
		case PhysicsServer::SLIDER_JOINT_LINEAR_LIMIT_LOWER: return c->getLowerLinLimit();
		case PhysicsServer::SLIDER_JOINT_LINEAR_LIMIT_SOFTNESS: return c->getSoftnessLimLin();
		case PhysicsServer::SLIDER_JOINT_LINEAR_LIMIT_RESTITUTION: return c->getRestitutionLimLin();
		case PhysicsServer::SLIDER_JOINT_LINEAR_LIMIT_DAMPING: return c->getDampingLimLin();
		case PhysicsServer::SLIDER_JOINT_LINEAR_MOTION_SOFTNESS: return c->getSoftnessDirLin();
		case PhysicsServer::SLIDER_JOINT_LINEAR_MOTION_RESTITUTION: return c->getRestitutionDirLin();
		case PhysicsServer::SLIDER_JOINT_LINEAR_MOTION_DAMPING: return c->getDampingDirLin();
		case PhysicsServer::SLIDER_JOINT_LINEAR_ORTHOGONAL_SOFTNESS: return c->getSoftnessOrthoLin();
		case PhysicsServer::SLIDER_JOINT_LINEAR_ORTHOGONAL_RESTITUTION: return c->getRestitutionOrthoLin();
		case PhysicsServer::SLIDER_JOINT_LINEAR_ORTHOGONAL_DAMPING: return c->getDampingOrthoLin();
		case PhysicsServer::SLIDER_JOINT_ANGULAR_LIMIT_UPPER: return c->getUpperAngLimit();
		case PhysicsServer::SLIDER_JOINT_ANGULAR_LIMIT_LOWER: return c->getLowerAngLimit();
		case PhysicsServer::SLIDER_JOINT_ANGULAR_LIMIT_SOFTNESS: return c->getSoftnessLimAng();
		case PhysicsServer::SLIDER_JOINT_ANGULAR_LIMIT_RESTITUTION: return c->getRestitutionLimAng();
		case PhysicsServer::SLIDER_JOINT_ANGULAR_LIMIT_DAMPING: return c->getDampingLimAng();
		case PhysicsServer::SLIDER_JOINT_ANGULAR_MOTION_SOFTNESS: return c->getSoftnessDirAng();
		case PhysicsServer::SLIDER_JOINT_ANGULAR_MOTION_RESTITUTION: return c->getRestitutionDirAng();
		case PhysicsServer::SLIDER_JOINT_ANGULAR_MOTION_DAMPING: return c->getDampingDirAng();
		case PhysicsServer::SLIDER_JOINT_ANGULAR_ORTHOGONAL_SOFTNESS: return c->getSoftnessOrthoAng();
		case PhysicsServer::SLIDER_JOINT_ANGULAR_ORTHOGONAL_RESTITUTION: return c->getRestitutionOrthoAng();
		case PhysicsServer::SLIDER_JOINT_ANGULAR_ORTHOGONAL_DAMPING: return c->getDampingOrthoAng();
		// An unknown parameter reads as 0, which a caller cannot tell from a stored 0.
		default: return 0;
	}
}
