/*
 * Drives the physics server through its own calls, and in places through the bodies and areas
 * behind its handles, then compares what it reports with figures worked out by hand. The World
 * fixture builds a server with an active space and a sphere shape; make_body puts spheres into
 * that space, and tick flushes the queries before it steps, so what one step queues is delivered
 * by the next tick's flush. Two broad-phase subclasses slip between the octree and the space to
 * watch pairs begin and end. They are installed by swapping the creation function while a space is
 * created, and report through static members.
 */
#include "servers/physics/physics_server_sw.h"

#include "core/os/memory.h"
#include "core/project_settings.h"
#include "servers/physics/area_sw.h"
#include "servers/physics/body_direct_state_sw.h"
#include "servers/physics/body_sw.h"
#include "servers/physics/broad_phase_octree.h"
#include "servers/physics/finite_sw.h"
#include "servers/physics/space_sw.h"
#include "servers/physics/step_sw.h"
#include "support/test_os.h"
#include "support/wait_deadline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace physics_world_test {

typedef PhysicsServer PS;

const real_t nan_value = std::numeric_limits<real_t>::quiet_NaN();

// Records every call made on it: the method and its arguments; runs the
// test's hook after each.
class CallRecorder : public Object {
public:
	struct Call {
		std::string method;
		// Held by value, because the argument array passed to call belongs to the caller and the
		// tests look at the arguments after it has returned.
		std::vector<Variant> args;
	};
	std::vector<Call> calls;
	// Runs inside the recorded call, once that call has been appended, so a hook can read
	// calls.back() as the current call and calls.size() as its number, counted from 1.
	std::function<void()> hook;

	// Overriding the generic call means that names such as "_one" or "_seen" need no bound method:
	// any name is accepted and recorded, and CALL_OK tells the server that the delivery worked.
	Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) override {
		Call c;
		c.method = String(p_method).utf8().get_data();
		for (int i = 0; i < p_argcount; i++) {
			c.args.push_back(*p_args[i]);
		}
		calls.push_back(c);
		r_error.error = Variant::CallError::CALL_OK;
		// An empty std::function throws when it is called, and some tests set no hook.
		if (hook) {
			hook();
		}
		return Variant();
	}
};

// A server with one active space of gravity 9.8 down and no damping.
class World : public ::testing::Test {
protected:
	// Set only when SetUp had to make the settings itself. Null means that they existed before,
	// and TearDown then leaves them alone.
	ProjectSettings *own_settings = nullptr;
	PhysicsServerSW *server = nullptr;
	// The same object as server, seen through the base class. C++ takes default arguments from the
	// static type, so calls that leave out trailing arguments, such as body_add_shape without a
	// transform, go through this pointer.
	PS *ps = nullptr;
	RID space;
	RID sphere;

	void SetUp() override {
		own_settings = ProjectSettings::get_singleton() ? nullptr : memnew(ProjectSettings);
		server = memnew(PhysicsServerSW);
		ps = server;
		server->init();
		space = server->space_create();
		server->space_set_active(space, true);
		// A space's handle passed to an area call reaches the space's default area. With damping
		// at zero, a body's velocity follows from gravity and pushes alone, which keeps the
		// expected figures simple.
		server->area_set_param(space, PS::AREA_PARAM_GRAVITY, 9.8);
		server->area_set_param(space, PS::AREA_PARAM_LINEAR_DAMP, 0);
		server->area_set_param(space, PS::AREA_PARAM_ANGULAR_DAMP, 0);
		sphere = server->shape_create(PS::SHAPE_SPHERE);
		server->shape_set_data(sphere, 0.5);
	}
	void TearDown() override {
		server->finish();
		memdelete(server);
		if (own_settings) {
			memdelete(own_settings);
		}
	}

	// The body gets its transform before it enters the space, so it is never in there at the
	// origin first. The test of objects placed after they are added builds its own bodies for that
	// reason.
	RID make_body(const Vector3 &p_at, PS::BodyMode p_mode = PS::BODY_MODE_RIGID) {
		const RID body = ps->body_create(p_mode);
		ps->body_add_shape(body, sphere);
		server->body_set_state(body, PS::BODY_STATE_TRANSFORM, Transform(Basis(), p_at));
		server->body_set_space(body, space);
		return body;
	}

	Vector3 velocity(RID p_body) { return server->body_get_state(p_body, PS::BODY_STATE_LINEAR_VELOCITY); }
	Vector3 origin(RID p_body) { return Transform(server->body_get_state(p_body, PS::BODY_STATE_TRANSFORM)).origin; }

	// The order matters: the flush delivers what the previous step queued, then the new step runs.
	// A callback caused by this step is therefore seen during the next tick, while states read
	// after tick already show this step.
	void tick(real_t p_delta = 0.1) {
		server->flush_queries();
		server->step(p_delta);
	}
};

TEST_F(World, ABodyFallsFreelyFromItsSecondIntegration) {
	const RID body = make_body(Vector3(0, 10, 0));
	tick();
	// The first integration after entering a space applies no gravity.
	EXPECT_EQ(velocity(body), Vector3());
	tick();
	EXPECT_NEAR(velocity(body).y, -0.98, 1e-6);
	// The position moves with the velocity updated in the same step: 9.8 * 0.1 = 0.98 m/s, times
	// 0.1 s is 0.098 m. Moving with the old velocity would leave the body at 10.
	EXPECT_NEAR(origin(body).y, 10 - 0.098, 1e-5);
	tick();
	EXPECT_NEAR(velocity(body).y, -1.96, 1e-5);
	EXPECT_EQ(server->get_process_info(PS::INFO_ACTIVE_OBJECTS), 1);
	// A lone body is an island without constraints, which is not counted.
	EXPECT_EQ(server->get_process_info(PS::INFO_ISLAND_COUNT), 0);
}

// Another thread reading the figures while a step runs sees the last whole
// step's counts, never the ones being summed.
TEST_F(World, FiguresReadDuringAStepAreTheLastWholeStepsCounts) {
	// Ten metres apart the spheres make no pairs, and with no floor they go on falling and stay
	// active, so 3 is the right answer throughout the test.
	for (int i = 0; i < 3; i++) {
		make_body(Vector3(10 * i, 0, 0));
	}
	tick(1.0 / 60);
	ASSERT_EQ(server->get_process_info(PS::INFO_ACTIVE_OBJECTS), 3);

	std::atomic<bool> stepping{ true };
	std::atomic<int> reads{ 0 };
	std::atomic<int> wrong{ 0 };
	std::thread reader([&] {
		while (stepping.load()) {
			if (server->get_process_info(PS::INFO_ACTIVE_OBJECTS) != 3) {
				wrong++;
			}
			reads++;
		}
	});
	// Runs at least 300 steps, and goes on until the reader has looked 1000 times. Without the
	// second condition a reader that started late could find nothing wrong merely because it had
	// hardly read.
	for (int i = 0; i < 300 || reads.load() < 1000; i++) {
		tick(1.0 / 60);
	}
	// The reader leaves its loop only on this flag, so it has to be cleared before the join.
	stepping = false;
	WITHIN_DEADLINE(reader.join());
	EXPECT_EQ(wrong.load(), 0) << "of " << reads.load() << " reads";
}

TEST_F(World, DampingScalesVelocityByOneMinusStepTimesDampClampedAtZero) {
	server->area_set_param(space, PS::AREA_PARAM_GRAVITY, 0.0);
	struct Case {
		// The velocity left of 10 m/s after one damped step, 10 * max(0, 1 - step * damp). Area
		// damping 5 over 0.1 s gives 10 * 0.5 = 5; 20 would give a factor of -1, which is held at
		// 0 so that damping cannot reverse the motion. A body damping of -1 leaves the area's in
		// force, while 2 takes its place and gives 8.
		real_t area_damp, body_damp, step, expected;
	};
	const Case cases[] = {
		{ 0, -1, 0.1, 10 },
		{ 1, -1, 0.1, 9 },
		{ 5, -1, 0.1, 5 },
		{ 20, -1, 0.1, 0 }, // a whole step of damping or more stops the body
		{ 5, 2, 0.1, 8 }, // the body's own damping replaces the area's
		{ 0, 0, 0.1, 10 },
	};
	for (const Case &c : cases) {
		server->area_set_param(space, PS::AREA_PARAM_LINEAR_DAMP, c.area_damp);
		const RID body = make_body(Vector3());
		server->body_set_param(body, PS::BODY_PARAM_LINEAR_DAMP, c.body_damp);
		tick(c.step); // entering: no integration
		// Given after the entering tick, so exactly one integration lies between this velocity and
		// the check.
		server->body_set_state(body, PS::BODY_STATE_LINEAR_VELOCITY, Vector3(10, 0, 0));
		tick(c.step);
		EXPECT_NEAR(velocity(body).x, c.expected, 1e-5) << c.area_damp << " " << c.body_damp;
		// Each case makes its body at the origin; one left behind would overlap the next and
		// disturb its velocity.
		server->free(body);
	}
}

TEST_F(World, AreasOverrideGravityByPriorityAndMode) {
	// Areas reach bodies through their pairs; here the body is told of them
	// directly, so the table shows the combination alone.
	struct AreaCase {
		int priority;
		PS::AreaSpaceOverrideMode mode;
		real_t gravity;
	};
	struct Case {
		// Walked from the highest priority down, with the space's own 9.8 last. Two combining
		// areas of 3 and 5 give 3 + 5 + 9.8 = 17.8; a single replace-combine of 2 finds nothing to
		// throw away and goes on to the space, giving 11.8; an empty list leaves 9.8.
		std::vector<AreaCase> areas;
		real_t expected_down; // gravity along -Y after one integration of 1 s
	};
	const Case cases[] = {
		{ {}, 9.8 },
		{ { { 1, PS::AREA_SPACE_OVERRIDE_COMBINE, 2 } }, 11.8 },
		{ { { 1, PS::AREA_SPACE_OVERRIDE_REPLACE, 2 } }, 2 },
		{ { { 1, PS::AREA_SPACE_OVERRIDE_DISABLED, 2 } }, 9.8 },
		{ { { 1, PS::AREA_SPACE_OVERRIDE_COMBINE_REPLACE, 2 } }, 2 },
		{ { { 1, PS::AREA_SPACE_OVERRIDE_REPLACE_COMBINE, 2 } }, 11.8 },
		// The higher priority decides first: replace stops the walk.
		{ { { 2, PS::AREA_SPACE_OVERRIDE_REPLACE, 3 }, { 1, PS::AREA_SPACE_OVERRIDE_COMBINE, 5 } }, 3 },
		// Combine at 2 and 1, then the space.
		{ { { 2, PS::AREA_SPACE_OVERRIDE_COMBINE, 3 }, { 1, PS::AREA_SPACE_OVERRIDE_COMBINE, 5 } }, 17.8 },
		// Replace-combine at 2 throws away what came before it (nothing) and
		// goes on; the lower replace then throws away the 3.
		{ { { 2, PS::AREA_SPACE_OVERRIDE_REPLACE_COMBINE, 3 }, { 1, PS::AREA_SPACE_OVERRIDE_REPLACE, 5 } }, 5 },
	};
	for (const Case &c : cases) {
		const RID body = make_body(Vector3());
		std::vector<RID> areas;
		for (const AreaCase &a : c.areas) {
			const RID area = server->area_create();
			server->area_set_space(area, space);
			server->area_set_param(area, PS::AREA_PARAM_PRIORITY, a.priority);
			server->area_set_param(area, PS::AREA_PARAM_GRAVITY, a.gravity);
			server->area_set_space_override_mode(area, a.mode);
			// The areas get no shapes, so the broad phase has nothing to pair and this call is the
			// body's sole link to them.
			server->get_body(body)->add_area(server->get_area(area));
			areas.push_back(area);
		}
		// The first tick is spent on entering the space and applies no gravity. The second lasts 1
		// s, so the speed it leaves is numerically the combined gravity and can be compared with
		// the table directly.
		tick(1);
		tick(1);
		EXPECT_NEAR(velocity(body).y, -c.expected_down, 1e-4) << c.areas.size();
		for (const RID &area : areas) {
			// The link was made by hand, so it is also undone by hand, before the area goes;
			// otherwise the body would be freed while still listing a freed area.
			server->get_body(body)->remove_area(server->get_area(area));
			server->free(area);
		}
		server->free(body);
	}
}

TEST_F(World, PointGravityFallsOffWithDistanceScale) {
	struct Case {
		real_t distance_scale;
		Vector3 body_at;
		real_t expected; // acceleration towards the centre
	};
	const Case cases[] = {
		{ 0, Vector3(4, 0, 0), 10 }, // no falloff
		{ 1, Vector3(4, 0, 0), 10.0 / 25 }, // 10 / (4 * 1 + 1)^2
		{ 0.5, Vector3(0, 0, -2), 10.0 / 4 }, // 10 / (2 * 0.5 + 1)^2
		{ 1, Vector3(0, 0, 0), 0 }, // at the centre: no direction, no pull
	};
	for (const Case &c : cases) {
		const RID body = make_body(c.body_at);
		const RID area = server->area_create();
		server->area_set_space(area, space);
		// The area stands away from the world's origin on purpose: the pull reaches the origin
		// only if the gravity vector is taken as a point in the area's frame and carried through
		// this transform.
		server->area_set_transform(area, Transform(Basis(), Vector3(1, 0, 0)));
		server->area_set_param(area, PS::AREA_PARAM_GRAVITY, 10.0);
		server->area_set_param(area, PS::AREA_PARAM_GRAVITY_IS_POINT, true);
		// The centre in the area's frame: (-1, 0, 0) + (1, 0, 0) is the origin.
		server->area_set_param(area, PS::AREA_PARAM_GRAVITY_VECTOR, Vector3(-1, 0, 0));
		server->area_set_param(area, PS::AREA_PARAM_GRAVITY_DISTANCE_SCALE, c.distance_scale);
		server->area_set_space_override_mode(area, PS::AREA_SPACE_OVERRIDE_REPLACE);
		server->get_body(body)->add_area(server->get_area(area));
		// This tick uses up the entry into the space and leaves the body at body_at. The direct
		// integrate_forces call then works out the gravity for that place, so the distance to the
		// centre is exactly the one in the table.
		tick(1);
		server->get_body(body)->integrate_forces(1);
		const Vector3 g = server->get_body(body)->get_gravity();
		const Vector3 towards = c.body_at == Vector3() ? Vector3() : -c.body_at.normalized();
		// Comparing whole vectors checks the direction of the pull as well as its strength.
		EXPECT_NEAR(g.distance_to(towards * c.expected), 0, 1e-5) << c.distance_scale;
		server->get_body(body)->remove_area(server->get_area(area));
		server->free(area);
		server->free(body);
	}
}

TEST_F(World, KinematicBodiesTakeTheVelocityOfTheirNextTransform) {
	const RID body = make_body(Vector3(), PS::BODY_MODE_KINEMATIC);
	server->body_set_state(body, PS::BODY_STATE_TRANSFORM, Transform());
	// The body is moved 1 m from the transform set just before. The step of 0.5 s that follows
	// turns this into a velocity of 1 / 0.5 = 2 m/s and ends with the body exactly at the target.
	server->body_set_state(body, PS::BODY_STATE_TRANSFORM, Transform(Basis(), Vector3(1, 0, 0)));
	tick(0.5);
	EXPECT_NEAR(velocity(body).distance_to(Vector3(2, 0, 0)), 0, 1e-5);
	EXPECT_EQ(origin(body), Vector3(1, 0, 0));
	// It stops, and sleeps, once it no longer moves.
	tick(0.5);
	EXPECT_EQ(velocity(body), Vector3());
	EXPECT_TRUE(bool(server->body_get_state(body, PS::BODY_STATE_SLEEPING)));
}

TEST_F(World, AResterSleepsAfterTheTimeToSleepAndWakesWhenPushed) {
	server->area_set_param(space, PS::AREA_PARAM_GRAVITY, 0.0);
	const RID body = make_body(Vector3());
	server->body_set_state(body, PS::BODY_STATE_CAN_SLEEP, true);
	int steps = 0;
	// The limit of 100 steps ends the loop for a body that never falls asleep; the count check
	// below then fails instead of the test hanging.
	while (!bool(server->body_get_state(body, PS::BODY_STATE_SLEEPING)) && steps < 100) {
		tick(0.1);
		steps++;
	}
	// Still time passes 0.5 s after six slow steps.
	EXPECT_EQ(steps, 6);
	// The figure belongs to the step that put the body to sleep, in which it still counted as
	// active. It drops to 0 only with the next step.
	EXPECT_EQ(server->get_process_info(PS::INFO_ACTIVE_OBJECTS), 1);
	tick(0.1);
	EXPECT_EQ(server->get_process_info(PS::INFO_ACTIVE_OBJECTS), 0);
	// An impulse of 1 on the default mass of 1 gives 1 m/s. Gravity and damping are both zero
	// here, so that speed is still there after the next tick, provided that the push woke the
	// body.
	server->body_apply_central_impulse(body, Vector3(1, 0, 0));
	EXPECT_FALSE(bool(server->body_get_state(body, PS::BODY_STATE_SLEEPING)));
	tick(0.1);
	EXPECT_NEAR(velocity(body).x, 1, 1e-6);
}

TEST_F(World, MassPropertiesComeFromTheShapesAndShapelessBodiesArePointMasses) {
	const RID body = ps->body_create();
	server->body_add_shape(body, sphere, Transform(Basis(), Vector3(1, 0, 0)));
	server->body_add_shape(body, sphere, Transform(Basis(), Vector3(-1, 0, 0)));
	// The two equal spheres share the mass, 1 kg each, and sit 1 m to either side of the origin,
	// so the centre of mass falls between them. Along X the moments add up to 2 * 0.1 = 0.2; about
	// the other two axes they are 2 * (0.1 + 1) = 2.2.
	server->body_set_param(body, PS::BODY_PARAM_MASS, 2);
	server->body_set_space(body, space);
	tick();
	BodySW *b = server->get_body(body);
	EXPECT_NEAR(b->get_center_of_mass().length(), 0, 1e-6);
	// Each sphere: 0.4 m r^2 = 0.1 on its own axes, plus m d^2 = 1 off the X axis.
	const Vector3 inv = b->get_inv_inertia();
	// Sorted, so that the check does not depend on which principal axis comes out as which
	// component.
	std::vector<real_t> moments = { 1 / inv.x, 1 / inv.y, 1 / inv.z };
	std::sort(moments.begin(), moments.end());
	EXPECT_NEAR(moments[0], 0.2, 1e-4);
	EXPECT_NEAR(moments[1], 2.2, 1e-4);
	EXPECT_NEAR(moments[2], 2.2, 1e-4);

	// No shapes, or shapes without volume: a point mass, never NaN.
	const RID plane = server->shape_create(PS::SHAPE_RAY);
	server->shape_set_data(plane, Dictionary());
	for (bool with_flat_shape : { false, true }) {
		const RID point = make_body(Vector3());
		// make_body has attached the sphere; taking it off leaves a body with no shapes for the
		// first round and a place for the ray alone in the second.
		server->body_remove_shape(point, 0);
		if (with_flat_shape) {
			ps->body_add_shape(point, plane);
		}
		// Both pushes would turn a body with extent: one is a pure torque, the other acts away
		// from the centre. With an inverse inertia of zero neither may cause spin, and dividing by
		// a zero moment would show up as NaN in the checks below.
		server->body_apply_torque_impulse(point, Vector3(1, 2, 3));
		server->body_apply_impulse(point, Vector3(1, 0, 0), Vector3(0, 1, 0));
		tick();
		tick();
		BodySW *p = server->get_body(point);
		EXPECT_EQ(p->get_inv_inertia(), Vector3());
		EXPECT_EQ(p->get_inv_mass(), 1.0f);
		EXPECT_EQ(Vector3(server->body_get_state(point, PS::BODY_STATE_ANGULAR_VELOCITY)), Vector3());
		EXPECT_TRUE(is_finite_sw(origin(point)));
		server->free(point);
	}
	server->free(plane);
}

TEST_F(World, APlaneOnARigidBodyTakesNoShareOfItsMass) {
	// A plane has no finite volume: the sphere beside it carries the whole
	// mass, and a body of a plane alone is a point mass.
	const RID plane = server->shape_create(PS::SHAPE_PLANE);
	server->shape_set_data(plane, Plane(Vector3(0, 1, 0), -50));
	const RID body = ps->body_create();
	server->body_add_shape(body, sphere, Transform(Basis(), Vector3(1, 0, 0)));
	server->body_add_shape(body, plane, Transform());
	server->body_set_space(body, space);
	const RID lone = ps->body_create();
	server->body_add_shape(lone, plane, Transform());
	server->body_set_space(lone, space);
	for (int i = 0; i < 10; i++) {
		tick();
	}
	BodySW *b = server->get_body(body);
	// The centre of mass is that of the sphere, at x = 1. A share of the mass given to the plane
	// would move it, and an infinite volume in the sums could make it NaN.
	EXPECT_NEAR(b->get_center_of_mass().x, 1, 1e-5);
	EXPECT_TRUE(is_finite_sw(b->get_inv_inertia()));
	// Above zero, so the body with the sphere can still be turned, unlike the body of a plane
	// alone, whose inverse inertia is zero.
	EXPECT_GT(b->get_inv_inertia().x, 0);
	EXPECT_TRUE(is_finite_sw(origin(body)));
	EXPECT_EQ(server->get_body(lone)->get_inv_inertia(), Vector3());
	EXPECT_TRUE(is_finite_sw(origin(lone)));
}

TEST_F(World, NonFiniteValuesAndBadHandlesAreRefusedAtTheBoundary) {
	const RID body = make_body(Vector3(0, 1, 0));
	EXPECT_REPORT(server->body_set_param(body, PS::BODY_PARAM_MASS, nan_value), "Condition ' !is_finite_sw(p_value) ' is true.");
	// The same refusal holds when the body is reached directly and the server's own check is
	// bypassed.
	EXPECT_REPORT(server->get_body(body)->set_param(PS::BODY_PARAM_MASS, nan_value), "Condition ' !is_finite_sw(p_value) ' is true.");
	EXPECT_REPORT(server->body_set_param(body, PS::BODY_PARAM_MASS, 0), "Condition ' p_value <= 0 ' is true.");
	// The refused masses have left the default of 1 in place.
	EXPECT_EQ(server->body_get_param(body, PS::BODY_PARAM_MASS), 1.0f);
	EXPECT_REPORT(server->body_set_state(body, PS::BODY_STATE_LINEAR_VELOCITY, Vector3(nan_value, 0, 0)), "Condition ' !_finite_variant(p_variant) ' is true.");
	EXPECT_REPORT(server->body_apply_central_impulse(body, Vector3(0, INFINITY, 0)), "Condition ' !is_finite_sw(p_impulse) ' is true.");
	EXPECT_REPORT(server->area_set_param(space, PS::AREA_PARAM_GRAVITY, nan_value), "Condition ' !std::isfinite(v) ' is true.");
	// Two ticks, because the first after entering the space does not integrate. A refused
	// velocity, impulse or gravity that had been stored all the same would reach the velocity in
	// the second.
	tick();
	tick();
	EXPECT_TRUE(is_finite_sw(velocity(body)));

	// Steps of no, negative or non-finite length are skipped whole.
	const Vector3 before = origin(body);
	for (real_t bad : { 0.0f, -0.1f, nan_value, INFINITY }) {
		tick(bad);
	}
	// An exact comparison, as no integration at all may have taken place. Even a step of zero
	// length is skipped.
	EXPECT_EQ(origin(body), before);

	// Wrong kind, freed, out-of-range index.
	const RID area = server->area_create();
	EXPECT_REPORT(server->body_set_param(area, PS::BODY_PARAM_MASS, 3), "Condition ' !body ' is true.");
	EXPECT_REPORT(server->body_set_param(sphere, PS::BODY_PARAM_MASS, 3), "Condition ' !body ' is true.");
	EXPECT_REPORT(server->area_set_transform(body, Transform()), "Condition ' !area ' is true.");
	// Two checks in one: the inner one is for the value handed back on failure, here an empty
	// handle, the outer one for the reported message.
	EXPECT_REPORT(EXPECT_EQ(server->body_get_shape(body, 1), RID()), "Index p_shape_idx=1 out of size (body->get_shape_count()=1)");
	EXPECT_REPORT(EXPECT_EQ(server->body_get_shape_transform(body, -1), Transform()), "Index p_shape_idx=-1 out of size (body->get_shape_count()=1)");
	EXPECT_REPORT(EXPECT_EQ(server->area_get_shape(area, 0), RID()), "Index p_shape_idx=0 out of size (area->get_shape_count()=0)");
	// A mode outside the list is no bad input: the body stores it as given.
	const RID odd = ps->body_create(PS::BodyMode(4));
	ASSERT_TRUE(odd.is_valid());
	EXPECT_EQ(int(server->body_get_mode(odd)), 4);
	server->free(odd);
	EXPECT_NO_REPORT(server->body_set_mode(body, PS::BodyMode(-1)));
	EXPECT_EQ(int(server->body_get_mode(body)), -1);
	server->body_set_mode(body, PS::BODY_MODE_RIGID);
	// Never put into a space, so it has no direct state to hand out. Its handle is used again
	// after the free to show that an old handle is refused.
	const RID loose = ps->body_create();
	EXPECT_REPORT(EXPECT_EQ(server->body_get_direct_state(loose), nullptr), "Condition ' !body->get_space() ' is true. returned: __null");
	server->free(loose);
	EXPECT_REPORT(server->body_set_param(loose, PS::BODY_PARAM_MASS, 3), "Condition ' !body ' is true.");
	server->free(area);
}

TEST_F(World, FreeingASpaceTakesItsObjectsOutAndFreesItsDefaultAreaAndStaticBody) {
	const RID body = make_body(Vector3());
	const RID area = server->area_create();
	server->area_set_space(area, space);
	// A body that belongs to the space itself. Its handle is kept here so that the test can see it
	// vanish together with the space.
	const RID sgb = server->get_space(space)->get_static_global_body();
	ASSERT_NE(server->get_body(sgb), nullptr);
	EXPECT_EQ(server->body_get_mode(sgb), PS::BODY_MODE_STATIC);
	// Asked through the space's handle, this is the default area's priority. Being -1, it comes
	// after areas of priority 0 and up, which therefore decide first about overriding gravity.
	EXPECT_EQ(int(server->area_get_param(space, PS::AREA_PARAM_PRIORITY)), -1);
	server->free(space);
	EXPECT_EQ(server->body_get_space(body), RID());
	EXPECT_EQ(server->area_get_space(area), RID());
	EXPECT_EQ(server->get_body(sgb), nullptr);
	// Gives the fixture's handle a live space again. The body and the area have outlived the old
	// one, without a space, and remain the test's to free.
	space = server->space_create();
	server->free(body);
	server->free(area);
}

TEST_F(World, ForceIntegrationCallbacksGetTheStateAndTheirUserData) {
	const RID a = make_body(Vector3());
	const RID b = make_body(Vector3(5, 0, 0));
	CallRecorder *one = memnew(CallRecorder);
	CallRecorder *two = memnew(CallRecorder);
	// Without user data the callback gets the state as its single argument; with the 7 given to
	// the other body, that value follows as a second one.
	ps->body_set_force_integration_callback(a, one, "_one");
	server->body_set_force_integration_callback(b, two, "_two", 7);
	std::vector<Vector3> seen;
	one->hook = [&]() {
		PhysicsDirectBodyState *state = Object::cast_to<PhysicsDirectBodyState>(one->calls.back().args[0]);
		seen.push_back(state->get_transform().origin);
	};
	// The first tick flushes before a step has run, so nothing is delivered. The second delivers
	// the result of the first step: one call each, with the body still at the origin because the
	// entering step applies no gravity.
	tick();
	tick();
	ASSERT_EQ(one->calls.size(), 1u);
	EXPECT_EQ(one->calls[0].args.size(), 1u);
	EXPECT_EQ(seen, std::vector<Vector3>{ Vector3() });
	ASSERT_EQ(two->calls.size(), 1u);
	ASSERT_EQ(two->calls[0].args.size(), 2u);
	EXPECT_EQ(int(two->calls[0].args[1]), 7);
	// A receiver that is gone is dropped without a report.
	memdelete(two);
	EXPECT_NO_REPORT(tick());
	EXPECT_EQ(one->calls.size(), 2u);
	memdelete(one);
}

TEST_F(World, AreaReportsCoalesceBetweenFlushesAndSurviveAReceiverFreeingTheArea) {
	const RID area = server->area_create();
	server->area_set_space(area, space);
	const RID body = make_body(Vector3());
	server->body_attach_object_instance_id(body, 77);
	CallRecorder *receiver = memnew(CallRecorder);
	server->area_set_monitor_callback(area, receiver, "_seen");
	AreaSW *a = server->get_area(area);
	BodySW *b = server->get_body(body);

	// The reports are queued straight on the area, without an overlap in the space, so the test
	// decides exactly what begins and ends between two flushes.
	a->add_body_to_query(b, 0, 0);
	a->add_body_to_query(b, 0, 1);
	a->remove_body_from_query(b, 0, 1); // began and ended between flushes
	server->flush_queries();
	ASSERT_EQ(receiver->calls.size(), 1u);
	// The arguments are the status, the body's handle, its instance id and two shape indexes. This
	// reference points into receiver->calls and is dead once that is cleared further down.
	const std::vector<Variant> &args = receiver->calls[0].args;
	ASSERT_EQ(args.size(), 5u);
	EXPECT_EQ(int(args[0]), PS::AREA_BODY_ADDED);
	EXPECT_EQ(RID(args[1]), body);
	EXPECT_EQ(int(args[2]), 77);
	EXPECT_EQ(int(args[3]), 0);
	EXPECT_EQ(int(args[4]), 0);

	// A receiver that frees the area in its first call still gets the
	// rest of this flush's reports, and nothing reads the freed area.
	a->remove_body_from_query(b, 0, 0);
	// One end and one beginning for different shape pairs do not cancel out, so this flush has two
	// reports to deliver.
	a->add_body_to_query(b, 0, 2);
	receiver->calls.clear();
	receiver->hook = [&]() {
		// Frees the area during the first call only; the second report would otherwise free the
		// same handle again.
		if (receiver->calls.size() == 1) {
			server->free(area);
		}
	};
	server->flush_queries();
	EXPECT_EQ(receiver->calls.size(), 2u);
	EXPECT_EQ(server->get_area(area), nullptr);
	memdelete(receiver);
}

TEST_F(World, CallbacksDuringTheFlushCannotChangeMonitoringOrDisableShapes) {
	const RID area = server->area_create();
	ps->area_add_shape(area, sphere);
	server->area_set_space(area, space);
	const RID body = make_body(Vector3());
	CallRecorder *receiver = memnew(CallRecorder);
	server->area_set_monitor_callback(area, receiver, "_seen");
	std::vector<std::vector<std::string>> reports;
	receiver->hook = [&]() {
		// Created anew in each call of the hook, so the messages it gathers are those of the three
		// refused changes that follow.
		tandu_test::ReportCapture capture;
		server->area_set_monitorable(area, true);
		server->area_set_shape_disabled(area, 0, true);
		server->body_set_shape_disabled(body, 0, true);
		reports.push_back(capture.messages());
	};
	server->get_area(area)->add_body_to_query(server->get_body(body), 0, 0);
	server->flush_queries();
	ASSERT_EQ(reports.size(), 1u);
	EXPECT_EQ(reports[0], (std::vector<std::string>{ "Method/Function Failed.", "Method/Function Failed.", "Method/Function Failed." }));
	// Both flags are as they were before the flush: the refusals are more than messages, the
	// values have not changed.
	EXPECT_FALSE(server->get_area(area)->is_monitorable());
	EXPECT_FALSE(server->get_area(area)->is_shape_disabled(0));
	// Outside the flush they change.
	server->area_set_monitorable(area, true);
	EXPECT_TRUE(server->get_area(area)->is_monitorable());
	server->free(area);
	memdelete(receiver);
}

TEST_F(World, DirectStateIsHandedOutBetweenFlushAndStepOnly) {
	const RID body = make_body(Vector3());
	server->body_set_max_contacts_reported(body, 2);
	server->flush_queries();
	PhysicsDirectBodyState *state = server->body_get_direct_state(body);
	ASSERT_NE(state, nullptr);
	EXPECT_EQ(state->get_contact_count(), 0);
	// The body has room for two contacts but has none yet; the index is checked against the
	// contacts present, not against the room.
	EXPECT_REPORT(EXPECT_EQ(state->get_contact_local_shape(0), -1), "Index p_contact_idx=0 out of size (body->contact_count=0)");
	EXPECT_EQ(state->get_contact_impulse(7), 0);
	EXPECT_REPORT(state->set_linear_velocity(Vector3(nan_value, 0, 0)), "Condition ' !is_finite_sw(p_velocity) ' is true.");
	server->step(0.1);
	// The step ends the period opened by the flush. The state has to be asked for again after
	// another flush.
	EXPECT_REPORT(EXPECT_EQ(server->body_get_direct_state(body), nullptr), "Method/Function Failed, returning: __null");
}

TEST_F(World, ContactBuffersKeepTheDeepestContacts) {
	const RID body = make_body(Vector3());
	BodySW *b = server->get_body(body);
	b->set_max_contacts_reported(2);
	// The first two depths fill both slots. The third, 0.2, then takes the place of the shallower
	// 0.1, so 0.2 and 0.3 remain; keeping just the first two would leave 0.1 and 0.3.
	for (real_t depth : { 0.1f, 0.3f, 0.2f }) {
		b->add_contact(Vector3(), Vector3(), depth, 0, Vector3(), 0, 0, RID(), Vector3());
	}
	ASSERT_EQ(b->get_contact_count(), 2);
	std::vector<real_t> depths = { b->get_contact(0).depth, b->get_contact(1).depth };
	// Sorted, because which contact ends up in which slot is not part of the rule.
	std::sort(depths.begin(), depths.end());
	EXPECT_EQ(depths, (std::vector<real_t>{ 0.2f, 0.3f }));
}

TEST_F(World, RaysHitTheNearestShapeThroughTheirFilters) {
	server->area_set_param(space, PS::AREA_PARAM_GRAVITY, 0.0);
	const RID box = server->shape_create(PS::SHAPE_BOX);
	// Half extents, so the boxes are 2 m wide. Along X the area covers 1 to 3 and the static box 4
	// to 6, which is where the expected hit points of 1 and 4 come from.
	server->shape_set_data(box, Vector3(1, 1, 1));
	// A static box at x = 5, a body sphere at x = 10 (radius 0.5), an area
	// box at x = 2.
	const RID wall = ps->body_create(PS::BODY_MODE_STATIC);
	ps->body_add_shape(wall, box);
	server->body_set_state(wall, PS::BODY_STATE_TRANSFORM, Transform(Basis(), Vector3(5, 0, 0)));
	server->body_set_space(wall, space);
	const RID ball = make_body(Vector3(10, 0, 0));
	server->body_attach_object_instance_id(ball, 0);
	const RID zone = server->area_create();
	ps->area_add_shape(zone, box);
	server->area_set_transform(zone, Transform(Basis(), Vector3(2, 0, 0)));
	server->area_set_space(zone, space);
	// Puts the ball on a layer that a mask of 1 does not include, while the full mask still finds
	// it.
	server->body_set_collision_layer(ball, 2);
	tick();
	server->flush_queries();
	PhysicsDirectSpaceState *state = server->space_get_direct_state(space);
	ASSERT_NE(state, nullptr);

	struct Case {
		Vector3 from, to;
		Set<RID> exclude;
		uint32_t mask;
		bool bodies, areas;
		RID expected; // empty: no hit
		Vector3 point, normal;
	};
	Set<RID> no_wall;
	no_wall.insert(wall);
	const Case cases[] = {
		{ Vector3(0, 0, 0), Vector3(20, 0, 0), Set<RID>(), 0xFFFFFFFF, true, false, wall, Vector3(4, 0, 0), Vector3(-1, 0, 0) },
		{ Vector3(0, 0, 0), Vector3(20, 0, 0), Set<RID>(), 0xFFFFFFFF, true, true, zone, Vector3(1, 0, 0), Vector3(-1, 0, 0) },
		{ Vector3(0, 0, 0), Vector3(20, 0, 0), no_wall, 0xFFFFFFFF, true, false, ball, Vector3(9.5, 0, 0), Vector3(-1, 0, 0) },
		{ Vector3(0, 0, 0), Vector3(20, 0, 0), no_wall, 1, true, false, RID(), Vector3(), Vector3() }, // the ball is on layer 2
		{ Vector3(20, 0, 0), Vector3(0, 0, 0), Set<RID>(), 0xFFFFFFFF, true, false, ball, Vector3(10.5, 0, 0), Vector3(1, 0, 0) },
		{ Vector3(5, 5, 0), Vector3(5, -5, 0), Set<RID>(), 0xFFFFFFFF, true, false, wall, Vector3(5, 1, 0), Vector3(0, 1, 0) },
		{ Vector3(0, 3, 0), Vector3(20, 3, 0), Set<RID>(), 0xFFFFFFFF, true, true, RID(), Vector3(), Vector3() },
	};
	for (const Case &c : cases) {
		PhysicsDirectSpaceState::RayResult r;
		const bool hit = state->intersect_ray(c.from, c.to, r, c.exclude, c.mask, c.bodies, c.areas);
		EXPECT_EQ(hit, c.expected.is_valid());
		if (hit) {
			EXPECT_EQ(r.rid, c.expected);
			EXPECT_NEAR(r.position.distance_to(c.point), 0, 1e-4);
			EXPECT_NEAR(r.normal.distance_to(c.normal), 0, 1e-4);
		}
	}

	// Picking rays skip what is not pickable.
	server->body_set_ray_pickable(wall, false);
	PhysicsDirectSpaceState::RayResult picked;
	// The last argument makes this a picking ray. The wall still stands in its way but is no
	// longer pickable, so the ball behind it is hit.
	EXPECT_TRUE(state->intersect_ray(Vector3(), Vector3(20, 0, 0), picked, Set<RID>(), 0xFFFFFFFF, true, false, true));
	EXPECT_EQ(picked.rid, ball);

	// Points inside shapes, and closest points of an object's volume.
	PhysicsDirectSpaceState::ShapeResult found[4];
	EXPECT_EQ(state->intersect_point(Vector3(5.5, 0.5, 0), found, 4), 1);
	EXPECT_EQ(found[0].rid, wall);
	EXPECT_EQ(state->intersect_point(Vector3(2, 0, 0), found, 4, Set<RID>(), 0xFFFFFFFF, false, true), 1);
	EXPECT_EQ(found[0].rid, zone);
	// x = 7 lies in the gap between the wall, which ends at 6, and the ball, which begins at 9.5.
	EXPECT_EQ(state->intersect_point(Vector3(7, 0, 0), found, 4), 0);
	EXPECT_NEAR(state->get_closest_point_to_object_volume(wall, Vector3(0, 0, 0)).distance_to(Vector3(4, 0, 0)), 0, 1e-5);
	EXPECT_NEAR(state->get_closest_point_to_object_volume(ball, Vector3(10, 5, 0)).distance_to(Vector3(10, 0.5, 0)), 0, 1e-5);
	// A shape's handle is valid but names no body or area, so there is no volume to search.
	EXPECT_REPORT(EXPECT_EQ(state->get_closest_point_to_object_volume(box, Vector3()), Vector3()), "Condition ' !obj ' is true. returned: Vector3()");

	server->free(zone);
	server->free(wall);
	server->free(ball);
	server->free(box);
}

TEST_F(World, TheBroadPhasePairsBoxesOfDifferentObjectsThatMayMove) {
	server->area_set_param(space, PS::AREA_PARAM_GRAVITY, 0.0);
	struct Case {
		PS::BodyMode mode_a, mode_b;
		Vector3 b_at;
		int pairs;
	};
	const Case cases[] = {
		{ PS::BODY_MODE_RIGID, PS::BODY_MODE_RIGID, Vector3(0.5, 0, 0), 1 },
		{ PS::BODY_MODE_RIGID, PS::BODY_MODE_STATIC, Vector3(0.5, 0, 0), 1 },
		{ PS::BODY_MODE_STATIC, PS::BODY_MODE_STATIC, Vector3(0.5, 0, 0), 0 }, // two static boxes never pair
		{ PS::BODY_MODE_RIGID, PS::BODY_MODE_RIGID, Vector3(5, 0, 0), 0 },
	};
	for (const Case &c : cases) {
		const RID a = make_body(Vector3(), c.mode_a);
		// A second shape of the same object overlaps the first: never a pair.
		ps->body_add_shape(a, sphere, Transform(Basis(), Vector3(0.1, 0, 0)));
		const RID b = make_body(c.b_at, c.mode_b);
		tick();
		// The figure counts pairs of shapes. The first object has two, both meeting the single
		// shape of the other, so one pair of objects counts as 2.
		EXPECT_EQ(server->get_process_info(PS::INFO_COLLISION_PAIRS), c.pairs * 2) << int(c.mode_a) << " " << int(c.mode_b);
		server->free(a);
		server->free(b);
		tick();
		// Freeing the objects ends their pairs; the tick before this check brings the figure up to
		// date.
		EXPECT_EQ(server->get_process_info(PS::INFO_COLLISION_PAIRS), 0);
	}
}

// The octree, counting every pair it has made.
class PairCountingBroadPhase : public BroadPhaseOctree {
	// The callback and user data that the space registers, kept so that _count can pass each pair
	// on to them.
	PairCallback pair_callback = nullptr;
	void *pair_userdata = nullptr;

	// Called by the octree in place of the space's callback. It counts and then forwards the call
	// with the space's own user data; what that returns is handed back to the octree, because it
	// is the data kept for the pair.
	static void *_count(CollisionObjectSW *p_a, int p_sub_a, CollisionObjectSW *p_b, int p_sub_b, void *p_self) {
		PairCountingBroadPhase *self = static_cast<PairCountingBroadPhase *>(p_self);
		made++;
		return self->pair_callback(p_a, p_sub_a, p_b, p_sub_b, self->pair_userdata);
	}

public:
	// Static, since the server creates the broad phase and the test has no pointer to it. It sums
	// over all instances, so each case sets it back to 0.
	static int made;

	void set_pair_callback(PairCallback p_pair_callback, void *p_userdata) override {
		pair_callback = p_pair_callback;
		pair_userdata = p_userdata;
		// The octree is given _count with this object as user data, which is how the static
		// function finds its instance again.
		BroadPhaseOctree::set_pair_callback(_count, this);
	}
	static BroadPhaseSW *_create() { return memnew(PairCountingBroadPhase); }
};
int PairCountingBroadPhase::made = 0;

// A level spawned the usual way: each object enters the space at the origin
// and is placed right after. Whatever reads the space first must find them
// where they were placed, and only the pair made there: none with the
// others that entered at the origin with it.
TEST_F(World, ObjectsAddedAndThenPlacedPairOnlyWhereTheyArePlaced) {
	struct Case {
		const char *read;
		std::function<void(RID p_space, const Vector<RID> &p_objects)> check;
	};
	const Case cases[] = {
		{ "step", [&](RID p_space, const Vector<RID> &) {
			 tick();
			 EXPECT_EQ(server->get_process_info(PS::INFO_COLLISION_PAIRS), 1);
		 } },
		{ "point query", [&](RID p_space, const Vector<RID> &p_objects) {
			 server->flush_queries();
			 PhysicsDirectSpaceState::ShapeResult results[4];
			 // The point is the area's final place, 20 m from where it entered. Finding it there,
			 // and nothing else, shows that the query does not read a stale position.
			 const int found = server->space_get_direct_state(p_space)->intersect_point(Vector3(20, 0, 0), results, 4, Set<RID>(), 0xFFFFFFFF, true, true);
			 ASSERT_EQ(found, 1);
			 EXPECT_EQ(results[0].rid, p_objects[3]);
		 } },
		{ "motion test", [&](RID, const Vector<RID> &p_objects) {
			 PS::MotionResult result;
			 // The third body is swept from x = 10 towards x = -10 and meets the body at 0.5
			 // before the one at 0, so the nearer one must be named as the collider.
			 EXPECT_TRUE(ps->body_test_motion(p_objects[2], Transform(Basis(), Vector3(10, 0, 0)), Vector3(-20, 0, 0), true, &result));
			 EXPECT_EQ(result.collider, p_objects[1]);
		 } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.read);
		const BroadPhaseSW::CreateFunction was = BroadPhaseSW::create_func;
		// Swapped just for the creation of this one space and put back at once, so that spaces
		// made elsewhere get their usual broad phase.
		BroadPhaseSW::create_func = PairCountingBroadPhase::_create;
		const RID spawn = server->space_create();
		BroadPhaseSW::create_func = was;
		server->space_set_active(spawn, true);
		server->area_set_param(spawn, PS::AREA_PARAM_GRAVITY, 0.0);
		server->space_set_active(space, false);
		PairCountingBroadPhase::made = 0;

		// Two bodies touching, a third and an area apart.
		const Vector3 places[] = { Vector3(), Vector3(0.5, 0, 0), Vector3(10, 0, 0), Vector3(20, 0, 0) };
		Vector<RID> objects;
		for (int i = 0; i < 4; i++) {
			const Transform at(Basis(), places[i]);
			if (i == 3) {
				const RID area = server->area_create();
				ps->area_add_shape(area, sphere);
				// Entering first and being placed afterwards is the order under test, the reverse
				// of make_body.
				server->area_set_space(area, spawn);
				server->area_set_transform(area, at);
				objects.push_back(area);
			} else {
				const RID body = ps->body_create(PS::BODY_MODE_RIGID);
				ps->body_add_shape(body, sphere);
				server->body_set_space(body, spawn);
				server->body_set_state(body, PS::BODY_STATE_TRANSFORM, at);
				objects.push_back(body);
			}
		}
		c.check(spawn, objects);
		// Only the bodies at 0 and 0.5 meet. Had the entry at the origin been paired, all four
		// objects would have overlapped there and the count would be higher, even if those pairs
		// had ended since.
		EXPECT_EQ(PairCountingBroadPhase::made, 1);

		for (int i = 0; i < objects.size(); i++) {
			server->free(objects[i]);
		}
		server->free(spawn);
		server->space_set_active(space, true);
	}
}

// The octree, keeping the pairs it has begun and not yet ended by the
// handles of their objects, and every end of a pair it never began.
class PairLedgerBroadPhase : public BroadPhaseOctree {
	PairCallback pair_callback = nullptr;
	void *pair_userdata = nullptr;
	UnpairCallback unpair_callback = nullptr;
	void *unpair_userdata = nullptr;

	// Puts the smaller handle first, so a pair has one key whichever way round the octree names
	// it: 7 with 4 and 4 with 7 both give (4, 7). Shape indexes are left out, which is enough
	// while each body has a single shape.
	static std::pair<uint64_t, uint64_t> _key(CollisionObjectSW *p_a, CollisionObjectSW *p_b) {
		const uint64_t a = p_a->get_self().get_value(), b = p_b->get_self().get_value();
		return std::make_pair(std::min(a, b), std::max(a, b));
	}
	static void *_begin(CollisionObjectSW *p_a, int p_sub_a, CollisionObjectSW *p_b, int p_sub_b, void *p_self) {
		PairLedgerBroadPhase *self = static_cast<PairLedgerBroadPhase *>(p_self);
		if (!live.insert(_key(p_a, p_b)).second) {
			faults++; // begun twice
		}
		return self->pair_callback(p_a, p_sub_a, p_b, p_sub_b, self->pair_userdata);
	}
	static void _end(CollisionObjectSW *p_a, int p_sub_a, CollisionObjectSW *p_b, int p_sub_b, void *p_data, void *p_self) {
		PairLedgerBroadPhase *self = static_cast<PairLedgerBroadPhase *>(p_self);
		// erase returns how many entries it removed; 0 means that this pair was not under way. The
		// end is still passed on, so the space can drop its data for the pair.
		if (live.erase(_key(p_a, p_b)) != 1) {
			faults++; // ended without beginning
		}
		self->unpair_callback(p_a, p_sub_a, p_b, p_sub_b, p_data, self->unpair_userdata);
	}

public:
	// Pairs begun and not yet ended. Shared by all instances, like faults, so both are cleared
	// once the new space exists and before bodies enter it.
	static std::set<std::pair<uint64_t, uint64_t>> live;
	static int faults;

	void set_pair_callback(PairCallback p_pair_callback, void *p_userdata) override {
		pair_callback = p_pair_callback;
		pair_userdata = p_userdata;
		BroadPhaseOctree::set_pair_callback(_begin, this);
	}
	void set_unpair_callback(UnpairCallback p_unpair_callback, void *p_userdata) override {
		unpair_callback = p_unpair_callback;
		unpair_userdata = p_userdata;
		BroadPhaseOctree::set_unpair_callback(_end, this);
	}
	static BroadPhaseSW *_create() { return memnew(PairLedgerBroadPhase); }
};
std::set<std::pair<uint64_t, uint64_t>> PairLedgerBroadPhase::live;
int PairLedgerBroadPhase::faults = 0;

// Bodies crowded into a few metres (each shares its octants with dozens),
// made, freed, moved and made static or rigid at random, several changes a
// frame, a body often made where one was freed in the same frame. After each
// read of the space its pairs are exactly the boxes that meet (static with
// static never), none names a body that is gone, and none ended unbegun.
TEST_F(World, PairsMatchTheMeetingBoxesWhateverIsMadeFreedAndMovedInAFrame) {
	for (int seed = 0; seed < 3; seed++) {
		SCOPED_TRACE(seed);
		const BroadPhaseSW::CreateFunction was = BroadPhaseSW::create_func;
		BroadPhaseSW::create_func = PairLedgerBroadPhase::_create;
		const RID crowd = server->space_create();
		BroadPhaseSW::create_func = was;
		server->area_set_param(crowd, PS::AREA_PARAM_GRAVITY, 0.0);
		PairLedgerBroadPhase::live.clear();
		PairLedgerBroadPhase::faults = 0;

		// The seeds are fixed and std::mt19937 gives the same sequence everywhere, so a failing
		// seed and frame can be run again.
		std::mt19937 rng(seed);
		// Half-metre steps: spheres of 0.5 m often just touch, which counts.
		auto spot = [&]() { return Vector3(int(rng() % 17) - 8, int(rng() % 17) - 8, int(rng() % 5) - 2) * 0.5; };
		struct Held {
			RID body;
			// The centre, as the test believes it to be. It is a multiple of half a metre, which
			// floating point holds exactly, so the comparison with 1 m below has no rounding to
			// allow for.
			Vector3 at;
			bool is_static;
		};
		std::vector<Held> held;
		Vector3 last_freed = spot();
		for (int frame = 0; frame < 150; frame++) {
			const int changes = 1 + rng() % 6;
			for (int c = 0; c < changes; c++) {
				// Out of ten, 0 to 3 make a body, 4 to 6 free one, 7 and 8 move one and 9 switches
				// one between static and rigid. With fewer than three bodies one is made
				// regardless, so held is never empty when an index is drawn from its size.
				const int op = rng() % 10;
				if (op < 4 || held.size() < 3) {
					// About one new body in three goes where the last one was freed, so that a new
					// object soon meets the neighbours of a dead one.
					Held h{ RID(), rng() % 3 == 0 ? last_freed : spot(), rng() % 4 == 0 };
					h.body = ps->body_create(h.is_static ? PS::BODY_MODE_STATIC : PS::BODY_MODE_RIGID);
					ps->body_add_shape(h.body, sphere);
					server->body_set_space(h.body, crowd);
					server->body_set_state(h.body, PS::BODY_STATE_TRANSFORM, Transform(Basis(), h.at));
					held.push_back(h);
					continue;
				}
				const size_t which = rng() % held.size();
				Held &h = held[which];
				if (op < 7) {
					// Read before the erase, which leaves h referring to another element or to
					// none.
					last_freed = h.at;
					server->free(h.body);
					held.erase(held.begin() + which);
				} else if (op < 9) {
					h.at = rng() % 2 ? spot() : h.at + Vector3(0.5, 0, 0);
					server->body_set_state(h.body, PS::BODY_STATE_TRANSFORM, Transform(Basis(), h.at));
				} else {
					// Nothing moves here, yet pairs can change: two bodies that meet lose their
					// pair when both become static and gain one when either turns rigid.
					h.is_static = !h.is_static;
					ps->body_set_mode(h.body, h.is_static ? PS::BODY_MODE_STATIC : PS::BODY_MODE_RIGID);
				}
			}
			// A point query reads the space: what entered it is placed.
			server->flush_queries();
			PhysicsDirectSpaceState::ShapeResult results[1];
			// This space is never stepped, so the query alone has to bring the pairs up to date.
			// Its point is far from the crowd, and what it finds does not matter.
			server->space_get_direct_state(crowd)->intersect_point(Vector3(100, 100, 100), results, 1, Set<RID>(), 0xFFFFFFFF, true, true);

			std::set<std::pair<uint64_t, uint64_t>> expected;
			for (size_t i = 0; i < held.size(); i++) {
				for (size_t j = i + 1; j < held.size(); j++) {
					const Vector3 d = (held[i].at - held[j].at).abs();
					// Spheres of radius 0.5 have boxes 1 m wide, which meet while their centres
					// are at most 1 m apart on each axis. Centres at (0, 0, 0) and (1, 1, 0)
					// count, although the spheres themselves do not touch.
					if ((held[i].is_static && held[j].is_static) || d.x > 1 || d.y > 1 || d.z > 1) {
						continue;
					}
					const uint64_t a = held[i].body.get_value(), b = held[j].body.get_value();
					expected.insert(std::make_pair(std::min(a, b), std::max(a, b)));
				}
			}
			ASSERT_EQ(PairLedgerBroadPhase::live, expected) << "frame " << frame;
			ASSERT_EQ(PairLedgerBroadPhase::faults, 0) << "frame " << frame;
		}
		for (const Held &h : held) {
			server->free(h.body);
		}
		// Checked without another query: freeing the bodies must by itself have ended their
		// remaining pairs, and each exactly once.
		EXPECT_TRUE(PairLedgerBroadPhase::live.empty());
		EXPECT_EQ(PairLedgerBroadPhase::faults, 0);
		server->free(crowd);
	}
}

// Builds a few bodies with different pushes and spins and runs them.
static std::vector<uint8_t> run_scene(PhysicsServer *p_server, int p_steps) {
	const RID space = p_server->space_create();
	p_server->space_set_active(space, true);
	const RID box = p_server->shape_create(PS::SHAPE_BOX);
	p_server->shape_set_data(box, Vector3(0.5, 1, 1.5));
	std::vector<RID> bodies;
	for (int i = 0; i < 8; i++) {
		const RID body = p_server->body_create();
		// The box is turned and shifted a little further for each body, so the bodies differ in
		// their mass properties as well as in their pushes.
		p_server->body_add_shape(body, box, Transform(Basis(Vector3(0, 1, 0), i * 0.3), Vector3(i * 0.1, 0, 0)));
		p_server->body_set_state(body, PS::BODY_STATE_TRANSFORM, Transform(Basis(), Vector3(i * 3, 10, 0)));
		p_server->body_set_space(body, space);
		p_server->body_apply_torque_impulse(body, Vector3(0.1 * i, 0.2, -0.05 * i));
		p_server->body_add_central_force(body, Vector3(i, 0, 1));
		bodies.push_back(body);
	}
	for (int s = 0; s < p_steps; s++) {
		p_server->flush_queries();
		p_server->step(1.0 / 60);
	}
	std::vector<uint8_t> bytes;
	for (const RID &body : bodies) {
		const Transform t = p_server->body_get_state(body, PS::BODY_STATE_TRANSFORM);
		// Holds the angular velocity, in spite of its name.
		const Vector3 lv = p_server->body_get_state(body, PS::BODY_STATE_ANGULAR_VELOCITY);
		const real_t values[15] = { t.basis[0].x, t.basis[0].y, t.basis[0].z, t.basis[1].x, t.basis[1].y, t.basis[1].z, t.basis[2].x, t.basis[2].y, t.basis[2].z, t.origin.x, t.origin.y, t.origin.z, lv.x, lv.y, lv.z };
		const uint8_t *raw = reinterpret_cast<const uint8_t *>(values);
		// The raw bytes are kept, so the later comparison is stricter than ==: a zero of the other
		// sign or a difference in the last bit counts as a change.
		bytes.insert(bytes.end(), raw, raw + sizeof(values));
		// The scene is taken down completely, so a second run on the same server meets none of its
		// bodies.
		p_server->free(body);
	}
	p_server->free(box);
	p_server->free(space);
	return bytes;
}

TEST_F(World, OneSceneBuiltTwiceIsBitEqualAfter600Steps) {
	const std::vector<uint8_t> first = run_scene(server, 600);
	// Unrelated allocations between the runs move every address.
	std::vector<std::vector<char>> noise;
	for (int i = 0; i < 100; i++) {
		noise.emplace_back(64 + i * 8);
	}
	const std::vector<uint8_t> second = run_scene(server, 600);
	// Has to stop the test on a mismatch, as memcmp reads first.size() bytes from both buffers.
	ASSERT_EQ(first.size(), second.size());
	EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size()), 0);
}

} // namespace physics_world_test
