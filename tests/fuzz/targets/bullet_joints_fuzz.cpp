// Joints of every kind between bodies of the Bullet server made from a byte
// stream: frames, points and axes that are degenerate, huge or NaN, then
// parameters and flags with any number (valid or not) and any value,
// collisions between the bodies switched, and bodies, joints or the space
// freed in any order while the space steps 10 times. Nothing may crash,
// hang or reach a freed object.
//
// Layout: two body modes, scales and places; a joint kind and its points or
// frames; then up to 24 operations of an operation byte and its values.
#include "fuzz_target.h"

#include "bullet_fuzz_input.h"
#include "core/os/memory.h"
#include "modules/bullet/bullet_physics_server.h"

namespace {

constexpr int BULLET_JOINT_FUZZ_STEPS = 10;
constexpr int BULLET_JOINT_FUZZ_OPERATIONS = 24;

RID bullet_joint_fuzz_create(PhysicsServer *p_server, BulletFuzzInput &p_in, RID p_a, RID p_b) {
	switch (p_in.byte() % 6) {
		case 0: {
			const Vector3 a = p_in.vector();
			return p_server->joint_create_pin(p_a, a, p_b, p_in.vector());
		}
		case 1: {
			const Transform a = p_in.transform();
			return p_server->joint_create_hinge(p_a, a, p_b, p_in.transform());
		}
		case 2: {
			const Vector3 pa = p_in.vector();
			const Vector3 aa = p_in.vector();
			const Vector3 pb = p_in.vector();
			return p_server->joint_create_hinge_simple(p_a, pa, aa, p_b, pb, p_in.vector());
		}
		case 3: {
			const Transform a = p_in.transform();
			return p_server->joint_create_slider(p_a, a, p_b, p_in.transform());
		}
		case 4: {
			const Transform a = p_in.transform();
			return p_server->joint_create_cone_twist(p_a, a, p_b, p_in.transform());
		}
		default: {
			const Transform a = p_in.transform();
			return p_server->joint_create_generic_6dof(p_a, a, p_b, p_in.transform());
		}
	}
}

} // namespace

TANDU_FUZZ_TARGET(bullet_joints) {
	BulletFuzzInput in{ data, size };
	BulletPhysicsServer *server = memnew(BulletPhysicsServer);
	PhysicsServer *ps = server;
	server->init();

	RID space = server->space_create();
	server->space_set_active(space, true);
	const RID ball = server->shape_create(PhysicsServer::SHAPE_SPHERE);
	server->shape_set_data(ball, 0.25);
	RID bodies[2];
	for (RID &b : bodies) {
		b = ps->body_create(PhysicsServer::BodyMode(in.byte() % 4));
		ps->body_add_shape(b, ball);
		Transform t = in.transform();
		server->body_set_state(b, PhysicsServer::BODY_STATE_TRANSFORM, t);
		if (in.byte() % 4) {
			server->body_set_space(b, space);
		}
	}
	// Body B is the world, the other body, or body A again.
	const uint8_t pick = in.byte() % 3;
	RID joint = bullet_joint_fuzz_create(ps, in, bodies[0], pick == 0 ? RID() : bodies[pick - 1]);

	for (int i = 0; i < BULLET_JOINT_FUZZ_OPERATIONS && in.pos < in.size; i++) {
		const uint8_t op = in.byte();
		const int param = in.byte() % 26;
		const Vector3::Axis axis = Vector3::Axis(in.byte() % 4);
		const real_t value = in.number();
		switch (op % 12) {
			case 0: server->pin_joint_set_param(joint, PhysicsServer::PinJointParam(param), value); break;
			case 1: server->hinge_joint_set_param(joint, PhysicsServer::HingeJointParam(param), value); break;
			case 2: server->hinge_joint_set_flag(joint, PhysicsServer::HingeJointFlag(param % 3), value > 0); break;
			case 3: server->slider_joint_set_param(joint, PhysicsServer::SliderJointParam(param), value); break;
			case 4: server->cone_twist_joint_set_param(joint, PhysicsServer::ConeTwistJointParam(param), value); break;
			case 5: server->generic_6dof_joint_set_param(joint, axis, PhysicsServer::G6DOFJointAxisParam(param), value); break;
			case 6: server->generic_6dof_joint_set_flag(joint, axis, PhysicsServer::G6DOFJointAxisFlag(param % 8), value > 0); break;
			case 7: server->generic_6dof_joint_set_precision(joint, int(param) - 5); break;
			case 8: server->joint_disable_collisions_between_bodies(joint, value > 0); break;
			case 9: server->pin_joint_set_local_a(joint, in.vector()); break;
			case 10: {
				// Something goes first: a body, the space or the joint.
				const int which = param % 4;
				if (which < 2 && bodies[which].is_valid()) {
					server->free(bodies[which]);
					bodies[which] = RID();
				} else if (which == 2 && space.is_valid()) {
					server->free(space);
					space = RID();
				} else if (joint.is_valid()) {
					server->free(joint);
					joint = RID();
				}
			} break;
			default:
				// Read everything back.
				server->joint_get_type(joint);
				server->hinge_joint_get_param(joint, PhysicsServer::HingeJointParam(param));
				server->slider_joint_get_param(joint, PhysicsServer::SliderJointParam(param));
				server->cone_twist_joint_get_param(joint, PhysicsServer::ConeTwistJointParam(param));
				server->generic_6dof_joint_get_param(joint, axis, PhysicsServer::G6DOFJointAxisParam(param));
				server->generic_6dof_joint_get_flag(joint, axis, PhysicsServer::G6DOFJointAxisFlag(param % 8));
				server->pin_joint_get_local_b(joint);
				break;
		}
		server->step(1.0 / 60.0);
	}
	for (int i = 0; i < BULLET_JOINT_FUZZ_STEPS; i++) {
		server->step(1.0 / 60.0);
	}

	if (joint.is_valid()) {
		server->free(joint);
	}
	for (RID b : bodies) {
		if (b.is_valid()) {
			server->free(b);
		}
	}
	if (space.is_valid()) {
		server->free(space);
	}
	server->free(ball);
	server->finish();
	memdelete(server);
	return 0;
}
