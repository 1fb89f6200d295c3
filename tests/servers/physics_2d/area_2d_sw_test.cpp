#include "servers/physics_2d/physics_2d_world.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

namespace {

using tandu_test::CallRecorder;
using tandu_test::PhysicsWorld;
using tandu_test::physics_at;

// One report as text: status, then the other object's shape and our own.
std::vector<std::string> reports_of(CallRecorder *p_recorder, const char *p_method) {
	std::vector<std::string> out;
	for (const CallRecorder::Call &c : p_recorder->calls) {
		if (c.method != p_method) {
			continue;
		}
		out.push_back(std::to_string(int(c.args[0])) + " " + std::to_string(int(c.args[3])) + " " + std::to_string(int(c.args[4])));
	}
	p_recorder->calls.clear();
	return out;
}

struct AreaFixture {
	PhysicsWorld world{ 0 };
	CallRecorder *recorder = memnew(CallRecorder);
	Shape2DSW *big = world.shape(tandu_test::physics_circle(50));
	Shape2DSW *small = world.shape(tandu_test::physics_circle(5));
	Area2DSW *area = world.area(big, physics_at(0, 0));

	AreaFixture() { area->set_monitor_callback(recorder->get_instance_id(), "body"); }
	~AreaFixture() { memdelete(recorder); }
};

TEST(Area2DSW, ReportsEachShapeOfABodyEnteringAndLeavingOnce) {
	AreaFixture f;
	Body2DSW *body = f.world.body(nullptr, physics_at(0, 0));
	body->add_shape(f.small, physics_at(-3, 0));
	body->add_shape(f.small, physics_at(3, 0));
	f.world.run(1);
	EXPECT_EQ(reports_of(f.recorder, "body"), (std::vector<std::string>{ "0 0 0", "0 1 0" }));
	ASSERT_EQ(f.recorder->calls.size(), 0u);
	f.world.run(1);
	EXPECT_TRUE(reports_of(f.recorder, "body").empty());

	body->set_state(Physics2DServer::BODY_STATE_TRANSFORM, physics_at(500, 0));
	f.world.run(1);
	EXPECT_EQ(reports_of(f.recorder, "body"), (std::vector<std::string>{ "1 0 0", "1 1 0" }));
}

TEST(Area2DSW, AnOverlapThatEndsBeforeTheReportIsNotReported) {
	AreaFixture f;
	Body2DSW *body = f.world.body(f.small, physics_at(0, 0));
	f.world.stepper.step(&f.world.space, f.world.dt, 8);
	body->set_state(Physics2DServer::BODY_STATE_TRANSFORM, physics_at(500, 0));
	f.world.space.call_queries();
	EXPECT_TRUE(reports_of(f.recorder, "body").empty());
	// The other call's arguments: the body's handle and its instance id.
	body->set_state(Physics2DServer::BODY_STATE_TRANSFORM, physics_at(0, 0));
	body->set_instance_id(77);
	f.world.run(1);
	ASSERT_EQ(f.recorder->calls.size(), 1u);
	EXPECT_EQ(RID(f.recorder->calls[0].args[1]), body->get_self());
	EXPECT_EQ(uint64_t(f.recorder->calls[0].args[2]), 77u);
}

TEST(Area2DSW, BoxesThatMeetButShapesThatDoNotAreNoOverlap) {
	AreaFixture f;
	// Inside the circle's box corner, outside the circle.
	Body2DSW *body = f.world.body(f.small, physics_at(44, 44));
	f.area->set_space_override_mode(Physics2DServer::AREA_SPACE_OVERRIDE_REPLACE);
	f.world.run(1);
	EXPECT_TRUE(reports_of(f.recorder, "body").empty());
	EXPECT_EQ(body->get_area_count(), 0);
}

TEST(Area2DSW, LayersAreTestedBothWays) {
	const struct {
		uint32_t area_layer, area_mask, body_layer, body_mask;
		bool seen;
	} cases[] = {
		{ 1, 1, 1, 1, true },
		{ 1, 0, 2, 1, true },
		{ 2, 1, 1, 0, true },
		{ 1, 2, 4, 8, false },
	};
	for (const auto &c : cases) {
		AreaFixture f;
		f.area->set_collision_layer(c.area_layer);
		f.area->set_collision_mask(c.area_mask);
		Body2DSW *body = f.world.body(nullptr, physics_at(0, 0));
		body->set_collision_layer(c.body_layer);
		body->set_collision_mask(c.body_mask);
		body->add_shape(f.small);
		f.world.run(1);
		EXPECT_EQ(reports_of(f.recorder, "body").size(), c.seen ? 1u : 0u) << c.area_layer << c.area_mask << c.body_layer << c.body_mask;
	}
}

TEST(Area2DSW, GravityActsInsideAndLeavesWithTheOverlap) {
	AreaFixture f;
	f.area->set_space_override_mode(Physics2DServer::AREA_SPACE_OVERRIDE_REPLACE);
	f.area->set_param(Physics2DServer::AREA_PARAM_GRAVITY, 10);
	f.area->set_param(Physics2DServer::AREA_PARAM_GRAVITY_VECTOR, Vector2(1, 0));
	Body2DSW *body = f.world.body(nullptr, physics_at(0, 0));
	body->add_shape(f.small, physics_at(-3, 0));
	body->add_shape(f.small, physics_at(3, 0));
	f.world.run(2);
	ASSERT_EQ(body->get_area_count(), 1);
	EXPECT_EQ(body->get_area(0).ref_count, 2);
	EXPECT_EQ(body->get_total_gravity(), Vector2(10, 0));
	body->set_state(Physics2DServer::BODY_STATE_TRANSFORM, physics_at(500, 0));
	EXPECT_EQ(body->get_area_count(), 0); // the pairs went with the boxes
	f.world.run(1);
	EXPECT_EQ(body->get_total_gravity(), Vector2());
}

TEST(Area2DSW, AnAreaMovedOverAKinematicBodyWakesItButNotASleepingOne) {
	AreaFixture f;
	Body2DSW *kinematic = f.world.body(f.small, physics_at(200, 0), Physics2DServer::BODY_MODE_KINEMATIC);
	Body2DSW *sleeper = f.world.body(f.small, physics_at(220, 0));
	f.world.run(2);
	EXPECT_FALSE(kinematic->is_active());
	sleeper->set_state(Physics2DServer::BODY_STATE_SLEEPING, true);
	f.area->set_transform(physics_at(210, 0));
	EXPECT_TRUE(kinematic->is_active());
	EXPECT_FALSE(sleeper->is_active());
	// A moved area's pairs are all examined at the next step.
	f.world.run(1);
	EXPECT_EQ(reports_of(f.recorder, "body").size(), 2u);
	EXPECT_FALSE(sleeper->is_active());
}

TEST(Area2DSW, MonitoringAreasSeeMonitorableOnesWithTheirShapesInOrder) {
	AreaFixture f;
	CallRecorder *other_recorder = memnew(CallRecorder);
	f.area->set_area_monitor_callback(f.recorder->get_instance_id(), "area");
	f.area->set_monitorable(true);
	Area2DSW *other = f.world.area(nullptr, physics_at(0, 0));
	other->add_shape(f.small, physics_at(100, 0));
	other->add_shape(f.small);
	other->set_area_monitor_callback(other_recorder->get_instance_id(), "area");
	f.world.run(1);
	// Not monitorable yet: only the other one sees ours.
	EXPECT_TRUE(reports_of(f.recorder, "area").empty());
	EXPECT_EQ(reports_of(other_recorder, "area"), (std::vector<std::string>{ "0 0 1" }));
	// Becoming monitorable rebuilds the pairs: the old one withdraws the
	// overlap from both (the monitorable flag is not asked then); the new one
	// is examined only once an area moves.
	other->set_monitorable(true);
	f.world.run(1);
	EXPECT_EQ(reports_of(f.recorder, "area"), (std::vector<std::string>{ "1 1 0" }));
	EXPECT_EQ(reports_of(other_recorder, "area"), (std::vector<std::string>{ "1 0 1" }));
	other->set_transform(physics_at(0, 0));
	f.world.run(1);
	EXPECT_EQ(reports_of(f.recorder, "area"), (std::vector<std::string>{ "0 1 0" }));
	EXPECT_EQ(reports_of(other_recorder, "area"), (std::vector<std::string>{ "0 0 1" }));
	// Leaving is told even to an area that no longer sees it as monitorable.
	other->set_monitorable(false);
	f.world.run(1);
	EXPECT_EQ(reports_of(f.recorder, "area"), (std::vector<std::string>{ "1 1 0" }));
	memdelete(other_recorder);
}

TEST(Area2DSW, CallbackChangesAndFreedObjects) {
	AreaFixture f;
	Body2DSW *body = f.world.body(f.small, physics_at(0, 0));
	f.world.run(1);
	EXPECT_EQ(reports_of(f.recorder, "body").size(), 1u);

	// The same object with another method keeps what is pending.
	body->set_state(Physics2DServer::BODY_STATE_TRANSFORM, physics_at(500, 0));
	f.area->set_monitor_callback(f.recorder->get_instance_id(), "renamed");
	f.world.run(1);
	EXPECT_EQ(reports_of(f.recorder, "renamed"), (std::vector<std::string>{ "1 0 0" }));

	// A new object is told of the overlaps in progress as added, the old
	// one of nothing.
	body->set_state(Physics2DServer::BODY_STATE_TRANSFORM, physics_at(0, 0));
	f.world.run(1);
	f.recorder->calls.clear();
	CallRecorder *fresh = memnew(CallRecorder);
	f.area->set_monitor_callback(fresh->get_instance_id(), "body");
	f.world.run(1);
	EXPECT_TRUE(f.recorder->calls.empty());
	EXPECT_EQ(reports_of(fresh, "body"), (std::vector<std::string>{ "0 0 0" }));

	// A freed object: nothing is called, and the callback stays cleared.
	body->set_state(Physics2DServer::BODY_STATE_TRANSFORM, physics_at(500, 0));
	memdelete(fresh);
	EXPECT_NO_REPORT(f.world.run(1));
	EXPECT_FALSE(f.area->has_monitor_callback());
}

TEST(Area2DSW, ParametersAndLeavingTheSpace) {
	AreaFixture f;
	const Variant expected[] = { 9.80665f, Vector2(0, -1), false, 0.0f, 1.0f, 0.1f, 1.0f, 0 };
	Area2DSW fresh;
	for (int i = 0; i < 8; i++) {
		EXPECT_EQ(fresh.get_param(Physics2DServer::AreaParameter(i)), expected[i]) << i;
	}
	EXPECT_EQ(fresh.get_param(Physics2DServer::AreaParameter(8)).get_type(), Variant::NIL);
	// Nothing that is not finite reaches the bodies inside.
	for (int i = 0; i < 7; i++) {
		const Variant bad = i == Physics2DServer::AREA_PARAM_GRAVITY_VECTOR ? Variant(Vector2(NAN, 0)) : Variant(INFINITY);
		if (i == Physics2DServer::AREA_PARAM_GRAVITY_IS_POINT) {
			continue;
		}
		EXPECT_REPORT(fresh.set_param(Physics2DServer::AreaParameter(i), bad), "Condition ' !_area_param_finite(p_param, p_value) ' is true.");
		EXPECT_EQ(fresh.get_param(Physics2DServer::AreaParameter(i)), expected[i]) << i;
	}
	fresh.set_param(Physics2DServer::AREA_PARAM_PRIORITY, 4);
	EXPECT_EQ(fresh.get_priority(), 4);
	EXPECT_TRUE(fresh.is_static());

	f.world.body(f.small, physics_at(0, 0));
	f.world.run(1);
	f.recorder->calls.clear();
	// Taken out while a body is inside: the old space's flush reports it gone.
	f.area->set_space(nullptr);
	f.world.space.call_queries();
	EXPECT_EQ(reports_of(f.recorder, "body"), (std::vector<std::string>{ "1 0 0" }));
	Body2DSW stray;
	EXPECT_REPORT(f.area->add_body_to_query(&stray, 0, 0), "Condition ' !get_space() ' is true.");
}

} // namespace
