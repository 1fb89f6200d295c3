/*
 * Exercises the 2D physics server through its own calls: handles are created, configured and
 * freed, and the results are read back as state, counts or reported errors. Each test runs on a
 * fresh server that the fixture initialises before it and finishes after it, so handles a test
 * leaves behind are released by finish(). The early tests need no bodies and attach shapes and
 * spaces to a bare collision object; the later ones build real bodies and call step(). Figures
 * from get_process_info() belong to the last completed step, so a test must step before it reads a
 * changed count.
 */
#include "servers/physics_2d/physics_2d_server_sw.h"

#include "core/os/memory.h"
#include "core/project_settings.h"
#include "servers/physics_2d/collision_object_2d_sw.h"
#include "servers/physics_2d/shape_2d_sw.h"
#include "servers/physics_2d/space_2d_sw.h"
#include "support/test_os.h"
#include "support/test_script.h"
#include "support/wait_deadline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace physics_2d_server_sw_test {

typedef Physics2DServer PS;

// A collision object made outside the server, to use its shapes and spaces
// before bodies exist.
class ServerTestObject : public CollisionObject2DSW {
public:
	ServerTestObject() :
			CollisionObject2DSW(TYPE_BODY) {}
	// Shape changes and wake requests are dropped, so this object holds shapes and a space but
	// queues no further work when they change.
	void _shapes_changed() override {}
	void _wake_concerned() override {}
	// Hands the space to the base class, which is what lets freeing the space later reset this
	// object's pointer to null.
	void set_space(Space2DSW *p_space) override { _set_space(p_space); }
};

// Records the profiler frames it is given while it profiles.
class ProfilingDebugger : public tandu_test::StubScriptDebugger {
public:
	// Tests flip this between flushes to show that a frame is sent only while it is true.
	bool profiling = true;
	std::vector<std::pair<StringName, Array>> frames;
	bool is_profiling() const override { return profiling; }
	void add_profiling_frame_data(const StringName &p_name, const Array &p_data) override { frames.push_back({ p_name, p_data }); }
};

// Gives each test an initialised server and undoes it afterwards. Teardown runs in the reverse
// order of setup: the server is finished, then deleted, and the settings go last.
class Physics2DServerSWTest : public ::testing::Test {
protected:
	// Set only when no ProjectSettings singleton existed and this fixture made one. Null means the
	// singleton belongs to someone else and must not be deleted here.
	ProjectSettings *own_settings = nullptr;
	Physics2DServerSW *server = nullptr;

	void SetUp() override {
		// Comes before the server is built, so the singleton is there for the server's whole life,
		// from its constructor to its destructor.
		own_settings = ProjectSettings::get_singleton() ? nullptr : memnew(ProjectSettings);
		server = memnew(Physics2DServerSW);
		server->init();
	}
	void TearDown() override {
		server->finish();
		memdelete(server);
		if (own_settings) {
			memdelete(own_settings);
		}
	}

	// Takes half sizes: extents of (8, 8) make a box 16 wide and 16 high. The caller owns the
	// handle and may leave it for finish() to free.
	RID box(const Vector2 &p_extents) {
		const RID shape = server->rectangle_shape_create();
		server->shape_set_data(shape, p_extents);
		return shape;
	}
};

TEST_F(Physics2DServerSWTest, ShapesOfEveryKindKeepTheirDataBiasAndType) {
	struct Case {
		// A pointer to the member that creates the kind, so that one loop can run the same checks
		// on every row.
		RID (Physics2DServerSW::*create)();
		PS::ShapeType type;
		Variant data;
		Variant read_back = Variant(); // nil: the data as given
	};
	const Case cases[] = {
		{ &Physics2DServerSW::line_shape_create, PS::SHAPE_LINE, Array() },
		{ &Physics2DServerSW::ray_shape_create, PS::SHAPE_RAY, Array() },
		{ &Physics2DServerSW::segment_shape_create, PS::SHAPE_SEGMENT, Rect2(0, 0, 4, 5) },
		{ &Physics2DServerSW::circle_shape_create, PS::SHAPE_CIRCLE, 3.5 },
		{ &Physics2DServerSW::rectangle_shape_create, PS::SHAPE_RECTANGLE, Vector2(2, 3) },
		// Taken as (radius, height), given back as (height, radius).
		{ &Physics2DServerSW::capsule_shape_create, PS::SHAPE_CAPSULE, Vector2(10, 30), Vector2(30, 10) },
		{ &Physics2DServerSW::convex_polygon_shape_create, PS::SHAPE_CONVEX_POLYGON, Variant() },
		{ &Physics2DServerSW::concave_polygon_shape_create, PS::SHAPE_CONCAVE_POLYGON, Variant() },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(int(c.type));
		const RID shape = (server->*c.create)();
		ASSERT_TRUE(shape.is_valid());
		EXPECT_EQ(server->shape_get_type(shape), c.type);
		// No data yet: nothing to give back.
		EXPECT_REPORT(EXPECT_EQ(server->shape_get_data(shape), Variant()), "Condition ' !shape->is_configured() ' is true. returned: Variant()");
		// A nil or an Array in the table marks a kind whose data is not written and read back
		// here: the line, the ray and both polygons. They still go through the type, bias and free
		// checks.
		if (c.data.get_type() != Variant::NIL && c.data.get_type() != Variant::ARRAY) {
			server->shape_set_data(shape, c.data);
			EXPECT_EQ(server->shape_get_data(shape), c.read_back.get_type() == Variant::NIL ? c.data : c.read_back);
		}
		EXPECT_EQ(server->shape_get_custom_solver_bias(shape), 0);
		// 0.25 is exact in binary floating point, so the value read back can be compared with
		// plain equality.
		server->shape_set_custom_solver_bias(shape, 0.25f);
		EXPECT_EQ(server->shape_get_custom_solver_bias(shape), 0.25f);
		// The handle variable still holds its old value after this, which is what the last check
		// needs: a stale handle must be refused, not resolved.
		server->free(shape);
		EXPECT_REPORT(EXPECT_EQ(server->shape_get_type(shape), PS::SHAPE_CUSTOM), "Condition ' !shape ' is true. returned: SHAPE_CUSTOM");
	}
}

// Every shape and space operation refuses a handle that names none of its
// kind (empty, freed, of the other kind) with its report and neutral value.
TEST_F(Physics2DServerSWTest, HandlesOfNoLiveShapeOrSpaceAreRefused) {
	// Made and freed at once, so the variable keeps a handle that was valid but now names nothing.
	const RID freed_shape = server->circle_shape_create();
	server->free(freed_shape);
	const RID freed_space = server->space_create();
	server->free(freed_space);
	// The live pair has two uses: each is passed to the other kind's operations as a wrong handle,
	// and the shape also fills the good slot of shape_collide.
	const RID live_shape = server->circle_shape_create();
	const RID live_space = server->space_create();

	struct Case {
		const char *report;
		std::function<void(RID)> call;
	};
	// The two shape_collide rows put the bad handle in one slot and the live shape in the other,
	// so the report tells which argument was refused. In the first of them n starts at -3 and must
	// stay so: a refused call does not touch the caller's count.
	const Case shape_cases[] = {
		{ "Condition ' !shape ' is true.", [&](RID r) { server->shape_set_data(r, 2.0); } },
		{ "Condition ' !shape ' is true.", [&](RID r) { server->shape_set_custom_solver_bias(r, 1); } },
		{ "Condition ' !shape ' is true. returned: Variant()", [&](RID r) { EXPECT_EQ(server->shape_get_data(r), Variant()); } },
		{ "Condition ' !shape ' is true. returned: 0", [&](RID r) { EXPECT_EQ(server->shape_get_custom_solver_bias(r), 0); } },
		{ "Condition ' !shape ' is true. returned: SHAPE_CUSTOM", [&](RID r) { EXPECT_EQ(server->shape_get_type(r), PS::SHAPE_CUSTOM); } },
		{ "Condition ' !shape_A ' is true. returned: false", [&](RID r) { int n = -3; EXPECT_FALSE(server->shape_collide(r, Transform2D(), Vector2(), live_shape, Transform2D(), Vector2(), nullptr, 0, n)); EXPECT_EQ(n, -3); } },
		{ "Condition ' !shape_B ' is true. returned: false", [&](RID r) { int n = -3; EXPECT_FALSE(server->shape_collide(live_shape, Transform2D(), Vector2(), r, Transform2D(), Vector2(), nullptr, 0, n)); } },
	};
	const Case space_cases[] = {
		{ "Condition ' !space ' is true.", [&](RID r) { server->space_set_active(r, true); } },
		{ "Condition ' !space ' is true. returned: false", [&](RID r) { EXPECT_FALSE(server->space_is_active(r)); } },
		{ "Condition ' !space ' is true.", [&](RID r) { server->space_set_param(r, PS::SPACE_PARAM_CONTACT_RECYCLE_RADIUS, 2); } },
		{ "Condition ' !space ' is true. returned: 0", [&](RID r) { EXPECT_EQ(server->space_get_param(r, PS::SPACE_PARAM_CONTACT_RECYCLE_RADIUS), 0); } },
		{ "Condition ' !space ' is true. returned: __null", [&](RID r) { EXPECT_EQ(server->space_get_direct_state(r), nullptr); } },
		{ "Condition ' !space ' is true.", [&](RID r) { server->space_set_debug_contacts(r, 4); } },
		{ "Condition ' !space ' is true. returned: Vector<Vector2>()", [&](RID r) { EXPECT_EQ(server->space_get_contacts(r).size(), 0); } },
		{ "Condition ' !space ' is true. returned: 0", [&](RID r) { EXPECT_EQ(server->space_get_contact_count(r), 0); } },
	};
	// Four handles against seven shape operations: empty, freed, freed of the other kind, and live
	// of the other kind. The last one shows that being alive is not enough; the kind must match
	// too.
	for (const RID &bad : { RID(), freed_shape, freed_space, live_space }) {
		for (const Case &c : shape_cases) {
			SCOPED_TRACE(c.report);
			EXPECT_REPORT(c.call(bad), c.report);
		}
	}
	for (const RID &bad : { RID(), freed_shape, freed_space, live_shape }) {
		for (const Case &c : space_cases) {
			SCOPED_TRACE(c.report);
			EXPECT_REPORT(c.call(bad), c.report);
		}
	}
	// Freeing twice, or what was never made here, frees nothing.
	for (const RID &bad : { RID(), freed_shape, freed_space }) {
		EXPECT_REPORT(server->free(bad), "Method/Function Failed.");
	}
	// The refused calls above must have left the live shape and space as they were, even though
	// their handles were passed to the wrong operations.
	EXPECT_EQ(server->shape_get_type(live_shape), PS::SHAPE_CIRCLE);
	EXPECT_FALSE(server->space_is_active(live_space));
}

TEST_F(Physics2DServerSWTest, ShapeCollideGathersTheDeepestPairs) {
	// Two boxes overlapping by 1 along x give a face contact of two pairs.
	const RID a = box(Vector2(2, 2));
	const RID b = box(Vector2(2, 2));
	const Transform2D at_a(0, Vector2(0, 0));
	// The boxes overlap by 2 + 2 - 3 = 1 along x but by 2 + 2 - 0.5 = 3.5 along y, so x is the
	// axis of least overlap and the contact lies on the vertical faces.
	const Transform2D at_b(0, Vector2(3, 0.5));
	// An odd starting value that no collision would produce. With a null buffer and room for 0
	// pairs, the call only answers yes or no and leaves the count alone.
	int count = -7;
	EXPECT_TRUE(server->shape_collide(a, at_a, Vector2(), b, at_b, Vector2(), nullptr, 0, count));
	EXPECT_EQ(count, -7);
	// Each pair takes two vectors, one point per shape, so 8 vectors have room for the 4 pairs
	// allowed below.
	Vector2 results[8];
	EXPECT_TRUE(server->shape_collide(a, at_a, Vector2(), b, at_b, Vector2(), results, 4, count));
	EXPECT_EQ(count, 2);
	// Room for one pair caps the count at 1, though the same contact gave 2 above.
	EXPECT_TRUE(server->shape_collide(a, at_a, Vector2(), b, at_b, Vector2(), results, 1, count));
	EXPECT_EQ(count, 1);
	// The gap is now 10 - 2 - 2 = 6. A miss sets the count to 0 when a buffer is given, while a
	// motion of 7 carries the first box across the gap and 1 into the other.
	const Transform2D apart(0, Vector2(10, 0));
	EXPECT_FALSE(server->shape_collide(a, at_a, Vector2(), b, apart, Vector2(), results, 4, count));
	EXPECT_EQ(count, 0);
	// Moving into it counts.
	EXPECT_TRUE(server->shape_collide(a, at_a, Vector2(7, 0), b, apart, Vector2(), results, 4, count));
}

// Feeds pairs straight into the collision callback without any shapes, so the order and depth of
// each pair are exact. The depth of a pair is the distance between its two points.
TEST_F(Physics2DServerSWTest, TheCollectorKeepsDeepPairsWithinItsCone) {
	struct Pair {
		Vector2 a, b;
	};
	struct Case {
		const char *name;
		// A zero vector turns the cone off, and then valid_depth has no effect: the rows without a
		// cone use depth 0 and still keep their pairs.
		Vector2 valid_dir;
		real_t valid_depth;
		int max;
		std::vector<Pair> pairs;
		std::vector<Pair> kept;
		// Counts the pairs that were stored at some time, including those replaced later, so it
		// can exceed the number kept.
		int passed;
		// Counts refusals by the cone, whether for a wrong direction or for points farther apart
		// than valid_depth.
		int invalid_by_dir;
	};
	// Direction of (a - b) at dot 0.7 with (1, 0): refused; 0.75: kept.
	const Vector2 d70(0.7f, std::sqrt(1 - 0.49f));
	// Both directions have unit length, so their dot with (1, 0) is just their x. The limit lies
	// somewhere between 0.7 and 0.75, and the test leaves a margin on both sides of it.
	const Vector2 d75(0.75f, std::sqrt(1 - 0.5625f));
	// In the row with depths 3, 1, 2, 0.5 and room for 2, the first two fill the buffer, 2 takes
	// the place of 1, and 0.5 is dropped: kept 3 and 2, passed 3. In the equal-depth row the third
	// pair is no deeper than the others but still gets in, at index 0.
	const Case cases[] = {
		{ "no room keeps nothing", Vector2(), 0, 0, { { Vector2(1, 0), Vector2() } }, {}, 0, 0 },
		{ "in order while there is room", Vector2(), 0, 3, { { Vector2(1, 0), Vector2() }, { Vector2(0, 2), Vector2() } }, { { Vector2(1, 0), Vector2() }, { Vector2(0, 2), Vector2() } }, 2, 0 },
		{ "full: a deeper pair replaces the shallowest, a shallower one is dropped", Vector2(), 0, 2,
				{ { Vector2(3, 0), Vector2() }, { Vector2(1, 0), Vector2() }, { Vector2(2, 0), Vector2() }, { Vector2(0.5f, 0), Vector2() } },
				{ { Vector2(3, 0), Vector2() }, { Vector2(2, 0), Vector2() } }, 3, 0 },
		{ "full with equal depths: the lower index is replaced", Vector2(), 0, 2,
				{ { Vector2(1, 0), Vector2() }, { Vector2(0, 1), Vector2() }, { Vector2(0, -1), Vector2() } },
				{ { Vector2(0, -1), Vector2() }, { Vector2(0, 1), Vector2() } }, 3, 0 },
		{ "a cone refuses 0.7 and takes 0.75", Vector2(1, 0), 5, 4, { { d70 * 2, Vector2() }, { d75 * 2, Vector2() } }, { { d75 * 2, Vector2() } }, 1, 1 },
		{ "a cone refuses a pair farther apart than its depth", Vector2(1, 0), 1, 4, { { Vector2(2, 0), Vector2() }, { Vector2(0.5f, 0), Vector2() } }, { { Vector2(0.5f, 0), Vector2() } }, 1, 1 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// Room for 4 pairs, the largest max in the table. A row with a larger max needs a larger
		// array, since the callback writes through the raw pointer.
		Vector2 points[8];
		Physics2DServerSW::CollCbkData cbk;
		cbk.valid_dir = c.valid_dir;
		cbk.valid_depth = c.valid_depth;
		cbk.max = c.max;
		cbk.ptr = points;
		for (const Pair &p : c.pairs) {
			Physics2DServerSW::_shape_col_cbk(p.a, p.b, &cbk);
		}
		ASSERT_EQ(cbk.amount, int(c.kept.size()));
		// Pair i sits at 2i and 2i + 1, in the order the callback received its two points.
		for (int i = 0; i < cbk.amount; i++) {
			EXPECT_EQ(points[i * 2], c.kept[i].a) << i;
			EXPECT_EQ(points[i * 2 + 1], c.kept[i].b) << i;
		}
		EXPECT_EQ(cbk.passed, c.passed);
		EXPECT_EQ(cbk.invalid_by_dir, c.invalid_by_dir);
	}
}

TEST_F(Physics2DServerSWTest, SpacesActivateOnceAndKeepTheirParameters) {
	const RID space = server->space_create();
	EXPECT_FALSE(server->space_is_active(space));
	server->space_set_active(space, true);
	// The repeated call must change nothing, and so must the repeated deactivation below: one
	// later call in the other direction is enough to undo both.
	server->space_set_active(space, true);
	EXPECT_TRUE(server->space_is_active(space));
	server->space_set_active(space, false);
	EXPECT_FALSE(server->space_is_active(space));
	server->space_set_active(space, false);
	EXPECT_FALSE(server->space_is_active(space));

	server->space_set_param(space, PS::SPACE_PARAM_BODY_TIME_TO_SLEEP, 2.5f);
	EXPECT_EQ(server->space_get_param(space, PS::SPACE_PARAM_BODY_TIME_TO_SLEEP), 2.5f);
	// A parameter that was never set keeps its default, so writing one does not spill into
	// another.
	EXPECT_EQ(server->space_get_param(space, PS::SPACE_PARAM_CONTACT_MAX_SEPARATION), 1.5f);

	// Sets the room for debug contacts, not their number: the list has 3 entries at once while the
	// contact count is still 0.
	server->space_set_debug_contacts(space, 3);
	EXPECT_EQ(server->space_get_contacts(space).size(), 3);
	EXPECT_EQ(server->space_get_contact_count(space), 0);
	// A negative size is refused before anything is resized, so the list keeps its 3 entries.
	EXPECT_REPORT(server->space_set_debug_contacts(space, -1), "Condition ' p_size < 0 ' is true. returned: ERR_INVALID_PARAMETER");
	EXPECT_EQ(server->space_get_contacts(space).size(), 3);
	server->space_set_debug_contacts(space, 0);
	EXPECT_EQ(server->space_get_contacts(space).size(), 0);

	// No direct state while a step runs on the space.
	server->get_space(space)->lock();
	EXPECT_REPORT(EXPECT_EQ(server->space_get_direct_state(space), nullptr), "Method/Function Failed, returning: __null");
	server->get_space(space)->unlock();
}

TEST_F(Physics2DServerSWTest, StepsSumTheActiveSpacesAndSkipStepsOfNoTime) {
	EXPECT_EQ(server->get_process_info(PS::INFO_ACTIVE_OBJECTS), 0);
	EXPECT_EQ(server->get_process_info(PS::INFO_COLLISION_PAIRS), 0);
	EXPECT_EQ(server->get_process_info(PS::INFO_ISLAND_COUNT), 0);
	// A value outside the named figures reads as 0 and makes no report.
	EXPECT_EQ(server->get_process_info(PS::ProcessInfo(9)), 0);

	// Rigid boxes far apart, each active. The idle space is not stepped.
	const RID one = server->space_create();
	const RID two = server->space_create();
	const RID idle = server->space_create();
	// Activated in the opposite order of creation; the sum must not depend on which space comes
	// first.
	server->space_set_active(two, true);
	server->space_set_active(one, true);
	std::vector<RID> bodies;
	// Two bodies in the first space, one in the second and one in the idle space, so the step
	// should count 2 + 1 = 3 active objects.
	const RID spaces[] = { one, one, two, idle };
	for (int i = 0; i < 4; i++) {
		const RID body = server->body_create();
		server->body_set_mode(body, PS::BODY_MODE_RIGID);
		server->body_add_shape(body, box(Vector2(1, 1)), Transform2D());
		server->body_set_state(body, PS::BODY_STATE_TRANSFORM, Transform2D(0, Vector2(100 * i, 0)));
		server->body_set_space(body, spaces[i]);
		bodies.push_back(body);
	}
	server->step(1.0f / 60.0f);
	EXPECT_EQ(server->get_process_info(PS::INFO_ACTIVE_OBJECTS), 3);
	// Islands are counted by their constraints: free boxes make none.
	EXPECT_EQ(server->get_process_info(PS::INFO_ISLAND_COUNT), 0);
	const Transform2D after_one = server->body_get_state(bodies[0], PS::BODY_STATE_TRANSFORM);
	// No velocity is set anywhere in this test, so a non-zero one shows that the step really
	// integrated the body.
	const Vector2 velocity = server->body_get_state(bodies[0], PS::BODY_STATE_LINEAR_VELOCITY);
	EXPECT_NE(velocity, Vector2());

	// A step of no time, of negative time or of no number changes nothing.
	server->body_set_space(bodies[3], one);
	for (float bad : { 0.0f, -1.0f / 60.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity() }) {
		SCOPED_TRACE(bad);
		server->sync();
		server->step(bad);
		// Even a skipped step ends the sync phase that sync() began. Only the simulation is left
		// out.
		EXPECT_FALSE(server->is_doing_sync());
		EXPECT_EQ(server->get_process_info(PS::INFO_ACTIVE_OBJECTS), 3);
		EXPECT_EQ(Transform2D(server->body_get_state(bodies[0], PS::BODY_STATE_TRANSFORM)), after_one);
		EXPECT_EQ(Vector2(server->body_get_state(bodies[0], PS::BODY_STATE_LINEAR_VELOCITY)), velocity);
	}

	// Inactive: neither steps nor flushes, and keeps the last figures.
	server->set_active(false);
	// The flag was false after the loop above, so finding it true below shows that sync() still
	// raises it on an inactive server, while the inactive step() returns without lowering it.
	server->sync();
	server->step(1.0f / 60.0f);
	EXPECT_TRUE(server->is_doing_sync());
	EXPECT_EQ(server->get_process_info(PS::INFO_ACTIVE_OBJECTS), 3);
	EXPECT_EQ(Transform2D(server->body_get_state(bodies[0], PS::BODY_STATE_TRANSFORM)), after_one);
	server->set_active(true);
	server->step(1.0f / 60.0f);
	// The first real step since the fourth body was moved, so it is counted at last.
	EXPECT_EQ(server->get_process_info(PS::INFO_ACTIVE_OBJECTS), 4);
	EXPECT_NE(Transform2D(server->body_get_state(bodies[0], PS::BODY_STATE_TRANSFORM)), after_one);
}

// The figures are a whole step's: another thread reading them while a step
// runs sees the last step's counts, never the ones being summed.
TEST_F(Physics2DServerSWTest, FiguresReadDuringAStepAreTheLastWholeStepsCounts) {
	const RID space = server->space_create();
	server->space_set_active(space, true);
	for (int i = 0; i < 3; i++) {
		const RID body = server->body_create();
		server->body_set_mode(body, PS::BODY_MODE_RIGID);
		server->body_add_shape(body, box(Vector2(1, 1)), Transform2D());
		server->body_set_state(body, PS::BODY_STATE_TRANSFORM, Transform2D(0, Vector2(100 * i, 0)));
		server->body_set_space(body, space);
	}
	server->step(1.0f / 60.0f);
	ASSERT_EQ(server->get_process_info(PS::INFO_ACTIVE_OBJECTS), 3);

	std::atomic<bool> stepping{ true };
	std::atomic<int> reads{ 0 };
	std::atomic<int> wrong{ 0 };
	std::thread reader([&] {
		while (stepping.load()) {
			// No body is added or removed while the thread runs, so each whole step counts 3. Any
			// other value would be a sum caught halfway, such as 0 or 1.
			if (server->get_process_info(PS::INFO_ACTIVE_OBJECTS) != 3) {
				wrong++;
			}
			reads++;
		}
	});
	// Goes on until there have been at least 300 steps and at least 1000 reads. A reader thread
	// that starts late still gets to read while steps run.
	for (int i = 0; i < 300 || reads.load() < 1000; i++) {
		server->step(1.0f / 60.0f);
	}
	// Must be cleared before the join, since the reader loops until it sees this.
	stepping = false;
	WITHIN_DEADLINE(reader.join());
	EXPECT_EQ(wrong.load(), 0) << "of " << reads.load() << " reads";
}

TEST_F(Physics2DServerSWTest, FlushQueriesFeedsTheProfilerWhileItProfiles) {
	ProfilingDebugger debugger;
	const RID one = server->space_create();
	const RID two = server->space_create();
	server->space_set_active(one, true);
	server->space_set_active(two, true);
	// Times are set in microseconds and reported in seconds, summed over the active spaces: 1500 +
	// 500 = 2000 becomes 0.002, and 250000 becomes 0.25.
	server->get_space(one)->set_elapsed_time(Space2DSW::ELAPSED_TIME_SOLVE_CONSTRAINTS, 1500);
	server->get_space(two)->set_elapsed_time(Space2DSW::ELAPSED_TIME_SOLVE_CONSTRAINTS, 500);
	server->get_space(two)->set_elapsed_time(Space2DSW::ELAPSED_TIME_INTEGRATE_FORCES, 250000);

	EXPECT_FALSE(server->is_flushing_queries());
	server->flush_queries();
	ASSERT_EQ(debugger.frames.size(), 1u);
	EXPECT_EQ(debugger.frames[0].first, StringName("physics_2d"));
	const Array &data = debugger.frames[0].second;
	// One flat array of label and value in turn: 6 labels with 6 values.
	ASSERT_EQ(data.size(), 12);
	const char *labels[] = { "integrate_forces", "generate_islands", "setup_constraints", "solve_constraints", "integrate_velocities", "flush_queries" };
	// Only five values are listed. The sixth is the measured time of the flush itself, which
	// differs from run to run and is only checked not to be negative.
	const double seconds[] = { 0.25, 0, 0, 0.002, 0 };
	for (int i = 0; i < 6; i++) {
		EXPECT_EQ(String(data[i * 2]), String(labels[i]));
		if (i < 5) {
			EXPECT_NEAR(double(data[i * 2 + 1]), seconds[i], 1e-9) << labels[i];
		} else {
			EXPECT_GE(double(data[i * 2 + 1]), 0.0);
		}
	}

	// Each condition is tried alone: first an active server with profiling off, then an inactive
	// server with profiling on. Neither flush may add a frame to the one already recorded.
	debugger.profiling = false;
	server->flush_queries();
	server->set_active(false);
	debugger.profiling = true;
	server->flush_queries();
	EXPECT_EQ(debugger.frames.size(), 1u);
}

TEST_F(Physics2DServerSWTest, FreeingAShapeTakesItFromEveryObjectFirst) {
	const RID shape = box(Vector2(1, 1));
	const RID other = box(Vector2(2, 2));
	// Usable only until the shape is freed; after that the test compares handles and looks the
	// shape up again.
	Shape2DSW *s = server->get_shape(shape);
	ServerTestObject a, b;
	// The first object holds the shape twice, at indices 0 and 2, with the other shape between
	// them. Freeing must remove both uses, and the survivor then moves down to index 0.
	a.add_shape(s);
	a.add_shape(server->get_shape(other));
	a.add_shape(s);
	b.add_shape(s);
	server->free(shape);
	EXPECT_EQ(server->get_shape(shape), nullptr);
	ASSERT_EQ(a.get_shape_count(), 1);
	EXPECT_EQ(a.get_shape(0), server->get_shape(other));
	EXPECT_EQ(b.get_shape_count(), 0);
	// The object is destroyed before TearDown frees the remaining shape, and freeing a shape
	// visits the objects that hold it, so the object has to let go of it first.
	a.remove_shape(0);
}

TEST_F(Physics2DServerSWTest, FreeingASpaceLeavesItsObjectsWithoutOne) {
	const RID space = server->space_create();
	server->space_set_active(space, true);
	ServerTestObject a, b;
	// A space orders its objects by handle: any two distinct ones do.
	a.set_self(server->line_shape_create());
	b.set_self(server->line_shape_create());
	// The spaces are joined only after both handles are set, because the space sorts its objects
	// by them.
	a.set_space(server->get_space(space));
	b.set_space(server->get_space(space));
	server->free(space);
	EXPECT_EQ(a.get_space(), nullptr);
	EXPECT_EQ(b.get_space(), nullptr);
	EXPECT_EQ(server->get_space(space), nullptr);
	// No longer stepped.
	server->step(1.0f / 60.0f);
	EXPECT_EQ(server->get_process_info(PS::INFO_ISLAND_COUNT), 0);
}

TEST_F(Physics2DServerSWTest, FinishFreesEveryObjectLeft) {
	std::vector<RID> shapes, spaces;
	for (int i = 0; i < 5; i++) {
		shapes.push_back(box(Vector2(1, 1)));
		spaces.push_back(server->space_create());
	}
	// One space is active so that finish() also has to deal with a space on the stepping list, not
	// only with idle ones.
	server->space_set_active(spaces[2], true);
	ServerTestObject object;
	// Ties the object to one shape and one space, so that finish() must detach it from both and
	// leave no dangling pointers.
	object.add_shape(server->get_shape(shapes[0]));
	object.set_space(server->get_space(spaces[1]));
	server->finish();
	for (int i = 0; i < 5; i++) {
		EXPECT_EQ(server->get_shape(shapes[i]), nullptr);
		EXPECT_EQ(server->get_space(spaces[i]), nullptr);
	}
	EXPECT_EQ(object.get_space(), nullptr);
	EXPECT_EQ(object.get_shape_count(), 0);
	// A second finish, as TearDown makes, finds nothing left.
}

} // namespace physics_2d_server_sw_test

namespace physics_2d_server_sw_test {

// A body may be given its mode, place and space in any order: each order
// ends with the body in the space's lists once, stepping cleanly, and a
// kinematic body then carries its transform.
TEST_F(Physics2DServerSWTest, ABodysModeTransformAndSpaceMayComeInAnyOrder) {
	// m is the mode, t the transform and s the space. The six strings are all 3 x 2 x 1 orders of
	// the three calls.
	const char *orders[] = { "mts", "mst", "tms", "tsm", "smt", "stm" };
	for (const char *order : orders) {
		SCOPED_TRACE(order);
		// A new space and body for each order, so nothing left by one order can hide a fault in
		// the next.
		const RID space = server->space_create();
		server->space_set_active(space, true);
		const RID body = server->body_create();
		server->body_add_shape(body, box(Vector2(4, 4)), Transform2D());
		const Transform2D place(0, Vector2(10, 20));
		// The whole sequence sits inside the check, so a report from any call fails the order.
		// After the three calls come a move with a step, then leaving the space and joining it
		// again with one more step.
		EXPECT_NO_REPORT({
			for (const char *step = order; *step; step++) {
				switch (*step) {
					case 'm':
						server->body_set_mode(body, PS::BODY_MODE_KINEMATIC);
						break;
					case 't':
						server->body_set_state(body, PS::BODY_STATE_TRANSFORM, place);
						break;
					case 's':
						server->body_set_space(body, space);
						break;
				}
			}
			server->step(1.0f / 60.0f);
			server->body_set_state(body, PS::BODY_STATE_TRANSFORM, Transform2D(0, Vector2(30, 20)));
			server->step(1.0f / 60.0f);
			server->body_set_space(body, RID());
			server->body_set_space(body, space);
			server->step(1.0f / 60.0f);
		});
		// The origin is that of the second transform, not the (10, 20) set first, and it has
		// survived leaving and rejoining the space.
		EXPECT_EQ(Transform2D(server->body_get_state(body, PS::BODY_STATE_TRANSFORM)).get_origin(), Vector2(30, 20));
		server->free(body);
		server->free(space);
	}
}

// A row of crates on a floor where, frame after frame, crates are freed and
// others made where they stood, in the same frame, a few at a time and at
// random: each new crate rests on the floor as the old one did, no contact
// ever names a crate that is gone, and the space holds no more pairs than
// the crates touching the floor and their neighbours (none once they go).
TEST_F(Physics2DServerSWTest, CratesFreedAndMadeInTheirPlaceEachFrameRestAndForgetTheGone) {
	const RID space = server->space_create();
	server->space_set_active(space, true);
	// The space's own handle stands in for an area and sets the gravity of the space as a whole.
	// Positive y is down here: the floor lies at a greater y than the crates.
	server->area_set_param(space, PS::AREA_PARAM_GRAVITY, 98);
	server->area_set_param(space, PS::AREA_PARAM_GRAVITY_VECTOR, Vector2(0, 1));
	const RID floor_shape = box(Vector2(400, 10));
	const RID crate_shape = box(Vector2(8, 8));
	const RID floor = server->body_create();
	server->body_set_mode(floor, PS::BODY_MODE_STATIC);
	server->body_add_shape(floor, floor_shape, Transform2D());
	// Centred at y 100 with half height 10, the floor has its top at 90. A crate with half height
	// 8 therefore rests at 90 - 8 = 82.
	server->body_set_state(floor, PS::BODY_STATE_TRANSFORM, Transform2D(0, Vector2(0, 100)));
	server->body_set_space(floor, space);
	// Crates 16 px wide, 17 px apart: neighbours' boxes overlap, as in a pile.
	const int count = 40;
	// Makes one crate and returns its handle. The space comes before the transform, so the crate
	// enters the space at the default place and is moved afterwards, in the same frame. Without
	// room for reported contacts, the contact checks below would have nothing to look at.
	const auto crate_at = [&](const Vector2 &p_at) {
		const RID crate = server->body_create();
		server->body_add_shape(crate, crate_shape, Transform2D());
		server->body_set_max_contacts_reported(crate, 4);
		server->body_set_space(crate, space);
		server->body_set_state(crate, PS::BODY_STATE_TRANSFORM, Transform2D(0, p_at));
		return crate;
	};
	std::vector<RID> crates;
	// Handles of freed crates. They are only compared with reported colliders and never used to
	// reach a body.
	std::set<RID> gone;
	// Centres run from -340 to -340 + 39 x 17 = 323 along x, well inside the floor's -400 to 400,
	// and start at the resting height.
	for (int i = 0; i < count; i++) {
		crates.push_back(crate_at(Vector2(-340 + i * 17, 82)));
	}
	// A fixed seed makes the run choose the same crates each time, so a failing frame can be
	// reproduced.
	std::mt19937 rng(160);
	for (int frame = 0; frame < 400; frame++) {
		// Up to three crates freed and remade, the last 60 frames left to settle.
		const int kills = frame < 340 ? int(rng() % 4) : 0;
		for (int k = 0; k < kills; k++) {
			// A reference, so the new handle replaces the old one in the same slot. The same slot
			// may be drawn twice in one frame, which frees a crate that has never been stepped.
			RID &crate = crates[rng() % count];
			// Read before the crate is freed, since the handle gives no state afterwards.
			const Vector2 at = Transform2D(server->body_get_state(crate, PS::BODY_STATE_TRANSFORM)).get_origin();
			gone.insert(crate);
			server->free(crate);
			crate = crate_at(at);
		}
		server->step(1.0f / 60.0f);
		// At most 40 crates with the floor and 39 with a neighbour: 40 + 39 = 79. Pairs left
		// behind by freed crates would push the count past this.
		ASSERT_LE(server->get_process_info(PS::INFO_COLLISION_PAIRS), 2 * count - 1) << "frame " << frame;
		for (int i = 0; i < count; i++) {
			const Vector2 at = Transform2D(server->body_get_state(crates[i], PS::BODY_STATE_TRANSFORM)).get_origin();
			// The band around the resting height of 82 allows a crate to bounce up by less than 7
			// or press in by less than 2.
			ASSERT_GT(at.y, 75) << "frame " << frame << ", crate " << i;
			ASSERT_LT(at.y, 84) << "frame " << frame << ", crate " << i << " sank into the floor";
			Physics2DDirectBodyState *state = server->body_get_direct_state(crates[i]);
			for (int c = 0; c < state->get_contact_count(); c++) {
				ASSERT_EQ(gone.count(state->get_contact_collider(c)), 0u) << "frame " << frame << ", crate " << i;
			}
		}
	}
	// Guards the test itself: 340 frames with 0 to 3 crates each average about 510 removals, so a
	// much smaller number would mean that the loop hardly tested anything.
	ASSERT_GT(gone.size(), 300u);
	for (int i = 0; i < count; i++) {
		Physics2DDirectBodyState *state = server->body_get_direct_state(crates[i]);
		bool on_floor = false;
		for (int c = 0; c < state->get_contact_count(); c++) {
			// One contact with the floor is enough, since neighbours may take up some of the four
			// reported contacts.
			on_floor = on_floor || state->get_contact_collider(c) == floor;
		}
		EXPECT_TRUE(on_floor) << "crate " << i;
		server->free(crates[i]);
	}
	// The pair count is a figure of the last step, so it shows the removals only after one more
	// step.
	server->step(1.0f / 60.0f);
	EXPECT_EQ(server->get_process_info(PS::INFO_COLLISION_PAIRS), 0);
	server->free(floor);
	server->free(space);
}

} // namespace physics_2d_server_sw_test
