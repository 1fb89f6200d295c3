// Space queries and the kinematic motion test of the Bullet server, beside
// plain Bullet's own ray test where the answers must agree, and against
// the analytic answers of simple scenes.
#include "modules/bullet/bullet_physics_server.h"
#include "modules/bullet/space_bullet.h"

#include "core/object.h"
#include "core/os/memory.h"
#include "support/test_os.h"

#include <BulletSoftBody/btSoftBodyRigidBodyCollisionConfiguration.h>
#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

typedef PhysicsServer PS;
typedef PhysicsDirectSpaceState PDSS;

class BulletQueries : public ::testing::Test {
protected:
	BulletPhysicsServer *server = nullptr;
	PhysicsServer *ps = nullptr;
	RID space;
	std::vector<RID> made;
	RID box_shape, sphere_shape;

	void SetUp() override {
		server = memnew(BulletPhysicsServer);
		ps = server;
		server->init();
		space = server->space_create();
		server->space_set_active(space, true);
		box_shape = shape(PS::SHAPE_BOX, Vector3(1, 1, 1));
		sphere_shape = shape(PS::SHAPE_SPHERE, 0.5);
	}
	void TearDown() override {
		for (auto it = made.rbegin(); it != made.rend(); ++it) {
			server->free(*it);
		}
		server->free(space);
		server->finish();
		memdelete(server);
	}
	RID shape(PS::ShapeType p_type, const Variant &p_data) {
		const RID s = server->shape_create(p_type);
		server->shape_set_data(s, p_data);
		made.push_back(s);
		return s;
	}
	RID body(PS::BodyMode p_mode, RID p_shape, const Vector3 &p_at, uint32_t p_id = 0) {
		const RID b = ps->body_create(p_mode);
		ps->body_add_shape(b, p_shape);
		server->body_set_state(b, PS::BODY_STATE_TRANSFORM, Transform(Basis(), p_at));
		server->body_set_space(b, space);
		server->body_attach_object_instance_id(b, p_id);
		made.push_back(b);
		return b;
	}
	RID area(RID p_shape, const Vector3 &p_at) {
		const RID a = server->area_create();
		ps->area_add_shape(a, p_shape);
		server->area_set_transform(a, Transform(Basis(), p_at));
		server->area_set_space(a, space);
		made.push_back(a);
		return a;
	}
	PDSS *direct() { return server->space_get_direct_state(space); }
	void step_once() { server->step(1.0 / 60.0); }
};

} // namespace

TEST_F(BulletQueries, RaysHitEachShapeKindWhereBulletDoes) {
	// Each kind at x = 5 along a ray down the x axis from the origin.
	Dictionary capsule;
	capsule["radius"] = 0.5;
	capsule["height"] = 1.0;
	PoolVector<Vector3> faces;
	for (const Vector3 &v : { Vector3(0, -2, -2), Vector3(0, 2, -2), Vector3(0, 0, 3) }) {
		faces.push_back(v);
	}
	struct Case {
		const char *name;
		PS::ShapeType type;
		Variant data;
		real_t hit_x; // where the ray meets the surface
	};
	const Case cases[] = {
		{ "sphere", PS::SHAPE_SPHERE, 0.5, 4.5 },
		{ "box", PS::SHAPE_BOX, Vector3(0.5, 0.5, 0.5), 4.5 },
		{ "capsule", PS::SHAPE_CAPSULE, capsule, 4.5 },
		{ "cylinder", PS::SHAPE_CYLINDER, capsule, 4.5 },
		{ "concave", PS::SHAPE_CONCAVE_POLYGON, faces, 5 },
	};
	for (const Case &c : cases) {
		const RID s = shape(c.type, c.data);
		const RID b = body(PS::BODY_MODE_STATIC, s, Vector3(5, 0, 0), 33);
		PDSS::RayResult hit;
		ASSERT_TRUE(direct()->intersect_ray(Vector3(), Vector3(10, 0, 0), hit)) << c.name;
		// Bullet rounds convex edges by the margin: within it.
		EXPECT_NEAR(hit.position.x, c.hit_x, 0.05) << c.name;
		EXPECT_NEAR(hit.normal.x, -1, 1e-3) << c.name;
		EXPECT_EQ(hit.rid, b) << c.name;
		EXPECT_EQ(hit.collider_id, 33u) << c.name;

		// Plain Bullet's ray test on the same world answers the same.
		btCollisionWorld::ClosestRayResultCallback plain(btVector3(0, 0, 0), btVector3(10, 0, 0));
		server->get_space(space)->get_dynamic_world()->rayTest(btVector3(0, 0, 0), btVector3(10, 0, 0), plain);
		ASSERT_TRUE(plain.hasHit()) << c.name;
		EXPECT_NEAR(hit.position.x, plain.m_hitPointWorld.x(), 1e-5) << c.name;
		server->free(b);
		made.pop_back();
	}
}

TEST_F(BulletQueries, RaysSkipExcludedUnpickableMaskedAndAreaObjects) {
	const RID near = body(PS::BODY_MODE_STATIC, box_shape, Vector3(5, 0, 0));
	const RID far = body(PS::BODY_MODE_STATIC, box_shape, Vector3(10, 0, 0));
	const RID zone = area(box_shape, Vector3(2, 0, 0));
	server->body_set_collision_layer(far, 2);
	PDSS::RayResult hit;
	ASSERT_TRUE(direct()->intersect_ray(Vector3(), Vector3(20, 0, 0), hit));
	EXPECT_EQ(hit.rid, near);

	Set<RID> exclude;
	exclude.insert(near);
	ASSERT_TRUE(direct()->intersect_ray(Vector3(), Vector3(20, 0, 0), hit, exclude));
	EXPECT_EQ(hit.rid, far);
	EXPECT_NEAR(hit.position.x, 9, 0.05);
	EXPECT_FALSE(direct()->intersect_ray(Vector3(), Vector3(20, 0, 0), hit, exclude, 1));
	EXPECT_FALSE(direct()->intersect_ray(Vector3(), Vector3(20, 0, 0), hit, Set<RID>(), 0));

	ASSERT_TRUE(direct()->intersect_ray(Vector3(), Vector3(20, 0, 0), hit, Set<RID>(), 0xFFFFFFFF, true, true));
	EXPECT_EQ(hit.rid, zone);
	// A picking ray sees only pickable objects.
	EXPECT_FALSE(direct()->intersect_ray(Vector3(), Vector3(20, 0, 0), hit, Set<RID>(), 0xFFFFFFFF, true, false, true));
	server->body_set_ray_pickable(far, true);
	ASSERT_TRUE(direct()->intersect_ray(Vector3(), Vector3(20, 0, 0), hit, Set<RID>(), 0xFFFFFFFF, true, false, true));
	EXPECT_EQ(hit.rid, far);
	EXPECT_REPORT(EXPECT_FALSE(direct()->intersect_ray(Vector3(NAN, 0, 0), Vector3(20, 0, 0), hit)), "Condition ' !is_finite_bt(p_from) || !is_finite_bt(p_to) ' is true. returned: false");
}

TEST_F(BulletQueries, PointAndShapeQueriesCountTheirResultsWithinTheCallersArray) {
	body(PS::BODY_MODE_STATIC, box_shape, Vector3(0, 0, 0), 1);
	body(PS::BODY_MODE_STATIC, box_shape, Vector3(1.5, 0, 0), 2);
	PDSS::ShapeResult results[4];
	EXPECT_EQ(direct()->intersect_point(Vector3(0.75, 0, 0), results, 4), 2);
	EXPECT_EQ(direct()->intersect_point(Vector3(0.75, 0, 0), results, 1), 1);
	EXPECT_EQ(direct()->intersect_point(Vector3(0.75, 0, 0), results, 0), 0);
	EXPECT_EQ(direct()->intersect_point(Vector3(-1, 0, 0), results, 4), 1); // on the surface
	EXPECT_EQ(direct()->intersect_point(Vector3(0, 5, 0), results, 4), 0);

	EXPECT_EQ(direct()->intersect_shape(sphere_shape, Transform(Basis(), Vector3(3, 0, 0)), 0, results, 4), 1);
	EXPECT_EQ(results[0].collider_id, 2u);
	EXPECT_EQ(direct()->intersect_shape(sphere_shape, Transform(Basis(), Vector3(0.75, 0, 0)), 0, results, 4), 2);
	EXPECT_REPORT(EXPECT_EQ(direct()->intersect_shape(sphere_shape, Transform(Basis(), Vector3(INFINITY, 0, 0)), 0, results, 4), 0), "Condition ' !is_finite_bt(p_xform) || !is_finite_bt(p_margin) ' is true. returned: 0");

	const RID plane = shape(PS::SHAPE_PLANE, Plane(Vector3(0, 1, 0), 0));
	EXPECT_REPORT(EXPECT_EQ(direct()->intersect_shape(plane, Transform(), 0, results, 4), 0), "The shape is not a convex shape, then is not supported: shape type: 0");

	Vector3 pairs[4];
	int count = -1;
	EXPECT_TRUE(direct()->collide_shape(sphere_shape, Transform(Basis(), Vector3(3, 0, 0)), 0, pairs, 2, count));
	EXPECT_EQ(count, 1);
	// Points in each object's own frame: the sphere's side at its local
	// x = -0.5, the box's face at its local x = 1.
	EXPECT_NEAR(pairs[0].x, -0.5, 0.05);
	EXPECT_NEAR(pairs[1].x, 1, 0.05);
}

TEST_F(BulletQueries, CastMotionStopsShortOfWhatItHitsByTheMargin) {
	body(PS::BODY_MODE_STATIC, box_shape, Vector3(10, 0, 0), 5);
	struct Case {
		Vector3 motion;
		real_t unsafe;
		real_t safe;
	};
	// The sphere (radius 0.5) starts at the origin; the box's face is at 9.
	const Case cases[] = {
		{ Vector3(20, 0, 0), 8.5 / 20, 8.5 / 20 - 0.01 / 20 },
		{ Vector3(10, 0, 0), 8.5 / 10, 8.5 / 10 - 0.01 / 10 },
		{ Vector3(5, 0, 0), 1, 1 },
		{ Vector3(0, 20, 0), 1, 1 },
	};
	// The twin: Bullet's own sweep of the same sphere past the same box.
	btDefaultCollisionConfiguration twin_configuration;
	btCollisionDispatcher twin_dispatcher(&twin_configuration);
	btDbvtBroadphase twin_broadphase;
	btCollisionWorld twin_world(&twin_dispatcher, &twin_broadphase, &twin_configuration);
	btBoxShape twin_box(btVector3(1, 1, 1));
	twin_box.setMargin(0.04);
	btCollisionObject twin_wall;
	twin_wall.setCollisionShape(&twin_box);
	twin_wall.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(10, 0, 0)));
	twin_world.addCollisionObject(&twin_wall);
	btSphereShape twin_sphere(0.5);
	for (const Case &c : cases) {
		float safe = -1, unsafe = -1;
		PDSS::ShapeRestInfo info;
		info.collider_id = 99;
		ASSERT_TRUE(direct()->cast_motion(sphere_shape, Transform(), c.motion, 0, safe, unsafe, Set<RID>(), 0xFFFFFFFF, true, false, &info));
		const btVector3 to(c.motion.x, c.motion.y, c.motion.z);
		btCollisionWorld::ClosestConvexResultCallback sweep(btVector3(0, 0, 0), to);
		twin_world.convexSweepTest(&twin_sphere, btTransform::getIdentity(), btTransform(btQuaternion::getIdentity(), to), sweep, twin_world.getDispatchInfo().m_allowedCcdPenetration);
		EXPECT_NEAR(unsafe, sweep.hasHit() ? sweep.m_closestHitFraction : 1, 1e-5) << c.motion.x << "," << c.motion.y;
		// Bullet's sweep stops within its margin of the surface.
		EXPECT_NEAR(unsafe, c.unsafe, 0.05 / c.motion.length()) << c.motion.x << "," << c.motion.y;
		EXPECT_NEAR(safe, c.safe, 0.05 / c.motion.length()) << c.motion.x << "," << c.motion.y;
		EXPECT_LE(safe, unsafe);
		EXPECT_EQ(info.collider_id, c.unsafe < 1 ? 5u : 99u) << c.motion.x << "," << c.motion.y;
	}
	// A motion shorter than the back-off that hits (Bullet reports a sweep
	// only past its allowed penetration, so from within the wall) has no
	// safe part.
	float safe = -1, unsafe = -1;
	ASSERT_TRUE(direct()->cast_motion(sphere_shape, Transform(Basis(), Vector3(8.6, 0, 0)), Vector3(0.005, 0, 0), 0, safe, unsafe));
	EXPECT_EQ(unsafe, 0);
	EXPECT_EQ(safe, 0);
}

TEST_F(BulletQueries, RestInfoReportsTheDeepestContactAndItsVelocity) {
	const RID slab = body(PS::BODY_MODE_KINEMATIC, box_shape, Vector3(0, -1, 0), 8);
	server->step(1.0 / 60);
	server->body_set_state(slab, PS::BODY_STATE_TRANSFORM, Transform(Basis(), Vector3(1.0 / 60, -1, 0)));
	PDSS::ShapeRestInfo info;
	ASSERT_TRUE(direct()->rest_info(sphere_shape, Transform(Basis(), Vector3(0, 0.4, 0)), 0, &info));
	EXPECT_EQ(info.collider_id, 8u);
	EXPECT_NEAR(info.normal.y, 1, 1e-3);
	EXPECT_NEAR(info.point.y, 0, 0.05);
	EXPECT_FALSE(direct()->rest_info(sphere_shape, Transform(Basis(), Vector3(0, 3, 0)), 0, &info));
	// Closest point of the slab to a point above it: on its top face.
	const Vector3 closest = direct()->get_closest_point_to_object_volume(slab, Vector3(0.2, 5, 0));
	EXPECT_NEAR(closest.y, 0, 0.05);
	EXPECT_NEAR(closest.x, 1.0 / 60 + 0.2 - 1.0 / 60, 0.05);
	EXPECT_REPORT(EXPECT_EQ(direct()->get_closest_point_to_object_volume(space, Vector3()), Vector3()), "Condition ' !rigid_object ' is true. returned: Vector3()");
}

TEST_F(BulletQueries, MotionTestStopsAtAWallAndReportsTheRest) {
	body(PS::BODY_MODE_STATIC, box_shape, Vector3(5, 0, 0), 9); // face at x = 4
	const RID mover = body(PS::BODY_MODE_KINEMATIC, sphere_shape, Vector3(0, 0, 0));
	PS::MotionResult result;
	ASSERT_TRUE(ps->body_test_motion(mover, Transform(), Vector3(10, 0, 0), true, &result));
	// Travel = distance to the wall (3.5) less the safe margin, within
	// Bullet's sweep tolerance.
	EXPECT_NEAR(result.motion.x, 3.5 - 0.001, 0.05);
	EXPECT_NEAR(result.remainder.x, 10 - result.motion.x, 0.05);
	EXPECT_NEAR(result.collision_normal.x, -1, 1e-2);
	EXPECT_EQ(result.collider_id, 9u);

	PS::MotionResult free_result;
	EXPECT_FALSE(ps->body_test_motion(mover, Transform(), Vector3(0, 3, 0), true, &free_result));
	EXPECT_NEAR(free_result.motion.y, 3, 1e-4);
	EXPECT_EQ(free_result.remainder, Vector3());

	// Sunk into the wall: recovery pushes it back out along the normal.
	PS::MotionResult sunk;
	ps->body_test_motion(mover, Transform(Basis(), Vector3(3.8, 0, 0)), Vector3(), true, &sunk);
	EXPECT_LT(sunk.motion.x, -0.2);

	const RID rigid = body(PS::BODY_MODE_RIGID, sphere_shape, Vector3(0, 5, 0));
	EXPECT_REPORT(EXPECT_FALSE(ps->body_test_motion(rigid, Transform(), Vector3(1, 0, 0), true, &result)), "Condition ' !p_body->get_kinematic_utilities() ' is true. returned: false");
	const RID loose = ps->body_create(PS::BODY_MODE_KINEMATIC);
	made.push_back(loose);
	EXPECT_REPORT(EXPECT_FALSE(ps->body_test_motion(loose, Transform(), Vector3(1, 0, 0), true, &result)), "Condition ' !body->get_space() ' is true. returned: false");
}

TEST_F(BulletQueries, MotionTestLandsOnEveryKindOfFloor) {
	// A ball 0.01 above a floor at height 0 moving 0.05 down and along:
	// it stops on the floor and reports it, whatever the floor's shape.
	PoolVector<Vector3> faces;
	for (const Vector3 &v : { Vector3(-5, 0, -5), Vector3(5, 0, -5), Vector3(-5, 0, 5), Vector3(5, 0, -5), Vector3(5, 0, 5), Vector3(-5, 0, 5) }) {
		faces.push_back(v);
	}
	Dictionary height_map;
	height_map["width"] = 2;
	height_map["depth"] = 2;
	PoolVector<real_t> heights;
	for (int i = 0; i < 4; i++) {
		heights.push_back(0);
	}
	height_map["heights"] = heights;
	height_map["min_height"] = -1;
	height_map["max_height"] = 1;
	const struct {
		const char *name;
		PS::ShapeType type;
		Variant data;
		Vector3 at;
	} floors[] = {
		{ "plane", PS::SHAPE_PLANE, Plane(Vector3(0, 1, 0), 0), Vector3() },
		{ "box", PS::SHAPE_BOX, Vector3(5, 1, 5), Vector3(0, -1, 0) },
		{ "concave", PS::SHAPE_CONCAVE_POLYGON, faces, Vector3() },
		{ "height map", PS::SHAPE_HEIGHTMAP, height_map, Vector3() },
	};
	for (const auto &f : floors) {
		SCOPED_TRACE(f.name);
		const RID floor = body(PS::BODY_MODE_STATIC, shape(f.type, f.data), f.at, 5);
		const RID mover = body(PS::BODY_MODE_KINEMATIC, sphere_shape, Vector3(0, 0.51, 0));
		step_once();
		PS::MotionResult result;
		ASSERT_TRUE(ps->body_test_motion(mover, Transform(Basis(), Vector3(0, 0.51, 0)), Vector3(0.1, -0.05, 0), true, &result));
		EXPECT_NEAR(result.motion.y, -0.01, 0.01);
		EXPECT_NEAR(result.collision_normal.y, 1, 1e-3);
		EXPECT_EQ(result.collider, floor);
		EXPECT_EQ(result.collider_id, 5u);
		server->free(mover);
		server->free(floor);
		made.pop_back();
		made.erase(std::find(made.begin(), made.end(), floor));
	}
}

TEST_F(BulletQueries, ColliderVelocitiesAreTakenAtTheContactOnTheSpinningBody) {
	// A box spinning at 2 rad/s about Z, 10 m from the world's origin: at
	// the middle of its face towards the origin (x = 9) a point moves at
	// w x (p - centre) = (0, -2, 0); taken about the world's origin it
	// would be (0, 18, 0).
	const RID spinner = body(PS::BODY_MODE_RIGID, box_shape, Vector3(10, 0, 0), 4);
	server->body_set_param(spinner, PS::BODY_PARAM_GRAVITY_SCALE, 0);
	server->body_set_state(spinner, PS::BODY_STATE_ANGULAR_VELOCITY, Vector3(0, 0, 2));
	const RID mover = body(PS::BODY_MODE_KINEMATIC, sphere_shape, Vector3(7, 0, 0));
	PS::MotionResult motion;
	ASSERT_TRUE(ps->body_test_motion(mover, Transform(Basis(), Vector3(7, 0, 0)), Vector3(5, 0, 0), false, &motion));
	Set<RID> not_the_mover;
	not_the_mover.insert(mover);
	PDSS::ShapeRestInfo rest;
	ASSERT_TRUE(direct()->rest_info(sphere_shape, Transform(Basis(), Vector3(8.6, 0, 0)), 0, &rest, not_the_mover));
	float safe = 0, unsafe = 0;
	PDSS::ShapeRestInfo cast;
	ASSERT_TRUE(direct()->cast_motion(sphere_shape, Transform(Basis(), Vector3(7, 0, 0)), Vector3(5, 0, 0), 0, safe, unsafe, not_the_mover, 0xFFFFFFFF, true, false, &cast));
	const struct {
		const char *name;
		Vector3 velocity;
		Vector3 point;
	} found[] = { { "motion test", motion.collider_velocity, motion.collision_point }, { "rest info", rest.linear_velocity, rest.point }, { "cast", cast.linear_velocity, cast.point } };
	for (const auto &f : found) {
		SCOPED_TRACE(f.name);
		EXPECT_NEAR(f.point.x, 9, 0.1);
		const Vector3 expected = Vector3(0, 0, 2).cross(f.point - Vector3(10, 0, 0));
		EXPECT_NEAR(f.velocity.x, expected.x, 1e-3);
		EXPECT_NEAR(f.velocity.y, expected.y, 1e-3);
		EXPECT_NEAR(f.velocity.y, -2, 0.3);
	}
}

TEST_F(BulletQueries, RaySeparationPushesARayOutOfTheFloor) {
	const RID floor_shape = shape(PS::SHAPE_PLANE, Plane(Vector3(0, 1, 0), 0));
	body(PS::BODY_MODE_STATIC, floor_shape, Vector3(), 4);
	Dictionary ray;
	ray["length"] = 1.0;
	ray["slips_on_slope"] = false;
	const RID ray_shape = shape(PS::SHAPE_RAY, ray);
	const RID walker = ps->body_create(PS::BODY_MODE_KINEMATIC);
	// Pointing down: the ray's +Z turned to -Y.
	ps->body_add_shape(walker, ray_shape, Transform(Basis(Vector3(1, 0, 0), Math_PI / 2), Vector3()));
	server->body_set_space(walker, space);
	made.push_back(walker);

	PS::SeparationResult results[2];
	results[1].collision_depth = 5; // no contact: dropped
	Vector3 recover;
	// The ray starts 0.7 above the floor and reaches 0.3 into it.
	const int n = ps->body_test_ray_separation(walker, Transform(Basis(), Vector3(0, 0.7, 0)), true, recover, results, 2);
	ASSERT_EQ(n, 1);
	EXPECT_LT(results[0].collision_depth, 0);
	EXPECT_EQ(results[0].collider_id, 4u);
	// Four cycles of 40% each of what is left: 1 - 0.6^4 of 0.3 (about
	// 0.26), less what the resting tolerance leaves.
	EXPECT_GT(recover.y, 0.2);
	EXPECT_LT(recover.y, 0.3);
	EXPECT_EQ(ps->body_test_ray_separation(walker, Transform(Basis(), Vector3(0, 0.7, 0)), true, recover, results, 0), 0);
	EXPECT_EQ(recover, Vector3());
}
