// A body freed while a joint still links it, on every physics server: the
// joint lets go of it as it goes, so the body left behind moves as a free
// twin does, the steps after reach nothing freed, and the joint frees later
// without a report. Rows: every joint kind of each server, with the jointed
// bodies colliding with each other or not, freeing either body.

#include "modules/bullet/bullet_physics_server.h"
#include "modules/bullet/space_bullet.h"

#include "core/os/memory.h"
#include "core/project_settings.h"
#include "servers/physics/physics_server_sw.h"
#include "servers/physics_2d/physics_2d_server_sw.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

#include <string>

namespace jointed_body_free_test {

// Each test builds a fresh server per row, puts two weightless balls under a joint and a third
// ball far away, then steps, frees one jointed ball and gives the other and the twin the same
// push. Only displacement after the free is compared, so whatever the joint did earlier does not
// count. The joint is freed after that comparison, and one more step runs before the rest is torn
// down. The 3D and 2D halves have parallel helpers because their servers share no interface.
const real_t STEP = 1.0 / 60.0;
// Enough steps for the joint to have taken part in the simulation before its body is freed.
const int STEPS_BEFORE = 3;
// Half a second at this step length: a push of 3 along Y and 1 along Z, about 3.16 a second,
// covers about 1.58 units before any damping, and the 2D push of 180 covers about 90.
const int STEPS_AFTER = 30;

enum Server3D {
	BUILT_IN_3D,
	BULLET_3D,
};

const PhysicsServer::JointType JOINTS_3D[] = { PhysicsServer::JOINT_PIN, PhysicsServer::JOINT_HINGE, PhysicsServer::JOINT_SLIDER,
	PhysicsServer::JOINT_CONE_TWIST, PhysicsServer::JOINT_6DOF };
const Physics2DServer::JointType JOINTS_2D[] = { Physics2DServer::JOINT_PIN, Physics2DServer::JOINT_GROOVE, Physics2DServer::JOINT_DAMPED_SPRING };

// The kind is printed as its enum number, so a failing row reads like "Bullet joint kind N, apart,
// A freed".
std::string row_name(const char *p_server, int p_kind, bool p_collide, bool p_free_a) {
	return std::string(p_server) + " joint kind " + std::to_string(p_kind) + (p_collide ? ", colliding" : ", apart") + (p_free_a ? ", A freed" : ", B freed");
}

// The frames are local to each body. With A at x 0 and B at x 2, both anchors fall on x 1, so the
// joint starts satisfied and has no gap to close.
RID make_joint_3d(PhysicsServer *p_server, PhysicsServer::JointType p_kind, RID p_a, RID p_b) {
	const Transform at_a(Basis(), Vector3(1, 0, 0));
	const Transform at_b(Basis(), Vector3(-1, 0, 0));
	switch (p_kind) {
		case PhysicsServer::JOINT_PIN:
			return p_server->joint_create_pin(p_a, at_a.origin, p_b, at_b.origin);
		case PhysicsServer::JOINT_HINGE:
			return p_server->joint_create_hinge(p_a, at_a, p_b, at_b);
		case PhysicsServer::JOINT_SLIDER:
			return p_server->joint_create_slider(p_a, at_a, p_b, at_b);
		case PhysicsServer::JOINT_CONE_TWIST:
			return p_server->joint_create_cone_twist(p_a, at_a, p_b, at_b);
		case PhysicsServer::JOINT_6DOF:
			return p_server->joint_create_generic_6dof(p_a, at_a, p_b, at_b);
	}
	// Reached only by a kind without a case; the invalid RID then fails the caller's assertion.
	return RID();
}

// Gravity is scaled to 0 so that a ball's motion comes from the push or the joint. The transform
// is set before the space, so the ball enters the space already at its place.
RID ball_3d(PhysicsServer *p_server, RID p_space, RID p_shape, const Vector3 &p_at) {
	const RID body = p_server->body_create(PhysicsServer::BODY_MODE_RIGID);
	p_server->body_add_shape(body, p_shape);
	p_server->body_set_param(body, PhysicsServer::BODY_PARAM_GRAVITY_SCALE, 0);
	p_server->body_set_state(body, PhysicsServer::BODY_STATE_TRANSFORM, Transform(Basis(), p_at));
	p_server->body_set_space(body, p_space);
	return body;
}

Vector3 origin_3d(PhysicsServer *p_server, RID p_body) {
	return Transform(p_server->body_get_state(p_body, PhysicsServer::BODY_STATE_TRANSFORM)).origin;
}

// Both velocities are overwritten, not added to, which wipes out what the joint left in the
// survivor and gives it and the twin the same start. Sleep is cleared so that a ball that had come
// to rest still moves.
void push_3d(PhysicsServer *p_server, RID p_body) {
	p_server->body_set_state(p_body, PhysicsServer::BODY_STATE_LINEAR_VELOCITY, Vector3(0, 3, 1));
	p_server->body_set_state(p_body, PhysicsServer::BODY_STATE_ANGULAR_VELOCITY, Vector3());
	p_server->body_set_state(p_body, PhysicsServer::BODY_STATE_SLEEPING, false);
}

// Two servers, five joint kinds, two collision settings and two choices of freed body make 40
// rows, each with a server of its own so that nothing carries over.
TEST(JointedBodyFree, TheJointLetsGoOfAFreedBodyOnEach3DServer) {
	for (Server3D kind : { BUILT_IN_3D, BULLET_3D }) {
		for (PhysicsServer::JointType joint_kind : JOINTS_3D) {
			for (bool collide : { false, true }) {
				for (bool free_a : { true, false }) {
					const std::string name = row_name(kind == BULLET_3D ? "Bullet" : "built-in 3D", joint_kind, collide, free_a);
					SCOPED_TRACE(name);
					// The casts give both branches one pointer type; the two server classes do not
					// convert to each other, so the conditional would not compile without them.
					PhysicsServer *server = kind == BULLET_3D ? (PhysicsServer *)memnew(BulletPhysicsServer) : (PhysicsServer *)memnew(PhysicsServerSW);
					server->init();
					const RID space = server->space_create();
					server->space_set_active(space, true);
					const RID shape = server->shape_create(PhysicsServer::SHAPE_SPHERE);
					// With radius 0.4 and centres 2 apart, the jointed balls start 1.2 clear of
					// each other, so the collision setting does not bring them into contact at the
					// start.
					server->shape_set_data(shape, 0.4);
					const RID a = ball_3d(server, space, shape, Vector3(0, 0, 0));
					const RID b = ball_3d(server, space, shape, Vector3(2, 0, 0));
					// The survivor's twin, far from the others and linked to nothing.
					const RID twin = ball_3d(server, space, shape, Vector3(0, 0, 50));
					const RID joint = make_joint_3d(server, joint_kind, a, b);
					ASSERT_TRUE(joint.is_valid());
					server->joint_disable_collisions_between_bodies(joint, !collide);
					for (int i = 0; i < STEPS_BEFORE; i++) {
						server->step(STEP);
					}
					const RID survivor = free_a ? b : a;
					if (kind == BULLET_3D && !collide) {
						// Bullet keeps apart only bodies it counts the joint on,
						// and warns of those.
						EXPECT_REPORT(server->free(free_a ? a : b), "A body with a joints is destroyed. Please check the implementation in order to destroy the joint before the body.");
					} else {
						EXPECT_NO_REPORT(server->free(free_a ? a : b));
					}
					// Checked before any further step and while the joint's RID is still unfreed:
					// the constraint must leave the Bullet world with the body, not with the
					// joint.
					if (kind == BULLET_3D) {
						EXPECT_EQ(static_cast<BulletPhysicsServer *>(server)->get_space(space)->get_constraint_count(), 0);
					}
					// Taken after the free and before the push, so drift from the first steps is
					// left out.
					const Vector3 survivor_from = origin_3d(server, survivor);
					const Vector3 twin_from = origin_3d(server, twin);
					push_3d(server, survivor);
					push_3d(server, twin);
					for (int i = 0; i < STEPS_AFTER; i++) {
						server->step(STEP);
					}
					const Vector3 moved = origin_3d(server, survivor) - survivor_from;
					const Vector3 twin_moved = origin_3d(server, twin) - twin_from;
					// Guards the next check: two balls that both stood still would otherwise
					// agree.
					EXPECT_GT(twin_moved.length(), 1);
					EXPECT_LT((moved - twin_moved).length(), 1e-3) << "moved " << moved.y << " against " << twin_moved.y;
					EXPECT_NO_REPORT(server->free(joint));
					server->step(STEP);
					server->free(survivor);
					server->free(twin);
					server->free(shape);
					server->free(space);
					server->finish();
					memdelete(server);
				}
			}
		}
	}
}

// These coordinates match the balls' places in the space, not offsets from each ball: x 0 and 100
// are the centres of A and B, and the pin sits midway at 50.
RID make_joint_2d(Physics2DServer *p_server, Physics2DServer::JointType p_kind, RID p_a, RID p_b) {
	switch (p_kind) {
		case Physics2DServer::JOINT_PIN:
			return p_server->pin_joint_create(Vector2(50, 0), p_a, p_b);
		case Physics2DServer::JOINT_GROOVE:
			return p_server->groove_joint_create(Vector2(0, -20), Vector2(0, 20), Vector2(100, 0), p_a, p_b);
		case Physics2DServer::JOINT_DAMPED_SPRING:
			return p_server->damped_spring_joint_create(Vector2(0, 0), Vector2(100, 0), p_a, p_b);
	}
	return RID();
}

RID ball_2d(Physics2DServer *p_server, RID p_space, RID p_shape, const Vector2 &p_at) {
	const RID body = p_server->body_create();
	p_server->body_set_mode(body, Physics2DServer::BODY_MODE_RIGID);
	p_server->body_add_shape(body, p_shape);
	p_server->body_set_param(body, Physics2DServer::BODY_PARAM_GRAVITY_SCALE, 0);
	p_server->body_set_state(body, Physics2DServer::BODY_STATE_TRANSFORM, Transform2D(0, p_at));
	p_server->body_set_space(body, p_space);
	return body;
}

Vector2 origin_2d(Physics2DServer *p_server, RID p_body) {
	return Transform2D(p_server->body_get_state(p_body, Physics2DServer::BODY_STATE_TRANSFORM)).get_origin();
}

void push_2d(Physics2DServer *p_server, RID p_body) {
	p_server->body_set_state(p_body, Physics2DServer::BODY_STATE_LINEAR_VELOCITY, Vector2(0, 180));
	p_server->body_set_state(p_body, Physics2DServer::BODY_STATE_ANGULAR_VELOCITY, 0);
	p_server->body_set_state(p_body, Physics2DServer::BODY_STATE_SLEEPING, false);
}

TEST(JointedBodyFree, TheJointLetsGoOfAFreedBodyOnThe2DServer) {
	// Made only when no settings object exists yet, and kept for all the rows; null means that one
	// was already there and is not this test's to delete.
	ProjectSettings *own_settings = ProjectSettings::get_singleton() ? nullptr : memnew(ProjectSettings);
	for (Physics2DServer::JointType joint_kind : JOINTS_2D) {
		for (bool collide : { false, true }) {
			for (bool free_a : { true, false }) {
				SCOPED_TRACE(row_name("2D", joint_kind, collide, free_a));
				Physics2DServerSW *server = memnew(Physics2DServerSW);
				server->init();
				const RID space = server->space_create();
				server->space_set_active(space, true);
				const RID shape = server->circle_shape_create();
				server->shape_set_data(shape, 20);
				const RID a = ball_2d(server, space, shape, Vector2(0, 0));
				const RID b = ball_2d(server, space, shape, Vector2(100, 0));
				// The push goes along Y towards the twin, but the survivor covers only about 90 of
				// the 1000 between them while the twin moves on equally, so they cannot touch.
				const RID twin = ball_2d(server, space, shape, Vector2(0, 1000));
				const RID joint = make_joint_2d(server, joint_kind, a, b);
				ASSERT_TRUE(joint.is_valid());
				server->joint_disable_collisions_between_bodies(joint, !collide);
				for (int i = 0; i < STEPS_BEFORE; i++) {
					server->step(STEP);
				}
				const RID survivor = free_a ? b : a;
				// Unlike Bullet, this server must stay silent in both collision settings.
				EXPECT_NO_REPORT(server->free(free_a ? a : b));
				const Vector2 survivor_from = origin_2d(server, survivor);
				const Vector2 twin_from = origin_2d(server, twin);
				push_2d(server, survivor);
				push_2d(server, twin);
				for (int i = 0; i < STEPS_AFTER; i++) {
					server->step(STEP);
				}
				const Vector2 moved = origin_2d(server, survivor) - survivor_from;
				const Vector2 twin_moved = origin_2d(server, twin) - twin_from;
				EXPECT_GT(twin_moved.length(), 10);
				EXPECT_LT((moved - twin_moved).length(), 1e-2) << "moved " << moved.y << " against " << twin_moved.y;
				EXPECT_NO_REPORT(server->free(joint));
				server->step(STEP);
				server->free(survivor);
				server->free(twin);
				server->free(shape);
				server->free(space);
				server->finish();
				memdelete(server);
			}
		}
	}
	if (own_settings) {
		memdelete(own_settings);
	}
}

} // namespace jointed_body_free_test
