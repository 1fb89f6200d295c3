/*
 * Holds a point of one body to a point of another, or to a fixed world point, through Bullet's
 * point-to-point constraint. The constructor picks the two-body or one-body form and hands the
 * constraint to setup(). Parameters and pivots are not cached here: each setter writes into the
 * constraint and each getter reads it back.
 */
#include "modules/bullet/pin_joint_bullet.h"

#include "modules/bullet/bullet_types_converter.h"
#include "modules/bullet/rigid_body_bullet.h"

#include <BulletDynamics/ConstraintSolver/btPoint2PointConstraint.h>

// Both points are local to their body and are multiplied by its scale. Without body B, p_pos_b is
// not used: Bullet takes the world place of A's pivot at this moment as the anchor, so A must
// stand where it belongs before the joint is made.
PinJointBullet::PinJointBullet(RigidBodyBullet *p_body_a, const Vector3 &p_pos_a, RigidBodyBullet *p_body_b, const Vector3 &p_pos_b) {
	if (p_body_b) {
		const btVector3 pivot_a = point_to_bullet(p_pos_a, p_body_a->get_body_scale());
		const btVector3 pivot_b = point_to_bullet(p_pos_b, p_body_b->get_body_scale());
		p2pConstraint = new btPoint2PointConstraint(*p_body_a->get_bt_rigid_body(), *p_body_b->get_bt_rigid_body(), pivot_a, pivot_b);
	} else {
		const btVector3 pivot_a = point_to_bullet(p_pos_a, p_body_a->get_body_scale());
		p2pConstraint = new btPoint2PointConstraint(*p_body_a->get_bt_rigid_body(), pivot_a);
	}
	setup(p2pConstraint);
}

PinJointBullet::~PinJointBullet() {}

void PinJointBullet::set_param(PhysicsServer::PinJointParam p_param, real_t p_value) {
	switch (p_param) {
		case PhysicsServer::PIN_JOINT_BIAS:
			p2pConstraint->m_setting.m_tau = p_value;
			break;
		case PhysicsServer::PIN_JOINT_DAMPING:
			p2pConstraint->m_setting.m_damping = p_value;
			break;
		case PhysicsServer::PIN_JOINT_IMPULSE_CLAMP:
			p2pConstraint->m_setting.m_impulseClamp = p_value;
			break;
	}
}

real_t PinJointBullet::get_param(PhysicsServer::PinJointParam p_param) const {
	switch (p_param) {
		case PhysicsServer::PIN_JOINT_BIAS:
			return p2pConstraint->m_setting.m_tau;
		case PhysicsServer::PIN_JOINT_DAMPING:
			return p2pConstraint->m_setting.m_damping;
		case PhysicsServer::PIN_JOINT_IMPULSE_CLAMP:
			return p2pConstraint->m_setting.m_impulseClamp;
		default:
			WARN_DEPRECATED_ONCE();
			return 0;
	}
}

void PinJointBullet::setPivotInA(const Vector3 &p_pos) {
	btVector3 pivot;
	T_TO_B(p_pos, pivot);
	p2pConstraint->setPivotA(pivot);
}

// In the one-body form Bullet reads this pivot as a world position.
void PinJointBullet::setPivotInB(const Vector3 &p_pos) {
	btVector3 pivot;
	T_TO_B(p_pos, pivot);
	p2pConstraint->setPivotB(pivot);
}

Vector3 PinJointBullet::getPivotInA() {
	Vector3 out;
	B_TO_T(p2pConstraint->getPivotInA(), out);
	return out;
}

Vector3 PinJointBullet::getPivotInB() {
	Vector3 out;
	B_TO_T(p2pConstraint->getPivotInB(), out);
	return out;
}
