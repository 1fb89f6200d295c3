// A lift (a KinematicBody its script moves down each physics step) coming
// down onto a player standing on a static floor under it, on the built-in
// server and on Bullet: the lift pushes the player out sideways or up onto
// its top, never into or through the floor.

#include "scene/3d/physics_nodes_3d_test_util.h"

#include "modules/bullet/bullet_physics_server.h"
#include "scene/3d/kinematic_body.h"
#include "scene/3d/physics_body.h"
#include "scene/resources/capsule_shape.h"

#include <cmath>

using namespace tandu_test;

namespace lift_onto_character_both_servers_test {

enum ServerKind {
	BUILT_IN,
	BULLET,
};

const float STEP = 1.0f / 60;
const float GRAVITY = 9.8f;
const float PLAYER_RADIUS = 0.4f;
const float PLAYER_HALF_HEIGHT = 0.9f;
// The lift: a slab 2 across and 0.5 thick; it stops with its bottom on the
// floor's top, at y 0.
const Vector3 LIFT_HALF(1, 0.25, 1);
const float LIFT_START = 3; // its bottom above the floor
const Vector3 UP(0, 1, 0);
const Vector3 SNAP(0, -0.5, 0);
// How far into the floor the feet may be at any step: the contact margins.
const float INTO_FLOOR = 0.02f;

class LiftOntoCharacterBothServersTest : public PhysicsTree3DTest, public ::testing::WithParamInterface<ServerKind> {
protected:
	PhysicsServer *make_physics_server() override {
		if (GetParam() == BULLET) {
			return memnew(BulletPhysicsServer);
		}
		return memnew(PhysicsServerSW);
	}

	KinematicBody *add_player(const Vector3 &p_feet) {
		KinematicBody *player = add<KinematicBody>(root(), "Player", p_feet + Vector3(0, PLAYER_HALF_HEIGHT, 0));
		Ref<CapsuleShape> capsule = memnew(CapsuleShape);
		capsule->set_radius(PLAYER_RADIUS);
		capsule->set_height(2 * (PLAYER_HALF_HEIGHT - PLAYER_RADIUS));
		CollisionShape *cs = memnew(CollisionShape);
		cs->set_shape(capsule);
		// A capsule lies along its Z: stood up.
		cs->set_transform(Transform(Basis(Vector3(1, 0, 0), -Math_PI / 2), Vector3()));
		player->add_child(cs);
		return player;
	}
};

std::string kind_name(const ::testing::TestParamInfo<ServerKind> &p_info) {
	return p_info.param == BULLET ? "Bullet" : "BuiltIn";
}

TEST_P(LiftOntoCharacterBothServersTest, ALiftComingDownPushesThePlayerOutNeverThroughTheFloor) {
	enum Out {
		ON_TOP, // ends standing on the lift's top
		ASIDE, // ends on the floor beside the lift
	};
	struct Row {
		float floor; // thickness; its top at y 0
		float speed; // the lift's, units a second down
		float under; // the player's distance from the lift's axis along X
		bool snap;
		Out out;
	};
	const Row rows[] = {
		{ 0.2, 1, 0, false, ON_TOP },
		{ 0.2, 3, 0, false, ON_TOP },
		{ 0.2, 6, 0, false, ON_TOP },
		{ 1, 1, 0, false, ON_TOP },
		{ 1, 3, 0, true, ON_TOP },
		{ 1, 6, 0, false, ON_TOP },
		{ 0.2, 3, 0, true, ON_TOP },
		{ 1, 10, 0, true, ON_TOP },
		{ 0.2, 10, 0, false, ON_TOP },
		// Off its axis it is nearer its side than its top by the time the
		// lift is far enough down to let it out either way.
		{ 0.2, 6, 0.3, true, ASIDE },
		{ 1, 1, -0.3, false, ASIDE },
		// Under its edge: out from under it.
		{ 0.2, 1, 0.9, false, ASIDE },
		{ 0.2, 3, 0.9, true, ASIDE },
		{ 1, 6, 0.9, false, ASIDE },
		{ 1, 3, -0.9, false, ASIDE },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(testing::Message() << "floor " << row.floor << " lift at " << row.speed << " player " << row.under << " from its axis" << (row.snap ? " snap" : ""));
		StaticBody *floor = add<StaticBody>(root(), "Floor", Vector3(0, -row.floor / 2, 0));
		add_box(floor, Vector3(10, row.floor / 2, 10));
		KinematicBody *lift = add<KinematicBody>(root(), "Lift", Vector3(0, LIFT_START + LIFT_HALF.y, 0));
		add_box(lift, LIFT_HALF);
		KinematicBody *player = add_player(Vector3(row.under, 0, 0));
		step();
		Vector3 velocity;
		float lowest_feet = 0;
		// Down in this many steps, then as long again standing there.
		const int down_steps = int(std::ceil(LIFT_START / (row.speed * STEP)));
		for (int i = 0; i < 2 * down_steps + 60; i++) {
			in_physics_frame([&]() {
				const float bottom = MAX(0.0f, LIFT_START - row.speed * STEP * (i + 1));
				lift->set_translation(Vector3(0, bottom + LIFT_HALF.y, 0));
				velocity.y -= GRAVITY * STEP;
				if (row.snap) {
					velocity = player->move_and_slide_with_snap(velocity, SNAP, UP);
				} else {
					velocity = player->move_and_slide(velocity, UP);
				}
			});
			step();
			const float feet = player->get_global_transform().origin.y - PLAYER_HALF_HEIGHT;
			lowest_feet = MIN(lowest_feet, feet);
		}
		// Never into the floor, let alone through it.
		EXPECT_GE(lowest_feet, -INTO_FLOOR);
		const Vector3 at = player->get_global_transform().origin;
		const float feet = at.y - PLAYER_HALF_HEIGHT;
		if (row.out == ON_TOP) {
			EXPECT_NEAR(feet, 2 * LIFT_HALF.y, 0.05f);
			EXPECT_LE(std::fabs(at.x), LIFT_HALF.x);
		} else {
			EXPECT_NEAR(feet, 0, 0.05f);
			// Clear of the lift's side.
			EXPECT_GE(std::fabs(at.x), LIFT_HALF.x + PLAYER_RADIUS - 0.05f);
			EXPECT_GT(at.x * row.under, 0);
		}
		EXPECT_TRUE(player->is_on_floor());
		memdelete(player);
		memdelete(lift);
		memdelete(floor);
		step();
	}
}

INSTANTIATE_TEST_SUITE_P(Servers, LiftOntoCharacterBothServersTest, ::testing::Values(BUILT_IN, BULLET), kind_name);

} // namespace lift_onto_character_both_servers_test
