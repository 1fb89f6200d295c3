// A coin's Area2D switching its own shape off inside the handler the
// server's report calls: the switch is taken without a report, the node says
// the shape is off, and the shape finds nothing more.

#include "scene/2d/physics_nodes_2d_test_util.h"

#include "scene/2d/area_2d.h"
#include "scene/2d/kinematic_body_2d.h"
#include "support/test_os.h"

using namespace tandu_test;

namespace area_2d_shape_switched_in_handler_test {

// Counts the handler's calls and switches the coin's shape off in each.
class SwitchOffHook2D : public Object {
	TDCLASS(SwitchOffHook2D, Object);

public:
	CollisionShape2D *shape = nullptr;
	int calls = 0;

	void on_object(Object *) {
		calls++;
		shape->set_disabled(true);
	}
	static void _bind_methods() {
		ClassDB::bind_method("on_object", &SwitchOffHook2D::on_object);
	}
};

class Area2DShapeSwitchedInHandlerTest : public PhysicsTreeTest {
protected:
	void SetUp() override {
		PhysicsTreeTest::SetUp();
		ClassDB::register_class<SwitchOffHook2D>();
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

TEST_F(Area2DShapeSwitchedInHandlerTest, TheShapeSwitchedOffInItsOwnHandlerIsOffOnTheServer) {
	struct Row {
		const char *signal;
		bool visitor_is_area; // else a character body
	};
	const Row rows[] = {
		{ "body_entered", false },
		{ "body_exited", false },
		{ "area_entered", true },
	};
	const Vector2 away(200, 0);
	for (const Row &row : rows) {
		SCOPED_TRACE(row.signal);
		Area2D *coin = add<Area2D>(root());
		CollisionShape2D *coin_shape = add_rect(coin, Vector2(16, 16));
		Node2D *visitor;
		if (row.visitor_is_area) {
			visitor = add<Area2D>(root(), away);
		} else {
			visitor = add<KinematicBody2D>(root(), away);
		}
		add_circle(visitor, 10);
		SwitchOffHook2D *hook = memnew(SwitchOffHook2D);
		hook->shape = coin_shape;
		coin->connect(row.signal, hook, "on_object");
		int entered = 0;
		const auto entries = [&]() { return row.visitor_is_area ? coin->get_overlapping_areas().size() : coin->get_overlapping_bodies().size(); };
		step();

		ReportCapture capture;
		const bool switched_on_exit = String(row.signal) == "body_exited";
		visitor->set_position(Vector2());
		ASSERT_TRUE(step_until([&]() { return switched_on_exit ? entries() == 1 : hook->calls == 1; }));
		if (switched_on_exit) {
			visitor->set_position(away);
			ASSERT_TRUE(step_until([&]() { return hook->calls == 1; }));
		}
		EXPECT_TRUE(coin_shape->is_disabled());
		EXPECT_TRUE(coin->is_shape_owner_disabled(coin->shape_find_owner(0)));
		// In and out again: the switched-off shape finds nothing.
		for (int round = 0; round < 3; round++) {
			visitor->set_position(Vector2());
			steps(3);
			entered = MAX(entered, int(entries()));
			visitor->set_position(away);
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

} // namespace area_2d_shape_switched_in_handler_test
