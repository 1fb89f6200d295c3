// Emitters whose code goes on after a call-out (a signal, a read of another
// object's property, a call of its method) that a game's handler uses to
// free the emitter: each goes on with an object still there, and the object
// is gone once the emitter's work returns. Run on the ASan build, a row whose
// emitter went on with a freed object is a use after free.

#include "scene/2d/canvas_test_util.h"

#include "scene/2d/animated_sprite.h"
#include "scene/2d/visibility_notifier_2d.h"
#include "scene/3d/camera.h"
#include "scene/3d/visibility_notifier.h"
#include "scene/animation/tween.h"
#include "scene/gui/tab_container.h"
#include "scene/resources/sprite_frames.h"
#include "scene/resources/world.h"

#include <functional>

using namespace tandu_test;

namespace {

// What a game's handler does: frees its victim the first time a signal
// (with any arguments), a read of "value" or a call of "read_value" reaches
// it. "value" also takes writes, so a Tween can move it.
class VictimFreer : public Node {
	TDCLASS(VictimFreer, Node);

public:
	Object *victim = nullptr;
	float value = 0;

	void free_victim() {
		if (Object *v = victim) {
			victim = nullptr;
			memdelete(v);
		}
	}
	Variant on_signal(const Variant **p_args, int p_count, Variant::CallError &r_error) {
		r_error.error = Variant::CallError::CALL_OK;
		free_victim();
		return Variant();
	}
	float get_value() {
		free_victim();
		return 1.0f;
	}
	void set_value(float p_value) { value = p_value; }
	float read_value() { return get_value(); }
	void write_value(float p_value) { value = p_value; }

protected:
	static void _bind_methods() {
		ClassDB::bind_vararg_method(METHOD_FLAGS_DEFAULT, "on_signal", &VictimFreer::on_signal);
		ClassDB::bind_method("get_value", &VictimFreer::get_value);
		ClassDB::bind_method("set_value", &VictimFreer::set_value);
		ClassDB::bind_method("read_value", &VictimFreer::read_value);
		ClassDB::bind_method("write_value", &VictimFreer::write_value);
		ADD_PROPERTY(PropertyInfo(Variant::REAL, "value"), "set_value", "get_value");
	}
};

class EmitterFreedByHandlerTest : public CanvasTreeTest {
protected:
	VictimFreer *freer = nullptr;

	void SetUp() override {
		CanvasTreeTest::SetUp();
		static bool registered = false;
		if (!registered) {
			ClassDB::register_class<VictimFreer>();
			registered = true;
		}
		freer = memnew(VictimFreer);
		root()->add_child(freer);
	}
	void TearDown() override {
		memdelete(freer);
		CanvasTreeTest::TearDown();
	}
};

// One emitter and what frees it: made (in the tree where it needs one), then
// armed (the freer's victim set, its signal connected), then set off as a
// script or the world's walk sets it off.
struct FreedEmitterRow {
	const char *what;
	std::function<Object *()> make;
	const char *signal; // Null: the emitter reads or calls the freer itself.
	std::function<void(Object *)> set_off;
};

Ref<SpriteFrames> two_frames(bool p_loop) {
	Ref<SpriteFrames> frames;
	frames.instance();
	Ref<ImageTexture> texture;
	texture.instance();
	texture->create(4, 4, Image::FORMAT_RGBA8);
	frames->add_frame("default", texture);
	frames->add_frame("default", texture);
	frames->set_animation_speed("default", 10);
	frames->set_animation_loop("default", p_loop);
	return frames;
}

TEST_F(EmitterFreedByHandlerTest, EachEmitterGoesOnWithItselfAndIsGoneAfter) {
	// The Tween's records: the moved value is the freer's own, the one
	// followed or aimed from is read from the freer too.
	auto add_record = [](Object *p_tween, const char *p_kind, VictimFreer *p_freer) {
		Variant::CallError ce;
		const Variant freer = p_freer;
		const Variant property = NodePath("value");
		const Variant method = StringName("write_value");
		const Variant read = StringName("read_value");
		const Variant start = 0.0f;
		const Variant final_val = 2.0f;
		const Variant duration = 1.0f;
		const Variant trans = int(Tween::TRANS_LINEAR);
		const Variant ease = int(Tween::EASE_IN);
		const std::string kind = p_kind;
		const Variant *follow_property[] = { &freer, &property, &start, &freer, &property, &duration, &trans, &ease };
		const Variant *follow_method[] = { &freer, &method, &start, &freer, &read, &duration, &trans, &ease };
		const Variant *targeting_property[] = { &freer, &property, &freer, &property, &final_val, &duration, &trans, &ease };
		const Variant *targeting_method[] = { &freer, &method, &freer, &read, &final_val, &duration, &trans, &ease };
		const Variant **args = kind == "follow_property" ? follow_property : kind == "follow_method"    ? follow_method
		                                                                 : kind == "targeting_property" ? targeting_property
		                                                                                                : targeting_method;
		// As a script calls it.
		EXPECT_TRUE(bool(p_tween->call(StringName(p_kind), args, 8, ce))) << p_kind;
	};
	auto tween_row = [&](const char *p_what, const char *p_kind, bool p_at_step) {
		return FreedEmitterRow{
			p_what,
			[this, p_kind, p_at_step, add_record]() -> Object * {
			    Tween *tween = memnew(Tween);
			    root()->add_child(tween);
			    if (p_at_step) {
				    add_record(tween, p_kind, freer);
				    tween->start();
			    }
			    return tween;
			},
			nullptr,
			[this, p_kind, p_at_step, add_record](Object *p_tween) {
			    if (p_at_step) {
				    step();
			    } else {
				    add_record(p_tween, p_kind, freer);
			    }
			},
		};
	};
	const FreedEmitterRow rows[] = {
		tween_row("Tween follow_property, adding", "follow_property", false),
		tween_row("Tween follow_property, a step", "follow_property", true),
		tween_row("Tween follow_method, adding", "follow_method", false),
		tween_row("Tween follow_method, a step", "follow_method", true),
		tween_row("Tween targeting_property, adding", "targeting_property", false),
		tween_row("Tween targeting_property, a step", "targeting_property", true),
		tween_row("Tween targeting_method, adding", "targeting_method", false),
		tween_row("Tween targeting_method, a step", "targeting_method", true),
		{ "Node renamed, from set_name",
		  [this]() -> Object * {
		      Node *node = memnew(Node);
		      root()->add_child(node);
		      return node;
		  },
		  "renamed", [](Object *p_node) { p_node->call("set_name", String("renamed_node")); } },
		{ "AnimatedSprite animation_finished",
		  [this]() -> Object * {
		      AnimatedSprite *sprite = memnew(AnimatedSprite);
		      sprite->set_sprite_frames(two_frames(true));
		      root()->add_child(sprite);
		      sprite->play();
		      return sprite;
		  },
		  "animation_finished", [this](Object *) { tree->idle(0.35f); } },
		{ "AnimatedSprite frame_changed",
		  [this]() -> Object * {
		      AnimatedSprite *sprite = memnew(AnimatedSprite);
		      sprite->set_sprite_frames(two_frames(false));
		      root()->add_child(sprite);
		      sprite->play();
		      return sprite;
		  },
		  "frame_changed", [this](Object *) { tree->idle(0.15f); } },
		{ "TabContainer tab_selected",
		  [this]() -> Object * {
		      TabContainer *tabs = memnew(TabContainer);
		      root()->add_child(tabs);
		      tabs->add_child(memnew(Control));
		      tabs->add_child(memnew(Control));
		      return tabs;
		  },
		  "tab_selected", [](Object *p_tabs) { p_tabs->call("set_current_tab", 1); } },
		{ "VisibilityNotifier2D screen_entered",
		  [this]() -> Object * {
		      VisibilityNotifier2D *notifier = memnew(VisibilityNotifier2D);
		      notifier->set_position(Vector2(100, 100));
		      root()->add_child(notifier);
		      return notifier;
		  },
		  "screen_entered", [this](Object *) { step(); } },
		{ "VisibilityNotifier2D viewport_entered",
		  [this]() -> Object * {
		      VisibilityNotifier2D *notifier = memnew(VisibilityNotifier2D);
		      notifier->set_position(Vector2(100, 100));
		      root()->add_child(notifier);
		      return notifier;
		  },
		  "viewport_entered", [this](Object *) { step(); } },
		// Leaving, the notifier tells of the viewport first and then reads
		// its own set to tell whether the screen is left too.
		{ "VisibilityNotifier2D viewport_exited",
		  [this]() -> Object * {
		      VisibilityNotifier2D *notifier = memnew(VisibilityNotifier2D);
		      notifier->set_position(Vector2(100, 100));
		      root()->add_child(notifier);
		      step();
		      EXPECT_TRUE(notifier->is_on_screen());
		      return notifier;
		  },
		  "viewport_exited", [this](Object *p_notifier) {
		      p_notifier->call("set_position", Vector2(100000, 100000));
		      step();
		  } },
	};
	for (const FreedEmitterRow &row : rows) {
		SCOPED_TRACE(row.what);
		Object *emitter = row.make();
		const ObjectID id = emitter->get_instance_id();
		freer->victim = emitter;
		if (row.signal) {
			ASSERT_EQ(emitter->connect(row.signal, freer, "on_signal"), OK);
		}
		row.set_off(emitter);
		EXPECT_EQ(freer->victim, nullptr);
		EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
		freer->victim = nullptr;
		MessageQueue::get_singleton()->flush();
	}
}

// The 3D notifiers are told by the world's pass, which calls them directly.
TEST_F(EmitterFreedByHandlerTest, NotifiersToldByTheWorldsPassGoOnWithThemselves) {
	Camera *camera = memnew(Camera);
	root()->add_child(camera);
	Ref<World> world = root()->find_world();
	uint64_t frame = 0;
	for (const char *signal : { "screen_entered", "camera_entered" }) {
		SCOPED_TRACE(signal);
		VisibilityNotifier *notifier = memnew(VisibilityNotifier);
		notifier->set_translation(Vector3(0, 0, -10));
		root()->add_child(notifier);
		const ObjectID id = notifier->get_instance_id();
		freer->victim = notifier;
		ASSERT_EQ(notifier->connect(signal, freer, "on_signal"), OK);
		tree->flush_transform_notifications();
		world->_update(++frame);
		EXPECT_EQ(freer->victim, nullptr);
		EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
		freer->victim = nullptr;
	}
}

} // namespace
