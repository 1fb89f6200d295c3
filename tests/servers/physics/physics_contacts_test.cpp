// Bodies that touch: resting, friction on an incline, continuous collision,
// area entries and pairs that go away with their objects, on the software
// 3D server built as a library.
#include "servers/physics/physics_server_sw.h"

#include "core/dictionary.h"
#include "core/os/memory.h"
#include "core/project_settings.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace physics_contacts_test {

// Drives the software 3D server through its public calls and checks what comes out. The fixture
// gives every test a new server with one active space; its helpers make shapes and place bodies,
// and run() alternates flushing and stepping before a test reads state back. Monitor reports
// arrive by callback in recorder objects, while the shape, motion and ray queries are asked
// directly. Tests free their own bodies and areas, and the fixture frees the space and the shapes
// listed with it. The last test compares raw transform bytes of two equal runs instead of using
// tolerances.
typedef PhysicsServer PS;

// Records the monitor reports it receives.
class MonitorRecorder : public Object {
public:
	// One entry per call, in order of arrival. The method name is not kept, so reports that must
	// be told apart need separate recorders.
	std::vector<std::vector<Variant>> calls;

	// The arguments are copied out because p_args points at values the caller owns. Any method
	// name is accepted and answered with CALL_OK, so no method has to be registered for a callback
	// to arrive here.
	Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) override {
		std::vector<Variant> args;
		for (int i = 0; i < p_argcount; i++) {
			args.push_back(*p_args[i]);
		}
		calls.push_back(args);
		r_error.error = Variant::CallError::CALL_OK;
		return Variant();
	}
};

class Contacts : public ::testing::Test {
protected:
	// Set only when no ProjectSettings existed before. Null means the singleton belongs to someone
	// else and TearDown must leave it alone.
	ProjectSettings *own_settings = nullptr;
	PhysicsServerSW *server = nullptr;
	RID space;
	// Shapes that TearDown frees. A shape made without the helpers has to be added here or freed
	// by its test.
	std::vector<RID> shapes;

	void SetUp() override {
		own_settings = ProjectSettings::get_singleton() ? nullptr : memnew(ProjectSettings);
		server = memnew(PhysicsServerSW);
		server->init();
		space = server->space_create();
		server->space_set_active(space, true);
		// The space's RID stands in for an area here and sets the defaults for the whole space.
		// With both dampings at 0, a free body keeps its velocity exactly, which the distances
		// expected below rely on.
		server->area_set_param(space, PS::AREA_PARAM_GRAVITY, 9.8);
		server->area_set_param(space, PS::AREA_PARAM_LINEAR_DAMP, 0);
		server->area_set_param(space, PS::AREA_PARAM_ANGULAR_DAMP, 0);
	}
	void TearDown() override {
		// Teardown runs against the order of creation: the space and shapes need a live server,
		// finish() comes before the delete, and the settings go last because they were there
		// before the server was made.
		server->free(space);
		for (const RID &s : shapes) {
			server->free(s);
		}
		server->finish();
		memdelete(server);
		if (own_settings) {
			memdelete(own_settings);
		}
	}

	RID box_shape(const Vector3 &p_half) {
		const RID s = server->shape_create(PS::SHAPE_BOX);
		server->shape_set_data(s, p_half);
		shapes.push_back(s);
		return s;
	}
	RID sphere_shape(real_t p_radius) {
		const RID s = server->shape_create(PS::SHAPE_SPHERE);
		server->shape_set_data(s, p_radius);
		shapes.push_back(s);
		return s;
	}
	// The transform is set before the space, so the body enters the space at its place and not at
	// the origin. C++ takes default arguments from the static type of a call, so the casts to PS
	// supply the ones PS declares for the arguments left out.
	RID body(RID p_shape, const Transform &p_at, PS::BodyMode p_mode = PS::BODY_MODE_RIGID) {
		const RID b = static_cast<PS *>(server)->body_create(p_mode);
		static_cast<PS *>(server)->body_add_shape(b, p_shape);
		server->body_set_state(b, PS::BODY_STATE_TRANSFORM, p_at);
		server->body_set_space(b, space);
		return b;
	}
	Transform transform(RID p_body) { return server->body_get_state(p_body, PS::BODY_STATE_TRANSFORM); }
	Vector3 velocity(RID p_body) { return server->body_get_state(p_body, PS::BODY_STATE_LINEAR_VELOCITY); }

	void run(int p_steps, real_t p_delta = 1.0 / 60) {
		for (int i = 0; i < p_steps; i++) {
			server->flush_queries();
			server->step(p_delta);
		}
		// One more flush after the last step, so that reports queued by that step reach their
		// recorders before the test looks at them.
		server->flush_queries();
	}
};

TEST_F(Contacts, BodiesComeToRestOnAFloorAndSleep) {
	const RID floor = body(box_shape(Vector3(10, 0.5, 10)), Transform(), PS::BODY_MODE_STATIC);
	struct Case {
		RID shape;
		real_t rest_height; // of the origin, floor top at 0.5
	};
	const Case cases[] = {
		{ box_shape(Vector3(0.5, 0.5, 0.5)), 1.0 },
		{ sphere_shape(0.5), 1.0 },
		{ box_shape(Vector3(1, 0.25, 2)), 0.75 },
	};
	for (const Case &c : cases) {
		// All three cases start from the same point, so each body must be freed before the next is
		// dropped, or it would land on the previous one. A fall of 2 takes about 0.64 s at 9.8,
		// which leaves more than 3 of the 4 seconds to settle and fall asleep.
		const RID b = body(c.shape, Transform(Basis(), Vector3(0.3, 3, -0.2)));
		server->body_set_state(b, PS::BODY_STATE_CAN_SLEEP, true);
		run(240);
		EXPECT_NEAR(transform(b).origin.y, c.rest_height, 0.02);
		EXPECT_NEAR(velocity(b).length(), 0, 0.01);
		EXPECT_TRUE(bool(server->body_get_state(b, PS::BODY_STATE_SLEEPING)));
		server->free(b);
	}
	server->free(floor);
}

TEST_F(Contacts, ABoxStaysOnAnInclineExactlyWhenFrictionHoldsIt) {
	// tan(20 degrees) = 0.364.
	const real_t angle = Math::deg2rad(20.0);
	struct Case {
		real_t friction_body, friction_ramp;
		bool stays;
	};
	// The smaller coefficient decides each row: 0.45 is above 0.364 and holds, 0.25 is below and
	// slides. Averaging the two would hold the block in all five rows, as the lowest average is
	// 0.55. Rows with the values swapped check that neither side is favoured.
	const Case cases[] = {
		{ 1.0, 0.6, true },
		{ 0.6, 1.0, true },
		{ 0.45, 1.0, true },
		{ 1.0, 0.25, false },
		{ 0.2, 0.9, false },
	};
	for (const Case &c : cases) {
		const RID ramp = body(box_shape(Vector3(20, 0.5, 5)), Transform(Basis(Vector3(0, 0, 1), angle), Vector3()), PS::BODY_MODE_STATIC);
		server->body_set_param(ramp, PS::BODY_PARAM_FRICTION, c.friction_ramp);
		const Basis tilt(Vector3(0, 0, 1), angle);
		// Half the ramp's thickness plus half the block's is 0.5 + 0.5 = 1.0 along the ramp's
		// normal. The block starts just touching, so the distance measured later is sliding and
		// not a fall.
		const Vector3 at = tilt.xform(Vector3(0, 1.0, 0));
		const RID block = body(box_shape(Vector3(0.5, 0.5, 0.5)), Transform(tilt, at));
		server->body_set_param(block, PS::BODY_PARAM_FRICTION, c.friction_body);
		run(120);
		const real_t moved = transform(block).origin.distance_to(at);
		SCOPED_TRACE(testing::Message() << c.friction_body << " on " << c.friction_ramp);
		if (c.stays) {
			EXPECT_LT(moved, 0.05);
		} else {
			// At a friction of 0.25 the block accelerates by 9.8 * (0.342 - 0.25 * 0.940), about
			// 1.05, and slides some 2.1 in the two seconds. The bound of 0.5 is well below that
			// and well above the 0.05 allowed to a block that holds.
			EXPECT_GT(moved, 0.5);
		}
		server->free(block);
		server->free(ramp);
	}
}

TEST_F(Contacts, ContinuousCollisionStopsAFastBodyShortOfAWallAndLeavesASlowOneAlone) {
	server->area_set_param(space, PS::AREA_PARAM_GRAVITY, 0.0);
	const RID wall = body(box_shape(Vector3(0.05, 5, 5)), Transform(Basis(), Vector3(2, 0, 0)), PS::BODY_MODE_STATIC);
	struct Case {
		real_t speed;
		bool cut;
	};
	// One step of 1/60 s; the body spans 1 along the motion: 30 u/s moves
	// 0.5 (more than 0.3 of it), 15 u/s moves 0.25.
	const Case cases[] = { { 30, true }, { 15, false } };
	for (const Case &c : cases) {
		// The first step sweeps the body's bounds over its motion, which
		// pairs it with the wall; the second is the one tested.
		const RID b = body(box_shape(Vector3(0.5, 0.5, 0.5)), Transform(Basis(), Vector3(1.1 - c.speed / 60, 0, 0)));
		server->body_set_enable_continuous_collision_detection(b, true);
		server->body_set_state(b, PS::BODY_STATE_LINEAR_VELOCITY, Vector3(c.speed, 0, 0));
		run(1);
		// A full first step brings either body to x = 1.1, its front at 1.6 and 0.35 short of the
		// wall. The fast one would then move 0.5 and is held to 0.35 - 0.01 = 0.34; the slow one
		// moves 0.25 and does not reach the wall.
		const real_t start = transform(b).origin.x;
		run(1);
		const real_t travelled = transform(b).origin.x - start;
		if (c.cut) {
			// From the support point (x = start + 0.5) to the wall's face
			// at 1.95, less a hundredth of the body's extent.
			EXPECT_NEAR(travelled, 1.95 - (start + 0.5) - 0.01, 1e-3);
		} else {
			EXPECT_NEAR(travelled, c.speed / 60, 1e-4);
		}
		server->free(b);
	}
	server->free(wall);
}

TEST_F(Contacts, ContactsAreReportedToBodiesThatCollectThem) {
	const RID floor = body(box_shape(Vector3(10, 0.5, 10)), Transform(), PS::BODY_MODE_STATIC);
	server->body_attach_object_instance_id(floor, 4242);
	const RID b = body(box_shape(Vector3(0.5, 0.5, 0.5)), Transform(Basis(), Vector3(0, 1.2, 0)));
	server->body_set_max_contacts_reported(b, 8);
	// The box has 0.2 to fall, which takes about 12 steps, so after 30 it lies on the floor.
	run(30);
	PhysicsDirectBodyState *state = server->body_get_direct_state(b);
	ASSERT_NE(state, nullptr);
	ASSERT_GT(state->get_contact_count(), 0);
	// Room was given for eight contacts, but a box lying flat needs no more than the four corners
	// of its face.
	EXPECT_LE(state->get_contact_count(), 4);
	for (int i = 0; i < state->get_contact_count(); i++) {
		EXPECT_EQ(state->get_contact_collider(i), floor);
		EXPECT_EQ(state->get_contact_collider_id(i), 4242u);
		EXPECT_NEAR(state->get_contact_local_normal(i).y, 1, 1e-3);
	}
	server->free(b);
	server->free(floor);
}

TEST_F(Contacts, AreasHearBodiesAndMonitorableAreasEnterAndLeave) {
	server->area_set_param(space, PS::AREA_PARAM_GRAVITY, 0.0);
	const RID area = server->area_create();
	static_cast<PS *>(server)->area_add_shape(area, box_shape(Vector3(1, 1, 1)));
	server->area_set_space(area, space);
	// Two recorders, one per callback, since a recorder cannot tell which method was called.
	MonitorRecorder *bodies = memnew(MonitorRecorder);
	MonitorRecorder *areas = memnew(MonitorRecorder);
	server->area_set_monitor_callback(area, bodies, "_body_inout");
	server->area_set_area_monitor_callback(area, areas, "_area_inout");

	const RID b = body(sphere_shape(0.25), Transform(Basis(), Vector3(-3, 0, 0)));
	server->body_attach_object_instance_id(b, 31);
	server->body_set_state(b, PS::BODY_STATE_LINEAR_VELOCITY, Vector3(6, 0, 0));
	const RID other = server->area_create();
	static_cast<PS *>(server)->area_add_shape(other, sphere_shape(0.5));
	server->area_set_transform(other, Transform(Basis(), Vector3(0, 1.2, 0)));
	server->area_set_space(other, space);
	server->area_attach_object_instance_id(other, 32);
	server->area_set_monitorable(other, true);
	// The two areas overlap from the start: the other one reaches down to y = 0.7 and this one up
	// to 1. The ball has only come to x = -2.8 and would touch at -1.25, so no body report is due
	// yet.
	run(2);
	ASSERT_EQ(areas->calls.size(), 1u);
	EXPECT_EQ(int(areas->calls[0][0]), PS::AREA_BODY_ADDED);
	EXPECT_EQ(RID(areas->calls[0][1]), other);
	EXPECT_EQ(int(areas->calls[0][2]), 32);
	EXPECT_TRUE(bodies->calls.empty());

	// Through the area and out: added, then removed, five arguments each.
	run(60);
	ASSERT_EQ(bodies->calls.size(), 2u);
	const int statuses[2] = { PS::AREA_BODY_ADDED, PS::AREA_BODY_REMOVED };
	for (int i = 0; i < 2; i++) {
		ASSERT_EQ(bodies->calls[i].size(), 5u);
		EXPECT_EQ(int(bodies->calls[i][0]), statuses[i]);
		EXPECT_EQ(RID(bodies->calls[i][1]), b);
		EXPECT_EQ(int(bodies->calls[i][2]), 31);
		// The last two arguments are shape indices, both 0 because the ball and the area have one
		// shape each.
		EXPECT_EQ(int(bodies->calls[i][3]), 0);
		EXPECT_EQ(int(bodies->calls[i][4]), 0);
	}

	// Freeing the heard area while it overlaps reports it removed.
	server->free(other);
	// The report is looked for only after another step and flush, not straight after free().
	run(1);
	ASSERT_EQ(areas->calls.size(), 2u);
	EXPECT_EQ(int(areas->calls[1][0]), PS::AREA_BODY_REMOVED);

	server->free(b);
	// The area holds callbacks to both recorders, so it is freed before they are deleted.
	server->free(area);
	memdelete(bodies);
	memdelete(areas);
}

TEST_F(Contacts, AnOverridingAreaActsOnTheBodiesInsideIt) {
	const RID area = server->area_create();
	static_cast<PS *>(server)->area_add_shape(area, box_shape(Vector3(2, 2, 2)));
	server->area_set_space(area, space);
	server->area_set_space_override_mode(area, PS::AREA_SPACE_OVERRIDE_REPLACE);
	server->area_set_param(area, PS::AREA_PARAM_GRAVITY, 0.0);
	const RID inside = body(sphere_shape(0.25), Transform(Basis(), Vector3(0, 0, 0)));
	const RID outside = body(sphere_shape(0.25), Transform(Basis(), Vector3(10, 0, 0)));
	run(10);
	// A single step of the space's gravity would already give 9.8 / 60 = 0.163, so this tolerance
	// demands that the override holds from the first step. The body outside reaches about -1.63 in
	// ten steps.
	EXPECT_NEAR(velocity(inside).y, 0, 1e-6);
	EXPECT_LT(velocity(outside).y, -1);
	server->free(inside);
	server->free(outside);
	server->free(area);
}

TEST_F(Contacts, FreeingOrMovingOneOfTwoTouchingBodiesTakesTheirPairAlong) {
	const RID floor = body(box_shape(Vector3(10, 0.5, 10)), Transform(), PS::BODY_MODE_STATIC);
	RID b = body(box_shape(Vector3(0.5, 0.5, 0.5)), Transform(Basis(), Vector3(0, 1, 0)));
	run(5);
	EXPECT_EQ(server->get_process_info(PS::INFO_COLLISION_PAIRS), 1);
	server->free(floor);
	run(5); // falls, nothing dangling
	EXPECT_EQ(server->get_process_info(PS::INFO_COLLISION_PAIRS), 0);

	const RID other_space = server->space_create();
	// The first body has been falling, so the new floor is placed from where it is now: centre 1
	// below, which puts the floor's top flush with the box's bottom.
	const RID floor2 = body(box_shape(Vector3(10, 0.5, 10)), Transform(Basis(), transform(b).origin - Vector3(0, 1, 0)), PS::BODY_MODE_STATIC);
	run(2);
	EXPECT_EQ(server->get_process_info(PS::INFO_COLLISION_PAIRS), 1);
	// The other space contains nothing else, so the old pair must go and no new one can form.
	server->body_set_space(b, other_space);
	run(2);
	EXPECT_EQ(server->get_process_info(PS::INFO_COLLISION_PAIRS), 0);
	server->free(b);
	server->free(floor2);
	server->free(other_space);
}

TEST_F(Contacts, ShapeQueriesFindOverlapsContactsAndRest) {
	const RID floor = body(box_shape(Vector3(10, 0.5, 10)), Transform(), PS::BODY_MODE_STATIC);
	server->body_attach_object_instance_id(floor, 11);
	const RID pillar = body(box_shape(Vector3(0.5, 2, 0.5)), Transform(Basis(), Vector3(3, 2.5, 0)), PS::BODY_MODE_STATIC);
	PhysicsDirectSpaceState *state = server->space_get_direct_state(space);
	ASSERT_NE(state, nullptr);
	const RID ball = sphere_shape(0.5);

	// Overlapping both, one, none; a null result array only counts.
	PhysicsDirectSpaceState::ShapeResult results[4];
	// At x = 2.6 the ball's centre is within the pillar's span of 2.5 to 3.5, and its bottom at y
	// = 0.3 is below the floor's top at 0.5, so it overlaps both.
	EXPECT_EQ(state->intersect_shape(ball, Transform(Basis(), Vector3(2.6, 0.8, 0)), 0, results, 4), 2);
	EXPECT_EQ(state->intersect_shape(ball, Transform(Basis(), Vector3(0, 0.8, 0)), 0, results, 4), 1);
	EXPECT_EQ(results[0].rid, floor);
	EXPECT_EQ(results[0].collider_id, 11u);
	EXPECT_EQ(state->intersect_shape(ball, Transform(Basis(), Vector3(0, 5, 0)), 0, results, 4), 0);
	EXPECT_EQ(state->intersect_shape(ball, Transform(Basis(), Vector3(2.6, 0.8, 0)), 0, nullptr, 4), 2);
	Set<RID> exclude;
	exclude.insert(floor);
	EXPECT_EQ(state->intersect_shape(ball, Transform(Basis(), Vector3(2.6, 0.8, 0)), 0, results, 4, exclude), 1);
	EXPECT_EQ(results[0].rid, pillar);

	// Contacts of a ball sunk 0.1 into the floor, and its resting contact.
	Vector3 pairs[8];
	int count = -1;
	// Every contact fills two points, first on the queried shape and then on the other, so a limit
	// of 4 contacts needs an array of 8. The count starts at -1 to show that the call writes it.
	EXPECT_TRUE(state->collide_shape(ball, Transform(Basis(), Vector3(0, 0.9, 0)), 0, pairs, 4, count));
	ASSERT_EQ(count, 1);
	EXPECT_NEAR(pairs[0].y, 0.4, 1e-4); // on the ball
	EXPECT_NEAR(pairs[1].y, 0.5, 1e-4); // on the floor
	PhysicsDirectSpaceState::ShapeRestInfo rest;
	ASSERT_TRUE(state->rest_info(ball, Transform(Basis(), Vector3(0, 0.9, 0)), 0, &rest));
	EXPECT_EQ(rest.rid, floor);
	EXPECT_NEAR(rest.normal.y, 1, 1e-4);
	EXPECT_NEAR(rest.point.y, 0.5, 1e-4);
	EXPECT_EQ(rest.linear_velocity, Vector3());
	// Only touching: no rest.
	EXPECT_FALSE(state->rest_info(ball, Transform(Basis(), Vector3(0, 1.0, 0)), 0, &rest));
	server->free(pillar);
	server->free(floor);
}

TEST_F(Contacts, CastMotionStopsWithin1Over256OfTouching) {
	const RID wall = body(box_shape(Vector3(0.5, 5, 5)), Transform(Basis(), Vector3(5, 0, 0)), PS::BODY_MODE_STATIC);
	PhysicsDirectSpaceState *state = server->space_get_direct_state(space);
	const RID ball = sphere_shape(0.5);

	// From x = 0 the ball touches the wall's face (x = 4.5) at x = 4: at
	// 0.5 of a motion of 8.
	float safe = -1, unsafe = -1;
	PhysicsDirectSpaceState::ShapeRestInfo info;
	// The exclusions, mask and two flags are spelled out only to reach the last argument, which
	// receives the contact.
	ASSERT_TRUE(state->cast_motion(ball, Transform(), Vector3(8, 0, 0), 0, safe, unsafe, Set<RID>(), 0xFFFFFFFF, true, false, &info));
	EXPECT_LE(safe, 0.5f);
	// 1/256 of a motion of 8 is 0.03125 units, the most by which the ball may stop short. The
	// contact point's looser tolerance of 0.05 covers that gap.
	EXPECT_GE(safe, 0.5f - 1.0f / 256);
	EXPECT_FLOAT_EQ(unsafe - safe, 1.0f / 256);
	EXPECT_EQ(info.rid, wall);
	EXPECT_NEAR(info.normal.x, -1, 1e-3);
	EXPECT_NEAR(info.point.x, 4.5, 0.05);

	// Nothing in the way: the whole motion.
	ASSERT_TRUE(state->cast_motion(ball, Transform(), Vector3(0, 0, 3), 0, safe, unsafe));
	EXPECT_EQ(safe, 1);
	EXPECT_EQ(unsafe, 1);

	// Already touching at the start: false, fractions unwritten.
	safe = unsafe = -7;
	// The ball reaches x = 4.7, 0.2 inside the wall. The motion leads away from it, and the answer
	// is still false.
	EXPECT_FALSE(state->cast_motion(ball, Transform(Basis(), Vector3(4.2, 0, 0)), Vector3(-3, 0, 0), 0, safe, unsafe));
	EXPECT_EQ(safe, -7);
	EXPECT_EQ(unsafe, -7);
	server->free(wall);
}

TEST_F(Contacts, BodyMotionTestsStopAtWhatIsInTheWay) {
	const RID floor = body(box_shape(Vector3(10, 0.5, 10)), Transform(), PS::BODY_MODE_STATIC);
	const RID mover = body(box_shape(Vector3(0.5, 0.5, 0.5)), Transform(Basis(), Vector3(0, 3, 0)), PS::BODY_MODE_KINEMATIC);
	server->body_set_kinematic_safe_margin(mover, 0.001);
	run(1);

	PS::MotionResult result;
	// Down onto the floor: the bottom (y = 2.5) meets the top (0.5) after 2.
	ASSERT_TRUE(static_cast<PS *>(server)->body_test_motion(mover, Transform(Basis(), Vector3(0, 3, 0)), Vector3(0, -4, 0), true, &result));
	EXPECT_EQ(result.collider, floor);
	EXPECT_NEAR(result.motion.y, -2, 0.02);
	// Travel and remainder add up to the motion asked for, here -2 and -2, so a caller can go on
	// with what is left.
	EXPECT_NEAR((result.motion + result.remainder).y, -4, 1e-4);
	EXPECT_NEAR(result.collision_normal.y, 1, 1e-3);
	EXPECT_NEAR(result.collision_point.y, 0.5, 0.02);

	// Sideways, clear: false with the whole motion as travel.
	EXPECT_FALSE(static_cast<PS *>(server)->body_test_motion(mover, Transform(Basis(), Vector3(0, 3, 0)), Vector3(4, 0, 0), true, &result));
	EXPECT_EQ(result.motion, Vector3(4, 0, 0));
	EXPECT_EQ(result.remainder, Vector3());

	// Started 0.2 inside the floor: pushed out first, and the push counts
	// in the travel.
	EXPECT_FALSE(static_cast<PS *>(server)->body_test_motion(mover, Transform(Basis(), Vector3(0, 0.8, 0)), Vector3(1, 0, 0), true, &result));
	// The requested motion has no y part, so all of this comes from the push out of the floor.
	EXPECT_GT(result.motion.y, 0.1);
	EXPECT_NEAR(result.motion.x, 1, 1e-4);

	// Excepted or out of the mask: nothing in the way.
	server->body_add_collision_exception(mover, floor);
	EXPECT_FALSE(static_cast<PS *>(server)->body_test_motion(mover, Transform(Basis(), Vector3(0, 3, 0)), Vector3(0, -4, 0), true, &result));
	server->body_remove_collision_exception(mover, floor);
	server->free(mover);
	server->free(floor);
}

TEST_F(Contacts, RayShapesSeparateTheirBodyFromWhatTheyTouch) {
	const RID floor = body(box_shape(Vector3(10, 0.5, 10)), Transform(), PS::BODY_MODE_STATIC);
	const RID ray = server->shape_create(PS::SHAPE_RAY);
	Dictionary d;
	d["length"] = 1.0;
	d["slips_on_slope"] = false;
	server->shape_set_data(ray, d);
	shapes.push_back(ray);
	// Built without the body() helper because the shape needs a transform of its own within the
	// body.
	const RID walker = static_cast<PS *>(server)->body_create(PS::BODY_MODE_KINEMATIC);
	// Pointing down (+Z turned onto -Y).
	static_cast<PS *>(server)->body_add_shape(walker, ray, Transform(Basis(Vector3(1, 0, 0), Math_PI / 2), Vector3()));
	const Transform at(Basis(), Vector3(0, 1.2, 0));
	server->body_set_state(walker, PS::BODY_STATE_TRANSFORM, at);
	server->body_set_space(walker, space);
	run(1);

	PS::SeparationResult results[2];
	Vector3 recover;
	ASSERT_EQ(server->body_test_ray_separation(walker, at, true, recover, results, 2, 0.001), 1);
	EXPECT_EQ(results[0].collider, floor);
	EXPECT_EQ(results[0].collision_local_shape, 0);
	// From y = 1.2 a ray of length 1 ends at 0.2, which is 0.3 below the floor's top at 0.5.
	EXPECT_NEAR(results[0].collision_depth, 0.3, 1e-3);
	EXPECT_NEAR(results[0].collision_normal.y, 1, 1e-3);
	EXPECT_GT(recover.y, 0.1);
	// High enough: nothing touched, no record.
	EXPECT_EQ(server->body_test_ray_separation(walker, Transform(Basis(), Vector3(0, 3, 0)), true, recover, results, 2, 0.001), 0);
	server->free(walker);
	server->free(floor);
}

// A pile of boxes built twice in one process, with unrelated allocations
// between: contacts follow creation order, so the runs are bit-equal.
static std::vector<uint8_t> run_pile(PhysicsServer *p_server, RID p_space, int p_steps) {
	const RID box = p_server->shape_create(PS::SHAPE_BOX);
	p_server->shape_set_data(box, Vector3(0.5, 0.5, 0.5));
	const RID floor_shape = p_server->shape_create(PS::SHAPE_BOX);
	p_server->shape_set_data(floor_shape, Vector3(10, 0.5, 10));
	const RID floor = p_server->body_create(PS::BODY_MODE_STATIC);
	p_server->body_add_shape(floor, floor_shape);
	p_server->body_set_space(floor, p_space);
	std::vector<RID> bodies;
	for (int i = 0; i < 12; i++) {
		const RID b = p_server->body_create();
		p_server->body_add_shape(b, box);
		// The layout depends on i alone, so both runs start alike. A spacing of 1.1 leaves gaps of
		// 0.1 between boxes of height 1, and the offsets and turns make them land off centre.
		p_server->body_set_state(b, PS::BODY_STATE_TRANSFORM, Transform(Basis(Vector3(0, 1, 0), i * 0.2), Vector3((i % 3) * 0.7, 1 + i * 1.1, (i % 2) * 0.3)));
		p_server->body_set_space(b, p_space);
		bodies.push_back(b);
	}
	for (int s = 0; s < p_steps; s++) {
		p_server->flush_queries();
		p_server->step(1.0 / 60);
	}
	std::vector<uint8_t> bytes;
	for (const RID &b : bodies) {
		const Transform t = p_server->body_get_state(b, PS::BODY_STATE_TRANSFORM);
		// Copied into a plain array so that the bytes compared are the twelve numbers and nothing
		// else.
		const real_t values[12] = { t.basis[0].x, t.basis[0].y, t.basis[0].z, t.basis[1].x, t.basis[1].y, t.basis[1].z, t.basis[2].x, t.basis[2].y, t.basis[2].z, t.origin.x, t.origin.y, t.origin.z };
		const uint8_t *raw = reinterpret_cast<const uint8_t *>(values);
		bytes.insert(bytes.end(), raw, raw + sizeof(values));
		// Freeing inside the loop does not disturb the transforms still to be read, because no
		// step runs in between. The space must be empty again for the second run, which uses the
		// same one.
		p_server->free(b);
	}
	p_server->free(floor);
	p_server->free(box);
	p_server->free(floor_shape);
	return bytes;
}

TEST_F(Contacts, APileBuiltTwiceIsBitEqualAfter600Steps) {
	const std::vector<uint8_t> first = run_pile(server, space, 600);
	// Kept alive through the second run so that its allocations are likely to get other addresses;
	// an order that depended on pointers could then show up as a difference.
	std::vector<std::vector<char>> noise;
	for (int i = 0; i < 100; i++) {
		noise.emplace_back(48 + i * 16);
	}
	const std::vector<uint8_t> second = run_pile(server, space, 600);
	// The sizes must match first, since memcmp reads first.size() bytes from both.
	ASSERT_EQ(first.size(), second.size());
	EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size()), 0);
}

} // namespace physics_contacts_test
