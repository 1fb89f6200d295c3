/*
 * Drives the physics server through its RID calls and checks what comes back: shapes, bad handles,
 * space parameters, stepping, profiling, teardown and the order in which a space lists its
 * objects. Fixture tests get a server initialised before the test body and finished after it, so
 * no RID carries over from one test to the next. Some tests go behind the RIDs to the records
 * themselves, to register owners or set times by hand; such a record is good only until its RID is
 * freed. Failures are checked through the text they report as well as the value returned, so
 * rewording an engine condition breaks tests here.
 */
#include "servers/physics/physics_server_sw.h"

#include "core/os/memory.h"
#include "servers/physics/shape_owner_sw.h"
#include "servers/physics/shape_sw.h"
#include "servers/physics/space_sw.h"
#include "support/test_os.h"
#include "support/test_script.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

namespace {

typedef PhysicsServer PS;

class ServerFixture : public ::testing::Test {
protected:
	PhysicsServerSW *server = nullptr;

	void SetUp() override {
		server = memnew(PhysicsServerSW);
		server->init();
	}
	void TearDown() override {
		// finish() frees the objects a test left alive, for instance after a failed ASSERT
		// returned early, so it has to run while the server still exists.
		server->finish();
		memdelete(server);
	}
};

// Keeps each profiling frame for later inspection. The test never hands it to the server: having
// one alive during flush_queries is enough. Clearing profiling makes it refuse frames without
// destroying it.
class ProfilingDebugger : public tandu_test::StubScriptDebugger {
public:
	bool profiling = true;
	std::vector<std::pair<StringName, Array>> frames;
	bool is_profiling() const override { return profiling; }
	void add_profiling_frame_data(const StringName &p_name, const Array &p_data) override { frames.push_back({ p_name, p_data }); }
};

// A shape owner that counts how often it is told to let go of a shape. It must really give up its
// ownership in remove_shape, since the shape's record goes away afterwards.
class DroppingOwner : public ShapeOwnerSW {
public:
	int dropped = 0;
	void _shape_changed() override {}
	void remove_shape(ShapeSW *p_shape) override {
		dropped++;
		// The same owner can be registered more than once, and one remove_owner need not undo them
		// all. Looping until is_owner is false clears them in a single call, so dropped rises by
		// one however many there were.
		while (p_shape->is_owner(this)) {
			p_shape->remove_owner(this);
		}
	}
};

} // namespace

TEST_F(ServerFixture, ShapesAreMadeByKindAndUnconfiguredUntilTheirFirstData) {
	struct Case {
		PS::ShapeType type;
		bool made;
	};
	// Besides the two named kinds that cannot be made, 77 and -1 are values outside the listed
	// kinds, one above and one below; they must fail in the same way and not yield a handle.
	const Case cases[] = {
		{ PS::SHAPE_PLANE, true },
		{ PS::SHAPE_RAY, true },
		{ PS::SHAPE_SPHERE, true },
		{ PS::SHAPE_BOX, true },
		{ PS::SHAPE_CAPSULE, true },
		{ PS::SHAPE_CYLINDER, false },
		{ PS::SHAPE_CONVEX_POLYGON, true },
		{ PS::SHAPE_CONCAVE_POLYGON, true },
		{ PS::SHAPE_HEIGHTMAP, true },
		{ PS::SHAPE_CUSTOM, false },
		{ PS::ShapeType(77), false },
		{ PS::ShapeType(-1), false },
	};
	for (const Case &c : cases) {
		if (!c.made) {
			// Declared outside the macro so that the RID assigned inside it can still be checked
			// afterwards.
			RID none;
			EXPECT_REPORT(none = server->shape_create(c.type), "Method/Function Failed, returning: RID()");
			EXPECT_FALSE(none.is_valid());
			continue;
		}
		const RID shape = server->shape_create(c.type);
		ASSERT_TRUE(shape.is_valid());
		EXPECT_EQ(server->shape_get_type(shape), c.type);
		// The inner check covers the returned value and the outer one the report. A new shape has
		// a type at once, but its data can be read only after the first shape_set_data.
		EXPECT_REPORT(EXPECT_EQ(server->shape_get_data(shape), Variant()), "Condition ' !shape->is_configured() ' is true. returned: Variant()");
		EXPECT_EQ(server->get_shape(shape)->get_self(), shape);
		server->free(shape);
	}

	const RID box = server->shape_create(PS::SHAPE_BOX);
	server->shape_set_data(box, Vector3(1, 2, 3));
	EXPECT_EQ(Vector3(server->shape_get_data(box)), Vector3(1, 2, 3));
	server->shape_set_custom_solver_bias(box, 0.25);
	EXPECT_EQ(server->shape_get_custom_solver_bias(box), 0.25f);
	// Margins mean nothing to this engine.
	server->shape_set_margin(box, 3);
	EXPECT_EQ(server->shape_get_margin(box), 0);
	server->free(box);
}

TEST_F(ServerFixture, EmptyFreedAndWrongKindHandlesFailLikeEmptyOnes) {
	const RID space = server->space_create();
	const RID shape = server->shape_create(PS::SHAPE_SPHERE);
	server->shape_set_data(shape, 1.0);
	const RID freed = server->shape_create(PS::SHAPE_BOX);
	server->free(freed);

	// No handle, a live handle of another kind and a handle already freed: all three must end at
	// the same failed lookup, before any shape is touched.
	for (const RID &bad : { RID(), space, freed }) {
		EXPECT_REPORT(server->shape_set_data(bad, 2.0), "Condition ' !shape ' is true.");
		EXPECT_REPORT(EXPECT_EQ(server->shape_get_type(bad), PS::SHAPE_CUSTOM), "Condition ' !shape ' is true. returned: SHAPE_CUSTOM");
		EXPECT_REPORT(EXPECT_EQ(server->shape_get_data(bad), Variant()), "Condition ' !shape ' is true. returned: Variant()");
	}
	for (const RID &bad : { RID(), shape }) {
		EXPECT_REPORT(server->space_set_active(bad, true), "Condition ' !space ' is true.");
		EXPECT_REPORT(EXPECT_FALSE(server->space_is_active(bad)), "Condition ' !space ' is true. returned: false");
		EXPECT_REPORT(EXPECT_EQ(server->space_get_param(bad, PS::SPACE_PARAM_CONTACT_RECYCLE_RADIUS), 0), "Condition ' !space ' is true. returned: 0");
	}
	// The sphere was passed off as a space above, and 2.0 was offered to the bad handles; its own
	// 1.0 must have survived both.
	EXPECT_EQ(real_t(server->shape_get_data(shape)), 1.0f);
	EXPECT_REPORT(server->free(RID()), "Method/Function Failed.");
	// A second free of the same RID is reported as a failure, just like freeing an empty one.
	EXPECT_REPORT(server->free(freed), "Method/Function Failed.");
	server->free(shape);
	server->free(space);
}

TEST_F(ServerFixture, FreeingAShapeDropsItFromEveryOwnerFirst) {
	const RID shape = server->shape_create(PS::SHAPE_BOX);
	DroppingOwner a, b;
	ShapeSW *record = server->get_shape(shape);
	record->add_owner(&a);
	// The second registration of a is deliberate: free must call remove_shape once per owner, not
	// once per registration. So a ends with dropped at 1, as b does with its single one.
	record->add_owner(&a);
	record->add_owner(&b);
	// Has to happen inside the test: a and b are locals, already destroyed when TearDown calls
	// finish(), so the shape must not still name them as owners by then.
	server->free(shape);
	EXPECT_EQ(a.dropped, 1);
	EXPECT_EQ(b.dropped, 1);
	EXPECT_EQ(server->get_shape(shape), nullptr);
}

TEST_F(ServerFixture, SpacesKeepTheirParametersAndStepOnlyWhenActive) {
	const RID space = server->space_create();
	EXPECT_FALSE(server->space_is_active(space));
	struct Case {
		PS::SpaceParameter param;
		real_t initial;
	};
	const Case cases[] = {
		{ PS::SPACE_PARAM_CONTACT_RECYCLE_RADIUS, 0.01 },
		{ PS::SPACE_PARAM_CONTACT_MAX_SEPARATION, 0.05 },
		{ PS::SPACE_PARAM_BODY_MAX_ALLOWED_PENETRATION, 0.01 },
		{ PS::SPACE_PARAM_BODY_LINEAR_VELOCITY_SLEEP_THRESHOLD, 0.1 },
		{ PS::SPACE_PARAM_BODY_ANGULAR_VELOCITY_SLEEP_THRESHOLD, 0.13962634015954636 },
		{ PS::SPACE_PARAM_BODY_TIME_TO_SLEEP, 0.5 },
		{ PS::SPACE_PARAM_BODY_ANGULAR_VELOCITY_DAMP_RATIO, 10 },
		{ PS::SPACE_PARAM_CONSTRAINT_DEFAULT_BIAS, 0.01 },
		{ PS::SPACE_PARAM_TEST_MOTION_MIN_CONTACT_DEPTH, 0.00001 },
	};
	for (const Case &c : cases) {
		// Each initial value is read after the earlier rows were set to 0.75, so two parameters
		// sharing one store would show as a wrong initial value in the later row. Values such as
		// 0.01 have no exact float, hence the tolerant comparison here; 0.75 has one and is
		// compared exactly.
		EXPECT_FLOAT_EQ(server->space_get_param(space, c.param), c.initial) << int(c.param);
		server->space_set_param(space, c.param, 0.75);
		EXPECT_EQ(server->space_get_param(space, c.param), 0.75f) << int(c.param);
	}
	// Unknown parameters read 0; non-finite values are refused.
	server->space_set_param(space, PS::SpaceParameter(40), 1);
	EXPECT_EQ(server->space_get_param(space, PS::SpaceParameter(40)), 0);
	EXPECT_REPORT(server->space_set_param(space, PS::SPACE_PARAM_BODY_TIME_TO_SLEEP, std::numeric_limits<real_t>::quiet_NaN()), "Condition ' !std::isfinite(p_value) ' is true.");
	// The refused NaN leaves the 0.75 from the loop in place; it neither clears the parameter nor
	// resets it to its initial value.
	EXPECT_EQ(server->space_get_param(space, PS::SPACE_PARAM_BODY_TIME_TO_SLEEP), 0.75f);

	server->space_set_active(space, true);
	// Activating twice and deactivating once must leave the space inactive: activity is a state,
	// not a count.
	server->space_set_active(space, true);
	EXPECT_TRUE(server->space_is_active(space));
	server->space_set_active(space, false);
	EXPECT_FALSE(server->space_is_active(space));

	// The debug contact buffer has the size asked for, and nothing fills it.
	server->space_set_debug_contacts(space, 3);
	server->step(0.1);
	// The array's size is the room asked for, while the count below says how many entries are in
	// use, so readers must go by the count.
	EXPECT_EQ(server->space_get_contacts(space).size(), 3);
	EXPECT_EQ(server->space_get_contact_count(space), 0);
	EXPECT_REPORT(server->space_set_debug_contacts(space, -1), "Condition ' p_amount < 0 ' is true.");
	// A refused size leaves the earlier buffer of three as it was.
	EXPECT_EQ(server->space_get_contacts(space).size(), 3);

	// A space's RID reaches its default area's parameters.
	EXPECT_EQ(Vector3(server->area_get_param(space, PS::AREA_PARAM_GRAVITY_VECTOR)), Vector3(0, -1, 0));
	server->area_set_param(space, PS::AREA_PARAM_GRAVITY, 3.0);
	EXPECT_EQ(real_t(server->area_get_param(space, PS::AREA_PARAM_GRAVITY)), 3.0f);
	server->free(space);
	EXPECT_EQ(server->get_space(space), nullptr);
}

TEST_F(ServerFixture, DirectSpaceStateIsHandedOutOnlyBetweenFlushAndStep) {
	const RID space = server->space_create();
	server->space_set_active(space, true);
	server->flush_queries();
	EXPECT_NO_REPORT(server->space_get_direct_state(space));
	server->step(1.0 / 60);
	// step() closes the access that flush_queries() opened, and only the next flush opens it
	// again. The space itself is still valid, so the report here differs from the one for an empty
	// RID below.
	EXPECT_REPORT(EXPECT_EQ(server->space_get_direct_state(space), nullptr), "Method/Function Failed, returning: __null");
	server->flush_queries();
	EXPECT_NO_REPORT(server->space_get_direct_state(space));
	EXPECT_REPORT(server->space_get_direct_state(RID()), "Condition ' !space ' is true. returned: __null");
	// An inactive server neither steps nor flushes.
	server->set_active(false);
	// The last flush left access open. Had this step run, it would have closed it, so the missing
	// report on the next line shows that an inactive server returns without changing anything.
	server->step(1.0 / 60);
	EXPECT_NO_REPORT(server->space_get_direct_state(space));
	EXPECT_FALSE(server->is_flushing_queries());
	EXPECT_EQ(server->get_process_info(PS::INFO_ACTIVE_OBJECTS), 0);
	EXPECT_EQ(server->get_process_info(PS::ProcessInfo(9)), 0);
}

TEST(PhysicsServerSW, TheContactCollectorKeepsTheDeepestPairs) {
	// max counts pairs, and each pair takes two vectors, so a collector with max 2 needs room for
	// four. Pair i lies at 2 * i and 2 * i + 1; the second points are therefore at 1 and 3.
	Vector3 storage[4];
	PhysicsServerSW::CollCbkData cbk;
	cbk.max = 2;
	cbk.ptr = storage;
	// Squared separations 9, 1 and 4: the full collector drops the 1.
	for (real_t d : { 3.0f, 1.0f, 2.0f }) {
		// 3 fills the first pair and 1 the second. The collector is then full, and 2, with squared
		// separation 4, takes the place of the shallowest pair kept, the 1, so storage[3] becomes
		// (2, 0, 0).
		PhysicsServerSW::_shape_col_cbk(Vector3(), Vector3(d, 0, 0), &cbk);
	}
	ASSERT_EQ(cbk.amount, 2);
	EXPECT_EQ(storage[1], Vector3(3, 0, 0));
	EXPECT_EQ(storage[3], Vector3(2, 0, 0));
	// A tie replaces; a closer pair is dropped.
	PhysicsServerSW::_shape_col_cbk(Vector3(), Vector3(0, 2, 0), &cbk);
	EXPECT_EQ(storage[3], Vector3(0, 2, 0));
	PhysicsServerSW::_shape_col_cbk(Vector3(), Vector3(0, 0, 0.5), &cbk);
	EXPECT_EQ(storage[1], Vector3(3, 0, 0));
	EXPECT_EQ(storage[3], Vector3(0, 2, 0));
	// A collector of no room gathers nothing.
	PhysicsServerSW::CollCbkData none;
	PhysicsServerSW::_shape_col_cbk(Vector3(), Vector3(1, 0, 0), &none);
	EXPECT_EQ(none.amount, 0);
}

TEST_F(ServerFixture, FlushQueriesFeedsTheProfilerItsStageTimesWhileItProfiles) {
	ProfilingDebugger debugger;
	const RID one = server->space_create();
	const RID two = server->space_create();
	server->space_set_active(one, true);
	server->space_set_active(two, true);
	// Times are set in microseconds and reported in seconds, summed over the active spaces: 1500 +
	// 500 gives 0.002, and 250000 gives 0.25. No step runs before the flush, so nothing else
	// writes them.
	server->get_space(one)->set_elapsed_time(SpaceSW::ELAPSED_TIME_SOLVE_CONSTRAINTS, 1500);
	server->get_space(two)->set_elapsed_time(SpaceSW::ELAPSED_TIME_SOLVE_CONSTRAINTS, 500);
	server->get_space(two)->set_elapsed_time(SpaceSW::ELAPSED_TIME_INTEGRATE_FORCES, 250000);

	server->flush_queries();
	ASSERT_EQ(debugger.frames.size(), 1u);
	EXPECT_EQ(debugger.frames[0].first, StringName("physics"));
	const Array &data = debugger.frames[0].second;
	// Six stages, each a label followed by its time. The asserted size lets the loop below index
	// up to 11.
	ASSERT_EQ(data.size(), 12);
	const char *labels[] = { "integrate_forces", "generate_islands", "setup_constraints", "solve_constraints", "integrate_velocities", "flush_queries" };
	const double seconds[] = { 0.25, 0, 0, 0.002, 0 };
	for (int i = 0; i < 6; i++) {
		EXPECT_EQ(String(data[i * 2]), String(labels[i]));
		// The flush's own time is measured while it runs, so it has no fixed value and no entry in
		// seconds; the array must not be read at index 5.
		if (i < 5) {
			EXPECT_NEAR(double(data[i * 2 + 1]), seconds[i], 1e-9) << labels[i];
		} else {
			EXPECT_GE(double(data[i * 2 + 1]), 0.0);
		}
	}
	// Not profiling, or inactive: no frame.
	debugger.profiling = false;
	server->flush_queries();
	server->set_active(false);
	// Switched back on so that the server being inactive is the only reason left for the next
	// flush to send no frame.
	debugger.profiling = true;
	server->flush_queries();
	EXPECT_EQ(debugger.frames.size(), 1u);
	server->set_active(true);
}

// Builds its own server instead of using the fixture, because finish() is the call under test and
// TearDown would run it a second time.
TEST(PhysicsServerSW, FinishingWithSpacesAndObjectsAliveFreesEachOnceAndReportsNothing) {
	PhysicsServerSW *server = memnew(PhysicsServerSW);
	server->init();
	const RID space = server->space_create();
	server->space_set_active(space, true);
	const RID body = server->body_create(PS::BODY_MODE_RIGID, false);
	const RID box = server->shape_create(PS::SHAPE_BOX);
	server->shape_set_data(box, Vector3(1, 1, 1));
	server->body_add_shape(body, box, Transform());
	server->body_set_space(body, space);
	const RID area = server->area_create();
	server->area_set_space(area, space);
	// The space's own static body goes with the other bodies first; the
	// space must not free it a second time.
	EXPECT_NO_REPORT(server->finish());
	// Nothing the game made is left.
	EXPECT_EQ(server->get_body(body), nullptr);
	EXPECT_EQ(server->get_space(space), nullptr);
	EXPECT_EQ(server->get_area(area), nullptr);
	EXPECT_EQ(server->get_shape(box), nullptr);
	memdelete(server);
}

TEST_F(ServerFixture, AHeightMapGivenToABodyOrAnAreaIsReportedOnce) {
	const RID height_map = server->shape_create(PS::SHAPE_HEIGHTMAP);
	Dictionary d;
	d["width"] = 2;
	d["depth"] = 2;
	d["cell_size"] = 1.0;
	PoolVector<real_t> heights;
	// Four heights, one for each of the 2 by 2 samples declared above.
	for (int i = 0; i < 4; i++) {
		heights.push_back(0);
	}
	d["heights"] = heights;
	server->shape_set_data(height_map, d);
	const RID box = server->shape_create(PS::SHAPE_BOX);
	server->shape_set_data(box, Vector3(1, 1, 1));
	const RID body = server->body_create(PS::BODY_MODE_STATIC, false);
	const RID area = server->area_create();
	EXPECT_NO_REPORT(server->body_add_shape(body, box, Transform()));
	// This must stay the first height map handed to any object here: the report comes once, and
	// the area and body_set_shape calls below rely on it being spent.
	EXPECT_REPORT(server->body_add_shape(body, height_map, Transform()), "Height map shapes collide with nothing on the built-in 3D physics server; bodies fall through terrain made of them.");
	// Kept, and not reported again.
	EXPECT_EQ(server->body_get_shape_count(body), 2);
	EXPECT_NO_REPORT(server->area_add_shape(area, height_map, Transform()));
	EXPECT_NO_REPORT(server->body_set_shape(body, 0, height_map));
	server->free(body);
	server->free(area);
	server->free(box);
	server->free(height_map);
}

namespace {

// Columns of boxes on a floor, stepped, every other box of the middle
// column freed, stepped again: the transforms of the boxes left, as bytes.
std::vector<unsigned char> freed_pile_run() {
	PhysicsServer *server = memnew(PhysicsServerSW);
	server->init();
	const RID space = server->space_create();
	server->space_set_active(space, true);
	const RID floor_shape = server->shape_create(PS::SHAPE_BOX);
	server->shape_set_data(floor_shape, Vector3(10, 1, 10));
	const RID floor = server->body_create(PS::BODY_MODE_STATIC);
	server->body_add_shape(floor, floor_shape);
	server->body_set_state(floor, PS::BODY_STATE_TRANSFORM, Transform(Basis(), Vector3(0, -1, 0)));
	server->body_set_space(floor, space);
	const RID box = server->shape_create(PS::SHAPE_BOX);
	server->shape_set_data(box, Vector3(0.5, 0.5, 0.5));
	std::vector<RID> bodies;
	for (int column = 0; column < 3; column++) {
		for (int level = 0; level < 6; level++) {
			const RID b = server->body_create(PS::BODY_MODE_RIGID);
			server->body_add_shape(b, box);
			// The floor's top is at y 0 and the boxes have half extents of 0.5, so the lowest
			// starts 0.1 above it and each next one 0.05 above the last. Columns are 1.2 apart,
			// which leaves 0.2 between them.
			server->body_set_state(b, PS::BODY_STATE_TRANSFORM, Transform(Basis(), Vector3(column * 1.2f, 0.6f + level * 1.05f, 0)));
			server->body_set_space(b, space);
			bodies.push_back(b);
		}
	}
	for (int i = 0; i < 20; i++) {
		server->flush_queries();
		server->step(1.0 / 60);
	}
	std::vector<RID> kept;
	for (size_t i = 0; i < bodies.size(); i++) {
		// Bodies were added column by column, so 6 to 11 are the middle column. The even ones, 6,
		// 8 and 10, are its levels 0, 2 and 4; freeing them takes the support from under the boxes
		// kept there.
		if (i / 6 == 1 && i % 2 == 0) {
			server->free(bodies[i]);
		} else {
			kept.push_back(bodies[i]);
		}
	}
	for (int i = 0; i < 20; i++) {
		server->flush_queries();
		server->step(1.0 / 60);
	}
	std::vector<unsigned char> bytes;
	for (const RID &b : kept) {
		const Transform t = server->body_get_state(b, PS::BODY_STATE_TRANSFORM);
		// Every box left is still on or above the floor.
		EXPECT_GT(t.origin.y, 0.4f);
		const unsigned char *at = reinterpret_cast<const unsigned char *>(&t);
		bytes.insert(bytes.end(), at, at + sizeof(t));
		// No step runs inside this loop, so freeing a box cannot move the ones still to be read.
		server->free(b);
	}
	server->free(floor);
	server->free(box);
	server->free(floor_shape);
	server->free(space);
	server->finish();
	memdelete(server);
	return bytes;
}

} // namespace

// The step reads ahead through the bodies of the step before, which must
// not outlive a body freed in between: the same frees in a second server
// give the same bits (and nothing freed is read, which the sanitizer build
// checks).
TEST(PhysicsServerSWSteps, BodiesFreedBetweenStepsLeaveTheNextStepsAsBefore) {
	const std::vector<unsigned char> first = freed_pile_run();
	const std::vector<unsigned char> second = freed_pile_run();
	// 3 columns of 6 less the 3 freed leaves 15. Without this check two empty results would
	// compare equal and pass.
	ASSERT_EQ(first.size(), 15 * sizeof(Transform));
	EXPECT_EQ(first, second);
}

namespace {

// Gives RIDs rather than object pointers, so a list can still be compared after some of its
// objects have been freed.
std::vector<RID> objects_listed(PhysicsServerSW *p_server, RID p_space) {
	std::vector<RID> listed;
	const Vector<CollisionObjectSW *> objects = p_server->get_space(p_space)->get_objects_in_handle_order();
	for (int i = 0; i < objects.size(); i++) {
		listed.push_back(objects[i]->get_self());
	}
	return listed;
}

} // namespace

// A space lists its objects by handle whatever order they came and left in:
// its teardown and the default area's wake-ups walk them in that order.
TEST_F(ServerFixture, ASpaceListsItsObjectsByHandleAfterEntriesAndRemovalsFromAnyPlace) {
	const RID space = server->space_create();
	const RID other = server->space_create();
	// The space's default area and static body come first.
	std::vector<RID> expected = objects_listed(server, space);
	ASSERT_EQ(expected.size(), 2u);
	RID bodies[6];
	for (RID &body : bodies) {
		body = server->body_create(PS::BODY_MODE_RIGID, false);
	}
	const int entering[] = { 3, 0, 5, 1, 4, 2 };
	for (int i : entering) {
		server->body_set_space(bodies[i], space);
	}
	std::vector<RID> all = expected;
	// The bodies were created in array order after both spaces, and the expected list counts on
	// their handles rising in that order too.
	all.insert(all.end(), bodies, bodies + 6);
	EXPECT_EQ(objects_listed(server, space), all);

	struct Step {
		int body;
		bool into_other; // else out of every space
	};
	// The first to enter, one from the middle, the last to enter, then one
	// moved to the other space.
	const Step steps[] = { { 3, false }, { 5, false }, { 2, false }, { 0, true } };
	std::vector<RID> in_other;
	for (const Step &step : steps) {
		server->body_set_space(bodies[step.body], step.into_other ? other : RID());
		// Erasing keeps the others in order, so the expected list stays sorted by handle without a
		// new sort.
		all.erase(std::find(all.begin(), all.end(), bodies[step.body]));
		if (step.into_other) {
			in_other.push_back(bodies[step.body]);
		}
		EXPECT_EQ(objects_listed(server, space), all) << "after body " << step.body << " left";
	}
	std::vector<RID> other_expected = objects_listed(server, other);
	// The other space's own area and static body, plus the one moved in. The body is last because
	// it was created after them.
	EXPECT_EQ(other_expected.size(), 3u);
	EXPECT_EQ(other_expected.back(), bodies[0]);

	// Coming back, a body takes its place by handle, not the end.
	server->body_set_space(bodies[3], space);
	all.push_back(bodies[3]);
	// At this point all holds the space's own two objects and bodies 1, 4 and 3; sorting by RID
	// puts 3 between 1 and 4, where the space must list it.
	std::sort(all.begin(), all.end());
	EXPECT_EQ(objects_listed(server, space), all);

	// Freeing a body takes it out of the list too; freeing the space takes
	// every body still in it out of it.
	server->free(bodies[4]);
	all.erase(std::find(all.begin(), all.end(), bodies[4]));
	EXPECT_EQ(objects_listed(server, space), all);
	EXPECT_NO_REPORT(server->free(space));
	// Bodies 1 and 3 were the last ones in the freed space. They lose their space but stay alive,
	// and body 0, in the other space, is untouched.
	for (int i : { 1, 3 }) {
		EXPECT_EQ(server->body_get_space(bodies[i]), RID()) << "body " << i;
	}
	EXPECT_EQ(server->body_get_space(bodies[0]), other);
	for (RID body : bodies) {
		// Body 4 was freed above, and freeing it again would report a failure.
		if (body != bodies[4]) {
			server->free(body);
		}
	}
	server->free(other);
}
