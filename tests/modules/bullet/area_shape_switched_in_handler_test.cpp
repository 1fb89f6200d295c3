// A coin's Area switching its own shape off inside the handler the server's
// report calls, as a game collects a coin: on the built-in server and on
// Bullet alike the switch is taken without a report, the node says the shape
// is off, and the shape finds nothing more.

#include "scene/3d/physics_nodes_3d_test_util.h"

#include "modules/bullet/bullet_physics_server.h"
#include "scene/3d/area.h"
#include "scene/3d/kinematic_body.h"
#include "support/test_os.h"

using namespace tandu_test;

namespace area_shape_switched_in_handler_test {

enum ServerKind {
	BUILT_IN,
	BULLET,
};

// Counts the handler's calls and switches the coin's shape off in each.
class SwitchOffHook : public Object {
	TDCLASS(SwitchOffHook, Object);

public:
	CollisionShape *shape = nullptr;
	int calls = 0;

	void on_object(Object *) {
		calls++;
		shape->set_disabled(true);
	}
	static void _bind_methods() {
		ClassDB::bind_method("on_object", &SwitchOffHook::on_object);
	}
};

class AreaShapeSwitchedInHandlerTest : public PhysicsTree3DTest, public ::testing::WithParamInterface<ServerKind> {
protected:
	PhysicsServer *make_physics_server() override {
		if (GetParam() == BULLET) {
			return memnew(BulletPhysicsServer);
		}
		return memnew(PhysicsServerSW);
	}
	void SetUp() override {
		PhysicsTree3DTest::SetUp();
		ClassDB::register_class<SwitchOffHook>();
	}
	// Steps until p_done, at most a second of steps.
	template <class F>
	bool step_until(F p_done) {
		for (int i = 0; i < 60; i++) {
			step();
			if (p_done()) {
				return true;
			}
		}
		return false;
	}
};

std::string kind_name(const ::testing::TestParamInfo<ServerKind> &p_info) {
	return p_info.param == BULLET ? "Bullet" : "BuiltIn";
}

TEST_P(AreaShapeSwitchedInHandlerTest, TheShapeSwitchedOffInItsOwnHandlerIsOffOnTheServer) {
	struct Row {
		const char *signal;
		bool visitor_is_area; // else a character body
	};
	const Row rows[] = {
		{ "body_entered", false },
		{ "body_exited", false },
		{ "area_entered", true },
	};
	const Vector3 away(4, 0, 0);
	for (const Row &row : rows) {
		SCOPED_TRACE(row.signal);
		Area *coin = add<Area>(root(), "Coin");
		CollisionShape *coin_shape = add_box(coin, Vector3(0.5, 0.5, 0.5));
		Spatial *visitor;
		if (row.visitor_is_area) {
			visitor = add<Area>(root(), "Magnet", away);
		} else {
			visitor = add<KinematicBody>(root(), "Player", away);
		}
		add_sphere(visitor, 0.4);
		SwitchOffHook *hook = memnew(SwitchOffHook);
		hook->shape = coin_shape;
		coin->connect(row.signal, hook, "on_object");
		int entered = 0;
		const auto entries = [&]() { return row.visitor_is_area ? coin->get_overlapping_areas().size() : coin->get_overlapping_bodies().size(); };
		step();

		ReportCapture capture;
		const bool switched_on_exit = String(row.signal) == "body_exited";
		visitor->set_translation(Vector3());
		ASSERT_TRUE(step_until([&]() { return switched_on_exit ? entries() == 1 : hook->calls == 1; }));
		if (switched_on_exit) {
			visitor->set_translation(away);
			ASSERT_TRUE(step_until([&]() { return hook->calls == 1; }));
		}
		EXPECT_TRUE(coin_shape->is_disabled());
		EXPECT_TRUE(coin->is_shape_owner_disabled(coin->shape_find_owner(0)));
		// In and out again: the switched-off shape finds nothing.
		for (int round = 0; round < 3; round++) {
			visitor->set_translation(Vector3());
			steps(3);
			entered = MAX(entered, int(entries()));
			visitor->set_translation(away);
			steps(3);
		}
		EXPECT_EQ(entered, 0);
		EXPECT_EQ(hook->calls, 1);
		EXPECT_EQ(capture.messages(), std::vector<std::string>{});

		memdelete(visitor);
		memdelete(coin);
		memdelete(hook);
		step();
	}
}

INSTANTIATE_TEST_SUITE_P(Servers, AreaShapeSwitchedInHandlerTest, ::testing::Values(BUILT_IN, BULLET), kind_name);

} // namespace area_shape_switched_in_handler_test
