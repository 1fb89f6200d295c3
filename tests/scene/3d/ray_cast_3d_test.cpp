// The ray cast and the spring arm in running scenes on the built-in server:
// hits, misses, exclusions and kinds, and an arm that shortens at an
// obstacle, asks nothing where the space may not be queried, and
// never reaches through a wall it starts in.

#include "scene/3d/physics_nodes_3d_test_util.h"

#include "core/object_db.h"
#include "scene/3d/area.h"
#include "scene/3d/physics_body.h"
#include "scene/3d/ray_cast.h"
#include "scene/3d/rigid_body.h"
#include "scene/3d/spring_arm.h"
#include "support/test_os.h"

#include <cmath>
#include <map>

using namespace tandu_test;

namespace ray_cast_3d_test {

// Traces each notice of a new local place; armed, frees a node as it
// gets one (its script would).
class PlacedSpatial : public Spatial {
	TDCLASS(PlacedSpatial, Spatial);

public:
	ObjectID frees = 0;

	void _notification(int p_what) {
		if (p_what != NOTIFICATION_LOCAL_TRANSFORM_CHANGED) {
			return;
		}
		trace().push_back(utf8(String(get_name())) + ":placed");
		if (frees) {
			const ObjectID victim = frees;
			frees = 0;
			memdelete(ObjectDB::get_instance(victim));
		}
	}
};

class RayCast3DTest : public PhysicsTree3DTest {
protected:
	void SetUp() override {
		PhysicsTree3DTest::SetUp();
		static bool registered = false;
		if (!registered) {
			ClassDB::register_class<PlacedSpatial>();
			registered = true;
		}
	}

	StaticBody *wall_at(real_t p_z, const char *p_name = "Wall") {
		StaticBody *wall = add<StaticBody>(root(), p_name, Vector3(0, 0, p_z + 0.5));
		add_box(wall, Vector3(5, 5, 0.5));
		return wall;
	}
	// The arm's update as a frame runs it: measured in the physics step,
	// where the space grants its direct state, placed in the idle frame.
	void update_arm_in_physics_frame(SpringArm *p_arm) {
		in_physics_frame([&]() { p_arm->notification(Node::NOTIFICATION_INTERNAL_PHYSICS_PROCESS); });
		p_arm->notification(Node::NOTIFICATION_INTERNAL_PROCESS);
	}
};

TEST_F(RayCast3DTest, RaysHitMissAndExcludeTheirParentBody) {
	StaticBody *floor = add<StaticBody>(root(), "Floor", Vector3(0, -1, 0));
	add_box(floor, Vector3(5, 1, 5));
	RigidBody *body = add<RigidBody>(root(), "Body", Vector3(0, 2, 0));
	body->set_mode(RigidBody::MODE_STATIC);
	add_box(body, Vector3(0.5, 0.5, 0.5));
	RayCast *ray = memnew(RayCast);
	ray->set_cast_to(Vector3(0, -5, 0));
	body->add_child(ray);
	EXPECT_TRUE(ray->get_exclude_parent_body());
	ray->set_enabled(true);
	step();
	step();
	// Past its own body, onto the floor.
	ASSERT_TRUE(ray->is_colliding());
	EXPECT_EQ(ray->get_collider(), floor);
	EXPECT_NEAR(ray->get_collision_point().y, 0, 1e-3);
	EXPECT_NEAR(ray->get_collision_normal().y, 1, 1e-3);
	EXPECT_EQ(ray->get_collider_shape(), 0);

	// Disabled: not colliding, the last hit kept.
	ray->set_enabled(false);
	EXPECT_FALSE(ray->is_colliding());
	EXPECT_EQ(ray->get_collider(), floor);

	// The parent not excluded: the ray starts inside it and hits it.
	ray->set_exclude_parent_body(false);
	ray->set_enabled(true);
	ray->set_cast_to(Vector3(0, 0, 0)); // Stands for (0, 0.01, 0).
	step();
	step();
	EXPECT_TRUE(ray->is_colliding());
	EXPECT_EQ(ray->get_collider(), body);

	// A miss keeps point and normal but drops the collider.
	ray->add_exception(body);
	ray->set_cast_to(Vector3(0, 5, 0));
	step();
	step();
	EXPECT_FALSE(ray->is_colliding());
	EXPECT_EQ(ray->get_collider(), nullptr);
	EXPECT_EQ(ray->get_collider_shape(), 0);

	// Areas only when asked.
	Area *area = add<Area>(root(), "Area", Vector3(0, 4, 0));
	add_box(area, Vector3(1, 1, 1));
	step();
	step();
	EXPECT_FALSE(ray->is_colliding());
	ray->set_collide_with_areas(true);
	ray->set_collide_with_bodies(false);
	step();
	step();
	EXPECT_EQ(ray->get_collider(), area);

	Node *plain = memnew(Node);
	EXPECT_NO_REPORT(ray->add_exception(plain));
	EXPECT_REPORT(ray->add_exception(nullptr), "Parameter ' p_object ' is null.");
	memdelete(plain);
	ray->set_collision_mask_bit(3, true);
	EXPECT_EQ(ray->get_collision_mask(), 9u);

	// Outside a world, nothing is cast.
	RayCast *loose = memnew(RayCast);
	EXPECT_REPORTS(loose->force_raycast_update(), "Condition ' !is_inside_world() ' is true. returned: Ref<World>()", "Condition ' w3d.is_null() ' is true.");
	memdelete(loose);
}

// An end point that is no number is refused where it is given, once, and the
// ray goes on casting to the one it had; the space would refuse it at every
// physics step.
TEST_F(RayCast3DTest, AnEndPointThatIsNoNumberIsRefusedAndTheRayKeepsCasting) {
	wall_at(-3);
	RayCast *ray = add<RayCast>(root(), "Ray");
	ray->set_cast_to(Vector3(0, 0, -10));
	ray->set_enabled(true);
	step();
	step();
	ASSERT_TRUE(ray->is_colliding());
	const Vector3 hit = ray->get_collision_point();
	const float nan = NAN, inf = INFINITY;
	for (const Vector3 &bad : { Vector3(nan, 0, 0), Vector3(0, inf, 0), Vector3(0, 0, -inf) }) {
		SCOPED_TRACE(utf8(String(bad)));
		EXPECT_REPORT(ray->set_cast_to(bad), "Condition ' !is_finite(p_point) ' is true.");
		EXPECT_EQ(ray->get_cast_to(), Vector3(0, 0, -10));
		EXPECT_NO_REPORT({
			step();
			step();
		});
		EXPECT_TRUE(ray->is_colliding());
		EXPECT_EQ(ray->get_collision_point(), hit);
	}
}

TEST_F(RayCast3DTest, AnArmShortensAtAWallAndKeepsItsLastLengthWithoutTheSpace) {
	wall_at(3);
	SpringArm *arm = add<SpringArm>(root(), "Arm");
	arm->set_length(5);
	Spatial *camera = add<Spatial>(arm, "Camera");
	camera->set_rotation(Vector3(0, 0.5, 0));
	step(); // The wall joins the space's broad phase.
	update_arm_in_physics_frame(arm);
	EXPECT_NEAR(arm->get_hit_length(), 2.99, 1e-3);
	EXPECT_NEAR(camera->get_global_transform().origin.z, 2.99, 1e-3);
	// The camera keeps its own turn.
	EXPECT_NEAR(camera->get_rotation().y, 0.5, 1e-4);

	// In idle processing, where the built-in server grants no state, the arm
	// asks for none: it keeps its last length and still follows its own
	// node.
	arm->set_translation(Vector3(1, 0, 0));
	physics->step(1.0 / 60);
	{
		ReportCapture capture;
		arm->notification(Node::NOTIFICATION_INTERNAL_PROCESS);
		EXPECT_TRUE(capture.messages().empty());
	}
	EXPECT_NEAR(arm->get_hit_length(), 2.99, 1e-3);
	EXPECT_NEAR(camera->get_global_transform().origin.x, 1, 1e-4);

	// A swept sphere stops where it first touches.
	Ref<SphereShape> sphere = memnew(SphereShape);
	sphere->set_radius(0.5);
	arm->set_shape(sphere);
	update_arm_in_physics_frame(arm);
	EXPECT_NEAR(arm->get_hit_length(), 2.5, 5.0 / 256 + 1e-3);
	EXPECT_LE(arm->get_hit_length(), 2.5f);

	// Starting inside the wall: no length at all, not the far side.
	arm->set_translation(Vector3(0, 0, 3.2));
	update_arm_in_physics_frame(arm);
	EXPECT_EQ(arm->get_hit_length(), 0);
	// No arm at all.
	arm->set_shape(Ref<Shape>());
	arm->set_translation(Vector3(0, 0, -10));
	arm->set_length(0);
	update_arm_in_physics_frame(arm);
	EXPECT_EQ(arm->get_hit_length(), 0);
	EXPECT_NEAR(camera->get_global_transform().origin.z, -10, 1e-4);
	// Nothing in reach: the whole length.
	arm->set_length(4);
	update_arm_in_physics_frame(arm);
	EXPECT_NEAR(arm->get_hit_length(), 4, 1e-4);
	EXPECT_FALSE(arm->remove_excluded_object(RID()));
}

// The arm places its children last first; a child's notice of its new place
// frees a node: itself, a child placed already, one not placed yet, or the
// arm. None is placed twice, a freed one is passed over, and the walk ends
// where the arm goes. Frames run on.
TEST_F(RayCast3DTest, AnArmWhoseChildFreesANodeAsItIsPlacedPlacesNoneTwice) {
	struct Row {
		const char *victim;
		std::vector<std::string> placed;
		std::vector<std::string> gone;
	};
	const Row rows[] = {
		{ "B", { "C:placed", "B:placed", "A:placed" }, { "B" } },
		{ "C", { "C:placed", "B:placed", "A:placed" }, { "C" } },
		{ "A", { "C:placed", "B:placed" }, { "A" } },
		{ "Arm", { "C:placed", "B:placed" }, { "Arm", "A", "B", "C" } },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(std::string("B frees ") + row.victim);
		SpringArm *arm = add<SpringArm>(root(), "Arm");
		arm->set_length(2);
		std::map<std::string, ObjectID> ids = { { "Arm", arm->get_instance_id() } };
		std::map<std::string, PlacedSpatial *> children;
		for (const char *name : { "A", "B", "C" }) {
			children[name] = add<PlacedSpatial>(arm, name);
			children[name]->set_notify_local_transform(true);
			ids[name] = children[name]->get_instance_id();
		}
		children["B"]->frees = ids[row.victim];
		trace().clear();
		EXPECT_NO_REPORT(update_arm_in_physics_frame(arm));
		EXPECT_EQ(trace(), row.placed);
		for (const auto &id : ids) {
			const bool gone = std::find(row.gone.begin(), row.gone.end(), id.first) != row.gone.end();
			EXPECT_EQ(ObjectDB::get_instance(id.second) == nullptr, gone) << id.first;
		}
		step();
		if (Object *left = ObjectDB::get_instance(ids["Arm"])) {
			memdelete(left);
		}
	}
}

} // namespace ray_cast_3d_test
