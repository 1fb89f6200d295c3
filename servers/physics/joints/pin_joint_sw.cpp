/*
 * Holds a point of one body on a point of the other while leaving rotation free. setup() builds
 * one row per world axis, and solve() uses their denominators to turn the gap and the relative
 * velocity into equal and opposite impulses, so it depends on setup() having run.
 */
#include "servers/physics/joints/pin_joint_sw.h"

#include "servers/physics/body_sw.h"

bool PinJointSW::setup(real_t p_step) {
	if (!is_attached()) {
		return false;
	}
	BodySW *a = _arr[0];
	BodySW *b = _arr[1];
	applied_impulse = 0;

	Vector3 normal(0, 0, 0);
	for (int i = 0; i < 3; i++) {
		// One vector serves as x, y and z axis in turn, which works because its component is
		// cleared again at the end of each pass.
		normal[i] = 1;
		jac[i] = JacobianEntrySW(
				a->get_principal_inertia_axes().transposed(),
				b->get_principal_inertia_axes().transposed(),
				a->get_transform().xform(local_a) - a->get_transform().origin - a->get_center_of_mass(),
				b->get_transform().xform(local_b) - b->get_transform().origin - b->get_center_of_mass(),
				normal,
				a->get_inv_inertia(),
				a->get_inv_mass(),
				b->get_inv_inertia(),
				b->get_inv_mass());
		normal[i] = 0;
	}
	return true;
}

void PinJointSW::solve(real_t p_step) {
	if (!is_attached()) {
		return;
	}
	BodySW *a = _arr[0];
	BodySW *b = _arr[1];

	const Vector3 world_a = a->get_transform().xform(local_a);
	const Vector3 world_b = b->get_transform().xform(local_b);
	const Vector3 rel_a = world_a - a->get_transform().origin;
	const Vector3 rel_b = world_b - b->get_transform().origin;
	const real_t inv_step = 1.0 / p_step;

	Vector3 normal(0, 0, 0);
	for (int i = 0; i < 3; i++) {
		normal[i] = 1;
		if (jac[i].is_usable()) {
			const real_t inv_diag = 1 / jac[i].get_diagonal();

			// Read again for each axis, so that a row sees the velocities left by the rows before
			// it.
			const Vector3 vel_a = a->get_velocity_in_local_point(rel_a);
			const Vector3 vel_b = b->get_velocity_in_local_point(rel_b);
			const Vector3 vel = vel_a - vel_b;
			const real_t rel_vel = normal.dot(vel);

			const real_t depth = -(world_a - world_b).dot(normal);
			// With a gap of 0.1, bias 0.3 and a step of 1/60, the first term asks for a speed of
			// 1.8.
			real_t impulse = depth * bias * inv_step * inv_diag - damping * rel_vel * inv_diag;

			// A clamp of zero or less means no cap.
			if (impulse_clamp > 0) {
				if (impulse < -impulse_clamp) {
					impulse = -impulse_clamp;
				}
				if (impulse > impulse_clamp) {
					impulse = impulse_clamp;
				}
			}

			// A signed sum over the axes and over the solve() calls since setup().
			applied_impulse += impulse;
			const Vector3 j = normal * impulse;
			a->apply_impulse(rel_a, j);
			b->apply_impulse(rel_b, -j);
		}
		// Outside the usability test, since a skipped row must clear its component too.
		normal[i] = 0;
	}
}

void PinJointSW::set_param(PhysicsServer::PinJointParam p_param, real_t p_value) {
	switch (p_param) {
		case PhysicsServer::PIN_JOINT_BIAS:
			bias = p_value;
			break;
		case PhysicsServer::PIN_JOINT_DAMPING:
			damping = p_value;
			break;
		case PhysicsServer::PIN_JOINT_IMPULSE_CLAMP:
			impulse_clamp = p_value;
			break;
	}
}

real_t PinJointSW::get_param(PhysicsServer::PinJointParam p_param) const {
	switch (p_param) {
		case PhysicsServer::PIN_JOINT_BIAS:
			return bias;
		case PhysicsServer::PIN_JOINT_DAMPING:
			return damping;
		case PhysicsServer::PIN_JOINT_IMPULSE_CLAMP:
			return impulse_clamp;
	}
	return 0;
}

// Both positions are in the local space of their own body.
PinJointSW::PinJointSW(BodySW *p_body_a, const Vector3 &p_pos_a, BodySW *p_body_b, const Vector3 &p_pos_b) :
		JointSW(p_body_a, p_body_b) {
	local_a = p_pos_a;
	local_b = p_pos_b;
}
