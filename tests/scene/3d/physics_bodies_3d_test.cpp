// The 3D bodies and areas in running scenes on the built-in server: layers,
// exceptions, materials, rigid settings and their refusals, the rigid body's
// state sync and contact signals in order, kinematic moves and slides, and
// areas reporting with the server's five arguments.

#include "scene/3d/physics_nodes_3d_test_util.h"

#include "core/object_db.h"
#include "core/project_settings.h"
#include "scene/3d/area.h"
#include "scene/3d/camera.h"
#include "scene/3d/kinematic_body.h"
#include "scene/3d/rigid_body.h"
#include "scene/3d/visibility_notifier.h"
#include "scene/resources/capsule_shape.h"
#include "scene/resources/plane_shape.h"
#include "scene/resources/ray_shape.h"
#include "support/test_os.h"

#include <cmath>

using namespace tandu_test;

namespace physics_bodies_3d_test {

// Writes "<who>:<signal>[:<other>][:<shape>:<shape>]" for each signal it
// hears; frees a node or runs a hook from the handler of one signal.
class SignalTracer3D : public Object {
	TDCLASS(SignalTracer3D, Object);

public:
	String act_on;
	std::function<void()> action;

	static std::string name_of(Object *p_object) {
		Node *n = Object::cast_to<Node>(p_object);
		return n ? utf8(String(n->get_name())) : std::string(p_object ? "object" : "null");
	}
	void _act(const String &p_signal) {
		if (action && p_signal == act_on) {
			std::function<void()> a = action;
			action = nullptr;
			a();
		}
	}
	void on_body(Object *p_body, const String &p_who, const String &p_signal) {
		trace().push_back(utf8(p_who) + ":" + utf8(p_signal) + ":" + name_of(p_body));
		_act(p_signal);
	}
	void on_shape(int64_t p_id, Object *p_body, int p_other, int p_self, const String &p_who, const String &p_signal) {
		trace().push_back(utf8(p_who) + ":" + utf8(p_signal) + ":" + name_of(p_body) + ":" + std::to_string(p_other) + ":" + std::to_string(p_self));
		_act(p_signal);
	}
	void on_plain(const String &p_who, const String &p_signal) {
		trace().push_back(utf8(p_who) + ":" + utf8(p_signal));
		_act(p_signal);
	}
	static void _bind_methods() {
		ClassDB::bind_method("on_body", &SignalTracer3D::on_body);
		ClassDB::bind_method("on_shape", &SignalTracer3D::on_shape);
		ClassDB::bind_method("on_plain", &SignalTracer3D::on_plain);
	}

	void watch(Object *p_object, const char *p_prefix) {
		const String who = Object::cast_to<Node>(p_object)->get_name();
		for (const char *kind : { "entered", "exited" }) {
			const String sig = String(p_prefix) + "_" + kind;
			p_object->connect(sig, this, "on_body", varray(who, sig));
			const String shape_sig = String(p_prefix) + "_shape_" + kind;
			p_object->connect(shape_sig, this, "on_shape", varray(who, shape_sig));
		}
	}
};

class PhysicsBodies3DTest : public PhysicsTree3DTest {
protected:
	SignalTracer3D *tracer = nullptr;

	void SetUp() override {
		PhysicsTree3DTest::SetUp();
		static bool registered = false;
		if (!registered) {
			ClassDB::register_class<SignalTracer3D>();
			registered = true;
		}
		tracer = memnew(SignalTracer3D);
	}
	void TearDown() override {
		PhysicsTree3DTest::TearDown();
		memdelete(tracer);
	}
	// A wide static slab whose top is at p_top.
	StaticBody *floor_at(real_t p_top, const char *p_name = "Floor", real_t p_x = 0) {
		StaticBody *floor = add<StaticBody>(root(), p_name, Vector3(p_x, p_top - 1, 0));
		add_box(floor, Vector3(20, 1, 20));
		return floor;
	}
	std::vector<std::string> take() {
		std::vector<std::string> t = trace();
		trace().clear();
		return t;
	}
};

TEST_F(PhysicsBodies3DTest, LayersMasksAndExceptionsReachTheServerBody) {
	StaticBody *body = add<StaticBody>(root(), "Body");
	body->set_collision_layer_bit(3, true);
	EXPECT_EQ(body->get_collision_layer(), 9u);
	EXPECT_EQ(physics->body_get_collision_layer(body->get_rid()), 9u);
	body->set_collision_layer_bit(0, false);
	EXPECT_EQ(body->get_collision_layer(), 8u);
	body->set_collision_mask_bit(3, true);
	EXPECT_TRUE(body->get_collision_mask_bit(35)); // Bits taken modulo 32.
	body->call("_set_layers", 6);
	EXPECT_EQ(physics->body_get_collision_layer(body->get_rid()), 6u);
	EXPECT_EQ(physics->body_get_collision_mask(body->get_rid()), 6u);
	EXPECT_EQ(body->get_linear_velocity(), Vector3());
	EXPECT_EQ(body->get_inverse_mass(), 0);

	KinematicBody *other = add<KinematicBody>(root(), "Other");
	Area *area = add<Area>(root(), "Area");
	body->add_collision_exception_with(other);
	body->add_collision_exception_with(area);
	// One entry per server exception: the area is no body node (the
	// server reports that it holds no body under that handle).
	Array exceptions;
	EXPECT_REPORT(exceptions = body->get_collision_exceptions(), "Condition ' !body ' is true. returned: 0");
	ASSERT_EQ(exceptions.size(), 2);
	int bodies = 0, nulls = 0;
	for (int i = 0; i < exceptions.size(); i++) {
		Object *o = exceptions[i];
		bodies += o == other;
		nulls += o == nullptr;
	}
	EXPECT_EQ(bodies, 1);
	EXPECT_EQ(nulls, 1);
	body->remove_collision_exception_with(other);
	EXPECT_REPORT(EXPECT_EQ(body->get_collision_exceptions().size(), 1), "Condition ' !body ' is true. returned: 0");
	Node *plain = add<Spatial>(root(), "Plain");
	EXPECT_REPORT(body->add_collision_exception_with(plain), "Condition ' !collision_object ' is true.");
	EXPECT_REPORT(body->add_collision_exception_with(nullptr), "Parameter ' p_node ' is null.");
	// Every body class has the three exception methods.
	EXPECT_TRUE(ClassDB::has_method("RigidBody", "add_collision_exception_with"));
}

TEST_F(PhysicsBodies3DTest, MaterialsAndDeprecatedAccessorsSendSignedFrictionAndBounce) {
	StaticBody *body = add<StaticBody>(root(), "Body");
	const RID rid = body->get_rid();
	EXPECT_NO_REPORT(body->set_friction(1.0));
	EXPECT_TRUE(body->get_physics_material_override().is_null());
	EXPECT_REPORT(EXPECT_EQ(body->get_friction(), 1), "This method has been deprecated and will be removed in the future");
	EXPECT_REPORT(body->set_friction(0.5), "This method has been deprecated and will be removed in the future");
	ASSERT_TRUE(body->get_physics_material_override().is_valid());
	EXPECT_FLOAT_EQ(physics->body_get_param(rid, PhysicsServer::BODY_PARAM_FRICTION), 0.5f);
	EXPECT_REPORT(body->set_friction(1.5), "Condition ' p_friction < 0 || p_friction > 1 ' is true.");

	Ref<PhysicsMaterial> m;
	m.instance();
	m->set_friction(0.8);
	m->set_rough(true);
	m->set_bounce(0.3);
	m->set_absorbent(true);
	body->set_physics_material_override(m);
	EXPECT_FLOAT_EQ(physics->body_get_param(rid, PhysicsServer::BODY_PARAM_FRICTION), -0.8f);
	EXPECT_FLOAT_EQ(physics->body_get_param(rid, PhysicsServer::BODY_PARAM_BOUNCE), -0.3f);
	EXPECT_FLOAT_EQ(body->get_friction(), 0.8f);
	m->set_friction(0.25);
	EXPECT_FLOAT_EQ(physics->body_get_param(rid, PhysicsServer::BODY_PARAM_FRICTION), -0.25f);
	body->set_physics_material_override(Ref<PhysicsMaterial>());
	EXPECT_FLOAT_EQ(physics->body_get_param(rid, PhysicsServer::BODY_PARAM_FRICTION), 1.0f);
	EXPECT_FLOAT_EQ(physics->body_get_param(rid, PhysicsServer::BODY_PARAM_BOUNCE), 0.0f);
	m->set_friction(0.1); // No longer heard.
	EXPECT_FLOAT_EQ(physics->body_get_param(rid, PhysicsServer::BODY_PARAM_FRICTION), 1.0f);

	body->set_constant_linear_velocity(Vector3(1, 0, 0));
	EXPECT_EQ(Vector3(physics->body_get_state(rid, PhysicsServer::BODY_STATE_LINEAR_VELOCITY)), Vector3(1, 0, 0));
}

TEST_F(PhysicsBodies3DTest, RigidSettingsAndRefusals) {
	RigidBody *body = add<RigidBody>(root(), "Body");
	const RID rid = body->get_rid();
	EXPECT_REPORT(body->set_mass(0), "Condition ' p_mass <= 0 ' is true.");
	EXPECT_REPORT(body->set_weight(-1), "Condition ' p_mass <= 0 ' is true.");
	EXPECT_EQ(body->get_mass(), 1);
	body->set_weight(19.6);
	EXPECT_FLOAT_EQ(body->get_mass(), 2);
	EXPECT_FLOAT_EQ(body->get_inverse_mass(), 0.5f);
	EXPECT_FLOAT_EQ(physics->body_get_param(rid, PhysicsServer::BODY_PARAM_MASS), 2);
	EXPECT_FLOAT_EQ(body->get_weight(), 19.6f);

	// NaN passes "<= 0"; a weight over a zero gravity is infinite: both
	// refused before they reach the mass.
	EXPECT_REPORT(body->set_mass(NAN), "Condition ' !std::isfinite(p_mass) ' is true.");
	const Variant gravity = ProjectSettings::get_singleton()->get("physics/3d/default_gravity");
	ProjectSettings::get_singleton()->set("physics/3d/default_gravity", 0);
	EXPECT_REPORT(body->set_weight(10), "Condition ' !std::isfinite(p_mass) ' is true.");
	ProjectSettings::get_singleton()->set("physics/3d/default_gravity", gravity);
	EXPECT_FLOAT_EQ(body->get_mass(), 2);

	EXPECT_NO_REPORT(body->set_linear_damp(-1));
	EXPECT_REPORT(body->set_linear_damp(-1.5), "Condition ' p_linear_damp < -1 ' is true.");
	EXPECT_REPORT(body->set_angular_damp(-2), "Condition ' p_angular_damp < -1 ' is true.");
	EXPECT_EQ(body->get_linear_damp(), -1);

	body->set_mode(RigidBody::Mode(7));
	EXPECT_EQ(int(body->get_mode()), 7);
	EXPECT_EQ(physics->body_get_mode(rid), PhysicsServer::BODY_MODE_RIGID);
	body->set_mode(RigidBody::MODE_KINEMATIC);
	EXPECT_EQ(physics->body_get_mode(rid), PhysicsServer::BODY_MODE_KINEMATIC);
	body->set_mode(RigidBody::MODE_RIGID);

	body->set_linear_velocity(Vector3(3, -2, 0));
	body->set_axis_velocity(Vector3(0, 5, 0));
	EXPECT_EQ(body->get_linear_velocity(), Vector3(3, 5, 0));
	EXPECT_EQ(Vector3(physics->body_get_state(rid, PhysicsServer::BODY_STATE_LINEAR_VELOCITY)), Vector3(3, 5, 0));
	body->set_axis_velocity(Vector3());
	EXPECT_EQ(body->get_linear_velocity(), Vector3(3, 5, 0));

	body->set_axis_lock(PhysicsServer::BODY_AXIS_ANGULAR_Y, true);
	EXPECT_TRUE(body->get(StringName("axis_lock_angular_y")));
	EXPECT_FALSE(body->get(StringName("axis_lock_linear_y")));

	// Scaled rigid bodies get a warning line (empty in the run-time);
	// kinematic ones do not.
	body->set_scale(Vector3(2, 2, 2));
	EXPECT_EQ(body->get_configuration_warning(), "");
	EXPECT_NO_REPORT(body->set_contact_monitor(false));
}

TEST_F(PhysicsBodies3DTest, ARigidBoxFallsOntoAFloorRestsAndReportsInOrder) {
	floor_at(0, "A");
	floor_at(0, "B", 100);
	RigidBody *box = add<RigidBody>(root(), "Box", Vector3(0, 3, 0));
	add_box(box, Vector3(0.5, 0.5, 0.5));
	add_box(box, Vector3(0.5, 0.5, 0.5), Vector3(1.5, 0, 0));
	box->set_contact_monitor(true);
	box->set_max_contacts_reported(8);
	// Stored true but not sent by the constructor: the server body's own
	// default keeps it awake until told.
	box->set_can_sleep(true);
	tracer->watch(box, "body");
	box->connect("sleeping_state_changed", tracer, "on_plain", varray("Box", "sleeping_state_changed"));

	for (int i = 0; i < 240 && trace().empty(); i++) {
		step();
	}
	std::vector<std::string> got = take();
	ASSERT_GE(got.size(), 2u);
	EXPECT_EQ(got[0], "Box:body_entered:A");
	EXPECT_EQ(got[1].substr(0, 24), "Box:body_shape_entered:A");
	// The node follows the server body.
	steps(240);
	std::vector<std::string> later = take();
	EXPECT_NEAR(box->get_translation().y, 0.5, 0.05);
	EXPECT_NEAR(box->get_translation().x, 0, 0.05);
	// One step behind the server at most.
	EXPECT_LT(Transform(physics->body_get_state(box->get_rid(), PhysicsServer::BODY_STATE_TRANSFORM)).origin.distance_to(box->get_global_transform().origin), 1e-3);
	EXPECT_NE(std::find(later.begin(), later.end(), "Box:sleeping_state_changed"), later.end());
	EXPECT_TRUE(box->is_sleeping());
	ASSERT_EQ(box->get_colliding_bodies().size(), 1);

	// Moved onto B in one step: A's exits come before B's entries.
	box->set_translation(Vector3(100, 0.5, 0));
	box->set_sleeping(false);
	tree->flush_transform_notifications();
	for (int i = 0; i < 60 && std::find(trace().begin(), trace().end(), "Box:body_entered:B") == trace().end(); i++) {
		step();
	}
	got = take();
	const size_t exited = std::find(got.begin(), got.end(), "Box:body_exited:A") - got.begin();
	const size_t entered = std::find(got.begin(), got.end(), "Box:body_entered:B") - got.begin();
	ASSERT_LT(exited, got.size());
	ASSERT_LT(entered, got.size());
	EXPECT_LT(exited, entered);
	// The body's exit signal comes before its last shape's.
	ASSERT_LT(exited + 1, got.size());
	EXPECT_EQ(got[exited + 1].substr(0, 23), "Box:body_shape_exited:A");
}

TEST_F(PhysicsBodies3DTest, ContactRecordsOfFreedBodiesAreDropped) {
	floor_at(0);
	RigidBody *box = add<RigidBody>(root(), "Box", Vector3(0, 0.5, 0));
	add_box(box, Vector3(0.5, 0.5, 0.5));
	box->set_contact_monitor(true);
	box->set_max_contacts_reported(16);
	RigidBody *top = add<RigidBody>(root(), "Top", Vector3(0, 1.5, 0));
	add_box(top, Vector3(0.5, 0.5, 0.5));
	steps(30);
	ASSERT_EQ(box->get_colliding_bodies().size(), 2);
	memdelete(top);
	steps(2);
	// One live body left and no record kept for the freed one.
	EXPECT_EQ(box->get_colliding_bodies().size(), 1);
	// A state callback called with anything but a body state does nothing.
	Object not_a_state;
	EXPECT_NO_REPORT(box->call("_direct_state_changed", &not_a_state));
}

TEST_F(PhysicsBodies3DTest, MoveAndCollideStopsShortOfAWallByTheMargin) {
	StaticBody *wall = add<StaticBody>(root(), "Wall", Vector3(5, 0, 0));
	add_box(wall, Vector3(0.5, 5, 5));
	KinematicBody *body = add<KinematicBody>(root(), "Body");
	add_box(body, Vector3(0.5, 0.5, 0.5));
	KinematicBody *outside = memnew(KinematicBody);
	EXPECT_REPORT(EXPECT_FALSE(outside->test_move(Transform(), Vector3(1, 0, 0))), "Condition ' !is_inside_tree() ' is true. returned: false");
	memdelete(outside);

	in_physics_frame([&]() {
		KinematicBody::Collision c;
		// Test only: the record is filled, the body stays.
		ASSERT_TRUE(body->move_and_collide(Vector3(10, 0, 0), true, c, true, true));
		EXPECT_EQ(body->get_translation(), Vector3());
		// Within the cast's resolution, a 256th of the motion.
		EXPECT_NEAR(c.travel.x, 4 - body->get_safe_margin(), 10.0 / 256);
		EXPECT_LE(c.travel.x, 4 - body->get_safe_margin());
		EXPECT_NEAR(c.normal.x, -1, 1e-3);
		EXPECT_EQ(c.collider_id, wall->get_instance_id());

		Ref<KinematicCollision> first = body->call("move_and_collide", Vector3(10, 0, 0));
		ASSERT_TRUE(first.is_valid());
		EXPECT_EQ(body->get_translation().x, c.travel.x);
		EXPECT_EQ(first->get_collider(), wall);
		EXPECT_EQ(first->get_local_shape(), body->get_child(0));
		EXPECT_EQ(first->get_collider_shape(), wall->get_child(0));
		EXPECT_EQ(first->get_collider_metadata(), Variant());
		// The same record every time, refilled.
		Ref<KinematicCollision> second = body->call("move_and_collide", Vector3(1, 0, 0));
		EXPECT_EQ(first.ptr(), second.ptr());
		Ref<KinematicCollision> none = body->call("move_and_collide", Vector3(-1, 0, 0));
		EXPECT_TRUE(none.is_null());
	});

	// A locked axis: the record travels along it, the body does not.
	body->set_translation(Vector3());
	body->set(StringName("move_lock_y"), true);
	EXPECT_TRUE(body->get_axis_lock(PhysicsServer::BODY_AXIS_LINEAR_Y));
	in_physics_frame([&]() {
		KinematicBody::Collision c;
		body->move_and_collide(Vector3(1, 1, 0), true, c);
		EXPECT_EQ(body->get_translation(), Vector3(1, 0, 0));
	});

	// A kept record outlives its body.
	Ref<KinematicCollision> kept;
	in_physics_frame([&]() { kept = body->call("move_and_collide", Vector3(10, 0, 0)); });
	ASSERT_TRUE(kept.is_valid());
	memdelete(body);
	EXPECT_EQ(kept->get_collider(), wall);
	EXPECT_REPORT(EXPECT_EQ(kept->get_local_shape(), nullptr), "Condition ' !owner ' is true. returned: __null");
}

TEST_F(PhysicsBodies3DTest, MoveAndSlideTellsFloorsWallsSlopesAndSnaps) {
	floor_at(0);
	StaticBody *wall = add<StaticBody>(root(), "Wall", Vector3(3, 0, 0));
	add_box(wall, Vector3(0.5, 5, 5));
	KinematicBody *body = add<KinematicBody>(root(), "Body", Vector3(0, 0.5 + 0.01, 0));
	add_box(body, Vector3(0.5, 0.5, 0.5));
	const Vector3 up(0, 1, 0);

	// Sideways with gravity: on the floor, the downward part removed.
	Vector3 v;
	in_physics_frame([&]() { v = body->move_and_slide(Vector3(1, -10, 0), up); });
	EXPECT_TRUE(body->is_on_floor());
	EXPECT_FALSE(body->is_on_wall());
	EXPECT_NEAR(v.y, 0, 1e-3);
	EXPECT_NEAR(v.x, 1, 1e-3);
	ASSERT_GE(body->get_slide_count(), 1);
	Ref<KinematicCollision> slide = body->call("get_slide_collision", 0);
	ASSERT_TRUE(slide.is_valid());
	EXPECT_NEAR(slide->get_normal().y, 1, 1e-3);

	// With no floor normal every contact is a wall.
	in_physics_frame([&]() { body->move_and_slide(Vector3(0, -10, 0)); });
	EXPECT_FALSE(body->is_on_floor());
	EXPECT_TRUE(body->is_on_wall());

	// Into the wall: a wall contact, the motion along x gone.
	body->set_translation(Vector3(1.9, 0.51, 0));
	in_physics_frame([&]() { v = body->move_and_slide(Vector3(60, 0, 0), up); });
	EXPECT_TRUE(body->is_on_wall());
	EXPECT_NEAR(v.x, 0, 1e-3);
	EXPECT_LT(body->get_translation().x, 2.0f);

	// No slides, or a negative count: nothing moves.
	const Vector3 before = body->get_translation();
	in_physics_frame([&]() { v = body->move_and_slide(Vector3(-5, 0, 0), up, false, 0); });
	EXPECT_EQ(v, Vector3(-5, 0, 0));
	EXPECT_EQ(body->get_translation(), before);
	EXPECT_EQ(body->get_slide_count(), 0);
	in_physics_frame([&]() { v = body->move_and_slide(Vector3(-5, 0, 0), up, false, -3); });
	EXPECT_EQ(body->get_translation(), before);
	EXPECT_REPORT(EXPECT_TRUE(Ref<KinematicCollision>(body->call("get_slide_collision", 0)).is_null()), "Index p_bounce=0 out of size (colliders.size()=0)");

	// Stop on slope: pushed straight down onto the floor it stays put.
	body->set_translation(Vector3(0, 0.52, 0));
	const Vector3 start = body->get_translation();
	in_physics_frame([&]() { v = body->move_and_slide(Vector3(0, -1, 0), up, true); });
	EXPECT_EQ(v, Vector3());
	EXPECT_TRUE(body->is_on_floor());
	EXPECT_NEAR(body->get_translation().y, start.y, 1e-4);

	// Snap: on the floor before, 0.3 above it now, pulled down onto it.
	in_physics_frame([&]() { body->move_and_slide(Vector3(0, -1, 0), up); });
	ASSERT_TRUE(body->is_on_floor());
	body->set_translation(Vector3(0, 0.8, 0));
	in_physics_frame([&]() { body->move_and_slide_with_snap(Vector3(0, 0, 0), Vector3(0, -1, 0), up); });
	EXPECT_TRUE(body->is_on_floor());
	EXPECT_NEAR(body->get_translation().y, 0.5, 0.01);
	// Not on the floor before: no snap.
	body->set_translation(Vector3(0, 3, 0));
	in_physics_frame([&]() { body->move_and_slide(Vector3(), up); });
	ASSERT_FALSE(body->is_on_floor());
	body->set_translation(Vector3(0, 0.8, 0));
	in_physics_frame([&]() { body->move_and_slide_with_snap(Vector3(), Vector3(0, -1, 0), up); });
	EXPECT_NEAR(body->get_translation().y, 0.8, 1e-4);
}

TEST_F(PhysicsBodies3DTest, RayShapesSeparateAndEqualDepthsGiveTheFirst) {
	floor_at(0);
	KinematicBody *body = add<KinematicBody>(root(), "Body", Vector3(0, 0.5, 0));
	Ref<RayShape> ray = memnew(RayShape);
	ray->set_length(1);
	CollisionShape *cs = memnew(CollisionShape);
	cs->set_shape(ray);
	// Pointing down (the ray runs along its +Z).
	cs->set_rotation(Vector3(Math_PI / 2, 0, 0));
	body->add_child(cs);
	in_physics_frame([&]() {
		KinematicBody::Collision c;
		ASSERT_TRUE(body->separate_raycast_shapes(true, c));
		EXPECT_EQ(c.remainder, Vector3());
		EXPECT_NEAR(c.normal.y, 1, 1e-3);
		EXPECT_GT(c.travel.y, 0.3f);
		EXPECT_EQ(body->get_translation().y, 0.5f + c.travel.y);
		// Out of reach: nothing, the (zero) recovery applied anyway.
		body->set_translation(Vector3(0, 5, 0));
		KinematicBody::Collision none;
		EXPECT_FALSE(body->separate_raycast_shapes(true, none));
		EXPECT_EQ(body->get_translation(), Vector3(0, 5, 0));
		EXPECT_EQ(none.collider_id, 0u);
	});
}

TEST_F(PhysicsBodies3DTest, AreasReportBodiesWithTheirShapesAndFollowTheTree) {
	Area *area = add<Area>(root(), "Area");
	add_box(area, Vector3(2, 2, 2));
	tracer->watch(area, "body");
	// A kinematic body: the server sets up the pairs of bodies that may
	// move, and of areas that moved.
	KinematicBody *body = add<KinematicBody>(root(), "Body", Vector3(0.5, 0, 0));
	add_box(body, Vector3(0.2, 0.2, 0.2));
	add_box(body, Vector3(0.2, 0.2, 0.2), Vector3(0.5, 0, 0));
	steps(3);
	EXPECT_EQ(take(), (std::vector<std::string>{ "Area:body_entered:Body", "Area:body_shape_entered:Body:0:0", "Area:body_shape_entered:Body:1:0" }));
	EXPECT_TRUE(area->overlaps_body(body));
	ASSERT_EQ(area->get_overlapping_bodies().size(), 1);

	// Out of the tree: exits at once; back in: entries for every pair.
	root()->remove_child(body);
	EXPECT_EQ(take(), (std::vector<std::string>{ "Area:body_exited:Body", "Area:body_shape_exited:Body:0:0", "Area:body_shape_exited:Body:1:0" }));
	root()->add_child(body);
	std::vector<std::string> back = take();
	ASSERT_GE(back.size(), 1u);
	EXPECT_EQ(back[0], "Area:body_entered:Body");
	steps(3);
	take();

	// Monitoring off: the shapes' exits, then the body's; the list refused.
	area->set_monitoring(false);
	EXPECT_EQ(take(), (std::vector<std::string>{ "Area:body_shape_exited:Body:0:0", "Area:body_shape_exited:Body:1:0", "Area:body_exited:Body" }));
	EXPECT_REPORT(EXPECT_EQ(area->get_overlapping_bodies().size(), 0), "Condition ' !monitoring ' is true. returned: Array()");
	area->set_monitoring(true);
	steps(3);
	EXPECT_EQ(take().size(), 3u);

	// Moved away: one shape's exit, then the body's exit before the last.
	body->set_translation(Vector3(50, 0, 0));
	steps(3);
	EXPECT_EQ(take(), (std::vector<std::string>{ "Area:body_shape_exited:Body:0:0", "Area:body_exited:Body", "Area:body_shape_exited:Body:1:0" }));
	EXPECT_FALSE(area->overlaps_body(body));

	EXPECT_REPORT(EXPECT_FALSE(area->overlaps_body(nullptr)), "Parameter ' p_body ' is null.");
	area->set_priority(2.7);
	EXPECT_EQ(area->get_priority(), 2.0f);
	// A priority that is no number, or past what an integer holds, has no
	// integer to be stored as: refused, and the server not told.
	const char *refused = "Condition ' !(p_priority > -2147483648.0 && p_priority < 2147483648.0) ' is true.";
	for (real_t bad : { real_t(NAN), real_t(INFINITY), real_t(1e30), real_t(-3e9) }) {
		EXPECT_REPORT(area->set_priority(bad), refused);
	}
	EXPECT_EQ(area->get_priority(), 2.0f);
	EXPECT_EQ(int(physics->area_get_param(area->get_rid(), PhysicsServer::AREA_PARAM_PRIORITY)), 2);
	area->set_collision_layer_bit(33, true);
	EXPECT_EQ(area->get_collision_layer(), 3u);
	EXPECT_EQ(String(area->get_audio_bus()), "Master");
}

TEST_F(PhysicsBodies3DTest, AreasMonitorAreasAndSurviveHandlersThatChangeThem) {
	Area *area = add<Area>(root(), "Area");
	add_box(area, Vector3(2, 2, 2));
	Area *other = add<Area>(root(), "Other", Vector3(1, 0, 0));
	add_box(other, Vector3(1, 1, 1));
	tracer->watch(area, "area");
	steps(3);
	EXPECT_EQ(take(), (std::vector<std::string>{ "Area:area_entered:Other", "Area:area_shape_entered:Other:0:0" }));
	EXPECT_TRUE(area->overlaps_area(other));

	// A handler's refusals while the report runs: monitoring and
	// detectability change only deferred.
	other->set_translation(Vector3(50, 0, 0));
	tracer->act_on = "area_exited";
	tracer->action = [&]() {
		EXPECT_REPORT(area->set_monitoring(false), "Condition ' locked ' is true.");
		EXPECT_REPORT(area->set_monitorable(false), "Method/Function Failed.");
	};
	steps(3);
	EXPECT_EQ(take(), (std::vector<std::string>{ "Area:area_exited:Other", "Area:area_shape_exited:Other:0:0" }));
	EXPECT_TRUE(area->is_monitoring());

	// The area taken out of the tree by its own handler: its records are
	// cleared once the report is done, none left stale.
	other->set_translation(Vector3(1, 0, 0));
	tracer->act_on = "area_entered";
	tracer->action = [&]() { root()->remove_child(area); };
	steps(3);
	take();
	EXPECT_EQ(area->get_overlapping_areas().size(), 0);
	EXPECT_FALSE(area->overlaps_area(other));
	root()->add_child(area);
	steps(3);
	EXPECT_EQ(take(), (std::vector<std::string>{ "Area:area_entered:Other", "Area:area_shape_entered:Other:0:0" }));

	// Freed by its own handler: nothing touches it afterwards.
	other->set_translation(Vector3(50, 0, 0));
	tracer->act_on = "area_exited";
	tracer->action = [&]() { memdelete(area); };
	steps(3);
	EXPECT_EQ(take(), (std::vector<std::string>{ "Area:area_exited:Other" }));
}

TEST_F(PhysicsBodies3DTest, AreasOverrideGravityForTheBodiesInside) {
	Area *area = add<Area>(root(), "Area");
	add_box(area, Vector3(5, 5, 5));
	area->set_space_override_mode(Area::SPACE_OVERRIDE_REPLACE);
	area->set_gravity_vector(Vector3(1, 0, 0));
	area->set_gravity(2);
	area->set_linear_damp(0);
	RigidBody *ball = add<RigidBody>(root(), "Ball");
	add_sphere(ball, 0.5);
	steps(61);
	// One second of 2 u/s² along x, nothing down.
	EXPECT_NEAR(ball->get_linear_velocity().x, 2, 0.05);
	EXPECT_NEAR(ball->get_linear_velocity().y, 0, 1e-3);
}

} // namespace physics_bodies_3d_test

namespace physics_bodies_3d_test {

TEST_F(PhysicsBodies3DTest, AVisibilityEnablerPutsRigidAndCharacterBodiesToSleepOffScreen) {
	Node *level = memnew(Node);
	level->set_filename("res://level.tscn");
	VisibilityEnabler *enabler = memnew(VisibilityEnabler);
	level->add_child(enabler);
	RigidBody *rigid = memnew(RigidBody);
	RigidBody *character = memnew(RigidBody);
	character->set_mode(RigidBody::MODE_CHARACTER);
	RigidBody *kinematic = memnew(RigidBody);
	kinematic->set_mode(RigidBody::MODE_KINEMATIC);
	level->add_child(rigid);
	level->add_child(character);
	level->add_child(kinematic);
	root()->add_child(level);

	EXPECT_EQ(enabler->get_controlled_count(), 2);
	EXPECT_TRUE(rigid->is_sleeping());
	EXPECT_TRUE(bool(physics->body_get_state(character->get_rid(), PhysicsServer::BODY_STATE_SLEEPING)));
	EXPECT_FALSE(kinematic->is_sleeping());
	Camera *camera = memnew(Camera);
	enabler->_enter_camera(camera);
	EXPECT_FALSE(rigid->is_sleeping());
	EXPECT_FALSE(bool(physics->body_get_state(rigid->get_rid(), PhysicsServer::BODY_STATE_SLEEPING)));
	enabler->_exit_camera(camera);
	EXPECT_TRUE(rigid->is_sleeping());
	// The mode is left alone.
	EXPECT_EQ(rigid->get_mode(), RigidBody::MODE_RIGID);
	memdelete(camera);
}

} // namespace physics_bodies_3d_test

namespace physics_bodies_3d_test {

TEST_F(PhysicsBodies3DTest, OnAThirtyDegreeSlopeAPushStraightDownHoldsOnlyWithStopOnSlope) {
	// A slab tilted 30 degrees about z; the box sits on it, pushed down.
	const real_t angle = Math_PI / 6;
	StaticBody *slope = add<StaticBody>(root(), "Slope");
	slope->set_rotation(Vector3(0, 0, angle));
	add_box(slope, Vector3(20, 0.5, 20));
	const Vector3 up = Basis(Vector3(0, 0, 1), angle).xform(Vector3(0, 1, 0));
	KinematicBody *body = add<KinematicBody>(root(), "Body");
	add_sphere(body, 0.5);
	const Vector3 start = up * 1.01f;
	steps(1);
	for (bool stop : { true, false }) {
		SCOPED_TRACE(stop);
		body->set_translation(start);
		for (int i = 0; i < 30; i++) {
			in_physics_frame([&]() { body->move_and_slide(Vector3(0, -9.8f, 0), Vector3(0, 1, 0), stop, 4, Math::deg2rad(45.0f)); });
		}
		EXPECT_TRUE(body->is_on_floor());
		const real_t moved = body->get_translation().distance_to(start);
		if (stop) {
			EXPECT_LT(moved, 0.05f);
		} else {
			// Slid down along the slope.
			EXPECT_GT(moved, 1.0f);
			EXPECT_LT(body->get_translation().x, start.x);
		}
	}
}

// A standing capsule (radius 0.5, its ends 1 from its centre) on a body
// five units over the floor, stretched up by its script once in the tree:
// moved straight down, it stops on the floor where its new shape reaches.
TEST_F(PhysicsBodies3DTest, AKinematicBodyStretchedInTheTreeStopsWhereItsNewShapeMeetsTheFloor) {
	struct ReshapedCase {
		const char *name;
		Basis basis;
		real_t reach; // from the body's origin down to the capsule's lowest point
	};
	const ReshapedCase cases[] = {
		{ "stretched 1.25 up", Basis().scaled(Vector3(1, 1.25, 1)), 1.25 },
		{ "stretched 1.5 up", Basis().scaled(Vector3(1, 1.5, 1)), 1.5 },
		{ "stretched 2 up", Basis().scaled(Vector3(1, 2, 1)), 2 },
		{ "stretched 2.5 up", Basis().scaled(Vector3(1, 2.5, 1)), 2.5 },
	};
	floor_at(0);
	for (const ReshapedCase &rc : cases) {
		SCOPED_TRACE(rc.name);
		KinematicBody *body = add<KinematicBody>(root(), "Body", Vector3(0, 5, 0));
		Ref<CapsuleShape> capsule = memnew(CapsuleShape);
		capsule->set_radius(0.5);
		capsule->set_height(1);
		CollisionShape *cs = memnew(CollisionShape);
		cs->set_shape(capsule);
		cs->set_rotation(Vector3(Math_PI / 2, 0, 0)); // its axis up
		body->add_child(cs);
		steps(1);
		body->set_transform(Transform(rc.basis, Vector3(0, 5, 0)));
		steps(2);
		in_physics_frame([&]() {
			EXPECT_TRUE(body->test_move(body->get_global_transform(), Vector3(0, -7, 0)));
			KinematicBody::Collision c;
			ASSERT_TRUE(body->move_and_collide(Vector3(0, -7, 0), true, c, true, true));
			// Within the cast's resolution, a 256th of the motion.
			EXPECT_NEAR(c.travel.y, -(5 - rc.reach), 7.0 / 256 + 0.01);
			EXPECT_NEAR(c.normal.y, 1, 1e-3);
		});
		memdelete(body);
	}
}

TEST_F(PhysicsBodies3DTest, BodiesUnderACollapsedParentStayFinite) {
	// The server's state goes back to the node through the parent's
	// inverse, which a parent scaled to nothing along an axis has not.
	const Vector3 collapsed[] = { Vector3(0, 2, 0), Vector3(0, 0, 0), Vector3(1, 1, 0) };
	for (const Vector3 &scale : collapsed) {
		for (RigidBody::Mode mode : { RigidBody::MODE_KINEMATIC, RigidBody::MODE_RIGID }) {
			SCOPED_TRACE(testing::Message() << "scale " << utf8(String(scale)) << " mode " << int(mode));
			Spatial *holder = add<Spatial>(root(), "Holder", Vector3(100, -1, 0));
			RigidBody *body = add<RigidBody>(holder, "Body", Vector3(1, 0.5, 0));
			add_box(body, Vector3(0.5, 0.5, 0.5));
			body->set_mode(mode);
			steps(1);
			const Transform before = body->get_transform();
			holder->set_scale(scale);
			{
				ReportCapture capture;
				steps(3);
			}
			EXPECT_EQ(body->get_transform(), before);
			// Grown again, the body is where its kept local pose puts it.
			holder->set_scale(Vector3(1, 1, 1));
			EXPECT_EQ(body->get_global_transform().origin, Vector3(100, -1, 0) + before.origin);
			memdelete(holder);
			steps(1);
		}
	}
}

} // namespace physics_bodies_3d_test
