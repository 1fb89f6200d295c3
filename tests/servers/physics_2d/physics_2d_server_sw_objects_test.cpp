/*
 * Drives the physics server through its handles and checks how areas, bodies and joints answer
 * valid calls, refused calls and the freeing of things still in use. Each test gets a new server
 * with one active space, where gravity is 98 along positive y and damping is zero, so that motion
 * can be worked out by hand. Tests make bodies with box_body and advance time with frame, which
 * delivers the callbacks of the previous step before it takes the next one. IntegrationReceiver
 * lets a test run its own code inside that delivery. Where handles do not show enough, the tests
 * look at the server's own body, joint and space objects.
 */
#include "servers/physics_2d/physics_2d_server_sw.h"

#include "core/class_db.h"
#include "core/method_bind.h"
#include "core/os/memory.h"
#include "core/project_settings.h"
#include "servers/physics_2d/body_2d_sw.h"
#include "servers/physics_2d/joints_2d_sw.h"
#include "servers/physics_2d/space_2d_sw.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace physics_2d_server_sw_objects_test {

typedef Physics2DServer PS;

// Runs the test's function when a body's force-integration callback calls it.
class IntegrationReceiver : public Object {
	TDCLASS(IntegrationReceiver, Object);

protected:
	// Registers the method under the name that the tests pass to
	// body_set_force_integration_callback, so it can be called by that name.
	static void _bind_methods() { ClassDB::bind_method("_integrate", &IntegrationReceiver::_integrate); }

public:
	// May stay empty, in which case a call is just counted. The tests' functions capture locals by
	// reference, so they must not run after the test body has ended.
	std::function<void(Object *)> on_call;
	int calls = 0;
	void _integrate(Object *p_state) {
		calls++;
		if (on_call) {
			on_call(p_state);
		}
	}
};

// The test framework makes a new fixture object for each test, so handles from one test mean
// nothing in another. The members server and ps point to the same object, which is deleted once,
// through server.
class Physics2DServerSWObjects : public ::testing::Test {
protected:
	ProjectSettings *own_settings = nullptr;
	Physics2DServerSW *server = nullptr;
	PS *ps = nullptr;
	RID space;

	void SetUp() override {
		// Settings are made here just when none exist yet, and own_settings stays null otherwise,
		// so TearDown deletes only what this fixture created. They exist before the server is made
		// and outlive it.
		own_settings = ProjectSettings::get_singleton() ? nullptr : memnew(ProjectSettings);
		server = memnew(Physics2DServerSW);
		ps = server;
		server->init();
		space = ps->space_create();
		ps->space_set_active(space, true);
		// The space handle also stands for the space's default area, which is how its gravity and
		// damping are set.
		ps->area_set_param(space, PS::AREA_PARAM_GRAVITY, 98);
		ps->area_set_param(space, PS::AREA_PARAM_GRAVITY_VECTOR, Vector2(0, 1));
		ps->area_set_param(space, PS::AREA_PARAM_LINEAR_DAMP, 0);
		ps->area_set_param(space, PS::AREA_PARAM_ANGULAR_DAMP, 0);
	}
	void TearDown() override {
		server->finish();
		memdelete(server);
		if (own_settings) {
			memdelete(own_settings);
		}
	}

	// Gives each body a shape of its own and places it before it enters the space. With p_in_space
	// false the body belongs to no space, which the direct state and detaching tests need. The
	// shape's handle is not returned.
	RID box_body(const Vector2 &p_at, PS::BodyMode p_mode = PS::BODY_MODE_RIGID, bool p_in_space = true) {
		const RID shape = ps->rectangle_shape_create();
		ps->shape_set_data(shape, Vector2(5, 5));
		const RID body = ps->body_create();
		ps->body_set_mode(body, p_mode);
		ps->body_add_shape(body, shape);
		ps->body_set_state(body, PS::BODY_STATE_TRANSFORM, Transform2D(0, p_at));
		if (p_in_space) {
			ps->body_set_space(body, space);
		}
		return body;
	}

	// The step comes last, so a callback it queues runs in the flush of the next frame. A test
	// that waits for one callback therefore needs two frames.
	void frame(float p_step = 1.0f / 60.0f) {
		ps->sync();
		ps->flush_queries();
		ps->end_sync();
		ps->step(p_step);
	}
};

TEST_F(Physics2DServerSWObjects, HandlesOfNoAreaBodyOrJointAreRefused) {
	const RID shape = ps->circle_shape_create();
	struct Case {
		const char *report;
		std::function<void(RID)> call;
	};
	// Each row pairs the expected report with a call that also checks the fallback value. Some
	// fallbacks look like real answers, such as JOINT_PIN or true, so a caller cannot detect a
	// refused handle from the value alone.
	const Case cases[] = {
		{ "Condition ' !area ' is true.", [&](RID r) { ps->area_set_transform(r, Transform2D()); } },
		{ "Condition ' !area ' is true. returned: RID()", [&](RID r) { EXPECT_FALSE(ps->area_get_space(r).is_valid()); } },
		{ "Condition ' !area ' is true. returned: -1", [&](RID r) { EXPECT_EQ(ps->area_get_shape_count(r), -1); } },
		{ "Condition ' !area ' is true. returned: AREA_SPACE_OVERRIDE_DISABLED", [&](RID r) { EXPECT_EQ(ps->area_get_space_override_mode(r), PS::AREA_SPACE_OVERRIDE_DISABLED); } },
		{ "Condition ' !area ' is true. returned: Transform2D()", [&](RID r) { EXPECT_EQ(ps->area_get_transform(r), Transform2D()); } },
		{ "Condition ' !body ' is true.", [&](RID r) { ps->body_set_param(r, PS::BODY_PARAM_MASS, 2); } },
		{ "Condition ' !body ' is true. returned: -1", [&](RID r) { EXPECT_EQ(ps->body_get_shape_count(r), -1); } },
		{ "Condition ' !body ' is true. returned: -1", [&](RID r) { EXPECT_EQ(ps->body_get_max_contacts_reported(r), -1); } },
		{ "Condition ' !body ' is true. returned: BODY_MODE_STATIC", [&](RID r) { EXPECT_EQ(ps->body_get_mode(r), PS::BODY_MODE_STATIC); } },
		{ "Condition ' !body ' is true. returned: Vector2()", [&](RID r) { EXPECT_EQ(ps->body_get_applied_force(r), Vector2()); } },
		{ "Condition ' !body ' is true. returned: Variant()", [&](RID r) { EXPECT_EQ(ps->body_get_state(r, PS::BODY_STATE_TRANSFORM), Variant()); } },
		{ "Condition ' !body ' is true. returned: false", [&](RID r) { EXPECT_FALSE(ps->body_test_motion(r, Transform2D(), Vector2(1, 0), false)); } },
		{ "Condition ' !joint ' is true. returned: -1", [&](RID r) { EXPECT_EQ(ps->joint_get_param(r, PS::JOINT_PARAM_BIAS), -1); } },
		{ "Condition ' !joint ' is true. returned: true", [&](RID r) { EXPECT_TRUE(ps->joint_is_disabled_collisions_between_bodies(r)); } },
		{ "Condition ' !joint ' is true. returned: JOINT_PIN", [&](RID r) { EXPECT_EQ(ps->joint_get_type(r), PS::JOINT_PIN); } },
		{ "Condition ' !j ' is true. returned: 0", [&](RID r) { EXPECT_EQ(ps->pin_joint_get_param(r, PS::PIN_JOINT_SOFTNESS), 0); } },
		{ "Condition ' !A ' is true. returned: RID()", [&](RID r) { EXPECT_FALSE(ps->pin_joint_create(Vector2(), r).is_valid()); } },
	};
	const RID freed = ps->body_create();
	ps->free(freed);
	// An empty handle, a live handle of another kind and a handle already freed must all be
	// refused in the same way.
	for (const RID &bad : { RID(), shape, freed }) {
		for (const Case &c : cases) {
			SCOPED_TRACE(c.report);
			EXPECT_REPORT(c.call(bad), c.report);
		}
	}
	// A space stands for its default area in the parameters and ids only.
	EXPECT_REPORT(ps->area_set_transform(space, Transform2D(0, Vector2(1, 1))), "Condition ' !area ' is true.");
	ps->area_set_param(space, PS::AREA_PARAM_GRAVITY, 12);
	EXPECT_EQ(double(ps->area_get_param(space, PS::AREA_PARAM_GRAVITY)), 12.0);
	ps->area_attach_object_instance_id(space, 77);
	EXPECT_EQ(ps->area_get_object_instance_id(space), 77u);
}

// Passing a non-finite value to the wrong kind of joint must report the kind, and the same value
// on the right kind must report the value. Together the rows fix the order of the two checks.
TEST_F(Physics2DServerSWObjects, AJointSetterRefusesAnotherKindBeforeABadValue) {
	const RID a = box_body(Vector2(0, 0));
	const RID b = box_body(Vector2(0, 20));
	const RID pin = ps->pin_joint_create(Vector2(), a, b);
	const RID spring = ps->damped_spring_joint_create(Vector2(), Vector2(0, 20), a, b);
	ps->pin_joint_set_param(pin, PS::PIN_JOINT_SOFTNESS, 0.5);
	ps->damped_string_joint_set_param(spring, PS::DAMPED_STRING_STIFFNESS, 3);
	struct Case {
		const char *report;
		std::function<void()> call;
	};
	const Case cases[] = {
		{ "Condition ' j->get_type() != JOINT_PIN ' is true.", [&] { ps->pin_joint_set_param(spring, PS::PIN_JOINT_SOFTNESS, NAN); } },
		{ "Condition ' !_server_finite(p_value) ' is true.", [&] { ps->pin_joint_set_param(pin, PS::PIN_JOINT_SOFTNESS, NAN); } },
		{ "Condition ' j->get_type() != JOINT_DAMPED_SPRING ' is true.", [&] { ps->damped_string_joint_set_param(pin, PS::DAMPED_STRING_STIFFNESS, INFINITY); } },
		{ "Condition ' !_server_finite(p_value) ' is true.", [&] { ps->damped_string_joint_set_param(spring, PS::DAMPED_STRING_STIFFNESS, INFINITY); } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.report);
		EXPECT_REPORT(c.call(), c.report);
	}
	// Each refused call kept the value it would have changed.
	EXPECT_FLOAT_EQ(ps->pin_joint_get_param(pin, PS::PIN_JOINT_SOFTNESS), 0.5);
	EXPECT_FLOAT_EQ(ps->damped_string_joint_get_param(spring, PS::DAMPED_STRING_STIFFNESS), 3);
}

TEST_F(Physics2DServerSWObjects, AFreeFallFollowsTheClosedForm) {
	const RID body = box_body(Vector2(0, 10));
	const double g = 98, dt = 1.0 / 60.0;
	for (int n = 1; n <= 60; n++) {
		frame(float(dt));
		const Transform2D t = ps->body_get_state(body, PS::BODY_STATE_TRANSFORM);
		const Vector2 v = ps->body_get_state(body, PS::BODY_STATE_LINEAR_VELOCITY);
		// The velocity is raised before the position moves, so frame k falls k * g * dt * dt and
		// the sum is n(n + 1) / 2 of those. After 60 frames that is about 49.8, not the 49 of
		// continuous motion. The tolerance grows with n because rounding adds up.
		ASSERT_NEAR(t.get_origin().y, 10 + g * dt * dt * n * (n + 1) / 2, 1e-3 * n) << n;
		ASSERT_NEAR(v.y, n * g * dt, 1e-3 * n) << n;
	}
}

TEST_F(Physics2DServerSWObjects, ForcesImpulsesAndWaking) {
	const RID body = box_body(Vector2());
	// Mass and inertia come from the shapes at the first step.
	frame();
	ps->body_set_state(body, PS::BODY_STATE_LINEAR_VELOCITY, Vector2(3, -2));
	// Replaces just the part of the velocity along the given axis: (3, -2) loses its -2 in y and
	// gains 5, giving (3, 5).
	ps->body_set_axis_velocity(body, Vector2(0, 5));
	EXPECT_EQ(Vector2(ps->body_get_state(body, PS::BODY_STATE_LINEAR_VELOCITY)), Vector2(3, 5));

	ps->body_set_state(body, PS::BODY_STATE_SLEEPING, true);
	// A torque impulse changes the spin but leaves a sleeping body asleep, while the linear
	// impulse below wakes it.
	ps->body_apply_torque_impulse(body, 2);
	EXPECT_TRUE(bool(ps->body_get_state(body, PS::BODY_STATE_SLEEPING)));
	EXPECT_NE(double(ps->body_get_state(body, PS::BODY_STATE_ANGULAR_VELOCITY)), 0.0);
	ps->body_apply_impulse(body, Vector2(), Vector2(1, 0));
	EXPECT_FALSE(bool(ps->body_get_state(body, PS::BODY_STATE_SLEEPING)));

	ps->body_add_central_force(body, Vector2(1, 2));
	// The offset comes first and the force second. The forces add up to (1, 2) + (3, 0) = (4, 2),
	// and the torque is the cross product 0 * 0 - 1 * 3 = -3.
	ps->body_add_force(body, Vector2(0, 1), Vector2(3, 0));
	EXPECT_EQ(ps->body_get_applied_force(body), Vector2(4, 2));
	EXPECT_EQ(ps->body_get_applied_torque(body), -3);
	ps->body_add_torque(body, 5);
	EXPECT_EQ(ps->body_get_applied_torque(body), 2);

	// Exceptions: kept once, sorted; removing an absent one is harmless.
	const RID other = box_body(Vector2(50, 0));
	ps->body_add_collision_exception(body, other);
	ps->body_add_collision_exception(body, other);
	ps->body_remove_collision_exception(body, RID());
	List<RID> exceptions;
	ps->body_get_collision_exceptions(body, &exceptions);
	ASSERT_EQ(exceptions.size(), 1);
	EXPECT_EQ(exceptions.front()->get(), other);

	// Contact reports on a kinematic body: a count activates it, 0 does not.
	const RID platform = box_body(Vector2(0, 100), PS::BODY_MODE_KINEMATIC);
	Body2DSW *k = server->get_body(platform);
	k->set_active(false);
	ps->body_set_max_contacts_reported(platform, 0);
	EXPECT_FALSE(k->is_active());
	ps->body_set_max_contacts_reported(platform, 4);
	EXPECT_TRUE(k->is_active());
	EXPECT_EQ(ps->body_get_max_contacts_reported(platform), 4);
	EXPECT_REPORT(ps->body_set_max_contacts_reported(platform, -1), "Condition ' p_size < 0 ' is true. returned: ERR_INVALID_PARAMETER");
	EXPECT_EQ(ps->body_get_max_contacts_reported(platform), 4);
}

TEST_F(Physics2DServerSWObjects, DirectStateAndTheFlushGuard) {
	const RID body = box_body(Vector2());
	const RID loose = box_body(Vector2(), PS::BODY_MODE_RIGID, false);
	EXPECT_REPORT(EXPECT_EQ(ps->body_get_direct_state(loose), nullptr), "Condition ' !body->get_space() ' is true. returned: __null");
	// A handle that names no body gives null without a report, unlike the body outside a space
	// above, which gives null with one.
	EXPECT_NO_REPORT(EXPECT_EQ(ps->body_get_direct_state(space), nullptr));
	Physics2DDirectBodyState *state = ps->body_get_direct_state(body);
	ASSERT_NE(state, nullptr);
	EXPECT_EQ(state->get_transform(), Transform2D());
	EXPECT_EQ(state->get_space_state(), ps->space_get_direct_state(space));
	EXPECT_EQ(ps->body_get_direct_state(body), state);
	// Index checks come before the flush guard.
	EXPECT_REPORT(ps->body_set_shape_disabled(body, 1, true), "Index p_shape_idx=1 out of size (body->get_shape_count()=1)");

	IntegrationReceiver *receiver = memnew(IntegrationReceiver);
	std::vector<std::string> seen;
	// Runs during the flush. The mode change is refused for the body in the space but goes through
	// for the one in no space, so exactly one message is expected. The messages are copied out
	// because the capture ends with this function.
	receiver->on_call = [&](Object *p_state) {
		::tandu_test::ReportCapture capture;
		ps->body_set_mode(body, PS::BODY_MODE_STATIC);
		ps->body_set_mode(loose, PS::BODY_MODE_KINEMATIC);
		seen = capture.messages();
		EXPECT_TRUE(ps->is_flushing_queries());
	};
	ps->body_set_force_integration_callback(body, receiver, "_integrate");
	frame();
	// The first frame's step queues the callback and this frame's flush delivers it; the callback
	// of the second step is still waiting, so the count is 1.
	frame();
	EXPECT_EQ(receiver->calls, 1);
	EXPECT_EQ(seen, std::vector<std::string>{ "Method/Function Failed." });
	EXPECT_EQ(ps->body_get_mode(body), PS::BODY_MODE_RIGID);
	EXPECT_EQ(ps->body_get_mode(loose), PS::BODY_MODE_KINEMATIC);
	EXPECT_FALSE(ps->is_flushing_queries());
	// Cleared before the receiver is deleted, so the body keeps no callback to a deleted object.
	ps->body_set_force_integration_callback(body, nullptr, StringName());
	memdelete(receiver);
}

TEST_F(Physics2DServerSWObjects, ASpaceFreedByACallbackGoesWhenTheFlushEnds) {
	const RID body = box_body(Vector2());
	IntegrationReceiver *receiver = memnew(IntegrationReceiver);
	bool alive_in_callback = false;
	receiver->on_call = [&](Object *) {
		// Freeing the space during the flush is put off: it still answers as active here, and is
		// gone once flush_queries has returned.
		ps->free(space);
		alive_in_callback = ps->space_is_active(space);
	};
	ps->body_set_force_integration_callback(body, receiver, "_integrate");
	// Steps before flushing, unlike frame, so the callback of this very step is delivered at once
	// and the checks can follow the flush directly.
	ps->step(1.0f / 60.0f);
	ps->flush_queries();
	EXPECT_TRUE(alive_in_callback);
	EXPECT_EQ(server->get_space(space), nullptr);
	EXPECT_FALSE(ps->body_get_space(body).is_valid());
	frame();
	memdelete(receiver);
}

TEST_F(Physics2DServerSWObjects, JointsPinTheirBodiesAndLetGoOfFreedOnes) {
	const RID a = box_body(Vector2(0, 0));
	const RID b = box_body(Vector2(20, 0));
	// The second handle names a shape, not a body, so the joint holds a to the world and has one
	// body. A bad first handle would be refused instead.
	const RID world_pin = ps->pin_joint_create(Vector2(), a, ps->circle_shape_create());
	EXPECT_EQ(server->get_joint(world_pin)->get_body_count(), 1);
	EXPECT_EQ(ps->joint_get_type(world_pin), PS::JOINT_PIN);

	const RID spring = ps->damped_spring_joint_create(Vector2(), Vector2(20, 0), a, b);
	EXPECT_EQ(ps->joint_get_param(spring, PS::JointParam(7)), 0);
	ps->joint_set_param(spring, PS::JOINT_PARAM_MAX_BIAS, 3);
	EXPECT_EQ(ps->joint_get_param(spring, PS::JOINT_PARAM_MAX_BIAS), 3);
	EXPECT_REPORT(ps->pin_joint_set_param(spring, PS::PIN_JOINT_SOFTNESS, 1), "Condition ' j->get_type() != JOINT_PIN ' is true.");
	ps->damped_string_joint_set_param(spring, PS::DAMPED_STRING_STIFFNESS, 7);
	EXPECT_EQ(ps->damped_string_joint_get_param(spring, PS::DAMPED_STRING_STIFFNESS), 7);

	// Disabling collisions lists each body in the other's exceptions.
	ps->joint_disable_collisions_between_bodies(spring, true);
	for (const RID &pair : { a, b }) {
		List<RID> exceptions;
		ps->body_get_collision_exceptions(pair, &exceptions);
		ASSERT_EQ(exceptions.size(), 1);
		EXPECT_EQ(exceptions.front()->get(), pair == a ? b : a);
	}
	ps->joint_disable_collisions_between_bodies(spring, false);
	List<RID> none;
	ps->body_get_collision_exceptions(a, &none);
	EXPECT_EQ(none.size(), 0);
	EXPECT_FALSE(ps->joint_is_disabled_collisions_between_bodies(spring));

	// A freed body leaves its joints detached; stepping and freeing them
	// later reads nothing of it.
	frame();
	// Detaches the spring, which held b, but not the world pin, which holds only a.
	ps->free(b);
	EXPECT_TRUE(server->get_joint(spring)->is_detached());
	EXPECT_FALSE(server->get_joint(world_pin)->is_detached());
	for (int i = 0; i < 5; i++) {
		frame();
	}
	// The spring is already detached here, with b gone and a still alive, so this call must manage
	// without both bodies.
	ps->joint_disable_collisions_between_bodies(spring, true);
	ps->free(spring);
	ps->free(a);
	EXPECT_TRUE(server->get_joint(world_pin)->is_detached());
	frame();

	// The same for bodies that were never in a space.
	const RID c = box_body(Vector2(), PS::BODY_MODE_RIGID, false);
	const RID d = box_body(Vector2(20, 0), PS::BODY_MODE_RIGID, false);
	const RID pin = ps->pin_joint_create(Vector2(), c, d);
	ps->free(c);
	EXPECT_TRUE(server->get_joint(pin)->is_detached());
	// The surviving body must still accept changes and be freed normally after its partner has
	// gone.
	ps->body_clear_shapes(d);
	ps->free(pin);
	ps->free(d);
}

// Bodies freed in a random order from a web of joints of every kind (body to
// body either way round, to the world, to a body never in a space): each
// free lets go of exactly the joints on that body, and the rest keep holding
// theirs and keep stepping.
TEST_F(Physics2DServerSWObjects, FreedBodiesLetGoOfTheirOwnJointsOnly) {
	const int count = 14;
	std::vector<RID> bodies;
	for (int i = 0; i < count; i++) {
		bodies.push_back(box_body(Vector2(real_t(i * 30), 0), PS::BODY_MODE_RIGID, i != 5));
	}
	// Keeps indices into bodies instead of handles, so the expected state of a joint can be read
	// from the freed flags.
	struct Held {
		RID joint;
		int a, b; // b -1: pinned to the world
	};
	std::vector<Held> held;
	for (int i = 0; i < count; i++) {
		const Vector2 at(real_t(i * 30), 0);
		// Pins list the later body first, while grooves and springs list the earlier one first, so
		// a freed body is met on either side of a joint. Bodies stand 30 apart, which puts the
		// offsets 60 and 90 below at the origins of bodies i + 2 and i + 3.
		if (i + 1 < count) {
			held.push_back({ ps->pin_joint_create(at, bodies[i + 1], bodies[i]), i + 1, i });
		}
		if (i + 2 < count) {
			held.push_back({ ps->groove_joint_create(at, at + Vector2(0, 40), at + Vector2(60, 0), bodies[i], bodies[i + 2]), i, i + 2 });
		}
		if (i + 3 < count) {
			held.push_back({ ps->damped_spring_joint_create(at, at + Vector2(90, 0), bodies[i], bodies[i + 3]), i, i + 3 });
		}
		if (i % 4 == 0) {
			held.push_back({ ps->pin_joint_create(at, bodies[i]), i, -1 });
		}
	}
	// A pair held to each other and the world, never freed: it must still
	// hang where it was pinned while everything else falls.
	const RID anchored = box_body(Vector2(0, -200));
	const RID partner = box_body(Vector2(30, -200));
	const RID anchor_pin = ps->pin_joint_create(Vector2(0, -200), anchored);
	const RID partner_pin = ps->pin_joint_create(Vector2(15, -200), anchored, partner);

	std::vector<int> order;
	for (int i = 0; i < count; i++) {
		order.push_back(i);
	}
	// The fixed seed repeats the order from run to run, though another standard library may
	// shuffle differently.
	std::mt19937 rng(20270103);
	std::shuffle(order.begin(), order.end(), rng);
	std::vector<bool> freed(count, false);
	for (int victim : order) {
		SCOPED_TRACE(victim);
		frame();
		ps->free(bodies[victim]);
		freed[victim] = true;
		for (const Held &h : held) {
			// One freed end is enough to detach a joint. The test for b >= 0 must come first,
			// since -1 is no index into freed.
			const bool gone = freed[h.a] || (h.b >= 0 && freed[h.b]);
			// Rechecks the whole web after each free, which catches a joint left attached as well
			// as one let go too early.
			EXPECT_EQ(server->get_joint(h.joint)->is_detached(), gone) << h.a << " " << h.b;
		}
		EXPECT_FALSE(server->get_joint(anchor_pin)->is_detached());
		EXPECT_FALSE(server->get_joint(partner_pin)->is_detached());
	}
	for (int i = 0; i < 30; i++) {
		frame();
	}
	// 44 frames at 98 px/s² would drop a free body about 26 px.
	const Transform2D at = ps->body_get_state(anchored, PS::BODY_STATE_TRANSFORM);
	const Transform2D partner_at = ps->body_get_state(partner, PS::BODY_STATE_TRANSFORM);
	EXPECT_LT(at.get_origin().distance_to(Vector2(0, -200)), 2.0f);
	// Held 15 from a point 15 from the world pin, it swings within 30 of
	// it; falling free it would be about 40 away.
	EXPECT_LT(partner_at.get_origin().distance_to(Vector2(0, -200)), 33.0f);
	// Both ends of these joints are long gone, but their handles stay valid until freed here.
	for (const Held &h : held) {
		ps->free(h.joint);
	}
	ps->free(anchor_pin);
	ps->free(partner_pin);
	frame();
}

} // namespace physics_2d_server_sw_objects_test
