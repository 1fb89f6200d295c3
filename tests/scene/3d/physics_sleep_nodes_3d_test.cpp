// Sleeping bodies of running 3D scenes on the built-in server, set up as a
// game does: a script that applies its settings every frame keeps a box
// asleep on its floor, and what a game expects to make a box fall (its own
// shape going, its mode changed and back, a trip out of the tree, friction
// taken away on a slope) does.

#include "scene/3d/physics_nodes_3d_test_util.h"

#include "scene/3d/area.h"
#include "scene/3d/rigid_body.h"
#include "scene/resources/physics_material.h"
#include "scene/resources/world.h"

#include <functional>

using namespace tandu_test;

namespace physics_sleep_nodes_3d_test {

class PhysicsSleepNodes3DTest : public PhysicsTree3DTest {
protected:
	StaticBody *floor = nullptr;
	CollisionShape *floor_shape = nullptr;
	RigidBody *box = nullptr;
	CollisionShape *box_shape = nullptr;

	// A slab whose top is at height 0, tilted by p_tilt degrees about Z, and
	// a unit box resting on it that may sleep.
	void build(real_t p_tilt = 0) {
		const Basis tilt(Vector3(0, 0, 1), Math::deg2rad(p_tilt));
		floor = add<StaticBody>(root(), "Floor");
		floor->set_transform(Transform(tilt, tilt.xform(Vector3(0, -1, 0))));
		floor_shape = add_box(floor, Vector3(20, 1, 20));
		box = add<RigidBody>(root(), "Box");
		box->set_transform(Transform(tilt, tilt.xform(Vector3(0, 0.5, 0))));
		box_shape = add_box(box, Vector3(0.5, 0.5, 0.5));
		// The server body's own default keeps it awake until told.
		box->set_can_sleep(true);
	}
	bool settle() {
		for (int i = 0; i < 240; i++) {
			step();
			if (box->is_sleeping()) {
				return true;
			}
		}
		return false;
	}
	bool server_asleep() const { return physics->body_get_state(box->get_rid(), PhysicsServer::BODY_STATE_SLEEPING); }
};

TEST_F(PhysicsSleepNodes3DTest, SettingsAppliedEachFrameAsTheyAreKeepTheBoxAsleep) {
	struct SameCase {
		const char *name;
		std::function<void()> each_frame;
	};
	const SameCase cases[] = {
		{ "the floor put where it is", [this]() { floor->set_translation(floor->get_translation()); } },
		{ "the floor's shape node put where it is", [this]() { floor_shape->set_translation(Vector3()); } },
		{ "the floor's and the box's shapes given their extents", [this]() {
					Ref<BoxShape>(floor_shape->get_shape())->set_extents(Vector3(20, 1, 20));
					Ref<BoxShape>(box_shape->get_shape())->set_extents(Vector3(0.5, 0.5, 0.5));
				} },
		// What `$Shape.shape.extents = v` does: the extents, then the shape
		// written back to its node.
		{ "the floor's and the box's shapes written back to their nodes", [this]() {
					for (CollisionShape *cs : { floor_shape, box_shape }) {
						Ref<BoxShape> b = cs->get_shape();
						b->set_extents(b->get_extents());
						cs->set_shape(b);
					}
				} },
		{ "the floor's and the box's layers, masks and shapes' disabled flags as they are", [this]() {
					for (PhysicsBody *o : { (PhysicsBody *)floor, (PhysicsBody *)box }) {
						o->set_collision_layer(1);
						o->set_collision_mask(1);
					}
					floor_shape->set_disabled(false);
					box_shape->set_disabled(false);
				} },
		{ "the box's mode, mass, gravity scale, axis locks and velocity as they are", [this]() {
					box->set_mode(RigidBody::MODE_RIGID);
					box->set_mass(1);
					box->set_gravity_scale(1);
					box->set_axis_lock(PhysicsServer::BODY_AXIS_ANGULAR_Y, false);
					box->set_linear_velocity(box->get_linear_velocity());
					box->set_angular_velocity(box->get_angular_velocity());
					box->set_can_sleep(true);
				} },
		{ "the box's and the floor's friction as they are", [this]() {
					for (PhysicsBody *b : { (PhysicsBody *)floor, (PhysicsBody *)box }) {
						Ref<PhysicsMaterial> m = b->call("get_physics_material_override");
						if (m.is_null()) {
							m.instance();
							b->call("set_physics_material_override", m);
						}
						m->set_friction(1);
					}
				} },
		{ "the box pushed by nothing", [this]() {
					box->add_central_force(Vector3());
					box->apply_central_impulse(Vector3());
				} },
		{ "the space's gravity set as it is", [this]() {
					const RID space = box->get_world()->get_space();
					physics->area_set_param(space, PhysicsServer::AREA_PARAM_GRAVITY, physics->area_get_param(space, PhysicsServer::AREA_PARAM_GRAVITY));
				} },
	};
	for (const SameCase &sc : cases) {
		SCOPED_TRACE(sc.name);
		build();
		// The material rows make their materials once, before the coun
		sc.each_frame();
		ASSERT_TRUE(settle());
		const Vector3 slept = box->get_translation();
		int asleep = 0;
		for (int frame = 0; frame < 60; frame++) {
			sc.each_frame();
			step();
			asleep += server_asleep();
		}
		EXPECT_EQ(asleep, 60);
		EXPECT_EQ(box->get_translation(), slept);
		floor->queue_delete();
		box->queue_delete();
		step();
	}
}

// Each row changes what holds the box asleep; it must then fall, or on the
// slope slide, from where it slep
TEST_F(PhysicsSleepNodes3DTest, ABoxWhoseHoldChangesFalls) {
	struct FallCase {
		const char *name;
		real_t tilt;
		std::function<void()> change;
	};
	const FallCase cases[] = {
		{ "its shape disabled", 0, [this]() { box_shape->set_disabled(true); } },
		{ "its shape set to none", 0, [this]() { box_shape->set_shape(Ref<Shape>()); } },
		{ "its shape node freed", 0, [this]() { memdelete(box_shape); } },
		{ "its shape shrunk", 0, [this]() { Ref<BoxShape>(box_shape->get_shape())->set_extents(Vector3(0.1, 0.1, 0.1)); } },
		{ "its shape node moved up", 0, [this]() { box_shape->set_translation(Vector3(0, 2, 0)); } },
		{ "made static, its floor freed, made rigid", 0, [this]() {
					box->set_mode(RigidBody::MODE_STATIC);
					memdelete(floor);
					floor = nullptr;
					box->set_mode(RigidBody::MODE_RIGID);
				} },
		{ "told it may not sleep, made kinematic, its floor freed, made rigid", 0, [this]() {
					box->set_can_sleep(false);
					box->set_mode(RigidBody::MODE_KINEMATIC);
					memdelete(floor);
					floor = nullptr;
					box->set_mode(RigidBody::MODE_RIGID);
				} },
		{ "taken out of the tree, its floor freed, added elsewhere", 0, [this]() {
					Node *elsewhere = add<Spatial>(root(), "Elsewhere");
					root()->remove_child(box);
					memdelete(floor);
					floor = nullptr;
					elsewhere->add_child(box);
				} },
		{ "its friction taken away on a slope", 20, [this]() {
					Ref<PhysicsMaterial> m;
					m.instance();
					m->set_friction(0);
					box->set_physics_material_override(m);
				} },
		{ "its floor's friction taken away on a slope", 20, [this]() {
					Ref<PhysicsMaterial> m;
					m.instance();
					m->set_friction(0);
					floor->set_physics_material_override(m);
				} },
	};
	for (const FallCase &fc : cases) {
		SCOPED_TRACE(fc.name);
		build(fc.tilt);
		ASSERT_TRUE(settle());
		const Vector3 slept = box->get_global_transform().origin;
		fc.change();
		steps(60);
		const Vector3 moved = box->get_global_transform().origin - slept;
		EXPECT_LT(moved.y, -0.2) << "moved by " << moved.x << ", " << moved.y << ", " << moved.z;
		if (floor) {
			floor->queue_delete();
		}
		// With the node it was moved under, if any.
		(box->get_parent() == root() ? (Node *)box : box->get_parent())->queue_delete();
		step();
	}
}

} // namespace physics_sleep_nodes_3d_test
