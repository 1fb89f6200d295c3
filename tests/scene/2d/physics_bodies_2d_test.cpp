// The 2D bodies, areas, ray casts and joints in running scenes: layers,
// exceptions, materials, rigid settings and their refusals, contact and
// area signals in order, kinematic slides, ray hits and joint teardown.

#include "scene/2d/physics_nodes_2d_test_util.h"

#include "core/object_db.h"
#include "scene/2d/area_2d.h"
#include "scene/animation/animation_player.h"
#include "scene/2d/joints_2d.h"
#include "scene/2d/kinematic_body_2d.h"
#include "scene/2d/ray_cast_2d.h"
#include "scene/2d/rigid_body_2d.h"
#include "scene/resources/convex_polygon_shape_2d.h"
#include "scene/resources/packed_scene.h"
#include "scene/resources/resource_format_text.h"
#include "scene/resources/ray_shape_2d.h"
#include "scene/resources/segment_shape_2d.h"
#include "scene/resources/world_2d.h"
#include "support/contact_free_hook.h"
#include "support/contact_free_rounds.h"
#include "support/project_dir_scope.h"
#include "support/test_support.h"
#include "support/wait_deadline.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

using namespace tandu_test;

namespace physics_bodies_2d_test {

// Writes "<who>:<signal>[:<body>][:<shape>:<shape>]" for each signal it hears.
class SignalTracer : public Object {
	TDCLASS(SignalTracer, Object);

public:
	// Freed by the handler of this signal, when set.
	String free_on;
	Node *to_free = nullptr;

	static std::string name_of(Object *p_object) {
		Node *n = Object::cast_to<Node>(p_object);
		return n ? utf8(String(n->get_name())) : std::string(p_object ? "object" : "null");
	}
	void _free_if(const String &p_signal) {
		if (to_free && p_signal == free_on) {
			Node *n = to_free;
			to_free = nullptr;
			memdelete(n);
		}
	}
	void on_body(Object *p_body, const String &p_who, const String &p_signal) {
		trace().push_back(utf8(p_who) + ":" + utf8(p_signal) + ":" + name_of(p_body));
		_free_if(p_signal);
	}
	void on_shape(int64_t p_id, Object *p_body, int p_other, int p_self, const String &p_who, const String &p_signal) {
		trace().push_back(utf8(p_who) + ":" + utf8(p_signal) + ":" + name_of(p_body) + ":" + std::to_string(p_other) + ":" + std::to_string(p_self));
		_free_if(p_signal);
	}
	static void _bind_methods() {
		ClassDB::bind_method("on_body", &SignalTracer::on_body);
		ClassDB::bind_method("on_shape", &SignalTracer::on_shape);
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

class PhysicsBodies2DTest : public PhysicsTreeTest {
protected:
	SignalTracer *tracer = nullptr;

	void SetUp() override {
		PhysicsTreeTest::SetUp();
		static bool registered = false;
		if (!registered) {
			ClassDB::register_class<SignalTracer>();
			registered = true;
		}
		tracer = memnew(SignalTracer);
	}
	void TearDown() override {
		PhysicsTreeTest::TearDown();
		memdelete(tracer);
	}
	template <class T>
	T *named(Node *p_parent, const char *p_name, const Vector2 &p_position = Vector2()) {
		T *node = add<T>(p_parent, p_position);
		node->set_name(p_name);
		return node;
	}
	StaticBody2D *floor_at(real_t p_top, const char *p_name = "Floor") {
		StaticBody2D *floor = named<StaticBody2D>(root(), p_name, Vector2(0, p_top + 10));
		add_rect(floor, Vector2(1000, 10));
		return floor;
	}
	std::vector<std::string> take() {
		std::vector<std::string> t = trace();
		trace().clear();
		return t;
	}
};

TEST_F(PhysicsBodies2DTest, LayerAndMaskBits) {
	StaticBody2D *body = add<StaticBody2D>(root());
	Area2D *area = add<Area2D>(root());
	RayCast2D *ray = add<RayCast2D>(root());
	EXPECT_TRUE(body->get_collision_layer_bit(0));
	EXPECT_TRUE(body->get_collision_mask_bit(0));
	EXPECT_FALSE(body->get_collision_layer_bit(1));

	body->set_collision_layer_bit(3, true);
	EXPECT_EQ(body->get_collision_layer(), 9u);
	EXPECT_EQ(physics->body_get_collision_layer(body->get_rid()), 9u);
	body->set_collision_mask_bit(31, true);
	EXPECT_EQ(body->get_collision_mask(), 0x80000001u);
	area->set_collision_mask_bit(3, true);
	EXPECT_EQ(area->get_collision_mask(), 9u);
	area->set_collision_mask_bit(0, false);
	EXPECT_EQ(area->get_collision_mask(), 8u);
	ray->set_collision_mask_bit(3, true);
	EXPECT_EQ(ray->get_collision_mask(), 9u);

	// Bits outside the word: refused, nothing changes, they read false.
	struct Case {
		int bit;
	};
	for (int bit : { 32, -1, 1000 }) {
		const std::string text = "Index p_bit=" + std::to_string(bit) + " out of size (";
		ReportCapture capture;
		body->set_collision_layer_bit(bit, true);
		body->set_collision_mask_bit(bit, true);
		area->set_collision_layer_bit(bit, true);
		ray->set_collision_mask_bit(bit, true);
		EXPECT_FALSE(body->get_collision_layer_bit(bit));
		EXPECT_FALSE(area->get_collision_mask_bit(bit));
		EXPECT_FALSE(ray->get_collision_mask_bit(bit));
		ASSERT_EQ(capture.messages().size(), 7u);
		for (const std::string &m : capture.messages()) {
			EXPECT_EQ(m.substr(0, text.size()), text);
		}
	}
	EXPECT_EQ(body->get_collision_layer(), 9u);
	EXPECT_EQ(area->get_collision_layer(), 1u);
	EXPECT_EQ(ray->get_collision_mask(), 9u);

	body->set("layers", 5);
	EXPECT_EQ(body->get_collision_layer(), 5u);
	EXPECT_EQ(body->get_collision_mask(), 5u);
	EXPECT_EQ(int(body->get("layers")), 5);
}

TEST_F(PhysicsBodies2DTest, CollisionExceptionsLiveInTheServer) {
	StaticBody2D *body = add<StaticBody2D>(root());
	RigidBody2D *a = add<RigidBody2D>(root());
	KinematicBody2D *b = add<KinematicBody2D>(root());
	Node2D *plain = add<Node2D>(root());
	body->add_collision_exception_with(a);
	body->add_collision_exception_with(b);
	body->add_collision_exception_with(a);
	EXPECT_EQ(body->get_collision_exceptions().size(), 2);
	body->remove_collision_exception_with(a);
	Array left = body->get_collision_exceptions();
	ASSERT_EQ(left.size(), 1);
	EXPECT_EQ(Object::cast_to<Object>(left[0]), b);
	EXPECT_REPORT(body->add_collision_exception_with(plain), "Condition ' !physics_body ' is true.");
	EXPECT_REPORT(body->add_collision_exception_with(nullptr), "Parameter ' p_node ' is null.");
	EXPECT_EQ(body->get_collision_exceptions().size(), 1);
}

TEST_F(PhysicsBodies2DTest, MaterialsReachTheServerBodies) {
	StaticBody2D *floor = add<StaticBody2D>(root());
	RigidBody2D *box = add<RigidBody2D>(root());
	auto friction = [this](PhysicsBody2D *p_body) { return physics->body_get_param(p_body->get_rid(), Physics2DServer::BODY_PARAM_FRICTION); };
	auto bounce = [this](PhysicsBody2D *p_body) { return physics->body_get_param(p_body->get_rid(), Physics2DServer::BODY_PARAM_BOUNCE); };

	// The default values need no material and print nothing.
	EXPECT_NO_REPORT(floor->set_friction(1));
	EXPECT_NO_REPORT(box->set_bounce(0));
	EXPECT_TRUE(floor->get_physics_material_override().is_null());

	Ref<PhysicsMaterial> shared = memnew(PhysicsMaterial);
	shared->set_friction(0.3);
	shared->set_rough(true);
	floor->set_physics_material_override(shared);
	box->set_physics_material_override(shared);
	box->set_physics_material_override(shared);
	EXPECT_FLOAT_EQ(friction(floor), -0.3);
	shared->set_rough(false);
	shared->set_bounce(0.5);
	shared->set_absorbent(true);
	for (PhysicsBody2D *b : std::vector<PhysicsBody2D *>{ floor, box }) {
		EXPECT_FLOAT_EQ(friction(b), 0.3);
		EXPECT_FLOAT_EQ(bounce(b), -0.5);
	}
	List<Object::Connection> connections;
	shared->get_signal_connection_list("changed", &connections);
	EXPECT_EQ(connections.size(), 2);

	box->set_physics_material_override(Ref<PhysicsMaterial>());
	EXPECT_FLOAT_EQ(friction(box), 1);
	EXPECT_FLOAT_EQ(bounce(box), 0);
	shared->set_friction(0.7);
	EXPECT_FLOAT_EQ(friction(box), 1);

	// The deprecated setters refuse out of range and make a material.
	RigidBody2D *other = add<RigidBody2D>(root());
	ReportCapture capture;
	other->set_bounce(2);
	EXPECT_TRUE(other->get_physics_material_override().is_null());
	other->set_friction(0.4);
	ASSERT_TRUE(other->get_physics_material_override().is_valid());
	EXPECT_FLOAT_EQ(friction(other), 0.4);
	EXPECT_FLOAT_EQ(bounce(other), 0);
	other->set_friction(0.5);
	EXPECT_FLOAT_EQ(other->get_friction(), 0.5);
	EXPECT_FLOAT_EQ(other->get_friction(), 0.5);
	// Each method warns once per process, so only the range report is sure.
	bool range_reported = false;
	for (const std::string &m : capture.messages()) {
		range_reported = range_reported || m == "Condition ' p_bounce < 0 || p_bounce > 1 ' is true.";
		EXPECT_TRUE(m == "Condition ' p_bounce < 0 || p_bounce > 1 ' is true." || m == "This method has been deprecated and will be removed in the future") << m;
	}
	EXPECT_TRUE(range_reported);
}

TEST_F(PhysicsBodies2DTest, RigidSettingsAndRefusals) {
	RigidBody2D *body = add<RigidBody2D>(root());
	EXPECT_EQ(body->get_mode(), RigidBody2D::MODE_RIGID);
	EXPECT_FLOAT_EQ(body->get_mass(), 1);
	EXPECT_FLOAT_EQ(body->get_weight(), 9.8);
	EXPECT_EQ(body->get_linear_damp(), -1);
	EXPECT_TRUE(body->is_able_to_sleep());
	EXPECT_FALSE(body->is_contact_monitor_enabled());

	struct ModeCase {
		RigidBody2D::Mode mode;
		Physics2DServer::BodyMode server;
	};
	const ModeCase modes[] = {
		{ RigidBody2D::MODE_KINEMATIC, Physics2DServer::BODY_MODE_KINEMATIC },
		{ RigidBody2D::MODE_STATIC, Physics2DServer::BODY_MODE_STATIC },
		{ RigidBody2D::MODE_CHARACTER, Physics2DServer::BODY_MODE_CHARACTER },
		{ RigidBody2D::MODE_RIGID, Physics2DServer::BODY_MODE_RIGID },
	};
	for (const ModeCase &c : modes) {
		body->set_mode(c.mode);
		EXPECT_EQ(physics->body_get_mode(body->get_rid()), c.server);
	}
	body->set_mode(RigidBody2D::Mode(7));
	EXPECT_EQ(body->get_mode(), 7);
	EXPECT_EQ(physics->body_get_mode(body->get_rid()), Physics2DServer::BODY_MODE_RIGID);
	body->set_mode(RigidBody2D::MODE_RIGID);

	body->set_weight(19.6);
	EXPECT_NEAR(body->get_mass(), 2, 1e-5);
	EXPECT_NEAR(body->get_weight(), 19.6, 1e-4);
	EXPECT_REPORT(body->set_mass(0), "Condition ' p_mass <= 0 ' is true.");
	EXPECT_REPORT(body->set_mass(-2), "Condition ' p_mass <= 0 ' is true.");
	EXPECT_REPORT(body->set_weight(-1), "Condition ' p_mass <= 0 ' is true.");
	EXPECT_NEAR(body->get_mass(), 2, 1e-5);
	EXPECT_REPORT(body->set_inertia(0), "Condition ' p_inertia <= 0 ' is true.");
	body->set_inertia(5);
	EXPECT_FLOAT_EQ(body->get_inertia(), 5);
	EXPECT_NO_REPORT(body->set_linear_damp(-1));
	EXPECT_REPORT(body->set_linear_damp(-1.5), "Condition ' p_linear_damp < -1 ' is true.");
	EXPECT_REPORT(body->set_angular_damp(-2), "Condition ' p_angular_damp < -1 ' is true.");
	EXPECT_EQ(body->get_linear_damp(), -1);

	body->set_linear_velocity(Vector2(100, 50));
	body->set_axis_velocity(Vector2(0, -300));
	EXPECT_EQ(body->get_linear_velocity(), Vector2(100, -300));
	EXPECT_EQ(Vector2(physics->body_get_state(body->get_rid(), Physics2DServer::BODY_STATE_LINEAR_VELOCITY)), Vector2(100, -300));
	body->set_axis_velocity(Vector2());
	EXPECT_EQ(body->get_linear_velocity(), Vector2(100, -300));

	EXPECT_REPORT(EXPECT_TRUE(body->get_colliding_bodies().empty()), "Condition ' !contact_monitor ' is true. returned: Array()");
	// The server's state is the only thing the callback takes.
	EXPECT_NO_REPORT(body->call("_direct_state_changed", body));
	EXPECT_EQ(body->get_linear_velocity(), Vector2(100, -300));
}

// A box resting on the floor falls asleep by itself as its can_sleep says,
// whether a script made it or a scene file: the server is told at once, and
// one with can_sleep false stays awake for good.
TEST_F(PhysicsBodies2DTest, ARestingBodySleepsAsItsCanSleepSays) {
	TempDir dir;
	ProjectDirScope project{ dir.path() };
	dir.write("boxes.tscn",
			"[tu_scene load_steps=2 format=2]\n\n"
			"[sub_resource type=\"RectangleShape2D\" id=1]\n"
			"extents = Vector2( 10, 10 )\n\n"
			"[node name=\"Boxes\" type=\"Node2D\"]\n\n"
			"[node name=\"Sleeper\" type=\"RigidBody2D\" parent=\".\"]\n"
			"position = Vector2( 100, 90 )\n\n"
			"[node name=\"Shape\" type=\"CollisionShape2D\" parent=\"Sleeper\"]\n"
			"shape = SubResource( 1 )\n\n"
			"[node name=\"Awake\" type=\"RigidBody2D\" parent=\".\"]\n"
			"position = Vector2( 200, 90 )\n"
			"can_sleep = false\n\n"
			"[node name=\"Shape\" type=\"CollisionShape2D\" parent=\"Awake\"]\n"
			"shape = SubResource( 1 )\n");
	Ref<ResourceFormatLoaderText> loader;
	loader.instance();
	Ref<PackedScene> packed = loader->load("res://boxes.tscn");
	ASSERT_TRUE(packed.is_valid());
	Node *boxes = packed->instance();
	ASSERT_NE(boxes, nullptr);

	floor_at(100);
	RigidBody2D *sleeper = add<RigidBody2D>(root(), Vector2(-200, 90));
	add_rect(sleeper, Vector2(10, 10));
	RigidBody2D *awake = add<RigidBody2D>(root(), Vector2(-100, 90));
	add_rect(awake, Vector2(10, 10));
	awake->set_can_sleep(false);
	root()->add_child(boxes);

	const struct {
		const char *what;
		RigidBody2D *body;
		bool can_sleep;
	} cases[] = {
		{ "made by a script", sleeper, true },
		{ "made by a script, can_sleep false", awake, false },
		{ "read from a scene", Object::cast_to<RigidBody2D>(boxes->get_node(NodePath("Sleeper"))), true },
		{ "read from a scene, can_sleep false", Object::cast_to<RigidBody2D>(boxes->get_node(NodePath("Awake"))), false },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		ASSERT_NE(c.body, nullptr);
		EXPECT_EQ(c.body->is_able_to_sleep(), c.can_sleep);
		EXPECT_EQ(bool(physics->body_get_state(c.body->get_rid(), Physics2DServer::BODY_STATE_CAN_SLEEP)), c.can_sleep);
	}
	// Two seconds: time enough to settle and stay still past the space's
	// time before sleep.
	steps(120);
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		EXPECT_EQ(c.body->is_sleeping(), c.can_sleep);
		EXPECT_EQ(bool(physics->body_get_state(c.body->get_rid(), Physics2DServer::BODY_STATE_SLEEPING)), c.can_sleep);
		EXPECT_NEAR(c.body->get_position().y, 90, 0.5);
	}
}

// A crate asleep on a floor wakes when a script moves it, tells it it no
// longer sleeps, or takes away or moves what it rests on, and then falls as
// it should (woken, it does not sleep again at its next step). While it
// sleeps it keeps reporting the floor it fell asleep on.
TEST_F(PhysicsBodies2DTest, ASleepingCrateWakesWhenItOrItsFloorIsChanged) {
	struct Row {
		const char *name;
		bool kinematic_floor;
		std::function<void(PhysicsBodies2DTest *, RigidBody2D *, PhysicsBody2D *)> change;
		bool every_frame;
		int frames;
		real_t least_fall; // px over the frames; 0: awake at the end
	};
	const Row rows[] = {
		{ "crate's global position set 200 px up", false, [](PhysicsBodies2DTest *, RigidBody2D *c, PhysicsBody2D *) { c->set_global_position(c->get_global_position() - Vector2(0, 200)); }, false, 60, 20 },
		{ "crate's transform set 200 px up", false, [](PhysicsBodies2DTest *, RigidBody2D *c, PhysicsBody2D *) { c->set_transform(Transform2D(0, c->get_position() - Vector2(0, 200))); }, false, 60, 20 },
		{ "crate told it no longer sleeps", false, [](PhysicsBodies2DTest *, RigidBody2D *c, PhysicsBody2D *) { c->set_sleeping(false); }, false, 10, 0 },
		{ "floor freed", false, [](PhysicsBodies2DTest *, RigidBody2D *, PhysicsBody2D *f) { memdelete(f); }, false, 60, 20 },
		{ "floor queued for freeing", false, [](PhysicsBodies2DTest *, RigidBody2D *, PhysicsBody2D *f) { f->queue_delete(); }, false, 60, 20 },
		{ "floor's position moved down", false, [](PhysicsBodies2DTest *, RigidBody2D *, PhysicsBody2D *f) { f->set_position(f->get_position() + Vector2(0, 300)); }, false, 60, 20 },
		{ "floor's global position moved aside", false, [](PhysicsBodies2DTest *, RigidBody2D *, PhysicsBody2D *f) { f->set_global_position(f->get_global_position() + Vector2(3000, 0)); }, false, 60, 20 },
		{ "kinematic floor moving down", true, [](PhysicsBodies2DTest *, RigidBody2D *, PhysicsBody2D *f) { f->set_position(f->get_position() + Vector2(0, 1)); }, true, 60, 20 },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		TearDown();
		SetUp();
		PhysicsBody2D *floor = nullptr;
		if (row.kinematic_floor) {
			floor = named<KinematicBody2D>(root(), "Floor", Vector2(0, 110));
			add_rect(floor, Vector2(1000, 10));
		} else {
			floor = floor_at(100);
		}
		RigidBody2D *crate = add<RigidBody2D>(root(), Vector2(0, 90));
		add_rect(crate, Vector2(10, 10));
		crate->set_contact_monitor(true);
		crate->set_max_contacts_reported(4);
		steps(120);
		ASSERT_TRUE(crate->is_sleeping());
		const Array touching = crate->get_colliding_bodies();
		ASSERT_EQ(touching.size(), 1);
		EXPECT_EQ(Object::cast_to<Node>(touching[0]), floor);

		if (!row.every_frame) {
			row.change(this, crate, floor);
		}
		const real_t from = crate->get_position().y;
		for (int i = 0; i < row.frames; i++) {
			if (row.every_frame) {
				row.change(this, crate, floor);
			}
			step();
		}
		if (row.least_fall > 0) {
			EXPECT_GT(crate->get_position().y - from, row.least_fall);
		} else {
			EXPECT_FALSE(crate->is_sleeping());
		}
	}
}

// A crate asleep on a floor, inside an area that pulls it down as the space
// does, stays asleep while a script or an animation gives a setting of the
// floor, the area, the crate or their shapes the value it already has at
// every frame: the set changes nothing, so it wakes nothing. The server is
// asked whether it sleeps after each of the 60 frames.
TEST_F(PhysicsBodies2DTest, ASleepingCrateStaysAsleepWhileItsSettingsAreSetAgainEachFrame) {
	struct Row {
		const char *name;
		// The node whose property is set again, from the floor, the area
		// and the crate.
		std::function<Object *(StaticBody2D *, Area2D *, RigidBody2D *)> node;
		const char *property;
		bool animated; // by a looping animation's constant key, else by a script
	};
	const auto floor_of = [](StaticBody2D *f, Area2D *, RigidBody2D *) -> Object * { return f; };
	const auto area_of = [](StaticBody2D *, Area2D *a, RigidBody2D *) -> Object * { return a; };
	const auto crate_of = [](StaticBody2D *, Area2D *, RigidBody2D *c) -> Object * { return c; };
	const auto floor_shape_of = [](StaticBody2D *f, Area2D *, RigidBody2D *) -> Object * { return f->get_child(0); };
	const auto floor_rectangle_of = [](StaticBody2D *f, Area2D *, RigidBody2D *) -> Object * { return Object::cast_to<CollisionShape2D>(f->get_child(0))->get_shape().ptr(); };
	const auto crate_shape_of = [](StaticBody2D *, Area2D *, RigidBody2D *c) -> Object * { return c->get_child(0); };
	const Row rows[] = {
		{ "floor's position", floor_of, "position", false },
		{ "floor's position, animated", floor_of, "position", true },
		{ "floor's global position", floor_of, "global_position", false },
		{ "floor's rotation", floor_of, "rotation", false },
		{ "floor's constant velocity", floor_of, "constant_linear_velocity", false },
		{ "floor's friction", floor_of, "friction", false },
		{ "floor's layer", floor_of, "collision_layer", false },
		{ "floor's shape's position", floor_shape_of, "position", false },
		{ "floor's shape's position, animated", floor_shape_of, "position", true },
		{ "floor's shape disabled", floor_shape_of, "disabled", false },
		{ "floor's shape one-way", floor_shape_of, "one_way_collision", false },
		{ "floor's rectangle's extents", floor_rectangle_of, "extents", false },
		// What `$Shape.shape.extents = v` writes back after the extents.
		{ "floor's shape's shape", floor_shape_of, "shape", false },
		{ "floor's shape's shape, animated", floor_shape_of, "shape", true },
		{ "area's gravity", area_of, "gravity", false },
		{ "area's gravity, animated", area_of, "gravity", true },
		{ "area's gravity vector", area_of, "gravity_vec", false },
		{ "area's damping", area_of, "linear_damp", false },
		{ "area's priority", area_of, "priority", false },
		{ "area's override", area_of, "space_override", false },
		{ "area's position", area_of, "position", false },
		{ "crate's mode", crate_of, "mode", false },
		{ "crate's mass", crate_of, "mass", false },
		{ "crate's gravity scale", crate_of, "gravity_scale", false },
		{ "crate's gravity scale, animated", crate_of, "gravity_scale", true },
		{ "crate's can-sleep", crate_of, "can_sleep", false },
		{ "crate's position", crate_of, "position", false },
		{ "crate's velocity", crate_of, "linear_velocity", false },
		{ "crate's applied force", crate_of, "applied_force", false },
		{ "crate's applied torque", crate_of, "applied_torque", false },
		{ "crate's shape's position", crate_shape_of, "position", false },
		{ "crate's shape's shape", crate_shape_of, "shape", false },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		TearDown();
		SetUp();
		StaticBody2D *floor = floor_at(100);
		Area2D *area = named<Area2D>(root(), "Well", Vector2(0, 90));
		add_rect(area, Vector2(50, 50));
		area->set_space_override_mode(Area2D::SPACE_OVERRIDE_REPLACE);
		area->set_gravity_vector(Vector2(0, 1));
		area->set_gravity(98);
		RigidBody2D *crate = named<RigidBody2D>(root(), "Crate", Vector2(0, 90));
		add_rect(crate, Vector2(10, 10));
		steps(120);
		ASSERT_TRUE(crate->is_sleeping());
		const Vector2 slept = crate->get_position();

		Object *target = row.node(floor, area, crate);
		const Variant value = target->get(row.property);
		if (row.animated) {
			Ref<Animation> hold = memnew(Animation);
			const int track = hold->add_track(Animation::TYPE_VALUE);
			Node *node = Object::cast_to<Node>(target);
			ASSERT_NE(node, nullptr);
			hold->track_set_path(track, NodePath(String(root()->get_path_to(node)) + ":" + row.property));
			hold->value_track_set_update_mode(track, Animation::UPDATE_CONTINUOUS);
			hold->track_insert_key(track, 0, value);
			hold->set_length(0.5);
			hold->set_loop(true);
			AnimationPlayer *player = memnew(AnimationPlayer);
			root()->add_child(player);
			player->add_animation("hold", hold);
			player->set_animation_process_mode(AnimationPlayer::ANIMATION_PROCESS_PHYSICS);
			player->play("hold");
		}
		int frames_asleep = 0;
		for (int i = 0; i < 60; i++) {
			if (!row.animated) {
				in_physics_frame([&] { target->set(row.property, value); });
			}
			step();
			frames_asleep += bool(physics->body_get_state(crate->get_rid(), Physics2DServer::BODY_STATE_SLEEPING));
		}
		EXPECT_EQ(frames_asleep, 60);
		EXPECT_EQ(crate->get_position(), slept);
	}
}

// A crate asleep on a floor falls when a script changes what holds it in the
// crate itself (its shape, its mode, its place in the tree), the friction
// that keeps it on a slope, or a floor shape made one-way against it, where
// it hung where it slept.
TEST_F(PhysicsBodies2DTest, ASleepingCrateFallsWhenItsShapeModeTreeOrHoldChanges) {
	struct Row {
		const char *name;
		bool slope; // floor and crate turned by half a radian
		std::function<void(PhysicsBodies2DTest *, RigidBody2D *, StaticBody2D *)> change;
		real_t least_move; // px over 60 frames
	};
	const auto crate_shape = [](RigidBody2D *c) { return Object::cast_to<CollisionShape2D>(c->get_child(0)); };
	const Row rows[] = {
		{ "crate's shape disabled", false, [=](PhysicsBodies2DTest *, RigidBody2D *c, StaticBody2D *) { crate_shape(c)->set_disabled(true); }, 20 },
		{ "crate's shape set to none", false, [=](PhysicsBodies2DTest *, RigidBody2D *c, StaticBody2D *) { crate_shape(c)->set_shape(Ref<Shape2D>()); }, 20 },
		{ "crate's shape freed with its node", false, [=](PhysicsBodies2DTest *, RigidBody2D *c, StaticBody2D *) { memdelete(crate_shape(c)); }, 20 },
		{ "crate's rectangle made flatter", false, [=](PhysicsBodies2DTest *, RigidBody2D *c, StaticBody2D *) { Object::cast_to<RectangleShape2D>(crate_shape(c)->get_shape().ptr())->set_extents(Vector2(10, 2)); }, 5 },
		{ "crate's shape moved up within it", false, [=](PhysicsBodies2DTest *, RigidBody2D *c, StaticBody2D *) { crate_shape(c)->set_position(Vector2(0, -40)); }, 20 },
		{ "crate made static, its floor freed, rigid again", false, [](PhysicsBodies2DTest *, RigidBody2D *c, StaticBody2D *f) {
			 c->set_mode(RigidBody2D::MODE_STATIC);
			 memdelete(f);
			 c->set_mode(RigidBody2D::MODE_RIGID);
		 },
				20 },
		{ "crate that may not sleep made kinematic, its floor freed, rigid again", false, [](PhysicsBodies2DTest *, RigidBody2D *c, StaticBody2D *f) {
			 c->set_can_sleep(false);
			 c->set_mode(RigidBody2D::MODE_KINEMATIC);
			 memdelete(f);
			 c->set_mode(RigidBody2D::MODE_RIGID);
		 },
				20 },
		{ "crate taken out of the tree, its floor freed, added elsewhere", false, [](PhysicsBodies2DTest *, RigidBody2D *c, StaticBody2D *f) {
			 Node *parent = c->get_parent();
			 parent->remove_child(c);
			 memdelete(f);
			 Node2D *elsewhere = memnew(Node2D);
			 elsewhere->set_position(Vector2(300, 0));
			 parent->add_child(elsewhere);
			 elsewhere->add_child(c);
		 },
				20 },
		{ "floor's friction dropped to 0 on a slope", true, [](PhysicsBodies2DTest *, RigidBody2D *, StaticBody2D *f) { f->set_friction(0); }, 5 },
		{ "crate's friction dropped to 0 on a slope", true, [](PhysicsBodies2DTest *, RigidBody2D *c, StaticBody2D *) { c->set_friction(0); }, 5 },
		{ "floor's shape, turned over, made one-way", false, [](PhysicsBodies2DTest *, RigidBody2D *, StaticBody2D *f) { Object::cast_to<CollisionShape2D>(f->get_child(0))->set_one_way_collision(true); }, 20 },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		TearDown();
		SetUp();
		StaticBody2D *floor = floor_at(100);
		RigidBody2D *crate = named<RigidBody2D>(root(), "Crate", Vector2(0, 90));
		add_rect(crate, Vector2(10, 10));
		if (row.slope) {
			const real_t angle = 0.5;
			floor->set_rotation(angle);
			crate->set_rotation(angle);
			crate->set_position(floor->get_position() + Transform2D(angle, Vector2()).basis_xform(Vector2(0, -20.5)));
		}
		// Turned over, a one-way shape holds only what comes up from below.
		Object::cast_to<CollisionShape2D>(floor->get_child(0))->set_rotation(row.slope ? 0 : Math_PI);
		steps(120);
		ASSERT_TRUE(crate->is_sleeping());
		const Vector2 from = crate->get_global_position();
		row.change(this, crate, floor);
		steps(60);
		// Down, or down the slope.
		const Vector2 moved = crate->get_global_position() - from;
		EXPECT_GT(row.slope ? moved.length() : moved.y, row.least_move) << moved.x << " " << moved.y;
	}
}

// Settings and velocities that are no finite number, given by a script to a
// body resting on another, are refused where they are given: the node keeps
// its values, and neither body is stopped for running away afterwards.
TEST_F(PhysicsBodies2DTest, NonFiniteRigidSettingsAreRefusedWhereGiven) {
	struct Case {
		const char *name;
		std::function<void(RigidBody2D *, Physics2DDirectBodyState *)> apply;
		const char *report;
	};
	const real_t nan = NAN, inf = INFINITY;
	const Case cases[] = {
		{ "mass NaN", [=](RigidBody2D *b, Physics2DDirectBodyState *) { b->set_mass(nan); }, "Condition ' !std::isfinite(p_mass) ' is true." },
		{ "mass infinite", [=](RigidBody2D *b, Physics2DDirectBodyState *) { b->set_mass(inf); }, "Condition ' !std::isfinite(p_mass) ' is true." },
		{ "weight NaN", [=](RigidBody2D *b, Physics2DDirectBodyState *) { b->set_weight(nan); }, "Condition ' !std::isfinite(p_mass) ' is true." },
		{ "gravity scale NaN", [=](RigidBody2D *b, Physics2DDirectBodyState *) { b->set_gravity_scale(nan); }, "Condition ' !std::isfinite(p_gravity_scale) ' is true." },
		{ "linear damp NaN", [=](RigidBody2D *b, Physics2DDirectBodyState *) { b->set_linear_damp(nan); }, "Condition ' !std::isfinite(p_linear_damp) ' is true." },
		{ "angular damp infinite", [=](RigidBody2D *b, Physics2DDirectBodyState *) { b->set_angular_damp(inf); }, "Condition ' !std::isfinite(p_angular_damp) ' is true." },
		{ "linear velocity NaN", [=](RigidBody2D *b, Physics2DDirectBodyState *) { b->set_linear_velocity(Vector2(nan, 0)); }, "Condition ' !_rigid_finite(p_velocity) ' is true." },
		{ "angular velocity infinite", [=](RigidBody2D *b, Physics2DDirectBodyState *) { b->set_angular_velocity(inf); }, "Condition ' !std::isfinite(p_velocity) ' is true." },
		{ "axis velocity NaN", [=](RigidBody2D *b, Physics2DDirectBodyState *) { b->set_axis_velocity(Vector2(nan, 0)); }, "Condition ' !_rigid_finite(p_axis) ' is true." },
		{ "server axis velocity NaN", [=](RigidBody2D *b, Physics2DDirectBodyState *) { Physics2DServer::get_singleton()->body_set_axis_velocity(b->get_rid(), Vector2(0, nan)); }, "Condition ' !_server_finite(p_axis_velocity) ' is true." },
		{ "state linear velocity NaN", [=](RigidBody2D *, Physics2DDirectBodyState *s) { s->set_linear_velocity(Vector2(nan, nan)); }, "Condition ' !_state_finite(p_velocity) ' is true." },
		{ "state angular velocity infinite", [=](RigidBody2D *, Physics2DDirectBodyState *s) { s->set_angular_velocity(-inf); }, "Condition ' !std::isfinite(p_velocity) ' is true." },
	};
	floor_at(100);
	RigidBody2D *under = add<RigidBody2D>(root(), Vector2(0, 90));
	add_rect(under, Vector2(10, 10));
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		RigidBody2D *body = add<RigidBody2D>(root(), Vector2(0, 69));
		add_rect(body, Vector2(10, 10));
		for (RigidBody2D *b : { under, body }) {
			b->set_can_sleep(false);
		}
		steps(30);
		const real_t mass = body->get_mass();
		const real_t gravity_scale = body->get_gravity_scale();
		const Vector2 velocity = body->get_linear_velocity();
		const real_t rest = under->get_position().y;
		Physics2DDirectBodyState *state = physics->body_get_direct_state(body->get_rid());
		ASSERT_NE(state, nullptr);
		EXPECT_REPORT(c.apply(body, state), c.report);
		EXPECT_EQ(body->get_mass(), mass);
		EXPECT_EQ(body->get_gravity_scale(), gravity_scale);
		EXPECT_EQ(body->get_linear_damp(), -1);
		EXPECT_EQ(body->get_angular_damp(), -1);
		EXPECT_EQ(body->get_linear_velocity(), velocity);
		EXPECT_NO_REPORT(steps(30));
		EXPECT_NEAR(under->get_position().y, rest, 0.5);
		EXPECT_NEAR(body->get_position().y, rest - 20, 0.5);
		memdelete(body);
	}
}

TEST_F(PhysicsBodies2DTest, ARigidBodyFallsLandsAndReportsInOrder) {
	floor_at(100, "A");
	StaticBody2D *b = floor_at(100, "B");
	b->set_position(Vector2(5000, 110));
	RigidBody2D *box = named<RigidBody2D>(root(), "Box", Vector2(0, 0));
	add_rect(box, Vector2(10, 10));
	add_rect(box, Vector2(10, 10), Vector2(25, 0));
	// Kept awake: moved while asleep, it would fall asleep again where it
	// is put, its still time being kept across a wake-up.
	box->set_can_sleep(false);
	box->set_contact_monitor(true);
	box->set_max_contacts_reported(8);
	tracer->watch(box, "body");

	for (int i = 0; i < 120 && trace().empty(); i++) {
		step();
	}
	std::vector<std::string> got = take();
	ASSERT_GE(got.size(), 2u);
	EXPECT_EQ(got[0], "Box:body_entered:A");
	EXPECT_EQ(got[1].substr(0, 24), "Box:body_shape_entered:A");
	steps(120);
	take();
	EXPECT_NEAR(box->get_position().y, 90, 1.0);
	EXPECT_NEAR(box->get_position().x, 0, 1.0);
	Array colliding = box->get_colliding_bodies();
	ASSERT_EQ(colliding.size(), 1);

	// Moved onto B in one step: A's exits come before B's entries.
	box->set_position(Vector2(5000, 90));
	tree->flush_transform_notifications();
	for (int i = 0; i < 60 && std::find(trace().begin(), trace().end(), "Box:body_entered:B") == trace().end(); i++) {
		step();
	}
	got = take();
	ASSERT_GE(got.size(), 4u);
	size_t exited = std::find(got.begin(), got.end(), "Box:body_exited:A") - got.begin();
	size_t entered = std::find(got.begin(), got.end(), "Box:body_entered:B") - got.begin();
	ASSERT_LT(exited, got.size());
	ASSERT_LT(entered, got.size());
	EXPECT_LT(exited, entered);
	EXPECT_EQ(got.back().substr(0, 24), "Box:body_shape_entered:B");
}

TEST_F(PhysicsBodies2DTest, ContactMonitoringSwitchedOffForgetsAndStartsOverEmpty) {
	floor_at(100);
	RigidBody2D *box = named<RigidBody2D>(root(), "Box", Vector2(0, 80));
	add_rect(box, Vector2(10, 10));
	box->set_max_contacts_reported(4);
	tracer->watch(box, "body");
	// The body enters, then its shape once a reported contact (a box on a
	// floor touches at two points: the shape may be told twice).
	auto expect_entered = [&](const std::vector<std::string> &p_got) {
		ASSERT_GE(p_got.size(), 2u);
		EXPECT_EQ(p_got[0], "Box:body_entered:Floor");
		for (size_t i = 1; i < p_got.size(); i++) {
			EXPECT_EQ(p_got[i], "Box:body_shape_entered:Floor:0:0");
		}
	};
	// Reports on, monitoring off: nothing is told.
	steps(30);
	EXPECT_TRUE(take().empty());
	EXPECT_REPORT(EXPECT_TRUE(box->get_colliding_bodies().empty()), "Condition ' !contact_monitor ' is true. returned: Array()");
	box->set_contact_monitor(true);
	steps(2);
	expect_entered(take());
	// Off while touching: silent; on again: the touching floor is new.
	box->set_contact_monitor(false);
	steps(2);
	EXPECT_TRUE(take().empty());
	box->set_contact_monitor(true);
	steps(2);
	expect_entered(take());
	EXPECT_EQ(box->get_colliding_bodies().size(), 1);
}

TEST_F(PhysicsBodies2DTest, ABodyFreedByItsOwnSignalHandlerStopsCleanly) {
	floor_at(100);
	RigidBody2D *box = named<RigidBody2D>(root(), "Box");
	add_rect(box, Vector2(10, 10));
	add_rect(box, Vector2(10, 10), Vector2(25, 0));
	box->set_contact_monitor(true);
	box->set_max_contacts_reported(8);
	tracer->watch(box, "body");
	tracer->free_on = "body_entered";
	tracer->to_free = box;
	const ObjectID id = box->get_instance_id();
	for (int i = 0; i < 120 && ObjectDB::get_instance(id); i++) {
		step();
	}
	EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
	EXPECT_EQ(take(), std::vector<std::string>({ "Box:body_entered:Floor" }));
	steps(2);
}

// A plank resting across two slabs, its contacts watched; one slab goes. The
// plank's state names it no more from that moment, not only from the next
// step on.
TEST_F(PhysicsBodies2DTest, ABodyFreedOrRemovedLeavesNoContactThatNamesIt) {
	struct Case {
		const char *what;
		// Frees or removes the slab; returns whether it is still to be freed.
		std::function<bool(StaticBody2D *)> take_away;
	};
	const Case cases[] = {
		{ "free", [](StaticBody2D *p_slab) { memdelete(p_slab); return false; } },
		{ "queue_free", [this](StaticBody2D *p_slab) {
			 p_slab->queue_delete();
			 in_physics_frame([this]() { tree->iteration(1.0 / 60); });
			 return false;
		 } },
		{ "remove_child", [this](StaticBody2D *p_slab) { root()->remove_child(p_slab); return true; } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		StaticBody2D *left = named<StaticBody2D>(root(), "Left", Vector2(-100, 110));
		add_rect(left, Vector2(100, 10));
		StaticBody2D *right = named<StaticBody2D>(root(), "Right", Vector2(100, 110));
		add_rect(right, Vector2(100, 10));
		RigidBody2D *plank = named<RigidBody2D>(root(), "Plank", Vector2(0, 90));
		add_rect(plank, Vector2(150, 10));
		plank->set_can_sleep(false);
		plank->set_contact_monitor(true);
		plank->set_max_contacts_reported(16);
		steps(10);
		const RID left_rid = left->get_rid();
		const RID right_rid = right->get_rid();
		auto contacts_with = [&](const RID &p_rid) {
			Physics2DDirectBodyState *state = physics->body_get_direct_state(plank->get_rid());
			int count = 0;
			for (int i = 0; i < state->get_contact_count(); i++) {
				count += state->get_contact_collider(i) == p_rid;
			}
			return count;
		};
		ASSERT_GT(contacts_with(left_rid), 0);
		const int on_right = contacts_with(right_rid);
		ASSERT_GT(on_right, 0);
		ASSERT_EQ(plank->get_colliding_bodies().size(), 2);

		const bool still_there = c.take_away(left);
		EXPECT_EQ(contacts_with(left_rid), 0);
		EXPECT_EQ(contacts_with(right_rid), on_right);
		if (still_there) {
			memdelete(left);
			EXPECT_EQ(contacts_with(left_rid), 0);
		}
		EXPECT_NO_REPORT(step());
		const Array colliding = plank->get_colliding_bodies();
		ASSERT_EQ(colliding.size(), 1);
		EXPECT_EQ(Object::cast_to<Node>(colliding[0]), right);
		memdelete(plank);
		memdelete(right);
		step();
	}
}

TEST_F(PhysicsBodies2DTest, AreasReportBodiesWithTwoShapes) {
	Area2D *area = named<Area2D>(root(), "Zone", Vector2(0, 0));
	add_rect(area, Vector2(50, 50));
	tracer->watch(area, "body");
	KinematicBody2D *body = named<KinematicBody2D>(root(), "Mover", Vector2(500, 0));
	add_rect(body, Vector2(5, 5));
	add_rect(body, Vector2(5, 5), Vector2(12, 0));
	steps(3);
	EXPECT_TRUE(take().empty());

	body->set_position(Vector2(0, 0));
	steps(3);
	EXPECT_EQ(take(), std::vector<std::string>({ "Zone:body_entered:Mover", "Zone:body_shape_entered:Mover:0:0", "Zone:body_shape_entered:Mover:1:0" }));
	ASSERT_EQ(area->get_overlapping_bodies().size(), 1);
	EXPECT_TRUE(area->overlaps_body(body));

	// Leaving the tree reports at once; the server's later removals are silent.
	root()->remove_child(body);
	EXPECT_EQ(take(), std::vector<std::string>({ "Zone:body_exited:Mover", "Zone:body_shape_exited:Mover:0:0", "Zone:body_shape_exited:Mover:1:0" }));
	steps(3);
	EXPECT_TRUE(take().empty());
	EXPECT_TRUE(area->get_overlapping_bodies().empty());
	root()->add_child(body);
	steps(3);
	take();

	body->set_position(Vector2(500, 0));
	steps(3);
	EXPECT_EQ(take(), std::vector<std::string>({ "Zone:body_shape_exited:Mover:0:0", "Zone:body_exited:Mover", "Zone:body_shape_exited:Mover:1:0" }));

	// Monitoring off while a body overlaps: its shapes, then the body.
	body->set_position(Vector2(0, 0));
	steps(3);
	take();
	area->set_monitoring(false);
	EXPECT_EQ(take(), std::vector<std::string>({ "Zone:body_shape_exited:Mover:0:0", "Zone:body_shape_exited:Mover:1:0", "Zone:body_exited:Mover" }));
	EXPECT_REPORT(area->get_overlapping_bodies(), "Condition ' !monitoring ' is true. returned: Array()");
}

TEST_F(PhysicsBodies2DTest, AreasReportServerBodiesOfNoNodeByShapeOnly) {
	Area2D *area = named<Area2D>(root(), "Zone");
	add_rect(area, Vector2(50, 50));
	tracer->watch(area, "body");
	// A body made on the server by a script, carrying a plain object's id.
	const RID shape = physics->rectangle_shape_create();
	physics->shape_set_data(shape, Vector2(5, 5));
	const RID body = physics->body_create();
	physics->body_add_shape(body, shape, Transform2D());
	physics->body_attach_object_instance_id(body, tracer->get_instance_id());
	physics->body_set_space(body, area->get_world_2d()->get_space());
	physics->body_set_mode(body, Physics2DServer::BODY_MODE_KINEMATIC);
	steps(3);
	EXPECT_EQ(take(), std::vector<std::string>({ "Zone:body_shape_entered:null:0:0" }));
	physics->body_set_state(body, Physics2DServer::BODY_STATE_TRANSFORM, Transform2D(0, Vector2(500, 0)));
	steps(3);
	EXPECT_EQ(take(), std::vector<std::string>({ "Zone:body_shape_exited:object:0:0" }));
	physics->free(body);
	physics->free(shape);
}

TEST_F(PhysicsBodies2DTest, AnAreaFreedOrSwitchedInsideItsReport) {
	Area2D *area = named<Area2D>(root(), "Zone");
	add_rect(area, Vector2(50, 50));
	KinematicBody2D *body = named<KinematicBody2D>(root(), "Mover", Vector2(500, 0));
	add_rect(body, Vector2(5, 5));
	add_rect(body, Vector2(5, 5), Vector2(12, 0));
	tracer->watch(area, "body");
	tracer->free_on = "body_entered";
	tracer->to_free = area;
	const ObjectID id = area->get_instance_id();
	body->set_position(Vector2());
	// Freed inside its own report, the area leaves the tree at once, telling
	// what it had recorded as gone as any area leaving the tree does: the
	// body it had just told of, not the shape it had not recorded yet.
	EXPECT_NO_REPORT(steps(4));
	EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
	EXPECT_EQ(take(), std::vector<std::string>({ "Zone:body_entered:Mover", "Zone:body_exited:Mover" }));
}

// An area's or a rigid body's contact handler that frees the emitter, the
// other body or their parent, as a game meets it: the scene is built again
// after each free, so the handler frees anew round after round, with the
// steps going on. Each round's free is done at once, no report comes, the
// freed emitter tells nothing more, and a body far off keeps falling true.
TEST_F(PhysicsBodies2DTest, ContactHandlersFreeingTheEmitterTheOtherOrTheParentRoundAfterRound) {
	StaticBody2D *far_floor = named<StaticBody2D>(root(), "FarFloor", Vector2(2000, 10));
	add_rect(far_floor, Vector2(60, 10));
	ContactFreeScene scene;
	scene.make_witness = [this]() -> Node * {
		RigidBody2D *witness = named<RigidBody2D>(root(), "Witness", Vector2(2000, -6));
		add_rect(witness, Vector2(5, 5));
		return witness;
	};
	scene.expect_witness_at_rest = [](Node *p_witness) {
		EXPECT_NEAR(static_cast<RigidBody2D *>(p_witness)->get_global_transform().get_origin().y, -5, 1.0);
	};
	scene.make_parent = [this]() -> Node * { return named<Node2D>(root(), "Parent"); };
	scene.make_pair = [this](ContactFreeScene::Emitter p_emitter, Node *p_parent, Node *&r_emitter, Node *&r_other) {
		Node2D *parent = static_cast<Node2D *>(p_parent);
		Node2D *other = nullptr;
		if (p_emitter == ContactFreeScene::RIGID_ON_FLOOR) {
			other = named<StaticBody2D>(parent, "Other");
			add_rect(other, Vector2(60, 5));
			RigidBody2D *body = named<RigidBody2D>(parent, "Emitter", Vector2(0, -11));
			add_rect(body, Vector2(5, 5));
			body->set_linear_velocity(Vector2(0, 200));
			body->set_contact_monitor(true);
			body->set_max_contacts_reported(4);
			r_emitter = body;
		} else {
			Area2D *area = named<Area2D>(parent, "Emitter");
			add_rect(area, Vector2(50, 50));
			if (p_emitter == ContactFreeScene::AREA_WITH_AREA) {
				other = named<Area2D>(parent, "Other");
			} else {
				other = named<KinematicBody2D>(parent, "Other");
			}
			add_rect(other, Vector2(5, 5));
			r_emitter = area;
		}
		r_other = other;
	};
	scene.send_away = [](Node *p_other) { static_cast<Node2D *>(p_other)->set_position(Vector2(0, 5000)); };
	scene.step = [this]() { step(); };
	run_contact_free_rounds(scene);
	memdelete(far_floor);
}

// Monitoring switched off by plain engine code (no handler on the stack)
// while two bodies of two shapes each overlap: an exit handler that frees
// the area, one of the bodies or their parent ends or thins the rest of the
// report, with no report and no word from a freed area.
TEST_F(PhysicsBodies2DTest, MonitoringSwitchedOffWhileAnExitHandlerFreesTheAreaTheBodyOrTheParent) {
	ContactFreeHook::register_once();
	enum Victim { EMITTER, OTHER, PARENT };
	const char *const VICTIM_NAMES[] = { "area", "body", "parent" };
	for (const char *signal : { "body_exited", "body_shape_exited" }) {
		for (int v = 0; v < 3; v++) {
			SCOPED_TRACE(std::string(signal) + ", frees the " + VICTIM_NAMES[v]);
			Node2D *parent = named<Node2D>(root(), "Parent");
			Area2D *area = named<Area2D>(parent, "Zone");
			add_rect(area, Vector2(50, 50));
			KinematicBody2D *bodies[2];
			for (int b = 0; b < 2; b++) {
				bodies[b] = named<KinematicBody2D>(parent, b ? "Second" : "First", Vector2(500, 0));
				add_rect(bodies[b], Vector2(5, 5));
				add_rect(bodies[b], Vector2(5, 5), Vector2(12, 0));
			}
			steps(2);
			for (KinematicBody2D *body : bodies) {
				body->set_position(Vector2());
			}
			steps(3);
			ASSERT_EQ(area->get_overlapping_bodies().size(), 2);
			ContactFreeHook *hook = memnew(ContactFreeHook);
			Node *victims[] = { area, bodies[0], parent };
			hook->victim = victims[v];
			hook->victim_holds_emitter = v != OTHER;
			area->connect(signal, hook, strstr(signal, "shape") ? "on_shape" : "on_object");
			const ObjectID parent_id = parent->get_instance_id();
			EXPECT_NO_REPORT(area->set_monitoring(false));
			EXPECT_EQ(hook->frees, 1);
			EXPECT_EQ(hook->freed_at_once, 1);
			EXPECT_EQ(hook->heard_after_free, 0);
			EXPECT_NO_REPORT(steps(2));
			if (ObjectDB::get_instance(parent_id)) {
				memdelete(parent);
			}
			memdelete(hook);
			step();
		}
	}
}

// An area's priority is kept as an integer, truncated toward zero: one past
// the integers stops at their ends, in the node as in the server, and one
// that is no number is refused by both (it read as the lowest integer).
TEST_F(PhysicsBodies2DTest, AreaPrioritiesTruncateSaturateAndRefuseNaN) {
	struct Case {
		real_t given;
		int64_t kept;
		std::vector<std::string> reports;
	};
	const std::string refused = "Condition ' !std::isfinite(p_priority) ' is true.";
	const Case cases[] = {
		{ 2.7, 2, {} },
		{ -1.5, -1, {} },
		{ 1e20, 2147483647, {} },
		{ -1e20, -2147483647 - 1, {} },
		{ NAN, 3, { refused } },
		{ INFINITY, 3, { refused } },
	};
	Area2D *area = add<Area2D>(root());
	for (const Case &c : cases) {
		SCOPED_TRACE(c.given);
		area->set_priority(3);
		EXPECT_REPORTS(area->set_priority(c.given), c.reports);
		EXPECT_EQ(area->get_priority(), real_t(c.kept));
		EXPECT_EQ(int64_t(physics->area_get_param(area->get_rid(), Physics2DServer::AREA_PARAM_PRIORITY)), c.kept);
	}
	EXPECT_REPORT(physics->area_set_param(area->get_rid(), Physics2DServer::AREA_PARAM_PRIORITY, NAN), "Condition ' !_area_param_finite(p_param, p_value) ' is true.");
	EXPECT_EQ(int64_t(physics->area_get_param(area->get_rid(), Physics2DServer::AREA_PARAM_PRIORITY)), 3);
}

TEST_F(PhysicsBodies2DTest, AreasOverrideGravity) {
	Area2D *area = add<Area2D>(root());
	add_rect(area, Vector2(100, 100));
	area->set_space_override_mode(Area2D::SPACE_OVERRIDE_REPLACE);
	area->set_gravity_vector(Vector2(1, 0));
	area->set_gravity(50);
	area->set_linear_damp(0);
	area->set_priority(2.7);
	EXPECT_EQ(area->get_priority(), 2);
	RigidBody2D *ball = add<RigidBody2D>(root());
	add_circle(ball, 5);
	// Once the area holds the ball, only its own gravity pulls.
	steps(5);
	const Vector2 before = ball->get_linear_velocity();
	steps(30);
	EXPECT_NEAR(ball->get_linear_velocity().x - before.x, 50 * 30 / 60.0, 1);
	EXPECT_FLOAT_EQ(ball->get_linear_velocity().y, before.y);
}

class SlideTest : public PhysicsBodies2DTest {
protected:
	KinematicBody2D *body = nullptr;

	void SetUp() override {
		PhysicsBodies2DTest::SetUp();
		body = named<KinematicBody2D>(root(), "Player");
		add_rect(body, Vector2(10, 10));
	}
	StaticBody2D *wall(const Vector2 &p_center, const Vector2 &p_extents, real_t p_rotation = 0) {
		StaticBody2D *w = add<StaticBody2D>(root(), p_center);
		w->set_rotation(p_rotation);
		add_rect(w, p_extents);
		return w;
	}
	Vector2 slide(const Vector2 &p_velocity, bool p_stop_on_slope = false, int p_frames = 1) {
		Vector2 v;
		for (int i = 0; i < p_frames; i++) {
			step();
			in_physics_frame([&] { v = body->move_and_slide(p_velocity, Vector2(0, -1), p_stop_on_slope); });
		}
		return v;
	}
};

// A sweep whose start, motion or margin is no finite number is refused by the
// server: the body stays where it was, where it was moved to NaN and stayed
// there, and no contact is told.
TEST_F(SlideTest, MotionsThatAreNoNumberAreRefusedAndMoveNothing) {
	struct Case {
		const char *name;
		std::function<void(KinematicBody2D *)> apply;
		std::vector<std::string> reports;
	};
	const real_t nan = NAN, inf = INFINITY;
	const std::string motion = "Condition ' !_server_finite(p_motion) ' is true. returned: false";
	const std::string from = "Condition ' !_server_finite(p_from) ' is true. returned: false";
	const std::string margin = "Condition ' !_server_finite(p_margin) ' is true. returned: false";
	const std::string ray_margin = "Condition ' !_server_finite(p_margin) ' is true. returned: 0";
	Transform2D nan_origin;
	nan_origin.columns[2] = Vector2(nan, 0);
	const Case cases[] = {
		{ "collide NaN", [=](KinematicBody2D *k) { EXPECT_TRUE(k->call("move_and_collide", Vector2(nan, 0)).is_zero()); }, { motion } },
		{ "collide infinite", [=](KinematicBody2D *k) { EXPECT_TRUE(k->call("move_and_collide", Vector2(0, inf)).is_zero()); }, { motion } },
		{ "slide NaN", [=](KinematicBody2D *k) { k->move_and_slide(Vector2(nan, nan), Vector2(0, -1)); }, { motion } },
		{ "slide with snap NaN", [=](KinematicBody2D *k) { k->move_and_slide_with_snap(Vector2(0, inf), Vector2(0, 8), Vector2(0, -1)); }, { motion } },
		{ "test NaN", [=](KinematicBody2D *k) { EXPECT_FALSE(k->test_move(k->get_global_transform(), Vector2(nan, 0))); }, { motion } },
		{ "test from NaN", [=](KinematicBody2D *k) { EXPECT_FALSE(k->test_move(nan_origin, Vector2(0, 10))); }, { from } },
		{ "margin NaN", [=](KinematicBody2D *k) { k->set_safe_margin(nan); k->move_and_slide(Vector2(0, 100), Vector2(0, -1)); }, { margin, ray_margin } },
	};
	wall(Vector2(0, 110), Vector2(1000, 10));
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		body->set_safe_margin(0.08);
		body->set_global_position(Vector2(30, 80));
		steps(2);
		in_physics_frame([&] { EXPECT_REPORTS(c.apply(body), c.reports); });
		EXPECT_EQ(body->get_global_position(), Vector2(30, 80));
		EXPECT_FALSE(body->is_on_floor());
		EXPECT_EQ(body->get_slide_count(), 0);
		EXPECT_NO_REPORT(steps(2));
	}
}

TEST_F(SlideTest, FloorWallAndCeilingAreTold) {
	StaticBody2D *floor = wall(Vector2(0, 30), Vector2(1000, 10));
	body->set_position(Vector2(0, 10));
	step();
	Vector2 v = slide(Vector2(0, 100));
	EXPECT_TRUE(body->is_on_floor());
	EXPECT_FALSE(body->is_on_wall());
	EXPECT_FALSE(body->is_on_ceiling());
	EXPECT_NEAR(v.y, 0, 1e-3);
	ASSERT_EQ(body->get_slide_count(), 1);
	EXPECT_NEAR(body->get_slide_collision(0).normal.y, -1, 1e-3);
	Ref<KinematicCollision2D> col = body->call("get_slide_collision", 0);
	ASSERT_TRUE(col.is_valid());
	EXPECT_EQ(col->get_collider(), floor);
	EXPECT_EQ(col->get_collider_shape(), floor->get_child(0));
	EXPECT_EQ(col->get_local_shape(), body->get_child(0));
	EXPECT_EQ(Ref<KinematicCollision2D>(body->call("get_slide_collision", 0)), col);
	EXPECT_REPORT(EXPECT_TRUE(Ref<KinematicCollision2D>(body->call("get_slide_collision", 1)).is_null()), "Index p_bounce=1 out of size (colliders.size()=1)");

	// No floor direction: every contact is a wall.
	step();
	in_physics_frame([&] { body->move_and_slide(Vector2(0, 100)); });
	EXPECT_TRUE(body->is_on_wall());
	EXPECT_FALSE(body->is_on_floor());

	wall(Vector2(40, 0), Vector2(10, 100));
	slide(Vector2(600, 0), false, 3);
	EXPECT_TRUE(body->is_on_wall());
	EXPECT_NEAR(body->get_position().x, 20, 0.2);

	wall(Vector2(0, -30), Vector2(1000, 10));
	body->set_position(Vector2(0, -5));
	slide(Vector2(0, -600), false, 2);
	EXPECT_TRUE(body->is_on_ceiling());

	// No slides: nothing moves and the flags are cleared.
	const Vector2 before = body->get_position();
	step();
	EXPECT_EQ(body->move_and_slide(Vector2(50, 0), Vector2(0, -1), false, 0), Vector2(50, 0));
	EXPECT_EQ(body->get_position(), before);
	EXPECT_FALSE(body->is_on_ceiling());
	EXPECT_EQ(body->get_slide_count(), 0);
	// A negative count is refused as none.
	EXPECT_REPORT(EXPECT_EQ(body->move_and_slide(Vector2(50, 0), Vector2(0, -1), false, -3), Vector2(50, 0)), "A negative maximum of slides moves nothing.");
	EXPECT_EQ(body->get_position(), before);
}

TEST_F(SlideTest, CollisionRecordsOutliveTheirBodiesAndColliders) {
	// One made by a script knows nothing.
	Ref<KinematicCollision2D> blank = memnew(KinematicCollision2D);
	EXPECT_EQ(blank->get_position(), Vector2());
	EXPECT_EQ(blank->get_collider_id(), 0u);
	EXPECT_EQ(blank->get_collider(), nullptr);
	EXPECT_EQ(blank->get_collider_shape(), nullptr);
	EXPECT_EQ(blank->get_collider_shape_index(), 0);
	EXPECT_EQ(blank->get_collider_metadata().get_type(), Variant::NIL);
	EXPECT_REPORT(EXPECT_EQ(blank->get_local_shape(), nullptr), "Condition ' !owner ' is true. returned: __null");

	StaticBody2D *floor = wall(Vector2(0, 30), Vector2(1000, 10));
	body->set_position(Vector2(0, 0));
	step();
	// No contact: null; a contact: the body's one record, every time.
	EXPECT_TRUE(Ref<KinematicCollision2D>(body->call("move_and_collide", Vector2(5, 0))).is_null());
	EXPECT_NEAR(body->get_position().x, 5, 1e-4);
	Ref<KinematicCollision2D> first = body->call("move_and_collide", Vector2(0, 15), true, true, true);
	ASSERT_TRUE(first.is_valid());
	// Test only: the contact comes back and the body stays.
	EXPECT_NEAR(body->get_position().y, 0, 1e-4);
	EXPECT_NEAR(first->get_normal().y, -1, 1e-4);
	Ref<KinematicCollision2D> second = body->call("move_and_collide", Vector2(0, 30));
	EXPECT_EQ(second, first);
	EXPECT_NEAR(body->get_position().y, 10, 0.2);
	EXPECT_EQ(second->get_collider(), floor);
	EXPECT_EQ(second->get_local_shape(), body->get_child(0));

	// The collider freed: no object, the id stays.
	const ObjectID floor_id = floor->get_instance_id();
	memdelete(floor);
	EXPECT_EQ(second->get_collider(), nullptr);
	EXPECT_EQ(second->get_collider_shape(), nullptr);
	EXPECT_EQ(second->get_collider_id(), floor_id);
	// The body freed: the record keeps its values and reports its lost owner.
	const Vector2 normal = second->get_normal();
	memdelete(body);
	body = nullptr;
	EXPECT_EQ(second->get_normal(), normal);
	EXPECT_REPORT(EXPECT_EQ(second->get_local_shape(), nullptr), "Condition ' !owner ' is true. returned: __null");
}

TEST_F(SlideTest, AMovingFloorCarriesTheBodyAtItsCurrentVelocity) {
	StaticBody2D *belt = wall(Vector2(0, 30), Vector2(1000, 10));
	belt->set_constant_linear_velocity(Vector2(60, 0));
	body->set_position(Vector2(0, 9));
	slide(Vector2(0, 100), false, 3);
	ASSERT_TRUE(body->is_on_floor());
	EXPECT_EQ(body->get_floor_velocity(), Vector2(60, 0));
	// Each slide starts with what the floor does now, not what it did.
	belt->set_constant_linear_velocity(Vector2(-120, 0));
	const real_t x = body->get_position().x;
	slide(Vector2(0, 100));
	EXPECT_NEAR(body->get_position().x - x, -2, 0.05);
	EXPECT_EQ(body->get_floor_velocity(), Vector2(-120, 0));
}

TEST_F(SlideTest, ABodySyncedToPhysicsMovesWithTheStep) {
	body->set_position(Vector2(10, 0));
	body->set_sync_to_physics(true);
	steps(2);
	EXPECT_EQ(body->get_position(), Vector2(10, 0));
	// A place set on the node is where the server moves the body next.
	body->set_position(Vector2(50, 0));
	EXPECT_EQ(body->get_position(), Vector2(10, 0));
	steps(2);
	EXPECT_EQ(body->get_position(), Vector2(50, 0));
	// Sweeps are reported, one report a sweep, and still made.
	in_physics_frame([&] {
		EXPECT_REPORT(body->move_and_slide(Vector2(60, 0)), "Functions move_and_slide and move_and_collide do not work together with 'sync to physics' option. Please read the documentation.");
	});
	body->set_sync_to_physics(false);
	body->set_position(Vector2(-30, 0));
	EXPECT_EQ(body->get_position(), Vector2(-30, 0));
}

TEST_F(SlideTest, ARayShapeInTheGroundIsSeparatedBySlides) {
	wall(Vector2(0, 30), Vector2(1000, 10));
	KinematicBody2D *walker = named<KinematicBody2D>(root(), "Walker", Vector2(200, 0));
	Ref<RayShape2D> leg = memnew(RayShape2D);
	leg->set_length(25); // 5 into the ground, whose top is at 20
	CollisionShape2D *cs = memnew(CollisionShape2D);
	cs->set_shape(leg);
	walker->add_child(cs);
	step();
	Vector2 v;
	in_physics_frame([&] { v = walker->move_and_slide(Vector2(60, 0), Vector2(0, -1)); });
	EXPECT_EQ(v, Vector2(60, 0));
	EXPECT_TRUE(walker->is_on_floor());
	EXPECT_NEAR(walker->get_position().x, 201, 1e-3);
	// The server recovers most of the depth in one separation.
	EXPECT_LT(walker->get_position().y, -4);
	EXPECT_GT(walker->get_position().y, -5.1);
	ASSERT_EQ(walker->get_slide_count(), 1);
	// The separation moved the body, not the sweep.
	EXPECT_EQ(walker->get_slide_collision(0).travel, Vector2());
	EXPECT_EQ(walker->get_slide_collision(0).remainder, Vector2());
	EXPECT_NEAR(walker->get_slide_collision(0).normal.y, -1, 1e-3);
	// Slide after slide, pressed down, the tip stands on the ground.
	for (int i = 0; i < 10; i++) {
		step();
		in_physics_frame([&] { walker->move_and_slide(Vector2(60, 60), Vector2(0, -1)); });
	}
	// Pressed by 1 a frame, the recovery holds the tip within a quarter unit.
	EXPECT_NEAR(walker->get_position().y, -5, 0.25);
	EXPECT_TRUE(walker->is_on_floor());
}

TEST_F(SlideTest, StopOnSlopeHoldsOnThirtyDegrees) {
	const real_t angle = Math_PI / 6;
	wall(Vector2(0, 100), Vector2(1000, 50), -angle);
	body->set_position(Vector2(0, 30));
	for (bool stop : { true, false }) {
		SCOPED_TRACE(stop);
		body->set_position(Vector2(0, 30));
		for (int i = 0; i < 30; i++) {
			step();
			in_physics_frame([&] { body->move_and_slide(Vector2(0, 200), Vector2(0, -1), stop); });
		}
		const Vector2 rest = body->get_position();
		for (int i = 0; i < 30; i++) {
			step();
			in_physics_frame([&] { body->move_and_slide(Vector2(0, 200), Vector2(0, -1), stop); });
		}
		EXPECT_TRUE(body->is_on_floor());
		if (stop) {
			EXPECT_NEAR(body->get_position().x, rest.x, 0.5);
		} else {
			EXPECT_GT(std::abs(body->get_position().x - rest.x), 5);
		}
	}
}

TEST_F(SlideTest, SnapKeepsTheBodyOnADescendingSlope) {
	const real_t angle = Math_PI / 8;
	wall(Vector2(0, 100), Vector2(1000, 50), angle); // goes down to the right
	for (bool snap : { true, false }) {
		SCOPED_TRACE(snap);
		body->set_position(Vector2(-100, 0));
		for (int i = 0; i < 60; i++) {
			step();
			in_physics_frame([&] { body->move_and_slide_with_snap(Vector2(0, 300), Vector2(0, 20), Vector2(0, -1), true); });
		}
		ASSERT_TRUE(body->is_on_floor());
		int airborne = 0;
		for (int i = 0; i < 30; i++) {
			step();
			in_physics_frame([&] { body->move_and_slide_with_snap(Vector2(400, 20), snap ? Vector2(0, 20) : Vector2(), Vector2(0, -1), true); });
			airborne += !body->is_on_floor();
		}
		if (snap) {
			EXPECT_EQ(airborne, 0);
		} else {
			EXPECT_GT(airborne, 0);
		}
	}
}

TEST_F(SlideTest, OneWayPlatformsPassBodiesFromBelow) {
	StaticBody2D *platform = wall(Vector2(0, 0), Vector2(100, 5));
	CollisionShape2D *cs = Object::cast_to<CollisionShape2D>(platform->get_child(0));
	cs->set_one_way_collision(true);
	body->set_position(Vector2(0, 40));
	slide(Vector2(0, -600), false, 10);
	EXPECT_LT(body->get_position().y, -20);
	slide(Vector2(0, 600), false, 20);
	EXPECT_TRUE(body->is_on_floor());
	EXPECT_NEAR(body->get_position().y, -15, 0.5);
}

TEST_F(PhysicsBodies2DTest, RayCastsHitMissAndExclude) {
	StaticBody2D *target = named<StaticBody2D>(root(), "Target", Vector2(0, 100));
	add_rect(target, Vector2(50, 10));
	StaticBody2D *holder = named<StaticBody2D>(root(), "Holder");
	add_rect(holder, Vector2(5, 5));
	RayCast2D *ray = add<RayCast2D>(holder);
	ray->set_cast_to(Vector2(0, 200));
	step();
	EXPECT_FALSE(ray->is_colliding()); // Not enabled: no query.

	ray->force_raycast_update();
	ASSERT_TRUE(ray->is_colliding());
	EXPECT_EQ(ray->get_collider(), target);
	EXPECT_NEAR(ray->get_collision_point().y, 90, 1e-3);
	EXPECT_NEAR(ray->get_collision_normal().y, -1, 1e-3);

	// The parent comes in once it is no longer excluded: it starts inside it.
	ray->set_exclude_parent_body(false);
	ray->force_raycast_update();
	EXPECT_EQ(ray->get_collider(), holder);
	ray->set_exclude_parent_body(true);
	ray->force_raycast_update();
	EXPECT_EQ(ray->get_collider(), target);

	struct Case {
		const char *name;
		Vector2 cast_to;
		uint32_t mask;
		bool hit;
	};
	const Case cases[] = {
		{ "short", Vector2(0, 50), 1, false },
		{ "sideways", Vector2(200, 0), 1, false },
		{ "other layer", Vector2(0, 200), 2, false },
		{ "down", Vector2(0, 200), 1, true },
	};
	ray->set_enabled(true);
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ray->set_cast_to(c.cast_to);
		ray->set_collision_mask(c.mask);
		step();
		EXPECT_EQ(ray->is_colliding(), c.hit);
		EXPECT_EQ(ray->get_collider() != nullptr, c.hit);
		// A miss keeps the last point.
		EXPECT_NEAR(ray->get_collision_point().y, 90, 1e-3);
	}
	ray->add_exception(target);
	step();
	EXPECT_FALSE(ray->is_colliding());
	ray->clear_exceptions();
	step();
	EXPECT_EQ(ray->get_collider(), holder);
	EXPECT_REPORT(ray->add_exception(nullptr), "Parameter ' p_object ' is null.");
	ray->set_enabled(false);
	EXPECT_FALSE(ray->is_colliding());
	EXPECT_EQ(ray->get_collider(), holder);
}

TEST_F(PhysicsBodies2DTest, RayCastsPickBodiesOrAreasAndForgetFreedHits) {
	StaticBody2D *wall_body = named<StaticBody2D>(root(), "Wall", Vector2(0, 100));
	add_rect(wall_body, Vector2(50, 10));
	Area2D *zone = named<Area2D>(root(), "Zone", Vector2(0, 50));
	add_rect(zone, Vector2(50, 10));
	RayCast2D *ray = add<RayCast2D>(root());
	ray->set_cast_to(Vector2(0, 200));
	ray->set_enabled(true);

	struct Case {
		bool bodies, areas;
		Object *hit;
	};
	const Case cases[] = {
		{ true, false, wall_body },
		{ false, true, zone },
		{ true, true, zone },
		{ false, false, nullptr },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::to_string(c.bodies) + std::to_string(c.areas));
		ray->set_collide_with_bodies(c.bodies);
		ray->set_collide_with_areas(c.areas);
		step();
		EXPECT_EQ(ray->get_collider(), c.hit);
	}

	// The hit object freed: no collider, still colliding until the next query.
	ray->set_collide_with_bodies(true);
	ray->set_collide_with_areas(false);
	step();
	ASSERT_EQ(ray->get_collider(), wall_body);
	memdelete(wall_body);
	EXPECT_TRUE(ray->is_colliding());
	EXPECT_EQ(ray->get_collider(), nullptr);
	step();
	EXPECT_FALSE(ray->is_colliding());

	// No length: the ray still reaches a hundredth down.
	StaticBody2D *under = named<StaticBody2D>(root(), "Under", Vector2(0, 5.005));
	add_rect(under, Vector2(50, 5));
	ray->set_cast_to(Vector2());
	step();
	EXPECT_EQ(ray->get_collider(), under);
}

TEST_F(PhysicsBodies2DTest, ARayMovedToAnotherParentExcludesBothUntilCleared) {
	StaticBody2D *top = named<StaticBody2D>(root(), "Top", Vector2(0, -100));
	add_rect(top, Vector2(50, 10));
	StaticBody2D *first = named<StaticBody2D>(root(), "First", Vector2(0, 0));
	add_rect(first, Vector2(5, 5));
	StaticBody2D *second = named<StaticBody2D>(root(), "Second", Vector2(0, 100));
	add_rect(second, Vector2(5, 5));
	RayCast2D *ray = add<RayCast2D>(first);
	ray->set_enabled(true);
	// Up from the second holder, through the first, to the top.
	ray->set_cast_to(Vector2(0, -300));
	first->remove_child(ray);
	second->add_child(ray);
	step();
	EXPECT_EQ(ray->get_collider(), top);
	// Cleared, both parents count again: the ray starts inside its own.
	ray->clear_exceptions();
	step();
	EXPECT_EQ(ray->get_collider(), second);
	// The switch brings back only the present parent.
	ray->set_exclude_parent_body(false);
	ray->set_exclude_parent_body(true);
	step();
	EXPECT_EQ(ray->get_collider(), first);
}

TEST_F(PhysicsBodies2DTest, APinnedPendulumSwingsWithItsPeriod) {
	named<StaticBody2D>(root(), "Anchor");
	RigidBody2D *bob = named<RigidBody2D>(root(), "Bob", Vector2(100, 0));
	add_circle(bob, 4);
	PinJoint2D *pin = named<PinJoint2D>(root(), "Pin");
	pin->set_node_a(NodePath("../Anchor"));
	pin->set_node_b(NodePath("../Bob"));
	// The pendulum of length 100 starts level: a full swing from side to side.
	const double g = 98;
	const double period = 2 * Math_PI * std::sqrt(100 / g);
	int crossings = 0;
	double first = -1, last = -1;
	double prev_x = bob->get_position().x;
	const double dt = 1.0 / 60;
	for (int i = 1; i < 60 * 20; i++) {
		step(dt);
		const double x = bob->get_position().x;
		if ((prev_x > 0) != (x > 0)) {
			const double t = (i - 1 + prev_x / (prev_x - x)) * dt;
			if (first < 0) {
				first = t;
			}
			last = t;
			crossings++;
		}
		prev_x = x;
		EXPECT_NEAR(bob->get_position().length(), 100, 3) << i;
	}
	ASSERT_GE(crossings, 4);
	// A large swing runs longer than the small-angle period: within its 18 %.
	const double measured = 2 * (last - first) / (crossings - 1);
	EXPECT_GT(measured, period);
	EXPECT_LT(measured, period * 1.25);
}

// Shows a joint node's server joint to the tests.
// Joint settings that are no finite number, given to a live joint or to one
// still to be built, are refused by the server: the bodies it holds are never
// stopped for running away, and the one it holds keeps resting.
TEST_F(PhysicsBodies2DTest, JointSettingsThatAreNoNumberAreRefused) {
	enum Kind {
		PIN,
		GROOVE,
		SPRING,
	};
	struct Case {
		const char *name;
		Kind kind;
		std::function<void(Joint2D *)> apply;
		const char *report;
	};
	const real_t nan = NAN, inf = INFINITY;
	const char *value = "Condition ' !_server_finite(p_value) ' is true.";
	const Case cases[] = {
		{ "bias NaN", PIN, [=](Joint2D *j) { j->set_bias(nan); }, value },
		{ "softness NaN", PIN, [=](Joint2D *j) { static_cast<PinJoint2D *>(j)->set_softness(nan); }, value },
		{ "softness infinite", PIN, [=](Joint2D *j) { static_cast<PinJoint2D *>(j)->set_softness(inf); }, value },
		{ "pin at NaN", PIN, [=](Joint2D *j) { j->set_position(Vector2(nan, 0)); }, "Condition ' !_server_finite(p_anchor) ' is true. returned: RID()" },
		{ "groove length NaN", GROOVE, [=](Joint2D *j) { static_cast<GrooveJoint2D *>(j)->set_length(nan); }, "Condition ' !_server_finite(p_a_groove2) ' is true. returned: RID()" },
		{ "groove offset infinite", GROOVE, [=](Joint2D *j) { static_cast<GrooveJoint2D *>(j)->set_initial_offset(inf); }, "Condition ' !_server_finite(p_b_anchor) ' is true. returned: RID()" },
		{ "spring length NaN", SPRING, [=](Joint2D *j) { static_cast<DampedSpringJoint2D *>(j)->set_length(nan); }, "Condition ' !_server_finite(p_anchor_b) ' is true. returned: RID()" },
		{ "spring rest length NaN", SPRING, [=](Joint2D *j) { static_cast<DampedSpringJoint2D *>(j)->set_rest_length(nan); }, value },
		{ "spring stiffness NaN", SPRING, [=](Joint2D *j) { static_cast<DampedSpringJoint2D *>(j)->set_stiffness(nan); }, value },
		{ "spring damping infinite", SPRING, [=](Joint2D *j) { static_cast<DampedSpringJoint2D *>(j)->set_damping(inf); }, value },
	};
	floor_at(100);
	RigidBody2D *under = add<RigidBody2D>(root(), Vector2(0, 90));
	add_rect(under, Vector2(10, 10));
	StaticBody2D *anchor = add<StaticBody2D>(root(), Vector2(0, 20));
	for (const Case &c : cases) {
		for (bool live : { false, true }) {
			SCOPED_TRACE(std::string(c.name) + (live ? " on a live joint" : " before the joint is built"));
			RigidBody2D *body = add<RigidBody2D>(root(), Vector2(0, 69));
			add_rect(body, Vector2(10, 10));
			for (RigidBody2D *b : { under, body }) {
				b->set_can_sleep(false);
			}
			steps(30);
			const real_t rest = under->get_position().y;
			Joint2D *joint = c.kind == PIN ? static_cast<Joint2D *>(memnew(PinJoint2D)) : c.kind == GROOVE ? static_cast<Joint2D *>(memnew(GrooveJoint2D)) : static_cast<Joint2D *>(memnew(DampedSpringJoint2D));
			joint->set_position(Vector2(0, 20));
			root()->add_child(joint);
			ReportCapture capture;
			if (!live) {
				c.apply(joint);
			}
			joint->set_node_a(joint->get_path_to(anchor));
			joint->set_node_b(joint->get_path_to(body));
			if (live) {
				c.apply(joint);
			}
			steps(30);
			// A moved pin or a groove or spring given a new length is built
			// again only when told: the live cases of those refuse nothing.
			const bool rebuilt_only = live && (c.kind == GROOVE || (c.kind == SPRING && String(c.report) != value) || String(c.name) == "pin at NaN");
			EXPECT_EQ(capture.messages(), rebuilt_only ? std::vector<std::string>{} : std::vector<std::string>{ c.report });
			EXPECT_NEAR(under->get_position().y, rest, 0.5);
			memdelete(joint);
			memdelete(body);
		}
	}
}

class SpringProbe : public DampedSpringJoint2D {
public:
	using Joint2D::get_joint;
};

TEST_F(PhysicsBodies2DTest, SpringJointsChangeInPlaceAndRebuildOnlyWhenTold) {
	named<StaticBody2D>(root(), "Anchor");
	RigidBody2D *bob = named<RigidBody2D>(root(), "Bob", Vector2(0, 80));
	add_circle(bob, 4);
	SpringProbe *spring = memnew(SpringProbe);
	spring->set_name("Spring");
	spring->set_length(80);
	root()->add_child(spring);
	// Empty paths name the node itself, no body: no joint.
	EXPECT_FALSE(spring->get_joint().is_valid());
	spring->set_node_a(NodePath("../Anchor"));
	spring->set_node_b(NodePath("../Bob"));
	const RID built = spring->get_joint();
	ASSERT_TRUE(built.is_valid());
	EXPECT_EQ(physics->joint_get_type(built), Physics2DServer::JOINT_DAMPED_SPRING);
	auto param = [&](Physics2DServer::DampedStringParam p_param) { return physics->damped_string_joint_get_param(spring->get_joint(), p_param); };
	// A rest length of 0 rests at the length.
	EXPECT_FLOAT_EQ(param(Physics2DServer::DAMPED_STRING_REST_LENGTH), 80);

	struct Change {
		std::function<void()> apply;
		bool rebuilt;
		Physics2DServer::DampedStringParam param;
		real_t value;
	};
	const Change changes[] = {
		{ [&] { spring->set_stiffness(7); }, false, Physics2DServer::DAMPED_STRING_STIFFNESS, 7 },
		{ [&] { spring->set_damping(0.5); }, false, Physics2DServer::DAMPED_STRING_DAMPING, 0.5 },
		{ [&] { spring->set_rest_length(30); }, false, Physics2DServer::DAMPED_STRING_REST_LENGTH, 30 },
		// The length waits for the next build; 0 means the length again.
		{ [&] { spring->set_length(120); }, false, Physics2DServer::DAMPED_STRING_REST_LENGTH, 30 },
		{ [&] { spring->set_rest_length(0); }, false, Physics2DServer::DAMPED_STRING_REST_LENGTH, 120 },
		{ [&] { spring->set_node_a(NodePath("../Anchor")); }, false, Physics2DServer::DAMPED_STRING_STIFFNESS, 7 },
		{ [&] { spring->set_exclude_nodes_from_collision(false); }, true, Physics2DServer::DAMPED_STRING_STIFFNESS, 7 },
	};
	RID current = built;
	for (size_t i = 0; i < sizeof(changes) / sizeof(changes[0]); i++) {
		SCOPED_TRACE(i);
		changes[i].apply();
		ASSERT_TRUE(spring->get_joint().is_valid());
		EXPECT_EQ(spring->get_joint() != current, changes[i].rebuilt);
		current = spring->get_joint();
		EXPECT_FLOAT_EQ(param(changes[i].param), changes[i].value);
	}

	// Out of the tree: no joint; back in, none until a setter builds it.
	root()->remove_child(spring);
	EXPECT_FALSE(spring->get_joint().is_valid());
	root()->add_child(spring);
	EXPECT_FALSE(spring->get_joint().is_valid());
	spring->set_exclude_nodes_from_collision(true);
	EXPECT_TRUE(spring->get_joint().is_valid());
}

TEST_F(PhysicsBodies2DTest, JointsTearDownWithoutStaleBodies) {
	RigidBody2D *a = named<RigidBody2D>(root(), "A");
	add_circle(a, 4);
	RigidBody2D *b = named<RigidBody2D>(root(), "B", Vector2(20, 0));
	add_circle(b, 4);
	GrooveJoint2D *groove = named<GrooveJoint2D>(root(), "Groove");
	groove->set_node_a(NodePath("../A"));
	groove->set_node_b(NodePath("../B"));
	List<RID> exceptions;
	physics->body_get_collision_exceptions(a->get_rid(), &exceptions);
	EXPECT_EQ(exceptions.size(), 1);

	// Toggling the switch rebuilds; switching it off removes both exceptions.
	groove->set_exclude_nodes_from_collision(false);
	exceptions.clear();
	physics->body_get_collision_exceptions(a->get_rid(), &exceptions);
	physics->body_get_collision_exceptions(b->get_rid(), &exceptions);
	EXPECT_EQ(exceptions.size(), 0);
	groove->set_exclude_nodes_from_collision(true);

	// A body freed under the joint: the joint goes first, nothing is reported.
	EXPECT_NO_REPORT({
		memdelete(b);
		steps(2);
		root()->remove_child(groove);
	});
	exceptions.clear();
	physics->body_get_collision_exceptions(a->get_rid(), &exceptions);
	EXPECT_EQ(exceptions.size(), 0);
	memdelete(groove);

	// An area is no body: no joint, no report.
	Area2D *area = named<Area2D>(root(), "Zone");
	(void)area;
	DampedSpringJoint2D *spring = named<DampedSpringJoint2D>(root(), "Spring");
	EXPECT_NO_REPORT({
		spring->set_node_a(NodePath("../A"));
		spring->set_node_b(NodePath("../Zone"));
	});
}

// A pyramid of rigid boxes with contact monitoring dropped on a floor through
// an area, run for two seconds: the final transforms, velocities and every
// signal line in order, hashed. The scene is freed again afterwards.
class PhysicsDeterminismTest : public PhysicsBodies2DTest {
public:
	uint64_t run_pyramid_and_hash() {
		Node2D *scene = named<Node2D>(root(), "Scene");
		StaticBody2D *floor = named<StaticBody2D>(scene, "Floor", Vector2(0, 210));
		add_rect(floor, Vector2(300, 10));
		Area2D *zone = named<Area2D>(scene, "Zone", Vector2(0, 60));
		add_rect(zone, Vector2(200, 20));
		tracer->watch(zone, "body");
		std::vector<RigidBody2D *> boxes;
		const int rows = 6;
		for (int row = 0; row < rows; row++) {
			for (int i = 0; i < rows - row; i++) {
				const String name = "B" + itos(row) + "_" + itos(i);
				RigidBody2D *box = named<RigidBody2D>(scene, utf8(name).c_str(), Vector2((i - (rows - row) * 0.5f) * 21, 189 - row * 20.5f - 100));
				add_rect(box, Vector2(10, 10));
				box->set_contact_monitor(true);
				box->set_max_contacts_reported(4);
				tracer->watch(box, "body");
				boxes.push_back(box);
			}
		}
		trace().clear();
		steps(120);
		uint64_t hash = 1469598103934665603ull;
		auto mix = [&hash](const void *p_data, size_t p_size) {
			const unsigned char *bytes = static_cast<const unsigned char *>(p_data);
			for (size_t i = 0; i < p_size; i++) {
				hash = (hash ^ bytes[i]) * 1099511628211ull;
			}
		};
		for (RigidBody2D *b : boxes) {
			const Transform2D t = b->get_global_transform();
			const Vector2 v = b->get_linear_velocity();
			const real_t w = b->get_angular_velocity();
			mix(&t, sizeof(t));
			mix(&v, sizeof(v));
			mix(&w, sizeof(w));
		}
		for (const std::string &line : trace()) {
			mix(line.data(), line.size());
			mix("\n", 1);
		}
		signal_lines = trace().size();
		trace().clear();
		root()->remove_child(scene);
		memdelete(scene);
		steps(1);
		return hash;
	}
	size_t signal_lines = 0;
};

TEST_F(PhysicsDeterminismTest, ASceneOfNodesEndsAndSignalsAlikeInEveryRunAndProcess) {
	const uint64_t first = run_pyramid_and_hash();
	// Boxes landing on boxes, and each one passing the zone.
	EXPECT_GT(signal_lines, 40u);
	std::vector<std::unique_ptr<char[]>> junk;
	for (int i = 0; i < 100; i++) {
		junk.emplace_back(new char[24 + i * 40]);
	}
	EXPECT_EQ(run_pyramid_and_hash(), first);

	// And in another process, whose heap has another history.
	int fds[2];
	ASSERT_EQ(pipe(fds), 0);
	const pid_t child = fork();
	ASSERT_GE(child, 0);
	if (child == 0) {
		close(fds[0]);
		for (int i = 0; i < 300; i++) {
			junk.emplace_back(new char[16 + (i * 7919) % 700]);
		}
		const uint64_t hash = run_pyramid_and_hash();
		const ssize_t written = write(fds[1], &hash, sizeof(hash));
		_exit(written == ssize_t(sizeof(hash)) ? 0 : 1);
	}
	close(fds[1]);
	uint64_t from_child = 0;
	const ssize_t got = read(fds[0], &from_child, sizeof(from_child));
	close(fds[0]);
	int status = 0;
	WITHIN_DEADLINE(waitpid(child, &status, 0));
	ASSERT_EQ(got, ssize_t(sizeof(from_child)));
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
	EXPECT_EQ(from_child, first);
}

} // namespace physics_bodies_2d_test
