// Areas through the Bullet server: their operations and parameters, the
// monitor events of bodies and areas entering and leaving (checked against
// the steps at which plain Bullet's contact test finds the same overlap),
// and the gravity and damping they give the bodies inside.
#include "modules/bullet/area_bullet.h"
#include "modules/bullet/bullet_physics_server.h"
#include "modules/bullet/rigid_body_bullet.h"
#include "modules/bullet/space_bullet.h"

#include "core/object.h"
#include "core/os/memory.h"
#include "support/test_os.h"

#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <BulletSoftBody/btSoftBodyRigidBodyCollisionConfiguration.h>
#include <BulletSoftBody/btSoftRigidDynamicsWorld.h>
#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include <vector>

namespace bullet_area_test {

// Drives a BulletPhysicsServer directly, with no scene tree, and checks what areas report and what
// they do to the bodies inside them. The fixture gives a test a fresh server with one active
// space; its helpers create shapes, areas and bodies and note the handles, so that TearDown can
// free them newest first. Events come back through AreaMonitor, which stamps them with the step
// number the fixture's step() wrote into it just before stepping the server. A callback must
// therefore be set before the steps whose events are wanted, and a test that frees a handle itself
// must also take it out of the list.
typedef PhysicsServer PS;

const real_t STEP = 1.0 / 60.0;

// Records the monitor calls with their five arguments.
class AreaMonitor : public Object {
public:
	// The first five fields follow the order of the callback's arguments, so call() can fill an
	// Event with one braced list; the step number is added last.
	struct Event {
		int status;
		RID rid;
		ObjectID instance;
		int other_shape;
		int area_shape;
		int step;
	};
	std::vector<Event> events;
	// Stored even when it is not five, so a call with another count shows up here and not just as
	// a missing event.
	int argc = 0;
	int step = 0;

	// Overriding call() lets a plain Object receive the callback by name without a bound method.
	// Other names get an empty Variant and CALL_OK, because the error field is set before the name
	// is compared.
	Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) override {
		r_error.error = Variant::CallError::CALL_OK;
		if (p_method != StringName("_on_event")) {
			return Variant();
		}
		argc = p_argcount;
		if (p_argcount == 5) {
			events.push_back({ int(*p_args[0]), *p_args[1], ObjectID(uint64_t(*p_args[2])), int(*p_args[3]), int(*p_args[4]), step });
		}
		return Variant();
	}
};

class BulletAreas : public ::testing::Test {
protected:
	BulletPhysicsServer *server = nullptr;
	// The same object as server, seen as its base class. C++ resolves overloads and default
	// arguments by the static type, so the shorter calls go by PhysicsServer's declarations.
	PhysicsServer *ps = nullptr;
	RID space;
	// Handles in the order they were made. A handle may stand here only while it is alive, since
	// TearDown frees whatever is left.
	std::vector<RID> made;
	// Runs on through the whole test and also counts steps taken without a monitor: step(&a, 3)
	// followed by step(&b, 2) stamps b's events 4 or 5.
	int steps = 0;

	void SetUp() override {
		server = memnew(BulletPhysicsServer);
		ps = server;
		server->init();
		space = server->space_create();
		server->space_set_active(space, true);
	}
	void TearDown() override {
		// Backwards, because a shape is made before the area or body that holds it; this way the
		// holder goes first, and everything goes before the space and finish().
		for (auto it = made.rbegin(); it != made.rend(); ++it) {
			server->free(*it);
		}
		server->free(space);
		server->finish();
		memdelete(server);
	}
	RID own(RID p_rid) {
		made.push_back(p_rid);
		return p_rid;
	}
	RID shape(PS::ShapeType p_type, const Variant &p_data) {
		const RID s = own(server->shape_create(p_type));
		server->shape_set_data(s, p_data);
		return s;
	}
	// The shape and the transform are set before the area joins the space, so the first step
	// already finds it complete and in place.
	RID area(RID p_shape, const Transform &p_transform) {
		const RID a = own(server->area_create());
		ps->area_add_shape(a, p_shape);
		server->area_set_transform(a, p_transform);
		server->area_set_space(a, space);
		return a;
	}
	// Placed before it joins the space, as in area(), so that it never takes part in a step from
	// the origin by mistake.
	RID body(RID p_shape, const Vector3 &p_at, PS::BodyMode p_mode = PS::BODY_MODE_RIGID) {
		const RID b = own(ps->body_create(p_mode));
		ps->body_add_shape(b, p_shape);
		server->body_set_state(b, PS::BODY_STATE_TRANSFORM, Transform(Basis(), p_at));
		server->body_set_space(b, space);
		return b;
	}
	void step(AreaMonitor *p_monitor, int p_count = 1) {
		for (int i = 0; i < p_count; i++) {
			steps++;
			// The number has to be written before the server steps, because the events arrive from
			// inside that call.
			if (p_monitor) {
				p_monitor->step = steps;
			}
			server->step(STEP);
		}
	}
	// Asks Bullet's own body, so the tests see the gravity that is really applied and not a
	// parameter the server remembers.
	btVector3 gravity_of(RID p_body) const { return server->get_rigid_body(p_body)->get_bt_rigid_body()->getGravity(); }
};

TEST_F(BulletAreas, NewAreasTheirShapesAndParameters) {
	const RID a = own(server->area_create());
	EXPECT_EQ(server->get_area(a)->get_collision_layer(), 1u);
	EXPECT_EQ(server->get_area(a)->get_collision_mask(), 1u);
	EXPECT_EQ(server->area_get_space(a), RID());
	EXPECT_EQ(server->area_get_shape_count(a), 0);
	EXPECT_EQ(server->area_get_space_override_mode(a), PS::AREA_SPACE_OVERRIDE_DISABLED);
	EXPECT_TRUE(server->get_area(a)->is_monitorable());
	// A parameter, the value a new area reports, and a value to write. The two values differ in
	// each row, so a setter that did nothing would fail the second comparison.
	const struct {
		PS::AreaParameter param;
		Variant initial;
		Variant set;
	} params[] = {
		{ PS::AREA_PARAM_GRAVITY, 10.0, 3.5 },
		{ PS::AREA_PARAM_GRAVITY_VECTOR, Vector3(0, -1, 0), Vector3(1, 0, 0) },
		{ PS::AREA_PARAM_GRAVITY_IS_POINT, false, true },
		{ PS::AREA_PARAM_GRAVITY_DISTANCE_SCALE, 0.0, 2.0 },
		{ PS::AREA_PARAM_GRAVITY_POINT_ATTENUATION, 1.0, 0.5 },
		{ PS::AREA_PARAM_LINEAR_DAMP, 0.1, 0.7 },
		{ PS::AREA_PARAM_ANGULAR_DAMP, 1.0, 0.3 },
		{ PS::AREA_PARAM_PRIORITY, 0, 4 },
	};
	// Numbers compare as the engine's reals.
	auto same = [](const Variant &p_a, const Variant &p_b) {
		// Both sides are narrowed to real_t first: if that is a float, 0.1 reads back as about
		// 0.100000001 and would not equal the double 0.1 in the table.
		return p_a.get_type() == Variant::REAL ? real_t(p_a) == real_t(p_b) : p_a == p_b;
	};
	for (const auto &p : params) {
		EXPECT_TRUE(same(server->area_get_param(a, p.param), p.initial)) << p.param;
		server->area_set_param(a, p.param, p.set);
		EXPECT_TRUE(same(server->area_get_param(a, p.param), p.set)) << p.param;
	}
	// The refused NaN must leave the 3.5 written by the loop above in place.
	EXPECT_REPORT(server->area_set_param(a, PS::AREA_PARAM_GRAVITY, NAN), "Condition ' p_value.is_num() && !is_finite_bt(real_t(p_value)) ' is true.");
	EXPECT_EQ(real_t(server->area_get_param(a, PS::AREA_PARAM_GRAVITY)), real_t(3.5));
	EXPECT_REPORT(EXPECT_EQ(server->area_get_param(a, PS::AreaParameter(42)), Variant()), "Area doesn't support this parameter in the Bullet backend: 42");
	// A space's handle stands for its default area.
	server->area_set_param(space, PS::AREA_PARAM_GRAVITY, 9.8);
	EXPECT_FLOAT_EQ(real_t(server->area_get_param(space, PS::AREA_PARAM_GRAVITY)), 9.8);
	// The area's own gravity is still 3.5, so the write through the space's handle reached a
	// different area.
	EXPECT_FLOAT_EQ(real_t(server->area_get_param(a, PS::AREA_PARAM_GRAVITY)), 3.5);
	// On a space's handle the instance id is dropped without a report and reads back as 0.
	EXPECT_NO_REPORT(server->area_attach_object_instance_id(space, 42));
	EXPECT_EQ(server->area_get_object_instance_id(space), 0u);
	// Shapes go one at a time, the first each time.
	const RID box = shape(PS::SHAPE_BOX, Vector3(1, 1, 1));
	// One shape can be added several times; the index becomes the X offset, so entry 2 must come
	// back at (2, 0, 0).
	for (int i = 0; i < 3; i++) {
		ps->area_add_shape(a, box, Transform(Basis(), Vector3(i, 0, 0)));
	}
	EXPECT_EQ(server->area_get_shape_transform(a, 2).origin, Vector3(2, 0, 0));
	server->area_clear_shapes(a);
	EXPECT_EQ(server->area_get_shape_count(a), 0);
	EXPECT_NO_REPORT(server->area_clear_shapes(a));
	// A null receiver clears the callback.
	AreaMonitor monitor;
	server->area_set_monitor_callback(a, &monitor, "_on_event");
	server->area_set_area_monitor_callback(a, &monitor, "_on_event");
	EXPECT_TRUE(server->get_area(a)->is_monitoring());
	server->area_set_monitor_callback(a, nullptr, "_on_event");
	EXPECT_FALSE(server->get_area(a)->has_event_callback(CollisionObjectBullet::TYPE_RIGID_BODY));
	// Monitoring lasts while either callback is set: the body callback is gone here, but the one
	// for areas remains until the next call clears it.
	EXPECT_TRUE(server->get_area(a)->is_monitoring());
	server->area_set_area_monitor_callback(a, nullptr, "_on_event");
	EXPECT_FALSE(server->get_area(a)->is_monitoring());
	// Missing areas.
	EXPECT_REPORT(EXPECT_EQ(server->area_get_shape_transform(space, 0), Transform()), "Condition ' !area ' is true. returned: Transform()");
	EXPECT_REPORT(ps->area_add_shape(a, RID()), "Condition ' !shape ' is true.");
	// An empty handle gets an empty space back silently, unlike the shape query above, which
	// reports that it found no area.
	EXPECT_NO_REPORT(EXPECT_EQ(server->area_get_space(RID()), RID()));
}

// The sphere touches the box when its centre is at 0.75 and leaves it at -0.75. Falling 2.25 m and
// 3.75 m at 10 m/s² takes about 0.67 s and 0.87 s, or some 40 and 52 steps, so 90 steps cover both
// events.
TEST_F(BulletAreas, BodiesEnteringAndLeavingReachTheMonitorWhenBulletSeesThem) {
	// A sphere falls from 3 m through a 1 m box around the origin.
	const Vector3 half(1, 0.5, 1);
	const RID zone = area(shape(PS::SHAPE_BOX, half), Transform());
	AreaMonitor monitor;
	server->area_set_monitor_callback(zone, &monitor, "_on_event");
	const RID ball_shape = shape(PS::SHAPE_SPHERE, 0.25);
	const RID ball = body(ball_shape, Vector3(0, 3, 0));
	server->body_attach_object_instance_id(ball, 77);

	// The twin: the same fall in plain Bullet, asking its contact test after
	// every step whether the sphere touches the box.
	btSoftBodyRigidBodyCollisionConfiguration configuration;
	btCollisionDispatcher dispatcher(&configuration);
	btDbvtBroadphase broadphase;
	btSequentialImpulseConstraintSolver solver;
	btSoftRigidDynamicsWorld world(&dispatcher, &broadphase, &solver, &configuration);
	// Bullet gives a body the world's gravity when it is added, so a zero here keeps the twin
	// still until the loop sets its gravity by hand.
	world.setGravity(btVector3(0, 0, 0));
	btSphereShape sphere(0.25);
	sphere.setMargin(0.04);
	btDefaultMotionState state;
	btVector3 inertia;
	sphere.calculateLocalInertia(1, inertia);
	btRigidBody plain(btRigidBody::btRigidBodyConstructionInfo(1, &state, &sphere, inertia));
	plain.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, 3, 0)));
	world.addRigidBody(&plain);
	btBoxShape box(btVector3(half.x, half.y, half.z));
	// Never added to the world: contactPairTest takes the two objects directly, so the box cannot
	// push the falling sphere.
	btCollisionObject zone_object;
	zone_object.setCollisionShape(&box);
	zone_object.setWorldTransform(btTransform::getIdentity());
	struct Touch : btCollisionWorld::ContactResultCallback {
		bool touching = false;
		btScalar addSingleResult(btManifoldPoint &p_point, const btCollisionObjectWrapper *, int, int, const btCollisionObjectWrapper *, int, int) override {
			// Bullet also hands over points whose surfaces are merely close, with a positive
			// distance; just a negative one counts as overlap.
			if (p_point.getDistance() < 0) {
				touching = true;
			}
			return 0;
		}
	};
	int plain_enter = 0, plain_exit = 0;
	for (int i = 1; i <= 90; i++) {
		step(&monitor);
		// With zero as the largest number of substeps Bullet takes one step of exactly STEP,
		// without splitting or interpolating, so step i here matches step i on the server.
		world.stepSimulation(STEP, 0, 0);
		// Set after the first step, so the twin starts falling in its second. Set earlier it would
		// run a step ahead of the server's ball.
		if (i == 1) {
			plain.setGravity(btVector3(0, -10, 0));
		}
		// Fresh for each step, because touching is raised but never lowered.
		Touch touch;
		world.contactPairTest(&zone_object, &plain, touch);
		if (touch.touching && !plain_enter) {
			plain_enter = i;
		}
		if (!touch.touching && plain_enter && !plain_exit) {
			plain_exit = i;
		}
	}
	// The body is declared after the world and so is destroyed before it; it has to leave the
	// world first, or the world would be left with a dangling pointer.
	world.removeRigidBody(&plain);
	ASSERT_GT(plain_enter, 0);
	ASSERT_GT(plain_exit, plain_enter);
	ASSERT_EQ(monitor.events.size(), 2u);
	EXPECT_EQ(monitor.argc, 5);
	const AreaMonitor::Event &in = monitor.events[0];
	const AreaMonitor::Event &out = monitor.events[1];
	EXPECT_EQ(in.status, PS::AREA_BODY_ADDED);
	EXPECT_EQ(out.status, PS::AREA_BODY_REMOVED);
	for (const AreaMonitor::Event &e : monitor.events) {
		EXPECT_EQ(e.rid, ball);
		EXPECT_EQ(e.instance, 77u);
		EXPECT_EQ(e.other_shape, 0);
		EXPECT_EQ(e.area_shape, 0);
	}
	// Found after a step, told at the start of the next; the engine's exact
	// test and Bullet's contact test (which counts the margins) may differ
	// by the step in which the surfaces meet.
	EXPECT_NEAR(in.step, plain_enter + 1, 1);
	// The window is one step either way: an exit seen by the twin in step 53 allows an event in
	// steps 53 to 55.
	EXPECT_NEAR(out.step, plain_exit + 1, 1);
}

// Static bodies keep their places, so the overlap list and the order of its entries can be
// compared with the events after the steps.
TEST_F(BulletAreas, EventsOfOneStepGoFromTheLastEntryToTheFirst) {
	const RID zone = area(shape(PS::SHAPE_BOX, Vector3(2, 2, 2)), Transform());
	AreaMonitor monitor;
	server->area_set_monitor_callback(zone, &monitor, "_on_event");
	server->area_set_area_monitor_callback(zone, &monitor, "_on_event");
	const RID ball_shape = shape(PS::SHAPE_SPHERE, 0.25);
	const RID first = body(ball_shape, Vector3(-1, 0, 0), PS::BODY_MODE_STATIC);
	const RID second = body(ball_shape, Vector3(1, 0, 0), PS::BODY_MODE_STATIC);
	// An area that others may not detect, and one they may.
	const RID hidden = area(ball_shape, Transform(Basis(), Vector3(0, 1, 0)));
	server->area_set_monitorable(hidden, false);
	const RID seen = area(ball_shape, Transform(Basis(), Vector3(0, -1, 0)));
	step(&monitor, 3);
	std::vector<RID> order;
	for (const auto &e : monitor.events) {
		EXPECT_EQ(e.status, PS::AREA_BODY_ADDED);
		order.push_back(e.rid);
	}
	ASSERT_EQ(order.size(), 3u);
	EXPECT_EQ(std::count(order.begin(), order.end(), hidden), 0);
	EXPECT_EQ(std::count(order.begin(), order.end(), seen), 1);
	// The bodies in the order the check found them, the last first.
	const int i_first = std::find(order.begin(), order.end(), first) - order.begin();
	// Had neither body been reported, both searches would end at index 3 and the comparison below
	// would fail.
	const int i_second = std::find(order.begin(), order.end(), second) - order.begin();
	EXPECT_NE(i_first, i_second);
	// Events are sent walking this list backwards, so with three entries list[2] matches the first
	// event and list[0] the last.
	const Vector<AreaBullet::OverlappingObjectData> &list = server->get_area(zone)->get_overlapping_objects();
	ASSERT_EQ(list.size(), 3);
	EXPECT_EQ(list[list.size() - 1].object->get_self(), order[0]);
	EXPECT_EQ(list[0].object->get_self(), order[2]);
	// The hidden area still detects bodies it has callbacks for.
	AreaMonitor hidden_monitor;
	server->area_set_monitor_callback(hidden, &hidden_monitor, "_on_event");
	// At 1.2 this ball overlaps the hidden area's sphere at 1, and it also lies inside the zone.
	// That is why the zone's events are cleared before the next check.
	const RID third = body(ball_shape, Vector3(0, 1.2, 0), PS::BODY_MODE_STATIC);
	step(&hidden_monitor, 2);
	ASSERT_EQ(hidden_monitor.events.size(), 1u);
	EXPECT_EQ(hidden_monitor.events[0].rid, third);
	// A body freed inside leaves without an event.
	monitor.events.clear();
	server->free(first);
	// The test has freed this handle itself, so it must leave the list or TearDown would free it
	// again.
	made.erase(std::find(made.begin(), made.end(), first));
	step(&monitor, 2);
	for (const auto &e : monitor.events) {
		EXPECT_NE(e.status, PS::AREA_BODY_REMOVED);
	}
	EXPECT_EQ(server->get_area(zone)->get_overlapping_objects().size(), 3); // second, seen, third
}

// Each row builds its own zone and ball, lets the server find the overlap, and then reads gravity
// and damping from Bullet's body.
TEST_F(BulletAreas, GravityAndDampingInsideFollowTheOverrideMode) {
	const RID zone_shape = shape(PS::SHAPE_BOX, Vector3(5, 5, 5));
	const RID ball_shape = shape(PS::SHAPE_SPHERE, 0.25);
	AreaMonitor monitor;
	const struct {
		const char *name;
		PS::AreaSpaceOverrideMode mode;
		bool point;
		// The expected pull fits 4 / (1 + distance * scale)²: at 2 m a scale of 1 gives 4 / 9, and
		// a scale of 0 leaves the full 4.
		real_t distance_scale;
		// Whether the zone gets a callback. Without one it is expected to leave the body with the
		// space's gravity and damping.
		bool monitored;
		btVector3 gravity;
		real_t linear_damp;
	} cases[] = {
		// Area gravity 4 along +X, damping 0.5; the space's is 10 down, 0.
		{ "disabled", PS::AREA_SPACE_OVERRIDE_DISABLED, false, 0, true, btVector3(0, -10, 0), 0 },
		{ "replace", PS::AREA_SPACE_OVERRIDE_REPLACE, false, 0, true, btVector3(4, 0, 0), 0.5 },
		{ "combine", PS::AREA_SPACE_OVERRIDE_COMBINE, false, 0, true, btVector3(4, -10, 0), 0.5 },
		{ "not monitored", PS::AREA_SPACE_OVERRIDE_REPLACE, false, 0, false, btVector3(0, -10, 0), 0 },
		// The point (0, 0, 0) of the area, 2 m from the body.
		{ "point", PS::AREA_SPACE_OVERRIDE_REPLACE, true, 0, true, btVector3(-4, 0, 0), 0.5 },
		{ "point at distance scale 1", PS::AREA_SPACE_OVERRIDE_REPLACE, true, 1, true, btVector3(-4.0 / 9, 0, 0), 0.5 },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		const RID zone = area(zone_shape, Transform());
		server->area_set_space_override_mode(zone, c.mode);
		server->area_set_param(zone, PS::AREA_PARAM_GRAVITY, 4);
		// The parameter has two meanings: a direction for plain gravity, and a point in the area's
		// own space when gravity pulls towards a point.
		server->area_set_param(zone, PS::AREA_PARAM_GRAVITY_VECTOR, c.point ? Vector3() : Vector3(1, 0, 0));
		server->area_set_param(zone, PS::AREA_PARAM_GRAVITY_IS_POINT, c.point);
		server->area_set_param(zone, PS::AREA_PARAM_GRAVITY_DISTANCE_SCALE, c.distance_scale);
		server->area_set_param(zone, PS::AREA_PARAM_GRAVITY_POINT_ATTENUATION, 0.25); // no part in gravity
		server->area_set_param(zone, PS::AREA_PARAM_LINEAR_DAMP, 0.5);
		if (c.monitored) {
			server->area_set_monitor_callback(zone, &monitor, "_on_event");
		}
		const RID ball = body(ball_shape, Vector3(2, 0, 0));
		server->body_set_param(ball, PS::BODY_PARAM_GRAVITY_SCALE, 1);
		// Several steps, as an overlap is found after one step and takes effect in a later one.
		// The events themselves are not examined here, so no monitor is passed.
		step(nullptr, 3);
		const btVector3 g = gravity_of(ball);
		// The tolerance is wide because the ball moves during these steps, and the pull towards a
		// point changes with its position.
		EXPECT_NEAR(g.x(), c.gravity.x(), 0.05);
		// The ball has dropped a little before the area's gravity took hold.
		EXPECT_NEAR(g.y(), c.gravity.y(), 0.01);
		EXPECT_NEAR(g.z(), c.gravity.z(), 1e-4);
		EXPECT_NEAR(server->get_rigid_body(ball)->get_bt_rigid_body()->getLinearDamping(), c.linear_damp, 1e-5);
		// Both go before the next row, whose zone covers the same place; a zone left behind would
		// act on the next ball as well.
		server->free(ball);
		server->free(zone);
		made.erase(std::find(made.begin(), made.end(), ball));
		made.erase(std::find(made.begin(), made.end(), zone));
	}
}

} // namespace bullet_area_test
