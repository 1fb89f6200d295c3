/*
 * Drives a Bullet spring constraint with six separately controlled axes, built between two bodies
 * or between one body and the world. Limits given through set_param() are kept in this object and
 * reach Bullet through set_flag(), which either applies them or frees the axis. Motor and spring
 * values skip that step and live only in Bullet's limit motors, where get_param() reads them back.
 * The switches are kept here as well as in Bullet, because set_param() needs the current one to
 * apply a changed limit.
 */
#include "modules/bullet/generic_6dof_joint_bullet.h"

#include "modules/bullet/bullet_types_converter.h"
#include "modules/bullet/rigid_body_bullet.h"

#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>

Generic6DOFJointBullet::Generic6DOFJointBullet(RigidBodyBullet *p_body_a, RigidBodyBullet *p_body_b, const Transform &p_frame_a, const Transform &p_frame_b) {
	for (int i = 0; i < 2; i++) {
		limits_lower[i] = Vector3();
		limits_upper[i] = Vector3();
	}
	// A bool array member has no initial value of its own, and set_param() reads these flags
	// before any set_flag() call need have happened.
	for (int axis = 0; axis < 3; axis++) {
		for (int flag = 0; flag < 6; flag++) {
			flags[axis][flag] = false;
		}
	}
	const btTransform frame_a = frame_to_bullet(p_frame_a, p_body_a->get_body_scale());
	if (p_body_b) {
		const btTransform frame_b = frame_to_bullet(p_frame_b, p_body_b->get_body_scale());
		sixDOFConstraint = new btGeneric6DofSpring2Constraint(*p_body_a->get_bt_rigid_body(), *p_body_b->get_bt_rigid_body(), frame_a, frame_b, RO_XYZ);
	} else {
		// With a single body, Bullet takes that body as its B side and the fixed world as A.
		// getFrameOffsetB() then gives the frame built from p_frame_a, and getFrameOffsetA() its
		// place in the world at construction.
		sixDOFConstraint = new btGeneric6DofSpring2Constraint(*p_body_a->get_bt_rigid_body(), frame_a, RO_XYZ);
	}
	setup(sixDOFConstraint);
}

Generic6DOFJointBullet::~Generic6DOFJointBullet() {}

// Gives the frame as Bullet holds it, not as it was passed in: the constructor has already worked
// the body's scale into the origin and dropped it from the basis.
Transform Generic6DOFJointBullet::getFrameOffsetA() const {
	Transform out;
	B_TO_T(sixDOFConstraint->getFrameOffsetA(), out);
	return out;
}

Transform Generic6DOFJointBullet::getFrameOffsetB() const {
	Transform out;
	B_TO_T(sixDOFConstraint->getFrameOffsetB(), out);
	return out;
}

// Sets all three axes straight on the constraint, whatever their flags. limits_lower, which
// get_param() and set_flag() go by, is not touched.
void Generic6DOFJointBullet::set_linear_lower_limit(const Vector3 &p_limit) {
	btVector3 limit;
	T_TO_B(p_limit, limit);
	sixDOFConstraint->setLinearLowerLimit(limit);
}

void Generic6DOFJointBullet::set_linear_upper_limit(const Vector3 &p_limit) {
	btVector3 limit;
	T_TO_B(p_limit, limit);
	sixDOFConstraint->setLinearUpperLimit(limit);
}

void Generic6DOFJointBullet::set_angular_lower_limit(const Vector3 &p_limit) {
	btVector3 limit;
	T_TO_B(p_limit, limit);
	// Wraps each angle, in radians, into -pi..pi: 4.71 becomes about -1.57. The two ends are
	// wrapped separately, so a range of 0 to 4.71 ends up with its upper limit below its lower
	// one, which Bullet treats as a free axis.
	sixDOFConstraint->setAngularLowerLimit(btVector3(btNormalizeAngle(limit.x()), btNormalizeAngle(limit.y()), btNormalizeAngle(limit.z())));
}

void Generic6DOFJointBullet::set_angular_upper_limit(const Vector3 &p_limit) {
	btVector3 limit;
	T_TO_B(p_limit, limit);
	sixDOFConstraint->setAngularUpperLimit(btVector3(btNormalizeAngle(limit.x()), btNormalizeAngle(limit.y()), btNormalizeAngle(limit.z())));
}

void Generic6DOFJointBullet::set_param(Vector3::Axis p_axis, PhysicsServer::G6DOFJointAxisParam p_param, real_t p_value) {
	FAIL_INDEX(p_axis, 3);
	// The linear motor is one object holding a value per axis, while each angular axis has a motor
	// object of its own. That is why the linear cases below index by axis and the angular ones do
	// not.
	btTranslationalLimitMotor2 *lin = sixDOFConstraint->getTranslationalLimitMotor();
	btRotationalLimitMotor2 *rot = sixDOFConstraint->getRotationalLimitMotor(p_axis);
	switch (p_param) {
		case PhysicsServer::G6DOF_JOINT_LINEAR_LOWER_LIMIT:
			limits_lower[0][p_axis] = p_value;
			// Setting the flag to the value it already has pushes the new limit to Bullet without
			// switching anything. While the flag is off, a lower limit of -2 is only stored and
			// Bullet gets the free range 0 to -1; turning the flag on later applies the -2.
			set_flag(p_axis, PhysicsServer::G6DOF_JOINT_FLAG_ENABLE_LINEAR_LIMIT, flags[p_axis][PhysicsServer::G6DOF_JOINT_FLAG_ENABLE_LINEAR_LIMIT]);
			break;
		case PhysicsServer::G6DOF_JOINT_LINEAR_UPPER_LIMIT:
			limits_upper[0][p_axis] = p_value;
			set_flag(p_axis, PhysicsServer::G6DOF_JOINT_FLAG_ENABLE_LINEAR_LIMIT, flags[p_axis][PhysicsServer::G6DOF_JOINT_FLAG_ENABLE_LINEAR_LIMIT]);
			break;
		case PhysicsServer::G6DOF_JOINT_LINEAR_MOTOR_TARGET_VELOCITY:
			// Target velocity and force limit have no effect until the axis's motor flag is on,
			// and the same goes for the spring values and the spring flag. They can be set in
			// either order.
			lin->m_targetVelocity[p_axis] = p_value;
			break;
		case PhysicsServer::G6DOF_JOINT_LINEAR_MOTOR_FORCE_LIMIT:
			lin->m_maxMotorForce[p_axis] = p_value;
			break;
		case PhysicsServer::G6DOF_JOINT_LINEAR_SPRING_STIFFNESS:
			lin->m_springStiffness[p_axis] = p_value;
			break;
		case PhysicsServer::G6DOF_JOINT_LINEAR_SPRING_DAMPING:
			lin->m_springDamping[p_axis] = p_value;
			break;
		case PhysicsServer::G6DOF_JOINT_LINEAR_SPRING_EQUILIBRIUM_POINT:
			lin->m_equilibriumPoint[p_axis] = p_value;
			break;
		case PhysicsServer::G6DOF_JOINT_ANGULAR_LOWER_LIMIT:
			limits_lower[1][p_axis] = p_value;
			// Goes through the angular flag in the same way. The stored limit stays as given, and
			// only Bullet's copy is wrapped.
			set_flag(p_axis, PhysicsServer::G6DOF_JOINT_FLAG_ENABLE_ANGULAR_LIMIT, flags[p_axis][PhysicsServer::G6DOF_JOINT_FLAG_ENABLE_ANGULAR_LIMIT]);
			break;
		case PhysicsServer::G6DOF_JOINT_ANGULAR_UPPER_LIMIT:
			limits_upper[1][p_axis] = p_value;
			set_flag(p_axis, PhysicsServer::G6DOF_JOINT_FLAG_ENABLE_ANGULAR_LIMIT, flags[p_axis][PhysicsServer::G6DOF_JOINT_FLAG_ENABLE_ANGULAR_LIMIT]);
			break;
		case PhysicsServer::G6DOF_JOINT_ANGULAR_RESTITUTION:
			rot->m_bounce = p_value;
			break;
		case PhysicsServer::G6DOF_JOINT_ANGULAR_ERP:
			rot->m_stopERP = p_value;
			break;
		case PhysicsServer::G6DOF_JOINT_ANGULAR_MOTOR_TARGET_VELOCITY:
			rot->m_targetVelocity = p_value;
			break;
		case PhysicsServer::G6DOF_JOINT_ANGULAR_MOTOR_FORCE_LIMIT:
			rot->m_maxMotorForce = p_value;
			break;
		case PhysicsServer::G6DOF_JOINT_ANGULAR_SPRING_STIFFNESS:
			rot->m_springStiffness = p_value;
			break;
		case PhysicsServer::G6DOF_JOINT_ANGULAR_SPRING_DAMPING:
			rot->m_springDamping = p_value;
			break;
		case PhysicsServer::G6DOF_JOINT_ANGULAR_SPRING_EQUILIBRIUM_POINT:
			rot->m_equilibriumPoint = p_value;
			break;
		default:
			WARN_DEPRECATED_ONCE();
	}
}

real_t Generic6DOFJointBullet::get_param(Vector3::Axis p_axis, PhysicsServer::G6DOFJointAxisParam p_param) const {
	FAIL_INDEX_V(p_axis, 3, 0.);
	const btTranslationalLimitMotor2 *lin = sixDOFConstraint->getTranslationalLimitMotor();
	const btRotationalLimitMotor2 *rot = sixDOFConstraint->getRotationalLimitMotor(p_axis);
	switch (p_param) {
		// Limits come from the kept copies, so they read back exactly as given to set_param(),
		// even while the limit is off or when Bullet has wrapped the angle. An angular limit of
		// 4.71 reads as 4.71 here, though the constraint works with about -1.57.
		case PhysicsServer::G6DOF_JOINT_LINEAR_LOWER_LIMIT:
			return limits_lower[0][p_axis];
		case PhysicsServer::G6DOF_JOINT_LINEAR_UPPER_LIMIT:
			return limits_upper[0][p_axis];
		case PhysicsServer::G6DOF_JOINT_LINEAR_MOTOR_TARGET_VELOCITY:
			return lin->m_targetVelocity[p_axis];
		case PhysicsServer::G6DOF_JOINT_LINEAR_MOTOR_FORCE_LIMIT:
			return lin->m_maxMotorForce[p_axis];
		case PhysicsServer::G6DOF_JOINT_LINEAR_SPRING_STIFFNESS:
			return lin->m_springStiffness[p_axis];
		case PhysicsServer::G6DOF_JOINT_LINEAR_SPRING_DAMPING:
			return lin->m_springDamping[p_axis];
		case PhysicsServer::G6DOF_JOINT_LINEAR_SPRING_EQUILIBRIUM_POINT:
			return lin->m_equilibriumPoint[p_axis];
		case PhysicsServer::G6DOF_JOINT_ANGULAR_LOWER_LIMIT:
			return limits_lower[1][p_axis];
		case PhysicsServer::G6DOF_JOINT_ANGULAR_UPPER_LIMIT:
			return limits_upper[1][p_axis];
		case PhysicsServer::G6DOF_JOINT_ANGULAR_RESTITUTION:
			return rot->m_bounce;
		case PhysicsServer::G6DOF_JOINT_ANGULAR_ERP:
			return rot->m_stopERP;
		case PhysicsServer::G6DOF_JOINT_ANGULAR_MOTOR_TARGET_VELOCITY:
			return rot->m_targetVelocity;
		case PhysicsServer::G6DOF_JOINT_ANGULAR_MOTOR_FORCE_LIMIT:
			return rot->m_maxMotorForce;
		case PhysicsServer::G6DOF_JOINT_ANGULAR_SPRING_STIFFNESS:
			return rot->m_springStiffness;
		case PhysicsServer::G6DOF_JOINT_ANGULAR_SPRING_DAMPING:
			return rot->m_springDamping;
		case PhysicsServer::G6DOF_JOINT_ANGULAR_SPRING_EQUILIBRIUM_POINT:
			return rot->m_equilibriumPoint;
		default:
			WARN_DEPRECATED_ONCE();
			return 0;
	}
}

void Generic6DOFJointBullet::set_flag(Vector3::Axis p_axis, PhysicsServer::G6DOFJointAxisFlag p_flag, bool p_value) {
	FAIL_INDEX(p_axis, 3);
	// The bound is the width of the flags table; a value outside it would write past the row.
	if (int(p_flag) < 0 || int(p_flag) >= 6) {
		WARN_DEPRECATED_ONCE();
		return;
	}
	// Recorded before the switch, so that later set_param() calls apply limits by the new state.
	flags[p_axis][p_flag] = p_value;
	btTranslationalLimitMotor2 *lin = sixDOFConstraint->getTranslationalLimitMotor();
	btRotationalLimitMotor2 *rot = sixDOFConstraint->getRotationalLimitMotor(p_axis);
	switch (p_flag) {
		case PhysicsServer::G6DOF_JOINT_FLAG_ENABLE_LINEAR_LIMIT:
			// An upper limit below the lower one leaves the axis free.
			if (p_value) {
				// Limits that were never given are zero, so turning the flag on first locks the
				// axis at 0 until a limit is set.
				sixDOFConstraint->setLimit(p_axis, limits_lower[0][p_axis], limits_upper[0][p_axis]);
			} else {
				sixDOFConstraint->setLimit(p_axis, 0, -1);
			}
			break;
		case PhysicsServer::G6DOF_JOINT_FLAG_ENABLE_ANGULAR_LIMIT:
			// Bullet normalises angular limits into -pi..pi.
			if (p_value) {
				// Bullet numbers the linear axes 0 to 2 and the angular ones 3 to 5, so angular Y
				// is 1 + 3 = 4.
				sixDOFConstraint->setLimit(p_axis + 3, limits_lower[1][p_axis], limits_upper[1][p_axis]);
			} else {
				sixDOFConstraint->setLimit(p_axis + 3, 0, -1);
			}
			break;
		case PhysicsServer::G6DOF_JOINT_FLAG_ENABLE_ANGULAR_SPRING:
			rot->m_enableSpring = p_value;
			break;
		case PhysicsServer::G6DOF_JOINT_FLAG_ENABLE_LINEAR_SPRING:
			lin->m_enableSpring[p_axis] = p_value;
			break;
		case PhysicsServer::G6DOF_JOINT_FLAG_ENABLE_MOTOR:
			rot->m_enableMotor = p_value;
			break;
		case PhysicsServer::G6DOF_JOINT_FLAG_ENABLE_LINEAR_MOTOR:
			lin->m_enableMotor[p_axis] = p_value;
			break;
	}
}

// Answers from the kept switches, not from Bullet: it is false for a flag that was never set,
// whatever the constraint started with. An unknown flag is also false, without a report.
bool Generic6DOFJointBullet::get_flag(Vector3::Axis p_axis, PhysicsServer::G6DOFJointAxisFlag p_flag) const {
	FAIL_INDEX_V(p_axis, 3, false);
	if (int(p_flag) < 0 || int(p_flag) >= 6) {
		return false;
	}
	return flags[p_axis][p_flag];
}

void Generic6DOFJointBullet::set_precision(int p_precision) {
	if (p_precision > MAX_PRECISION) {
		REPORT_WARNING(vformat("6DOF joint precision %d is above %d; %d is used.", p_precision, MAX_PRECISION, MAX_PRECISION));
		p_precision = MAX_PRECISION;
	}
	// The floor of 1 matters because Bullet reads -1 as no override. Thus 0 and -5 both give 1,
	// and 100000 gives 99999 after the warning.
	sixDOFConstraint->setOverrideNumSolverIterations(MAX(1, p_precision));
}

int Generic6DOFJointBullet::get_precision() const {
	// Gives -1, Bullet's mark for no override, until set_precision() is called.
	return sixDOFConstraint->getOverrideNumSolverIterations();
}

// One running motor on any linear or angular axis is enough. Only the switch counts: a motor with
// a target velocity of 0 still keeps the bodies awake, and springs do not.
bool Generic6DOFJointBullet::keeps_bodies_awake() const {
	const btTranslationalLimitMotor2 *lin = sixDOFConstraint->getTranslationalLimitMotor();
	for (int i = 0; i < 3; i++) {
		if (lin->m_enableMotor[i] || sixDOFConstraint->getRotationalLimitMotor(i)->m_enableMotor) {
			return true;
		}
	}
	return false;
}
