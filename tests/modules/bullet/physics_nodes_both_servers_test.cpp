// The 3D physics nodes as a game uses them, each case run on the built-in
// server and on Bullet: handlers that free what the step is walking, and
// bad values that must not reach other bodies.

#include "scene/3d/physics_nodes_3d_test_util.h"

#include "core/math/finite.h"
#include "modules/bullet/bullet_physics_server.h"

#include "core/object_db.h"
#include "scene/3d/area.h"
#include "scene/3d/kinematic_body.h"
#include "scene/3d/physics_joint.h"
#include "scene/3d/rigid_body.h"
#include "scene/3d/spring_arm.h"
#include "scene/main/viewport.h"
#include "scene/resources/world.h"
#include "support/contact_free_rounds.h"
#include "support/test_os.h"

#include <cmath>
#include <cstring>
#include <functional>

using namespace tandu_test;

namespace physics_nodes_both_servers_test {

enum ServerKind {
	BUILT_IN,
	BULLET,
};

// A scene tree over the built-in server or Bullet, stepped at fixed physics
// frames in the frame loop's order.
class BothServers3DTest : public PhysicsTree3DTest, public ::testing::WithParamInterface<ServerKind> {
protected:
	PhysicsServer *make_physics_server() override {
		if (GetParam() == BULLET) {
			return memnew(BulletPhysicsServer);
		}
		return memnew(PhysicsServerSW);
	}

	static CollisionShape *add_shape(Node *p_body, const Ref<Shape> &p_shape, const Vector3 &p_offset = Vector3()) {
		CollisionShape *cs = memnew(CollisionShape);
		cs->set_shape(p_shape);
		cs->set_translation(p_offset);
		p_body->add_child(cs);
		return cs;
	}
	static Ref<BoxShape> box(const Vector3 &p_extents) {
		Ref<BoxShape> b = memnew(BoxShape);
		b->set_extents(p_extents);
		return b;
	}
	static Ref<SphereShape> sphere(real_t p_radius) {
		Ref<SphereShape> s = memnew(SphereShape);
		s->set_radius(p_radius);
		return s;
	}
	StaticBody *floor_at(real_t p_y) {
		StaticBody *floor = add<StaticBody>(root(), "Floor", Vector3(0, p_y - 0.5, 0));
		add_shape(floor, box(Vector3(50, 0.5, 50)));
		return floor;
	}
};

std::string kind_name(const ::testing::TestParamInfo<ServerKind> &p_info) {
	return p_info.param == BULLET ? "Bullet" : "BuiltIn";
}

#define BOTH_SERVERS(m_fixture) INSTANTIATE_TEST_SUITE_P(Servers, m_fixture, ::testing::Values(BUILT_IN, BULLET), kind_name)

// Runs a hook once, from whichever signal it is connected to.
class OnceHook3D : public Object {
	TDCLASS(OnceHook3D, Object);

public:
	std::function<void()> action;
	int calls = 0;

	void _fire() {
		calls++;
		if (action) {
			std::function<void()> a = action;
			action = nullptr;
			a();
		}
	}
	void on_object(Object *p_other) { _fire(); }
	void on_shape(int64_t p_id, Object *p_other, int p_other_shape, int p_self_shape) { _fire(); }
	static void _bind_methods() {
		ClassDB::bind_method("on_object", &OnceHook3D::on_object);
		ClassDB::bind_method("on_shape", &OnceHook3D::on_shape);
	}
};

// A script that defines one method and runs a hook from its first call.
// The count lives outside: the hook may free the object, and this with it.
class HookScriptInstance : public tandu_test::StubScriptInstance {
public:
	std::string method;
	std::function<void()> action;
	int *calls = nullptr;

	bool has_method(const StringName &p_method) const override { return utf8(p_method) == method; }
	Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) override {
		if (utf8(p_method) != method) {
			r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
			return Variant();
		}
		r_error.error = Variant::CallError::CALL_OK;
		(*calls)++;
		if (action) {
			std::function<void()> a = action;
			action = nullptr;
			a(); // May free this instance.
		}
		return Variant();
	}
};

TEST_P(BothServers3DTest, HandlersThatFreeObjectsLeaveTheStepGoingOn) {
	static bool registered = false;
	if (!registered) {
		ClassDB::register_class<OnceHook3D>();
		registered = true;
	}
	enum Victim {
		THE_AREA,
		THE_BODY,
		THE_BOX,
		THE_OTHER_AREA,
	};
	struct Case {
		const char *what;
		const char *signal; // On the area, or on the body when it starts with '@'.
		Victim victim;
		int calls = 1; // Of the signal or script method.
	};
	const Case cases[] = {
		{ "area freed in its body_entered", "body_entered", THE_AREA },
		{ "area freed in its body_shape_entered", "body_shape_entered", THE_AREA },
		{ "body freed in body_entered", "body_entered", THE_BODY },
		{ "body freed in body_exited", "body_exited", THE_BODY },
		{ "other area freed in area_entered", "area_entered", THE_OTHER_AREA },
		{ "area freed in its area_exited", "area_exited", THE_AREA },
		{ "body freed in its own contact signal", "@body_entered", THE_BODY },
		// The ball then falls on to the floor: a second contact.
		{ "box freed in the body's contact signal", "@body_entered", THE_BOX, 2 },
		{ "body freed in its _integrate_forces", "@_integrate_forces", THE_BODY },
		{ "box freed in the body's _integrate_forces", "@_integrate_forces", THE_BOX },
	};
	floor_at(0);
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		// The area spans y 2.5 to 5.5: the falling ball passes through it
		// onto the box.
		Area *area = add<Area>(root(), "Area", Vector3(0, 4, 0));
		add_shape(area, box(Vector3(1.5, 1.5, 1.5)));
		Area *other_area = add<Area>(root(), "OtherArea", Vector3(0, 4, 0));
		add_shape(other_area, box(Vector3(0.5, 0.5, 0.5)));
		RigidBody *box_body = add<RigidBody>(root(), "Box", Vector3(0, 0.5, 0));
		add_shape(box_body, box(Vector3(0.5, 0.5, 0.5)));
		RigidBody *body = add<RigidBody>(root(), "Body", Vector3(0, 8, 0));
		add_shape(body, sphere(0.5));
		body->set_contact_monitor(true);
		body->set_max_contacts_reported(4);
		// Far off, a second area and ball that nothing frees.
		Area *watch = add<Area>(root(), "Watch", Vector3(20, 4, 0));
		add_shape(watch, box(Vector3(1.5, 1.5, 1.5)));
		RigidBody *witness = add<RigidBody>(root(), "Witness", Vector3(20, 8, 0));
		add_shape(witness, sphere(0.5));
		OnceHook3D *watcher = memnew(OnceHook3D);
		watch->connect("body_entered", watcher, "on_object");

		Node *victims[] = { area, body, box_body, other_area };
		Node *victim = victims[c.victim];
		const ObjectID victim_id = victim->get_instance_id();
		const ObjectID area_id = area->get_instance_id();
		const ObjectID other_area_id = other_area->get_instance_id();
		const ObjectID body_id = body->get_instance_id();
		const ObjectID box_id = box_body->get_instance_id();

		OnceHook3D *hook = memnew(OnceHook3D);
		int script_calls = 0;
		hook->action = [victim]() { memdelete(victim); };
		if (String(c.signal) == "@_integrate_forces") {
			HookScriptInstance *si = memnew(HookScriptInstance);
			si->method = "_integrate_forces";
			si->calls = &script_calls;
			si->action = [victim]() { memdelete(victim); };
			body->set_script_instance(si);
		} else if (c.signal[0] == '@') {
			body->connect(c.signal + 1, hook, "on_object");
		} else if (String(c.signal) == "body_shape_entered") {
			area->connect(c.signal, hook, "on_shape");
		} else {
			area->connect(c.signal, hook, "on_object");
		}
		for (int i = 0; i < 150; i++) {
			step();
			if (i == 10 && c.victim == THE_AREA && String(c.signal) == "area_exited" && ObjectDB::get_instance(other_area_id)) {
				other_area->set_translation(Vector3(0, 40, 0));
			}
		}

		EXPECT_EQ(ObjectDB::get_instance(victim_id), nullptr);
		EXPECT_EQ(script_calls ? 1 : hook->calls, c.calls);
		EXPECT_EQ(watcher->calls, 1);
		EXPECT_TRUE(is_finite(witness->get_global_transform()));
		EXPECT_NEAR(witness->get_global_transform().origin.y, 0.5, 0.05);
		for (ObjectID id : { area_id, other_area_id, body_id, box_id }) {
			if (Object *left = ObjectDB::get_instance(id)) {
				memdelete(left);
			}
		}
		memdelete(watch);
		memdelete(witness);
		memdelete(watcher);
		memdelete(hook);
		step();
	}
}

// A box resting across two slabs, its contacts watched; one slab goes. The
// body's state names it no more from that moment: the next step's callback
// reads its contacts before any collision pass has refreshed them.
TEST_P(BothServers3DTest, ABodyFreedOrRemovedLeavesNoContactThatNamesIt) {
	struct Case {
		const char *what;
		// Frees or removes the slab; returns whether it is still to be freed.
		std::function<bool(StaticBody *)> take_away;
	};
	const Case cases[] = {
		{ "free", [](StaticBody *p_slab) { memdelete(p_slab); return false; } },
		{ "queue_free", [this](StaticBody *p_slab) {
			 p_slab->queue_delete();
			 tree->iteration(1.0 / 60);
			 return false;
		 } },
		{ "remove_child", [this](StaticBody *p_slab) { root()->remove_child(p_slab); return true; } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		StaticBody *left = add<StaticBody>(root(), "Left", Vector3(-1, -0.5, 0));
		add_shape(left, box(Vector3(1, 0.5, 1)));
		StaticBody *right = add<StaticBody>(root(), "Right", Vector3(1, -0.5, 0));
		add_shape(right, box(Vector3(1, 0.5, 1)));
		RigidBody *plank = add<RigidBody>(root(), "Plank", Vector3(0, 0.5, 0));
		add_shape(plank, box(Vector3(1.5, 0.5, 0.5)));
		plank->set_can_sleep(false);
		plank->set_contact_monitor(true);
		plank->set_max_contacts_reported(16);
		steps(10);
		const RID left_rid = left->get_rid();
		const RID right_rid = right->get_rid();
		auto contacts_with = [&](const RID &p_rid) {
			PhysicsDirectBodyState *state = physics->body_get_direct_state(plank->get_rid());
			int count = 0;
			for (int i = 0; i < state->get_contact_count(); i++) {
				count += state->get_contact_collider(i) == p_rid;
			}
			return count;
		};
		// As a game's physics frame does, between the callbacks and the step.
		in_physics_frame([&]() {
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
		});
		EXPECT_NO_REPORT(step());
		const Array colliding = plank->get_colliding_bodies();
		ASSERT_EQ(colliding.size(), 1);
		EXPECT_EQ(Object::cast_to<Node>(colliding[0]), right);
		memdelete(plank);
		memdelete(right);
		step();
	}
}

TEST_P(BothServers3DTest, MotionsThatAreNoNumberLeaveTheCharacterWhereItIs) {
	floor_at(0);
	KinematicBody *character = add<KinematicBody>(root(), "Character", Vector3(0, 2, 0));
	add_shape(character, box(Vector3(0.5, 0.5, 0.5)));
	step();
	struct Case {
		const char *what;
		std::function<Variant(KinematicBody *)> move;
	};
	const Vector3 nan_motion(NAN, 0, 0);
	const Vector3 inf_motion(0, -INFINITY, 0);
	const Case cases[] = {
		{ "move_and_collide by NaN", [&](KinematicBody *k) { return k->call("move_and_collide", nan_motion); } },
		{ "move_and_collide by -inf", [&](KinematicBody *k) { return k->call("move_and_collide", inf_motion); } },
		{ "move_and_collide by NaN, test only", [&](KinematicBody *k) { return k->call("move_and_collide", nan_motion, true, true, true); } },
		{ "move_and_slide at NaN", [&](KinematicBody *k) { return k->call("move_and_slide", nan_motion, Vector3(0, 1, 0)); } },
		{ "move_and_slide at -inf", [&](KinematicBody *k) { return k->call("move_and_slide", inf_motion, Vector3(0, 1, 0)); } },
		{ "move_and_slide_with_snap at NaN", [&](KinematicBody *k) { return k->call("move_and_slide_with_snap", nan_motion, Vector3(0, -1, 0), Vector3(0, 1, 0)); } },
		{ "test_move by NaN", [&](KinematicBody *k) { return k->call("test_move", Transform(Basis(), Vector3(0, 2, 0)), nan_motion); } },
		{ "test_move from NaN", [&](KinematicBody *k) { return k->call("test_move", Transform(Basis(), nan_motion), Vector3(0, -1, 0)); } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		character->set_global_transform(Transform(Basis(), Vector3(0, 2, 0)));
		ReportCapture capture;
		Variant result;
		in_physics_frame([&]() { result = c.move(character); });
		EXPECT_EQ(character->get_global_transform().origin, Vector3(0, 2, 0));
		// No collision is made up: null, false, or the velocity unchanged.
		if (result.get_type() == Variant::OBJECT) {
			EXPECT_EQ(Object::cast_to<Object>(result), nullptr);
		} else if (result.get_type() == Variant::BOOL) {
			EXPECT_FALSE(bool(result));
		}
		EXPECT_EQ(character->get_slide_count(), 0);
		EXPECT_FALSE(capture.reports.empty());
	}
}

TEST_P(BothServers3DTest, BodiesPushedPastEveryFiniteValueStopAndKeepTheirNeighboursFinite) {
	struct Case {
		const char *what;
		std::function<void(RigidBody *, RigidBody *, Node *)> make;
	};
	const Case cases[] = {
		{ "a mass of 1e30 resting on a box", [](RigidBody *heavy, RigidBody *, Node *) { heavy->set_mass(1e30); } },
		{ "a mass of 3e38 resting on a box", [](RigidBody *heavy, RigidBody *, Node *) { heavy->set_mass(3e38); } },
		{ "a slider of huge limits and motors", [](RigidBody *, RigidBody *, Node *p_root) {
			 SliderJoint *joint = memnew(SliderJoint);
			 for (int i = 0; i < int(SliderJoint::PARAM_MAX); i++) {
				 joint->set_param(SliderJoint::Param(i), 1e30);
			 }
			 joint->set_node_a(NodePath("../Heavy"));
			 joint->set_node_b(NodePath("../Light"));
			 p_root->add_child(joint);
		 } },
		{ "a six-axis joint of huge limits, springs and motors", [](RigidBody *, RigidBody *, Node *p_root) {
			 Generic6DOFJoint *joint = memnew(Generic6DOFJoint);
			 for (int i = 0; i < int(Generic6DOFJoint::PARAM_MAX); i++) {
				 joint->set_param_x(Generic6DOFJoint::Param(i), 1e30);
				 joint->set_param_y(Generic6DOFJoint::Param(i), -1e30);
			 }
			 for (int f = 0; f < int(Generic6DOFJoint::FLAG_MAX); f++) {
				 joint->set_flag_x(Generic6DOFJoint::Flag(f), true);
				 joint->set_flag_y(Generic6DOFJoint::Flag(f), true);
			 }
			 joint->set_node_a(NodePath("../Heavy"));
			 p_root->add_child(joint);
		 } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		Node *scene = add<Spatial>(root(), "Scene");
		StaticBody *floor = add<StaticBody>(scene, "Floor", Vector3(0, -0.5, 0));
		add_shape(floor, box(Vector3(50, 0.5, 50)));
		RigidBody *light = add<RigidBody>(scene, "Light", Vector3(0, 0.5, 0));
		add_shape(light, box(Vector3(0.5, 0.5, 0.5)));
		RigidBody *heavy = add<RigidBody>(scene, "Heavy", Vector3(0, 1.5, 0));
		add_shape(heavy, box(Vector3(0.5, 0.5, 0.5)));
		RigidBody *beside = add<RigidBody>(scene, "Beside", Vector3(1.05, 0.5, 0));
		add_shape(beside, box(Vector3(0.5, 0.5, 0.5)));
		// Far off, a ball that drops on to the floor as always.
		RigidBody *witness = add<RigidBody>(scene, "Witness", Vector3(20, 3, 0));
		add_shape(witness, sphere(0.5));
		c.make(heavy, light, scene);
		{
			ReportCapture capture;
			steps(120);
		}
		for (RigidBody *body : { light, heavy, beside, witness }) {
			SCOPED_TRACE(utf8(String(body->get_name())));
			EXPECT_TRUE(is_finite(body->get_global_transform()));
			EXPECT_TRUE(is_finite(body->get_linear_velocity()));
			EXPECT_TRUE(is_finite(Vector3(physics->body_get_state(body->get_rid(), PhysicsServer::BODY_STATE_TRANSFORM).operator Transform().origin)));
		}
		EXPECT_NEAR(witness->get_global_transform().origin.y, 0.5, 0.05);
		memdelete(scene);
		step();
	}
}

TEST_P(BothServers3DTest, ASpringArmRefusesLengthsAndMarginsThatAreNoNumber) {
	floor_at(0);
	// Pointing down from 2 units up: the ray meets the floor 2 away.
	SpringArm *arm = add<SpringArm>(root(), "Arm", Vector3(0, 2, 0));
	arm->set_rotation_degrees(Vector3(90, 0, 0));
	Spatial *camera = add<Spatial>(arm, "Camera");
	arm->set_length(5);
	const char *refused = "Condition ' !std::isfinite(p_length) ' is true.";
	const char *margin_refused = "Condition ' !std::isfinite(p_margin) ' is true.";
	for (real_t bad : { real_t(NAN), real_t(INFINITY), real_t(-INFINITY) }) {
		EXPECT_REPORT(arm->set_length(bad), refused);
		EXPECT_REPORT(arm->set("spring_length", bad), refused);
		EXPECT_REPORT(arm->set_margin(bad), margin_refused);
	}
	EXPECT_EQ(arm->get_length(), 5);
	EXPECT_EQ(arm->get_margin(), real_t(0.01));
	for (bool with_shape : { false, true }) {
		arm->set_shape(with_shape ? Ref<Shape>(sphere(0.25)) : Ref<Shape>());
		step();
		tree->idle(1.0 / 60);
		EXPECT_TRUE(is_finite(camera->get_global_transform()));
		EXPECT_NEAR(camera->get_global_transform().origin.y, with_shape ? 0.25 : 0.01, 0.05);
	}
}

TEST_P(BothServers3DTest, ABodySentFarAwayAndBroughtBackLandsAgain) {
	floor_at(0);
	struct Case {
		const char *what;
		Vector3 far;
		Vector3 velocity;
	};
	const Case cases[] = {
		{ "to 1e30 on x", Vector3(1e30, 0, 0), Vector3() },
		{ "to 1e30 on every axis, flying on", Vector3(1e30, 1e30, -1e30), Vector3(1e30, 0, 0) },
		{ "just past 1e16", Vector3(1e16, 3, 0), Vector3(0, -1, 0) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		RigidBody *body = add<RigidBody>(root(), "Body", Vector3(0, 3, 0));
		add_shape(body, box(Vector3(0.5, 0.5, 0.5)));
		steps(5);
		{
			ReportCapture capture;
			// As the idle frame does, the place reaches the server before the
			// next step.
			body->set_translation(c.far);
			tree->flush_transform_notifications();
			body->set_linear_velocity(c.velocity);
			steps(10);
			// At most once, when it leaves, not at every step.
			EXPECT_LE(capture.reports.size(), 1u);
		}
		body->set_translation(Vector3(0, 3, 0));
		tree->flush_transform_notifications();
		body->set_linear_velocity(Vector3());
		EXPECT_NO_REPORT(steps(120));
		EXPECT_NEAR(body->get_global_transform().origin.y, 0.5, 0.05);
		memdelete(body);
		step();
	}
}

TEST_P(BothServers3DTest, AWorldFreedByAHandlerOfItsOwnStepLeavesTheOthersGoingOn) {
	// A sub-viewport with a world of its own, freed with everything in it
	// from the area's signal, which its space's step sends.
	Viewport *sub = memnew(Viewport);
	sub->set_name("Sub");
	sub->set_use_own_world(true);
	root()->add_child(sub);
	StaticBody *sub_floor = add<StaticBody>(sub, "Floor", Vector3(0, -0.5, 0));
	add_shape(sub_floor, box(Vector3(50, 0.5, 50)));
	Area *area = add<Area>(sub, "Area", Vector3(0, 4, 0));
	add_shape(area, box(Vector3(1.5, 1.5, 1.5)));
	RigidBody *body = add<RigidBody>(sub, "Body", Vector3(0, 8, 0));
	add_shape(body, sphere(0.5));
	const ObjectID sub_id = sub->get_instance_id();
	OnceHook3D *hook = memnew(OnceHook3D);
	hook->action = [sub]() { memdelete(sub); };
	area->connect("body_entered", hook, "on_object");
	floor_at(0);
	RigidBody *witness = add<RigidBody>(root(), "Witness", Vector3(20, 3, 0));
	add_shape(witness, sphere(0.5));

	steps(120);
	EXPECT_EQ(hook->calls, 1);
	EXPECT_EQ(ObjectDB::get_instance(sub_id), nullptr);
	EXPECT_NEAR(witness->get_global_transform().origin.y, 0.5, 0.05);
	memdelete(hook);
}

TEST_P(BothServers3DTest, SpaceQueriesRefusePlacesAndMotionsThatAreNoNumber) {
	floor_at(0);
	RigidBody *body = add<RigidBody>(root(), "Body", Vector3(0, 0.5, 0));
	add_shape(body, box(Vector3(0.5, 0.5, 0.5)));
	steps(1);
	Ref<SphereShape> probe = sphere(0.5);
	const Transform nowhere(Basis(), Vector3(NAN, 0, 0));
	const Transform above(Basis(), Vector3(0, 3, 0));
	struct Case {
		const char *what;
		std::function<bool(PhysicsDirectSpaceState *)> query; // True when it answered anything.
	};
	PhysicsDirectSpaceState::ShapeResult shapes[4];
	Vector3 points[8];
	int count = -1;
	real_t safe = 5, unsafe = 5;
	PhysicsDirectSpaceState::ShapeRestInfo rest;
	PhysicsDirectSpaceState::RayResult ray;
	const RID shape = probe->get_rid();
	const Case cases[] = {
		{ "point", [&](PhysicsDirectSpaceState *s) { return s->intersect_point(Vector3(0, NAN, 0), shapes, 4) != 0; } },
		{ "ray from", [&](PhysicsDirectSpaceState *s) { return s->intersect_ray(Vector3(NAN, 3, 0), Vector3(0, -3, 0), ray); } },
		{ "ray to", [&](PhysicsDirectSpaceState *s) { return s->intersect_ray(Vector3(0, 3, 0), Vector3(0, -INFINITY, 0), ray); } },
		{ "shape place", [&](PhysicsDirectSpaceState *s) { return s->intersect_shape(shape, nowhere, 0, shapes, 4) != 0; } },
		{ "shape margin", [&](PhysicsDirectSpaceState *s) { return s->intersect_shape(shape, above, NAN, shapes, 4) != 0; } },
		{ "cast motion", [&](PhysicsDirectSpaceState *s) { return s->cast_motion(shape, above, Vector3(NAN, -5, 0), 0, safe, unsafe) || safe != 5 || unsafe != 5; } },
		{ "cast place", [&](PhysicsDirectSpaceState *s) { return s->cast_motion(shape, nowhere, Vector3(0, -5, 0), 0, safe, unsafe) || safe != 5 || unsafe != 5; } },
		{ "collide place", [&](PhysicsDirectSpaceState *s) { return s->collide_shape(shape, nowhere, 0, points, 4, count) || count != -1; } },
		{ "rest place", [&](PhysicsDirectSpaceState *s) { return s->rest_info(shape, nowhere, 0, &rest); } },
		{ "closest point", [&](PhysicsDirectSpaceState *s) { return s->get_closest_point_to_object_volume(body->get_rid(), Vector3(0, NAN, 0)) != Vector3(); } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		ReportCapture capture;
		bool answered = true;
		in_physics_frame([&]() { answered = c.query(physics->space_get_direct_state(tree->get_root()->get_world()->get_space())); });
		EXPECT_FALSE(answered);
		EXPECT_EQ(capture.reports.size(), 1u);
	}
}

TEST_P(BothServers3DTest, AnAreaTurnedToPointGravityPullsTheBodiesAlreadyInside) {
	// The area replaces the space's gravity and damping: only it pulls, at
	// first with no strength.
	Area *area = add<Area>(root(), "Area", Vector3(0, 2, 0));
	add_shape(area, box(Vector3(3, 3, 3)));
	area->set_space_override_mode(Area::SPACE_OVERRIDE_REPLACE);
	area->set_gravity(0);
	area->set_linear_damp(0);
	area->set_angular_damp(0);
	RigidBody *ball = add<RigidBody>(root(), "Ball", Vector3(0, 0, 0));
	add_shape(ball, sphere(0.5));
	ball->set_can_sleep(false);
	// Bullet tells the area's override a step later: the space's gravity
	// acts for the first two.
	steps(10);
	EXPECT_NEAR(ball->get_global_transform().origin.y, 0, 0.1);
	// Turned to point gravity while the ball is inside: it is pulled up to
	// the centre, 2 units above.
	area->set_gravity_is_point(true);
	area->set_gravity_vector(Vector3());
	area->set_gravity(10);
	steps(20);
	EXPECT_GT(ball->get_linear_velocity().y, 1);
	// And off again: the pull stops, the ball coasts.
	area->set_gravity_is_point(false);
	area->set_gravity(0);
	steps(2);
	const Vector3 coasting = ball->get_linear_velocity();
	steps(5);
	EXPECT_NEAR(ball->get_linear_velocity().y, coasting.y, 0.01);
}

TEST_P(BothServers3DTest, AnAreaSwitchedOffAndOnAgainFindsWhatIsStillInside) {
	// A static, a kinematic and a sleeping rigid body, and an area, all
	// still inside: nothing moves to make the server look at them again.
	Area *zone = add<Area>(root(), "Zone", Vector3());
	add_shape(zone, box(Vector3(3, 3, 3)));
	StaticBody *wall = add<StaticBody>(root(), "Wall", Vector3(1, 0, 0));
	add_shape(wall, box(Vector3(0.5, 0.5, 0.5)));
	RigidBody *lift = add<RigidBody>(root(), "Lift", Vector3(-1, 0, 0));
	add_shape(lift, box(Vector3(0.5, 0.5, 0.5)));
	lift->set_mode(RigidBody::MODE_KINEMATIC);
	RigidBody *crate = add<RigidBody>(root(), "Crate", Vector3(0, -1, 0));
	add_shape(crate, box(Vector3(0.5, 0.5, 0.5)));
	crate->set_gravity_scale(0);
	crate->set_sleeping(true);
	Area *marker = add<Area>(root(), "Marker", Vector3(0, 1, 0));
	add_shape(marker, box(Vector3(0.5, 0.5, 0.5)));
	steps(3);
	auto all_inside = [&]() {
		return zone->overlaps_body(wall) && zone->overlaps_body(lift) && zone->overlaps_body(crate) && zone->overlaps_area(marker);
	};
	ASSERT_TRUE(all_inside());
	// Off for none, one or two steps, on again for two to four: the way a
	// game toggles it, also every frame.
	for (int round = 0; round < 200; round++) {
		SCOPED_TRACE(round);
		zone->set_monitoring(false);
		steps(round % 3);
		zone->set_monitoring(true);
		steps(2 + round % 3);
		ASSERT_TRUE(all_inside());
		EXPECT_EQ(zone->get_overlapping_bodies().size(), 3);
		EXPECT_EQ(zone->get_overlapping_areas().size(), 1);
	}
}

TEST_P(BothServers3DTest, RaysOfAnyFiniteLengthHitWhatIsNear) {
	floor_at(0);
	steps(1);
	for (real_t length : { real_t(1e4), real_t(1e15), real_t(1e20), real_t(1e30), real_t(3e38) }) {
		SCOPED_TRACE(length);
		PhysicsDirectSpaceState::RayResult hit;
		bool straight = false;
		bool slanted = false;
		in_physics_frame([&]() {
			PhysicsDirectSpaceState *space = physics->space_get_direct_state(tree->get_root()->get_world()->get_space());
			straight = space->intersect_ray(Vector3(0, 2, 0), Vector3(0, 2 - length, 0), hit);
			slanted = space->intersect_ray(Vector3(3, 2, 1), Vector3(3, 2 - length, 1 + length * 0.1), hit);
		});
		EXPECT_TRUE(straight);
		EXPECT_TRUE(slanted);
		EXPECT_LT(hit.position.distance_to(Vector3(3, 0, 1.2)), 0.01);
	}
}

TEST_P(BothServers3DTest, ABodyAsleepOnTheFloorGoesOnReportingTheFloorAndFallsWhenPutUp) {
	// What it touched when it fell asleep stays its contacts: the step does
	// not look at a sleeping body, so nothing tells it they ended.
	StaticBody *floor = floor_at(0);
	RigidBody *crate = add<RigidBody>(root(), "Crate", Vector3(0, 0.5, 0));
	add_shape(crate, box(Vector3(0.5, 0.5, 0.5)));
	crate->set_contact_monitor(true);
	crate->set_max_contacts_reported(4);
	// A new node sends nothing, and built-in server bodies start unable to
	// sleep: a scene sets it, as here.
	crate->set_can_sleep(true);
	int frames = 0;
	while (!crate->is_sleeping() && frames < 600) {
		step();
		frames++;
	}
	ASSERT_TRUE(crate->is_sleeping());
	for (int i = 0; i < 2; i++) {
		const Array touching = crate->get_colliding_bodies();
		ASSERT_EQ(touching.size(), 1) << i;
		EXPECT_EQ(Object::cast_to<StaticBody>(touching[0].operator Object *()), floor) << i;
		steps(60);
		ASSERT_TRUE(crate->is_sleeping()) << i;
	}
	// Put up in the air, it wakes and falls, whichever way it is placed.
	struct Place {
		const char *what;
		std::function<void()> put;
	};
	const Place places[] = {
		{ "translation", [&] { crate->set_translation(Vector3(0, 3, 0)); } },
		{ "global transform", [&] { crate->set_global_transform(Transform(Basis(), Vector3(0, 3, 0))); } },
	};
	for (const Place &p : places) {
		for (int f = 0; f < 600 && !crate->is_sleeping(); f++) {
			step();
		}
		ASSERT_TRUE(crate->is_sleeping()) << p.what;
		p.put();
		tree->flush_transform_notifications();
		steps(30);
		EXPECT_LT(crate->get_global_transform().origin.y, 2.5) << p.what;
		EXPECT_FALSE(crate->is_sleeping()) << p.what;
		steps(300);
		EXPECT_NEAR(crate->get_global_transform().origin.y, 0.5, 0.05) << p.what;
	}
}

// A script that writes its shapes back to their nodes at every frame, as
// `$Shape.shape.extents = v` does after the extents, leaves a crate asleep
// on its floor: putting back the shape a node holds changes nothing.
TEST_P(BothServers3DTest, ShapesWrittenBackToTheirNodesEachFrameLeaveACrateAsleep) {
	StaticBody *floor = floor_at(0);
	CollisionShape *floor_shape = Object::cast_to<CollisionShape>(floor->get_child(0));
	RigidBody *crate = add<RigidBody>(root(), "Crate", Vector3(0, 0.5, 0));
	CollisionShape *crate_shape = add_shape(crate, box(Vector3(0.5, 0.5, 0.5)));
	crate->set_can_sleep(true);
	for (int f = 0; f < 600 && !crate->is_sleeping(); f++) {
		step();
	}
	ASSERT_TRUE(crate->is_sleeping());
	const Vector3 slept = crate->get_translation();
	int asleep = 0;
	for (int f = 0; f < 60; f++) {
		floor_shape->set_shape(floor_shape->get_shape());
		crate_shape->set_shape(crate_shape->get_shape());
		step();
		asleep += physics->body_get_state(crate->get_rid(), PhysicsServer::BODY_STATE_SLEEPING).operator bool();
	}
	EXPECT_EQ(asleep, 60);
	EXPECT_EQ(crate->get_translation(), slept);
}

// An area's or a rigid body's contact handler that frees the emitter, the
// other body or their parent, as a game meets it: the scene is built again
// after each free, so the handler frees anew round after round, with the
// steps going on. Each round's free is done at once, no report comes, the
// freed emitter tells nothing more, and a body far off keeps falling true.
TEST_P(BothServers3DTest, ContactHandlersFreeingTheEmitterTheOtherOrTheParentRoundAfterRound) {
	StaticBody *far_floor = add<StaticBody>(root(), "FarFloor", Vector3(40, -0.5, 0));
	add_shape(far_floor, box(Vector3(3, 0.5, 3)));
	ContactFreeScene scene;
	scene.make_witness = [this]() -> Node * {
		RigidBody *witness = add<RigidBody>(root(), "Witness", Vector3(40, 0.6, 0));
		add_shape(witness, sphere(0.5));
		return witness;
	};
	scene.expect_witness_at_rest = [](Node *p_witness) {
		const Transform at = static_cast<RigidBody *>(p_witness)->get_global_transform();
		EXPECT_TRUE(is_finite(at));
		EXPECT_NEAR(at.origin.y, 0.5, 0.05);
	};
	scene.make_parent = [this]() -> Node * { return add<Spatial>(root(), "Parent"); };
	scene.make_pair = [this](ContactFreeScene::Emitter p_emitter, Node *p_parent, Node *&r_emitter, Node *&r_other) {
		Spatial *parent = static_cast<Spatial *>(p_parent);
		Spatial *other = nullptr;
		if (p_emitter == ContactFreeScene::RIGID_ON_FLOOR) {
			other = add<StaticBody>(parent, "Other");
			add_shape(other, box(Vector3(3, 0.2, 3)));
			RigidBody *body = add<RigidBody>(parent, "Emitter", Vector3(0, 0.55, 0));
			add_shape(body, sphere(0.3));
			body->set_linear_velocity(Vector3(0, -3, 0));
			body->set_contact_monitor(true);
			body->set_max_contacts_reported(4);
			r_emitter = body;
		} else {
			Area *area = add<Area>(parent, "Emitter");
			add_shape(area, box(Vector3(1.5, 1.5, 1.5)));
			if (p_emitter == ContactFreeScene::AREA_WITH_AREA) {
				other = add<Area>(parent, "Other");
			} else {
				other = add<KinematicBody>(parent, "Other");
			}
			add_shape(other, box(Vector3(0.3, 0.3, 0.3)));
			r_emitter = area;
		}
		r_other = other;
	};
	scene.send_away = [](Node *p_other) { static_cast<Spatial *>(p_other)->set_translation(Vector3(0, -50, 0)); };
	scene.step = [this]() { step(); };
	run_contact_free_rounds(scene);
	memdelete(far_floor);
}

BOTH_SERVERS(BothServers3DTest);

} // namespace physics_nodes_both_servers_test
