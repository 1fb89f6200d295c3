#include "servers/physics_2d/physics_2d_server_sw.h"

#include "core/os/memory.h"
#include "core/project_settings.h"
#include "servers/physics_2d/body_motion_tests_2d_sw.h"
#include "servers/physics_2d/space_2d_sw.h"
#include "servers/physics_2d_shape_query_parameters.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace physics_2d_space_queries_test {

typedef Physics2DServer PS;
typedef Physics2DDirectSpaceState DSS;

// Hand-placed scenes in one space, through the server's interface.
class SpaceQueries : public ::testing::Test {
protected:
	ProjectSettings *own_settings = nullptr;
	Physics2DServerSW *server = nullptr;
	PS *ps = nullptr;
	RID space;
	DSS *dss = nullptr;

	void SetUp() override {
		own_settings = ProjectSettings::get_singleton() ? nullptr : memnew(ProjectSettings);
		server = memnew(Physics2DServerSW);
		ps = server;
		ps->init();
		space = ps->space_create();
		ps->space_set_active(space, true);
		ps->area_set_param(space, PS::AREA_PARAM_GRAVITY, 0);
		dss = ps->space_get_direct_state(space);
		ASSERT_NE(dss, nullptr);
	}
	void TearDown() override {
		ps->finish();
		memdelete(server);
		if (own_settings) {
			memdelete(own_settings);
		}
	}

	RID shape(PS::ShapeType p_type, const Variant &p_data) {
		RID s;
		switch (p_type) {
			case PS::SHAPE_CIRCLE:
				s = ps->circle_shape_create();
				break;
			case PS::SHAPE_RAY:
				s = ps->ray_shape_create();
				break;
			default:
				s = ps->rectangle_shape_create();
				break;
		}
		ps->shape_set_data(s, p_data);
		return s;
	}

	// A body of one rectangle (half extents) at p_at.
	RID body(const Vector2 &p_at, const Vector2 &p_extents, PS::BodyMode p_mode = PS::BODY_MODE_STATIC) {
		const RID b = ps->body_create();
		ps->body_set_mode(b, p_mode);
		ps->body_add_shape(b, shape(PS::SHAPE_RECTANGLE, p_extents));
		ps->body_set_state(b, PS::BODY_STATE_TRANSFORM, Transform2D(0, p_at));
		ps->body_set_space(b, space);
		return b;
	}

	RID area(const Vector2 &p_at, const Vector2 &p_extents) {
		const RID a = ps->area_create();
		ps->area_add_shape(a, shape(PS::SHAPE_RECTANGLE, p_extents));
		ps->area_set_transform(a, Transform2D(0, p_at));
		ps->area_set_space(a, space);
		return a;
	}

	// The broad phase sees the objects' latest places after a step.
	void settle() { ps->step(1.0f / 60.0f); }
};

TEST_F(SpaceQueries, RaysFindTheNearestHitThroughTheFilters) {
	const RID near = body(Vector2(50, 0), Vector2(5, 5));
	const RID far = body(Vector2(100, 0), Vector2(5, 5));
	ps->body_attach_object_instance_id(near, 0);
	ps->body_set_shape_metadata(near, 0, "near");
	const RID sensor = area(Vector2(20, 0), Vector2(5, 5));
	settle();

	DSS::RayResult r;
	EXPECT_FALSE(dss->intersect_ray(Vector2(0, 0), Vector2(0, 0), r));
	ASSERT_TRUE(dss->intersect_ray(Vector2(0, 0), Vector2(200, 0), r));
	EXPECT_EQ(r.rid, near);
	EXPECT_NEAR(r.position.x, 45, 1e-4);
	EXPECT_NEAR(r.normal.x, -1, 1e-4);
	EXPECT_EQ(r.metadata, Variant("near"));
	EXPECT_EQ(r.collider, nullptr);

	Set<RID> exclude;
	exclude.insert(near);
	ASSERT_TRUE(dss->intersect_ray(Vector2(0, 0), Vector2(200, 0), r, exclude));
	EXPECT_EQ(r.rid, far);
	// Areas only when asked for.
	ASSERT_TRUE(dss->intersect_ray(Vector2(0, 0), Vector2(200, 0), r, Set<RID>(), 0xFFFFFFFF, true, true));
	EXPECT_EQ(r.rid, sensor);
	// A mask that meets no layer finds nothing.
	EXPECT_FALSE(dss->intersect_ray(Vector2(0, 0), Vector2(200, 0), r, Set<RID>(), 2));

	server->get_space(space)->lock();
	EXPECT_REPORT(EXPECT_FALSE(dss->intersect_ray(Vector2(0, 0), Vector2(200, 0), r)), "Condition ' space->is_locked() ' is true. returned: false");
	server->get_space(space)->unlock();
}

TEST_F(SpaceQueries, PointsByCapacityPickingAndCanvas) {
	std::vector<RID> bodies;
	for (int i = 0; i < 3; i++) {
		bodies.push_back(body(Vector2(i, 0), Vector2(10, 10)));
	}
	ps->body_attach_canvas_instance_id(bodies[1], 9);
	ps->body_set_pickable(bodies[2], false);
	settle();

	DSS::ShapeResult results[4];
	EXPECT_EQ(dss->intersect_point(Vector2(), results, 0), 0);
	EXPECT_EQ(dss->intersect_point(Vector2(), results, 2), 2);
	EXPECT_EQ(dss->intersect_point(Vector2(), results, 4), 3);
	EXPECT_EQ(dss->intersect_point(Vector2(), results, 4, Set<RID>(), 0xFFFFFFFF, true, false, true), 2);
	ASSERT_EQ(dss->intersect_point_on_canvas(Vector2(), 9, results, 4), 1);
	EXPECT_EQ(results[0].rid, bodies[1]);
	EXPECT_EQ(dss->intersect_point(Vector2(50, 50), results, 4), 0);
}

// Every script wrapper that sizes its buffer from the caller's count: a
// negative count is told once, by the buffer's own resize, and finds nothing,
// while a positive one finds the body under the point.
TEST_F(SpaceQueries, ANegativeResultCountIsToldOnceAndFindsNothing) {
	const RID b = body(Vector2(), Vector2(10, 10));
	ps->body_attach_canvas_instance_id(b, 9);
	settle();
	Ref<Physics2DShapeQueryParameters> q;
	q.instance();
	q->set_shape_rid(shape(PS::SHAPE_RECTANGLE, Vector2(5, 5)));
	Object *state = dss;
	struct Row {
		const char *method;
		std::function<Variant(int)> call;
	};
	const Row rows[] = {
		{ "intersect_point", [&](int p_count) { return state->call("intersect_point", Vector2(), p_count); } },
		{ "intersect_point_on_canvas", [&](int p_count) { return state->call("intersect_point_on_canvas", Vector2(), 9, p_count); } },
		{ "intersect_shape", [&](int p_count) { return state->call("intersect_shape", q, p_count); } },
		{ "collide_shape", [&](int p_count) { return state->call("collide_shape", q, p_count); } },
	};
	for (const Row &row : rows) {
		for (const int count : { -1, -2, -1073741825, INT32_MIN }) {
			Variant found;
			EXPECT_REPORT(found = row.call(count), "Condition ' p_size < 0 ' is true. returned: ERR_INVALID_PARAMETER");
			EXPECT_EQ(found.get_type(), Variant::ARRAY) << row.method << " " << count;
			EXPECT_TRUE(Array(found).empty()) << row.method << " " << count;
		}
		Variant found;
		EXPECT_NO_REPORT(found = row.call(4));
		EXPECT_FALSE(Array(found).empty()) << row.method;
	}
}

TEST_F(SpaceQueries, ShapeQueriesCastsContactsAndRest) {
	const RID wall = body(Vector2(55, 0), Vector2(5, 20));
	const RID sensor = area(Vector2(-50, 0), Vector2(5, 5));
	settle();
	const RID ball = shape(PS::SHAPE_CIRCLE, 5.0);

	DSS::ShapeResult results[4];
	// The motion does not widen what intersect_shape looks at.
	EXPECT_EQ(dss->intersect_shape(ball, Transform2D(), Vector2(100, 0), 0, results, 4), 0);
	EXPECT_EQ(dss->intersect_shape(ball, Transform2D(0, Vector2(48, 0)), Vector2(), 0, results, 4), 1);
	EXPECT_EQ(dss->intersect_shape(ball, Transform2D(0, Vector2(-48, 0)), Vector2(), 0, results, 4, Set<RID>(), 0xFFFFFFFF, false, true), 1);
	EXPECT_EQ(results[0].rid, sensor);

	// The wall's face is at 50: a radius-5 ball from 0 touches after 45 of
	// the 100 it moves.
	real_t safe = -1, unsafe = -1;
	ASSERT_TRUE(dss->cast_motion(ball, Transform2D(), Vector2(100, 0), 0, safe, unsafe));
	EXPECT_NEAR(unsafe - safe, 1.0 / 256, 1e-6);
	EXPECT_LE(safe, 0.45 + 1e-4);
	EXPECT_GE(unsafe, 0.45 - 1e-4);
	real_t untouched_safe = -1, untouched_unsafe = -2;
	EXPECT_FALSE(dss->cast_motion(ball, Transform2D(0, Vector2(47, 0)), Vector2(100, 0), 0, untouched_safe, untouched_unsafe));
	EXPECT_EQ(untouched_safe, -1);
	EXPECT_EQ(untouched_unsafe, -2);
	ASSERT_TRUE(dss->cast_motion(ball, Transform2D(0, Vector2(0, 200)), Vector2(10, 0), 0, safe, unsafe));
	EXPECT_EQ(safe, 1);
	EXPECT_EQ(unsafe, 1);

	Vector2 points[8];
	int count = -3;
	EXPECT_FALSE(dss->collide_shape(ball, Transform2D(0, Vector2(48, 0)), Vector2(), 0, points, 0, count));
	EXPECT_EQ(count, -3);
	EXPECT_TRUE(dss->collide_shape(ball, Transform2D(0, Vector2(48, 0)), Vector2(), 0, points, 4, count));
	EXPECT_GE(count, 1);

	DSS::ShapeRestInfo info;
	ASSERT_TRUE(dss->rest_info(ball, Transform2D(0, Vector2(47, 0)), Vector2(), 0, &info));
	EXPECT_EQ(info.rid, wall);
	EXPECT_NEAR(info.point.x, 50, 1e-3);
	EXPECT_EQ(info.linear_velocity, Vector2());
	// Shallower than the space's least depth: no rest contact.
	EXPECT_FALSE(dss->rest_info(ball, Transform2D(0, Vector2(44.999f, 0)), Vector2(), 0, &info));

	EXPECT_REPORT(EXPECT_EQ(dss->intersect_shape(RID(), Transform2D(), Vector2(), 0, results, 4), 0), "Condition ' !shape ' is true. returned: 0");
	EXPECT_REPORT(EXPECT_FALSE(dss->cast_motion(RID(), Transform2D(), Vector2(), 0, safe, unsafe)), "Condition ' !shape ' is true. returned: false");
}

// A shape query whose transform, motion or margin is no finite number is
// refused with a report, never answered: a ball lying in the wall was found
// in nothing, and free to travel its whole motion, when its motion was NaN.
TEST_F(SpaceQueries, ShapeQueriesThatAreNoNumberAreRefused) {
	body(Vector2(55, 0), Vector2(5, 20));
	settle();
	const RID ball = shape(PS::SHAPE_CIRCLE, 5.0);
	struct Case {
		const char *name;
		Vector2 origin;
		Vector2 motion;
		real_t margin;
	};
	const Case cases[] = {
		{ "motion NaN", Vector2(48, 0), Vector2(NAN, 0), 0 },
		{ "motion infinite", Vector2(48, 0), Vector2(0, INFINITY), 0 },
		{ "margin NaN", Vector2(48, 0), Vector2(), NAN },
		{ "place NaN", Vector2(NAN, 0), Vector2(), 0 },
	};
	const std::string refused = "Condition ' !_query_finite(p_xform, p_motion, p_margin) ' is true. returned: ";
	const std::string refused_contacts = "Condition ' !_query_finite(p_shape_xform, p_motion, p_margin) ' is true. returned: false";
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		const Transform2D at(0, c.origin);
		DSS::ShapeResult results[4];
		EXPECT_REPORT(EXPECT_EQ(dss->intersect_shape(ball, at, c.motion, c.margin, results, 4), 0), refused + "0");
		real_t safe = -1, unsafe = -2;
		EXPECT_REPORT(EXPECT_FALSE(dss->cast_motion(ball, at, c.motion, c.margin, safe, unsafe)), refused + "false");
		EXPECT_EQ(safe, -1);
		EXPECT_EQ(unsafe, -2);
		Vector2 points[8];
		int count = -3;
		EXPECT_REPORT(EXPECT_FALSE(dss->collide_shape(ball, at, c.motion, c.margin, points, 4, count)), refused_contacts);
		EXPECT_EQ(count, -3);
		DSS::ShapeRestInfo info;
		EXPECT_REPORT(EXPECT_FALSE(dss->rest_info(ball, at, c.motion, c.margin, &info)), refused_contacts);
	}
}

TEST_F(SpaceQueries, MotionTestsRecoverCastAndRest) {
	const RID floor = body(Vector2(0, 100), Vector2(200, 10));
	const RID mover = body(Vector2(0, 0), Vector2(10, 10), PS::BODY_MODE_KINEMATIC);
	settle();

	// Falling 200 onto the floor's top at 90: stops after 80 (+- 1/256).
	PS::MotionResult r;
	ASSERT_TRUE(ps->body_test_motion(mover, Transform2D(), Vector2(0, 200), true, 0.08, &r));
	EXPECT_EQ(r.collider, floor);
	EXPECT_NEAR(r.motion.y, 80, 200.0 / 256 + 1e-3);
	EXPECT_NEAR((r.motion + r.remainder).y, 200, 1e-3);
	EXPECT_NEAR(r.collision_normal.y, -1, 1e-3);
	// Nothing in the way: the whole motion, no collider.
	PS::MotionResult free_result;
	EXPECT_FALSE(ps->body_test_motion(mover, Transform2D(), Vector2(50, 0), true, 0.08, &free_result));
	EXPECT_EQ(free_result.motion, Vector2(50, 0));
	EXPECT_EQ(free_result.collider_id, 0u);

	// Starting 4 deep inside the floor, moving along it: each pass takes
	// part of the way out, and the reported motion carries the offset.
	PS::MotionResult inside;
	ps->body_test_motion(mover, Transform2D(0, Vector2(0, 84)), Vector2(10, 0), true, 0.08, &inside);
	EXPECT_LT(inside.motion.y, 0);
	EXPECT_GT(inside.motion.y, -4.1);

	// Infinite inertia lets a rigid body through; finite stops at it.
	const RID crate = body(Vector2(100, 0), Vector2(10, 10), PS::BODY_MODE_RIGID);
	settle();
	ps->body_set_state(crate, PS::BODY_STATE_TRANSFORM, Transform2D(0, Vector2(100, 0)));
	settle();
	ps->body_set_state(crate, PS::BODY_STATE_TRANSFORM, Transform2D(0, Vector2(100, 0)));
	EXPECT_FALSE(ps->body_test_motion(mover, Transform2D(), Vector2(150, 0), true, 0.08, &r));
	EXPECT_TRUE(ps->body_test_motion(mover, Transform2D(), Vector2(150, 0), false, 0.08, &r));
	EXPECT_EQ(r.collider, crate);

	// A locked space refuses.
	server->get_space(space)->lock();
	EXPECT_REPORT(EXPECT_FALSE(ps->body_test_motion(mover, Transform2D(), Vector2(0, 1), true)), "Condition ' body->get_space()->is_locked() ' is true. returned: false");
	server->get_space(space)->unlock();
}

// A body of many shapes culls the space a few times per test, not once per
// shape: the culls made are the same at two shape counts, and so is where
// the body stops.
TEST_F(SpaceQueries, MotionTestsCullAFewTimesWhateverTheShapeCount) {
	body(Vector2(0, 100), Vector2(4000, 10));
	std::vector<uint64_t> culls;
	for (int count : { 20, 200 }) {
		const RID mover = ps->body_create();
		ps->body_set_mode(mover, PS::BODY_MODE_KINEMATIC);
		const RID square = shape(PS::SHAPE_RECTANGLE, Vector2(4, 4));
		for (int i = 0; i < count; i++) {
			ps->body_add_shape(mover, square, Transform2D(0, Vector2(i * 10 - count * 5, 0)));
		}
		ps->body_set_space(mover, space);
		settle();
		const uint64_t before = BodyMotionTests2DSW::culls_made;
		PS::MotionResult r;
		ASSERT_TRUE(ps->body_test_motion(mover, Transform2D(), Vector2(0, 200), true, 0.08, &r));
		EXPECT_NEAR(r.motion.y, 86, 200.0 / 256 + 1e-3);
		PS::MotionResult free_result;
		EXPECT_FALSE(ps->body_test_motion(mover, Transform2D(), Vector2(0, -50), true, 0.08, &free_result));
		culls.push_back(BodyMotionTests2DSW::culls_made - before);
		ps->free(mover);
	}
	EXPECT_EQ(culls[0], culls[1]);
	EXPECT_LE(culls[1], uint64_t(2 * (BodyMotionTests2DSW::RECOVER_ATTEMPTS + 2)));
}

// Shapes renumbered by a removal are found by the next query, at their new
// indices, before any step.
TEST_F(SpaceQueries, QueriesFindTheShapesARemovalRenumbered) {
	const RID wall = ps->body_create();
	ps->body_set_mode(wall, PS::BODY_MODE_STATIC);
	const RID square = shape(PS::SHAPE_RECTANGLE, Vector2(4, 4));
	for (int i = 0; i < 10; i++) {
		ps->body_add_shape(wall, square, Transform2D(0, Vector2(i * 10, 0)));
	}
	ps->body_set_space(wall, space);
	settle();
	ps->body_remove_shape(wall, 0);
	ps->body_remove_shape(wall, 0);
	DSS::ShapeResult results[4];
	ASSERT_EQ(dss->intersect_point(Vector2(90, 0), results, 4), 1);
	EXPECT_EQ(results[0].rid, wall);
	EXPECT_EQ(results[0].shape, 7);
	DSS::RayResult hit;
	ASSERT_TRUE(dss->intersect_ray(Vector2(50, -20), Vector2(50, 20), hit));
	EXPECT_EQ(hit.shape, 3);
	EXPECT_EQ(dss->intersect_shape(square, Transform2D(0, Vector2(30, 0)), Vector2(), 0, results, 4), 1);
	EXPECT_EQ(results[0].shape, 1);
	EXPECT_EQ(dss->intersect_point(Vector2(0, 0), results, 4), 0);
}

TEST_F(SpaceQueries, OneWayPlatformsBlockFromOneSide) {
	// The platform's y axis points down (+y): it stops what falls onto it.
	const RID platform = body(Vector2(0, 100), Vector2(100, 5));
	ps->body_set_shape_as_one_way_collision(platform, 0, true, 1);
	const RID mover = body(Vector2(), Vector2(5, 5), PS::BODY_MODE_KINEMATIC);
	settle();
	PS::MotionResult r;
	EXPECT_TRUE(ps->body_test_motion(mover, Transform2D(), Vector2(0, 150), true, 0.08, &r));
	EXPECT_FALSE(ps->body_test_motion(mover, Transform2D(0, Vector2(0, 200)), Vector2(0, -150), true, 0.08, &r));
}

TEST_F(SpaceQueries, RayShapesSeparateTheirBody) {
	const RID floor = body(Vector2(0, 100), Vector2(200, 10));
	const RID legs = ps->body_create();
	ps->body_set_mode(legs, PS::BODY_MODE_KINEMATIC);
	// Two legs of length 20 reaching 5 into the floor from 75.
	const RID leg = ps->ray_shape_create();
	Dictionary leg_data;
	leg_data["length"] = 20.0;
	ps->shape_set_data(leg, leg_data);
	ps->body_add_shape(legs, leg, Transform2D(0, Vector2(-10, 0)));
	ps->body_add_shape(legs, leg, Transform2D(0, Vector2(10, 0)));
	ps->body_add_shape(legs, shape(PS::SHAPE_RECTANGLE, Vector2(5, 5)));
	ps->body_set_state(legs, PS::BODY_STATE_TRANSFORM, Transform2D(0, Vector2(0, 75)));
	ps->body_set_space(legs, space);
	settle();

	PS::SeparationResult results[4];
	Vector2 recover;
	const int n = ps->body_test_ray_separation(legs, Transform2D(0, Vector2(0, 75)), true, recover, results, 4, 0.08);
	ASSERT_EQ(n, 2);
	for (int i = 0; i < n; i++) {
		EXPECT_EQ(results[i].collider, floor);
		EXPECT_GT(results[i].collision_depth, 0);
	}
	EXPECT_NE(results[0].collision_local_shape, results[1].collision_local_shape);
	EXPECT_LT(recover.y, 0);
	// The motion test leaves the rays out when asked.
	PS::MotionResult r;
	EXPECT_FALSE(ps->body_test_motion(legs, Transform2D(0, Vector2(0, 75)), Vector2(1, 0), true, 0.08, &r, true));
}

} // namespace physics_2d_space_queries_test
