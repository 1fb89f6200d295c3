// The guide's walk on the built-in server and on Bullet: a player walking
// over one flat box floor with `move_and_slide_with_snap(v, Vector3(0,
// -0.5, 0), Vector3.UP)`, gravity in its velocity, stands at one height at
// every step, never dipping into the floor.

#include "scene/3d/physics_nodes_3d_test_util.h"

#include "modules/bullet/bullet_physics_server.h"
#include "scene/3d/kinematic_body.h"
#include "scene/3d/physics_body.h"
#include "scene/resources/capsule_shape.h"

#include <cmath>

using namespace tandu_test;

namespace snap_walk_both_servers_test {

enum ServerKind {
	BUILT_IN,
	BULLET,
};

const float STEP = 1.0f / 60;
const float GRAVITY = 9.8f;
const Vector3 UP(0, 1, 0);
const Vector3 SNAP(0, -0.5, 0);
// Below its floor at most this far at any step (the contact margins), above
// it twice that.
const float DIP = 0.005f;

class SnapWalkBothServersTest : public PhysicsTree3DTest, public ::testing::WithParamInterface<ServerKind> {
protected:
	PhysicsServer *make_physics_server() override {
		if (GetParam() == BULLET) {
			return memnew(BulletPhysicsServer);
		}
		return memnew(PhysicsServerSW);
	}
};

std::string kind_name(const ::testing::TestParamInfo<ServerKind> &p_info) {
	return p_info.param == BULLET ? "Bullet" : "BuiltIn";
}

TEST_P(SnapWalkBothServersTest, APlayerSnappedToAFlatFloorNeverDipsIntoIt) {
	struct Row {
		bool capsule; // the guide's capsule, r 0.4 and h 1.0; else a ball of 0.4
		float heading; // degrees from +X towards +Z
		float speed; // units a second
	};
	const Row rows[] = {
		{ true, 0, 2 },
		{ true, 0, 4 },
		{ true, 0, 6 },
		{ true, 35, 2 },
		{ true, 35, 4 },
		{ true, 35, 6 },
		{ true, 270, 4 },
		{ false, 0, 4 },
		{ false, 35, 2 },
		{ false, 35, 6 },
	};
	const int steps = 600;
	for (const Row &row : rows) {
		SCOPED_TRACE(testing::Message() << (row.capsule ? "capsule" : "ball") << " heading " << row.heading << " at " << row.speed);
		StaticBody *floor = add<StaticBody>(root(), "Floor", Vector3(0, -0.5, 0));
		add_box(floor, Vector3(100, 0.5, 100));
		const real_t heading = Math::deg2rad(row.heading);
		const Vector3 along(std::cos(heading), 0, std::sin(heading));
		const float half_height = row.capsule ? 0.9f : 0.4f;
		KinematicBody *player = add<KinematicBody>(root(), "Player", -along * (row.speed * steps * STEP / 2) + Vector3(0, half_height, 0));
		if (row.capsule) {
			Ref<CapsuleShape> capsule = memnew(CapsuleShape);
			capsule->set_radius(0.4);
			capsule->set_height(1.0);
			CollisionShape *cs = memnew(CollisionShape);
			cs->set_shape(capsule);
			// A capsule lies along its Z: stood up.
			cs->set_transform(Transform(Basis(Vector3(1, 0, 0), -Math_PI / 2), Vector3()));
			player->add_child(cs);
		} else {
			add_sphere(player, 0.4);
		}
		step();
		Vector3 velocity;
		// Settled on the floor first.
		for (int i = 0; i < 30; i++) {
			in_physics_frame([&]() {
				velocity.y -= GRAVITY * STEP;
				velocity = player->move_and_slide_with_snap(velocity, SNAP, UP);
			});
			step();
		}
		// Its lowest point on the floor's top.
		const float standing = half_height;
		float lowest = player->get_global_transform().origin.y, highest = lowest;
		int off_floor = 0, dips = 0;
		for (int i = 0; i < steps; i++) {
			in_physics_frame([&]() {
				velocity.x = along.x * row.speed;
				velocity.z = along.z * row.speed;
				velocity.y -= GRAVITY * STEP;
				velocity = player->move_and_slide_with_snap(velocity, SNAP, UP);
			});
			step();
			const float height = player->get_global_transform().origin.y;
			lowest = MIN(lowest, height);
			highest = MAX(highest, height);
			dips += height < standing - DIP ? 1 : 0;
			off_floor += player->is_on_floor() ? 0 : 1;
		}
		EXPECT_EQ(dips, 0);
		EXPECT_GE(lowest, standing - DIP);
		EXPECT_LE(highest, standing + 2 * DIP);
		EXPECT_EQ(off_floor, 0);
		// It walked the whole way.
		EXPECT_NEAR(player->get_global_transform().origin.dot(along), row.speed * steps * STEP / 2, 0.05f);
		memdelete(player);
		memdelete(floor);
		step();
	}
}

INSTANTIATE_TEST_SUITE_P(Servers, SnapWalkBothServersTest, ::testing::Values(BUILT_IN, BULLET), kind_name);

} // namespace snap_walk_both_servers_test
