/*
 * Checks the SpriteFrames resource on its own, then an AnimatedSprite that plays it. The resource
 * tests edit animations and read them back, comparing texture references and the exact text of
 * reports. The sprite tests share a fixture with a four-frame "default" animation and a listener
 * node that writes the sprite's signals to the common trace. They move time by hand through idle
 * steps, then compare the frame reached with the lines in the trace.
 */
#include "scene/2d/canvas_test_util.h"

#include "scene/2d/animated_sprite.h"
#include "scene/resources/sprite_frames.h"

#include <limits>

using namespace tandu_test;

namespace {

Ref<Texture> make_texture(int p_width, int p_height) {
	Ref<ImageTexture> t;
	t.instance();
	t->create(p_width, p_height, Image::FORMAT_RGBA8);
	return t;
}

class SpriteFramesTest : public CanvasTreeTest {};

TEST_F(SpriteFramesTest, NewResourceAndFrameEditing) {
	Ref<SpriteFrames> sf;
	sf.instance();
	EXPECT_EQ(sf->get_animation_names().size(), 1);
	EXPECT_EQ(sf->get_animation_names()[0], String("default"));
	EXPECT_EQ(sf->get_animation_speed("default"), 5);
	EXPECT_TRUE(sf->get_animation_loop("default"));

	Ref<Texture> a = make_texture(1, 1), b = make_texture(2, 2), c = make_texture(3, 3);
	sf->add_frame("default", a, 0); // empty: appends
	sf->add_frame("default", b, 0); // inserts at the front
	sf->add_frame("default", c, 2); // at the count: appends
	EXPECT_EQ(sf->get_frame("default", 0), b);
	EXPECT_EQ(sf->get_frame("default", 1), a);
	EXPECT_EQ(sf->get_frame("default", 2), c);
	EXPECT_TRUE(sf->get_frame("default", 3).is_null());

	// Writing at index 3 of 3 is ignored silently and doesn't grow the list: the next line's
	// report still gives the size as 3. Removing at the same index does report.
	EXPECT_NO_REPORT(sf->set_frame("default", 3, a));
	EXPECT_REPORT(sf->remove_frame("default", 3), "Index p_index=3 out of size (size()=3)");
	// Both arguments are bad here. The report is about the speed, so that check comes before the
	// animation is looked up.
	EXPECT_REPORT(sf->set_animation_speed("missing", -1), "Condition ' p_fps < 0 ' is true.");
	EXPECT_REPORT(EXPECT_EQ(sf->get_frame_count("missing"), 0), "Condition ' !E ' is true. returned: 0");
	EXPECT_REPORT(sf->add_animation("default"), "Condition ' animations.has(p_anim) ' is true.");

	sf->add_animation("walk");
	sf->add_animation("idle");
	sf->add_animation("attack");
	const PoolVector<String> names = sf->get_animation_names();
	std::vector<std::string> got;
	for (int i = 0; i < names.size(); i++) {
		got.push_back(utf8(names[i]));
	}
	// Names come back sorted by text, not in the order they were added.
	EXPECT_EQ(got, (std::vector<std::string>{ "attack", "default", "idle", "walk" }));

	// Renaming keeps the frames and looks normal maps up under the new name.
	sf->add_frame("walk", a);
	sf->set_animation_speed("walk", 12);
	sf->rename_animation("walk", "run");
	// Only the name ties the two together: frame 0 of "run_normal" serves as the normal map for
	// frame 0 of "run".
	sf->add_animation("run_normal");
	sf->add_frame("run_normal", b);
	EXPECT_EQ(sf->get_frame("run", 0), a);
	EXPECT_EQ(sf->get_animation_speed("run"), 12);
	EXPECT_EQ(sf->get_normal_frame("run", 0), b);
}

TEST_F(SpriteFramesTest, AnimationsPropertyRoundTripsAndSkipsBadEntries) {
	Ref<SpriteFrames> sf;
	sf.instance();
	Ref<Texture> t = make_texture(4, 4);
	sf->add_frame("default", t);
	// A null texture still takes a slot, so the count is 2 and must survive the round trip.
	sf->add_frame("default", Ref<Texture>());
	sf->set_animation_loop("default", false);
	const Array saved = sf->get("animations");

	Ref<SpriteFrames> copy;
	copy.instance();
	copy->set("animations", saved);
	EXPECT_EQ(copy->get_frame_count("default"), 2);
	EXPECT_EQ(copy->get_frame("default", 0), t);
	EXPECT_TRUE(copy->get_frame("default", 1).is_null());
	EXPECT_FALSE(copy->get_animation_loop("default"));
	EXPECT_EQ(Array(copy->get("animations")).size(), 1);

	Dictionary good;
	good["name"] = "a";
	good["speed"] = 3.0;
	good["loop"] = true;
	Array frames;
	frames.push_back(t);
	frames.push_back(5); // not a texture: an empty slot
	good["frames"] = frames;
	// Dictionaries share their contents when assigned, so without duplicate() the edits to the bad
	// entry would change the good one too.
	Dictionary bad = good.duplicate();
	bad["name"] = "b";
	bad.erase("loop");
	Array data;
	data.push_back(good);
	data.push_back(bad);
	EXPECT_REPORT(copy->set("animations", data), "Condition ' !d.has(\"loop\") ' is true. Continuing..:");
	EXPECT_TRUE(copy->has_animation("a"));
	EXPECT_FALSE(copy->has_animation("b"));
	// Setting the property replaces the whole set, so "default" from the earlier load is gone. The
	// entry without "loop" is skipped and the good one still loads.
	EXPECT_FALSE(copy->has_animation("default"));
	EXPECT_EQ(copy->get_frame_count("a"), 2);

	// The legacy form fills "default" and reads back empty.
	Array legacy;
	legacy.push_back(t);
	copy->set("frames", legacy);
	EXPECT_EQ(copy->get_frame_count("default"), 1);
	EXPECT_EQ(Array(copy->get("frames")).size(), 0);
}

class AnimatedSpriteTest : public CanvasTreeTest {
protected:
	Ref<SpriteFrames> sf;
	AnimatedSprite *sprite = nullptr;
	int frame_changes = 0;
	int finishes = 0;

	void SetUp() override {
		CanvasTreeTest::SetUp();
		sf.instance();
		for (int i = 0; i < 4; i++) {
			sf->add_frame("default", make_texture(15, 9));
		}
		// Ten frames a second makes each frame last 0.1 s, the base of the step lengths in the
		// timing cases.
		sf->set_animation_speed("default", 10);
		sprite = memnew(AnimatedSprite);
		sprite->set_name("S");
		root()->add_child(sprite);
		sprite->set_sprite_frames(sf);
		TraceNode *listener = make_node("L");
		listeners.push_back(listener);
		// The bound word tells the two signals apart in the trace: "L:on_method(frame)" and
		// "L:on_method(finished)".
		sprite->connect("frame_changed", listener, "on_method", Node::make_binds("frame"));
		sprite->connect("animation_finished", listener, "on_method", Node::make_binds("finished"));
		trace().clear();
	}
	void TearDown() override {
		sf.unref();
		CanvasTreeTest::TearDown();
		// The listeners are this fixture's to delete, and they outlive the base teardown.
		for (TraceNode *l : listeners) {
			memdelete(l);
		}
	}
	std::vector<TraceNode *> listeners;
};

TEST_F(AnimatedSpriteTest, FramesAreClampedAndSignalled) {
	sprite->set_frame(99);
	EXPECT_EQ(sprite->get_frame(), 3);
	EXPECT_EQ(trace(), std::vector<std::string>{ "L:on_method(frame)" });
	sprite->set_frame(-5);
	EXPECT_EQ(sprite->get_frame(), 0);

	// With no SpriteFrames set there is no range to clamp to: the frame stays 0 and the edit
	// rectangle is empty.
	AnimatedSprite *bare = memnew(AnimatedSprite);
	bare->set_frame(2);
	EXPECT_EQ(bare->get_frame(), 0);
	EXPECT_EQ(bare->_edit_get_rect(), Rect2());
	EXPECT_FALSE(bare->_edit_use_rect());
	memdelete(bare);
}

TEST_F(AnimatedSpriteTest, IdleStepsSwitchFramesAndCarryTime) {
	struct Case {
		const char *what;
		bool loop;
		bool backwards;
		int start;
		std::vector<float> steps;
		int frame;
		int finished;
		// Counts emissions, which can exceed the number of times the frame really moves.
		int changes;
	};
	// At 0.1 s a frame, 0.45 s from frame 0 visits 1, 2, 3 and 0: four changes, one finish.
	// Without looping, 0.75 s holds seven switch times. Three move the sprite to frame 3, and the
	// other four leave it there but still emit frame_changed, while animation_finished comes once.
	const Case cases[] = {
		{ "two switches in one step", true, false, 0, { 0.25f }, 2, 0, 2 },
		{ "looping wraps and finishes", true, false, 0, { 0.45f }, 0, 1, 4 },
		{ "non-looping stays at the end, finishes once", false, false, 0, { 0.75f }, 3, 1, 7 },
		{ "backwards from the first frame wraps", true, true, 0, { 0.15f }, 3, 1, 1 },
	};
	for (const Case &c : cases) {
		sprite->stop();
		sf->set_animation_loop("default", c.loop);
		sprite->set_frame(c.start);
		sprite->play(StringName(), c.backwards);
		// Rewinding with set_frame() can itself emit frame_changed, so the trace is cleared only
		// once the case is set up.
		trace().clear();
		for (float step : c.steps) {
			tree->idle(step);
		}
		int finished = 0, changes = 0;
		for (const std::string &line : trace()) {
			finished += line == "L:on_method(finished)";
			changes += line == "L:on_method(frame)";
		}
		EXPECT_EQ(sprite->get_frame(), c.frame) << c.what;
		EXPECT_EQ(finished, c.finished) << c.what;
		EXPECT_EQ(changes, c.changes) << c.what;
	}
}

TEST_F(AnimatedSpriteTest, NonFiniteOrTinyRatesEndTheLoop) {
	sprite->play();
	sprite->set_speed_scale(std::numeric_limits<float>::infinity());
	tree->idle(0.1f);
	EXPECT_EQ(sprite->get_frame(), 0);
	// A negative scale is stored as 0, which holds the animation still.
	sprite->set_speed_scale(-2);
	EXPECT_EQ(sprite->get_speed_scale(), 0);
	tree->idle(0.1f);
	EXPECT_EQ(sprite->get_frame(), 0);
	// A speed so high that a frame is below the float step of the time left.
	sf->set_animation_speed("default", 1e30f);
	// The scale is still 0 from the check above; at 0 the huge speed would have no effect.
	sprite->set_speed_scale(1);
	tree->idle(1000.0f);
	// Getting here is the check. A frame lasts 1e-30 s, while floats near 1000 lie about 6e-5
	// apart, so subtracting one frame at a time would never use up the step.
	SUCCEED();
}

TEST_F(AnimatedSpriteTest, DrawsTheFrameCentredAndFlipped) {
	step();
	// Half of 15 by 9 is 7.5 by 4.5. The draw lands on whole pixels at -7, -4, while the edit
	// rectangle keeps the halves.
	EXPECT_EQ(server->commands[sprite->get_canvas_item()], std::vector<std::string>{ "texture_rect_region -7, -4, 15, 9 0, 0, 15, 9" });
	EXPECT_EQ(sprite->_edit_get_rect(), Rect2(-7.5, -4.5, 15, 9));
	sprite->set_flip_h(true);
	step();
	// A horizontal flip shows only as a negative destination width; the position and source region
	// stay the same.
	EXPECT_EQ(server->commands[sprite->get_canvas_item()], std::vector<std::string>{ "texture_rect_region -7, -4, -15, 9 0, 0, 15, 9" });

	// The animation hint lists names by text, the current one first when
	// the resource lacks it.
	sf->add_animation("walk");
	sf->add_animation("attack");
	sprite->set_animation("run");
	List<PropertyInfo> props;
	sprite->get_property_list(&props);
	// Without this flag the test would pass even if the property were not listed at all.
	bool seen = false;
	for (List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		if (E->get().name == "animation") {
			EXPECT_EQ(E->get().hint_string, "run,attack,default,walk");
			seen = true;
		}
	}
	EXPECT_TRUE(seen);
}

} // namespace
