// A player added to the tree and moved to its spawn point before the next
// physics step, as a `_ready` does, on the built-in server and on Bullet: it
// is where it was moved to from its first step, and an Area at the place it
// was made sees nothing.

#include "scene/3d/physics_nodes_3d_test_util.h"

#include "modules/bullet/bullet_physics_server.h"
#include "scene/3d/area.h"
#include "scene/3d/kinematic_body.h"
#include "scene/3d/rigid_body.h"

#include <functional>

using namespace tandu_test;

namespace spawn_move_both_servers_test {

enum ServerKind {
	BUILT_IN,
	BULLET,
};

class Counter3D : public Object {
	TDCLASS(Counter3D, Object);

public:
	int calls = 0;
	void on_object(Object *) { calls++; }
	static void _bind_methods() {
		ClassDB::bind_method("on_object", &Counter3D::on_object);
	}
};

class SpawnMoveBothServersTest : public PhysicsTree3DTest, public ::testing::WithParamInterface<ServerKind> {
protected:
	PhysicsServer *make_physics_server() override {
		if (GetParam() == BULLET) {
			return memnew(BulletPhysicsServer);
		}
		return memnew(PhysicsServerSW);
	}
	void SetUp() override {
		PhysicsTree3DTest::SetUp();
		ClassDB::register_class<Counter3D>();
	}
};

std::string kind_name(const ::testing::TestParamInfo<ServerKind> &p_info) {
	return p_info.param == BULLET ? "Bullet" : "BuiltIn";
}

TEST_P(SpawnMoveBothServersTest, APlayerMovedToItsSpawnBeforeItsFirstStepTripsNothingWhereItWasMade) {
	const Vector3 spawn(6, 0, 0);
	struct Row {
		const char *name;
		std::function<void(Node *, KinematicBody *)> bring_in; // adds the player and moves it
	};
	const Row rows[] = {
		{ "placed before it is added", [&](Node *p_root, KinematicBody *p_player) { p_player->set_translation(spawn); p_root->add_child(p_player); } },
		{ "moved once it is added", [&](Node *p_root, KinematicBody *p_player) { p_root->add_child(p_player); p_player->set_translation(spawn); } },
		{ "moved twice once it is added", [&](Node *p_root, KinematicBody *p_player) { p_root->add_child(p_player); p_player->set_translation(spawn * 0.5); p_player->set_global_transform(Transform(Basis(), spawn)); } },
		{ "added, stepped out of the tree, added again and moved", [&](Node *p_root, KinematicBody *p_player) {
			 p_player->set_translation(spawn * 2);
			 p_root->add_child(p_player);
			 step();
			 p_root->remove_child(p_player);
			 p_player->set_translation(Vector3());
			 step();
			 p_root->add_child(p_player);
			 p_player->set_translation(spawn);
		 } },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		Area *coin = add<Area>(root(), "Coin");
		add_box(coin, Vector3(0.5, 0.5, 0.5));
		Counter3D *entered = memnew(Counter3D);
		Counter3D *exited = memnew(Counter3D);
		coin->connect("body_entered", entered, "on_object");
		coin->connect("body_exited", exited, "on_object");
		step();
		KinematicBody *player = memnew(KinematicBody);
		player->set_name("Player");
		add_sphere(player, 0.4);
		row.bring_in(root(), player);
		for (int i = 0; i < 10; i++) {
			step();
			EXPECT_EQ(player->get_global_transform().origin, spawn);
		}
		EXPECT_EQ(entered->calls, 0);
		EXPECT_EQ(exited->calls, 0);
		// The coin still sees the player where it is.
		player->set_translation(Vector3());
		for (int i = 0; i < 60 && entered->calls == 0; i++) {
			step();
		}
		EXPECT_EQ(entered->calls, 1);
		memdelete(player);
		memdelete(coin);
		memdelete(entered);
		memdelete(exited);
		step();
	}
}

INSTANTIATE_TEST_SUITE_P(Servers, SpawnMoveBothServersTest, ::testing::Values(BUILT_IN, BULLET), kind_name);

} // namespace spawn_move_both_servers_test
