/*
 * Tests a 2D physics space, alone and inside a small world fixture: its parameters, lock, counters
 * and debug buffer, the objects and collision pairs it tracks, and the work it queues. A new shape
 * or a moved object reaches the broad phase only when the space is read or its pending shapes are
 * placed, so a test does one of these before it looks at constraints. Changed masses wait in the
 * same way for setup, and callbacks for the query pass of a run.
 */
#include "core/checked_rid_owner.h"
#include "core/os/memory.h"
#include "core/project_settings.h"
#include "servers/physics_2d/collision_object_2d_sw.h"
#include "servers/physics_2d/area_pair_2d_sw.h"
#include "servers/physics_2d/body_pair_2d_sw.h"
#include "servers/physics_2d/physics_2d_test_util.h"
#include "servers/physics_2d/physics_2d_world.h"
#include "servers/physics_2d/shape_2d_sw.h"
#include "servers/physics_2d/space_2d_sw.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(Space2DSW, ParametersStartAtTheirDefaultsAndSettings) {
	// A space takes its sleep settings from the settings singleton, so one has to exist before the
	// space is made. It is created here only when none is current, and own then marks it for
	// deletion at the end.
	ProjectSettings *own = ProjectSettings::get_singleton() ? nullptr : memnew(ProjectSettings);
	ProjectSettings *ps = ProjectSettings::get_singleton();
	Space2DSW space;
	EXPECT_EQ(double(ps->get("physics/2d/sleep_threshold_linear")), 2.0);
	EXPECT_EQ(double(ps->get("physics/2d/sleep_threshold_angular")), 0.13962634015954636);
	EXPECT_EQ(double(ps->get("physics/2d/time_before_sleep")), 0.5);
	// Indexed by the SpaceParameter value. Entries 3 to 5 are the three settings checked above,
	// narrowed to float.
	const float expected[] = { 1.0f, 1.5f, 0.3f, 2.0f, float(0.13962634015954636), 0.5f, 0.2f, 0.005f };
	for (int i = 0; i < 8; i++) {
		EXPECT_EQ(space.get_param(Physics2DServer::SpaceParameter(i)), expected[i]) << i;
		// Adding the index gives each parameter a value of its own, so mixed-up fields show in the
		// named getters below: indexes 0, 5 and 7 must read 10, 15 and 17.
		space.set_param(Physics2DServer::SpaceParameter(i), 10.0f + i);
		EXPECT_EQ(space.get_param(Physics2DServer::SpaceParameter(i)), 10.0f + i) << i;
	}
	EXPECT_EQ(space.get_contact_recycle_radius(), 10.0f);
	EXPECT_EQ(space.get_body_time_to_sleep(), 15.0f);
	EXPECT_EQ(space.get_test_motion_min_contact_depth(), 17.0f);
	// Index 8 is one past the last parameter, so it reads back as 0 and not as the 3 just passed.
	space.set_param(Physics2DServer::SpaceParameter(8), 3);
	EXPECT_EQ(space.get_param(Physics2DServer::SpaceParameter(8)), 0);
	// Settings are read when a space is made.
	ps->set("physics/2d/time_before_sleep", 1.25);
	EXPECT_EQ(Space2DSW().get_body_time_to_sleep(), 1.25f);
	// Restored because the singleton may outlive this test, and a later one expects the default of
	// 0.5.
	ps->set("physics/2d/time_before_sleep", 0.5);
	if (own) {
		memdelete(own);
	}
}

TEST(Space2DSW, CountersLockAndDebugBuffer) {
	Space2DSW space;
	EXPECT_FALSE(space.is_locked());
	space.lock();
	EXPECT_TRUE(space.is_locked());
	space.unlock();
	EXPECT_FALSE(space.is_locked());
	EXPECT_EQ(space.get_island_count(), 0);
	EXPECT_EQ(space.get_active_objects(), 0);
	EXPECT_EQ(space.get_collision_pairs(), 0);
	for (int i = 0; i < Space2DSW::ELAPSED_TIME_MAX; i++) {
		EXPECT_EQ(space.get_elapsed_time(Space2DSW::ElapsedTime(i)), 0u);
	}
	space.set_elapsed_time(Space2DSW::ELAPSED_TIME_SOLVE_CONSTRAINTS, 42);
	EXPECT_EQ(space.get_elapsed_time(Space2DSW::ELAPSED_TIME_SOLVE_CONSTRAINTS), 42u);
	space.set_debug_contacts(16);
	EXPECT_EQ(space.get_debug_contacts().size(), 16);
	// The size is the room for contacts and the count is how many were stored. No step has run, so
	// the count is still 0.
	EXPECT_EQ(space.get_debug_contact_count(), 0);
	space.set_debug_contacts(0);
	EXPECT_EQ(space.get_debug_contacts().size(), 0);
}

TEST(Space2DSW, ObjectsAreSetOnceAndPairsCountedAndMadeByKind) {
	tandu_test::PhysicsWorld world;
	Space2DSW &space = world.space;
	Shape2DSW *square = world.shape(tandu_test::physics_rectangle(Vector2(10, 10)));
	Area2DSW *area = world.area(square, Transform2D());
	Area2DSW *watcher = world.area(square, Transform2D());
	watcher->set_monitorable(true);
	Body2DSW *body = world.body(square, Transform2D());
	Body2DSW *other = world.body(square, Transform2D());
	// Their shapes go into the broad phase at the space's next read.
	EXPECT_EQ(space.get_collision_pairs(), 0);
	space.place_pending_shapes();
	// The default area and the four objects.
	EXPECT_EQ(space.get_objects().size(), 5);
	// Area-watcher, area-body, area-other, watcher-body, watcher-other,
	// body-other; the two areas pair because the watcher is not static.
	EXPECT_EQ(space.get_collision_pairs(), 6);
	EXPECT_REPORT(space.add_object(body), "Condition ' objects.has(p_object) ' is true.");
	EXPECT_EQ(space.get_objects().size(), 5);
	// Walked in the order the handles were made.
	EXPECT_EQ(space.get_objects()[0], &world.default_area);
	EXPECT_EQ(space.get_objects()[4], other);

	// Whatever the broad phase passed first, a body and an area make an area
	// pair and two bodies a body pair.
	int area_pairs = 0, body_pairs = 0;
	// The pairs of this body are with area, watcher and other, so the casts must find two area
	// pairs and one body pair.
	for (const Body2DSW::ConstraintMap::Element *E = body->get_constraint_map().front(); E; E = E->next()) {
		area_pairs += dynamic_cast<AreaPair2DSW *>(E->key()) != nullptr;
		body_pairs += dynamic_cast<BodyPair2DSW *>(E->key()) != nullptr;
	}
	EXPECT_EQ(area_pairs, 2);
	EXPECT_EQ(body_pairs, 1);
	EXPECT_EQ(area->get_constraints().size(), 3);
	int area_area = 0;
	for (const auto *E = area->get_constraints().front(); E; E = E->next()) {
		area_area += dynamic_cast<Area2Pair2DSW *>(E->get()) != nullptr;
	}
	EXPECT_EQ(area_area, 1);

	// Moving other 100 units away ends its pairs with area, watcher and body, which leaves 6 - 3 =
	// 3.
	other->set_state(Physics2DServer::BODY_STATE_TRANSFORM, tandu_test::physics_at(100, 0));
	EXPECT_EQ(space.get_collision_pairs(), 3);
	// Leaving the space ends an object's pairs but does not destroy it, so body can still be read
	// below.
	for (CollisionObject2DSW *object : world.objects) {
		object->set_space(nullptr);
	}
	EXPECT_EQ(space.get_collision_pairs(), 0);
	EXPECT_TRUE(body->get_constraint_map().empty());
	EXPECT_REPORT(space.remove_object(body), "Condition ' !objects.has(p_object) ' is true.");
}

// Counts inertia updates through the mass it is given.
TEST(Space2DSW, SetupUpdatesEveryQueuedBodyOnceAndQueriesRunBodiesFirst) {
	tandu_test::PhysicsWorld world;
	Body2DSW *bodies[3];
	for (Body2DSW *&b : bodies) {
		b = world.body(nullptr, Transform2D());
		b->set_mode(Physics2DServer::BODY_MODE_CHARACTER);
	}
	for (Body2DSW *b : bodies) {
		// A new mass does not change the inverse mass at once: it stays 1 until setup works
		// through the queue and makes it 1 / 4 = 0.25.
		b->set_param(Physics2DServer::BODY_PARAM_MASS, 4);
		EXPECT_EQ(b->get_inv_mass(), 1);
	}
	world.space.setup();
	for (Body2DSW *b : bodies) {
		EXPECT_EQ(b->get_inv_mass(), 0.25f);
	}

	tandu_test::CallRecorder *recorder = memnew(tandu_test::CallRecorder);
	Area2DSW *area = world.area(world.shape(tandu_test::physics_circle(50)), Transform2D());
	area->set_monitor_callback(recorder->get_instance_id(), "area");
	// Only this body gets a shape, so it alone can enter the area and the area reports one call.
	bodies[0]->add_shape(world.shape(tandu_test::physics_circle(5)));
	bodies[0]->set_force_integration_callback(recorder->get_instance_id(), "first");
	bodies[1]->set_force_integration_callback(recorder->get_instance_id(), "second");
	world.run(1);
	ASSERT_EQ(recorder->calls.size(), 3u);
	// Lists add at the head: the active list walks the bodies last made
	// first, so the state query list runs them in the order they were made.
	EXPECT_EQ(recorder->calls[0].method, "first");
	EXPECT_EQ(recorder->calls[1].method, "second");
	EXPECT_EQ(recorder->calls[2].method, "area");
	// The run has already emptied the query lists, so a second pass adds no calls.
	world.space.call_queries();
	EXPECT_EQ(recorder->calls.size(), 3u);
	memdelete(recorder);
}

} // namespace
