#include "main/input_default.h"

#include "core/class_db.h"
#include "core/engine.h"
#include "core/input_map.h"
#include "core/os/keyboard.h"
#include "core/os/main_loop.h"
#include "core/project_settings.h"
#include "support/engine_frame_stepper.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A platform with a clock that only moves when told to, and a record of what
// the input asks of it.
class InputTestOS : public tandu_test::TestOS {
public:
	uint64_t ticks = 1000000;
	std::vector<Point2> warps;
	MouseMode mode = MOUSE_MODE_VISIBLE;

	uint64_t get_ticks_usec() const override { return ticks; }
	void warp_mouse_position(const Point2 &p_to) override { warps.push_back(p_to); }
	void set_mouse_mode(MouseMode p_mode) override { mode = p_mode; }
	MouseMode get_mouse_mode() const override { return mode; }
};

// The main loop's view: device and text of every event it receives.
class RecordingLoop : public MainLoop {
	TDCLASS(RecordingLoop, MainLoop);

public:
	std::vector<std::string> events;
	std::vector<Ref<InputEvent>> received;
	void input_event(const Ref<InputEvent> &p_event) override {
		events.push_back(std::to_string(p_event->get_device()) + " " + p_event->as_text().utf8().get_data());
		received.push_back(p_event);
	}
};

class TestInput : public InputDefault {
	TDCLASS(TestInput, InputDefault);

public:
	bool has_state(const StringName &p_action) const { return action_states.has(p_action); }
};

// Receives "joy_connection_changed".
class ConnectionLog : public Object {
	TDCLASS(ConnectionLog, Object);

public:
	std::vector<std::string> calls;
	Variant changed(const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
		std::string text;
		for (int i = 0; i < p_argcount; i++) {
			text += (i ? "," : "") + std::string(String(*p_args[i]).utf8().get_data());
		}
		calls.push_back(text);
		r_error.error = Variant::CallError::CALL_OK;
		return Variant();
	}

protected:
	static void _bind_methods() {
		ClassDB::bind_vararg_method(METHOD_FLAGS_DEFAULT, "changed", &ConnectionLog::changed);
	}
};

Ref<InputEventKey> key(uint32_t p_code, bool p_pressed, bool p_echo = false) {
	Ref<InputEventKey> k;
	k.instance();
	k->set_scancode(p_code);
	k->set_pressed(p_pressed);
	k->set_echo(p_echo);
	return k;
}

Ref<InputEventScreenTouch> touch(int p_index, bool p_pressed, const Vector2 &p_pos) {
	Ref<InputEventScreenTouch> t;
	t.instance();
	t->set_index(p_index);
	t->set_pressed(p_pressed);
	t->set_position(p_pos);
	return t;
}

Ref<InputEventScreenDrag> drag(int p_index, const Vector2 &p_pos, const Vector2 &p_relative) {
	Ref<InputEventScreenDrag> d;
	d.instance();
	d->set_index(p_index);
	d->set_position(p_pos);
	d->set_relative(p_relative);
	return d;
}

Ref<InputEventMouseButton> mouse_button(int p_button, bool p_pressed, const Vector2 &p_pos) {
	Ref<InputEventMouseButton> mb;
	mb.instance();
	mb->set_button_index(p_button);
	mb->set_pressed(p_pressed);
	mb->set_position(p_pos);
	mb->set_global_position(p_pos);
	return mb;
}

Ref<InputEventMouseMotion> motion(const Vector2 &p_pos, const Vector2 &p_relative, int p_mask = 0) {
	Ref<InputEventMouseMotion> mm;
	mm.instance();
	mm->set_position(p_pos);
	mm->set_global_position(p_pos);
	mm->set_relative(p_relative);
	mm->set_button_mask(p_mask);
	return mm;
}

// Object classes enter the registry when first made with memnew; the
// input's signal lives there.
class InputDefaultTest : public ::testing::Test {
protected:
	tandu_test::ScopedOS<InputTestOS> scoped_os;
	InputTestOS &os = scoped_os.os;
	Engine engine;
	InputMap *map = nullptr;
	TestInput *input = nullptr;
	RecordingLoop *loop = nullptr;

	void SetUp() override {
		map = memnew(InputMap);
		input = memnew(TestInput);
		loop = memnew(RecordingLoop);
		input->set_main_loop(loop);
	}
	void TearDown() override {
		memdelete(loop);
		memdelete(input);
		memdelete(map);
	}

	void bind_key(const StringName &p_action, uint32_t p_code) {
		if (!map->has_action(p_action)) {
			map->add_action(p_action);
		}
		map->action_add_event(p_action, key(p_code, false));
	}
	void frame(uint64_t p_physics, uint64_t p_idle, bool p_in_physics) {
		EngineFrameStepper::set(engine, p_physics, p_idle, p_in_physics);
	}
};

} // namespace

TEST_F(InputDefaultTest, KeyMouseAndJoypadStateFollowTheEvents) {
	input->parse_input_event(key(KEY_A, true));
	input->parse_input_event(key(0, true)); // A character without a key.
	EXPECT_TRUE(input->is_key_pressed(KEY_A));
	EXPECT_FALSE(input->is_key_pressed(0));
	input->parse_input_event(key(KEY_A, false, true)); // An echo changes nothing.
	EXPECT_TRUE(input->is_key_pressed(KEY_A));
	input->parse_input_event(key(KEY_A, false));
	EXPECT_FALSE(input->is_key_pressed(KEY_A));

	input->parse_input_event(mouse_button(BUTTON_RIGHT, true, Vector2(5, 6)));
	input->parse_input_event(mouse_button(BUTTON_MIDDLE, true, Vector2(5, 6)));
	EXPECT_EQ(input->get_mouse_button_mask(), BUTTON_MASK_RIGHT | BUTTON_MASK_MIDDLE);
	EXPECT_TRUE(input->is_mouse_button_pressed(BUTTON_RIGHT));
	EXPECT_TRUE(input->is_mouse_button_pressed(BUTTON_RIGHT + 32)); // The shift wraps.
	EXPECT_FALSE(input->is_mouse_button_pressed(BUTTON_LEFT));
	EXPECT_EQ(input->get_mouse_position(), Vector2(5, 6));
	input->parse_input_event(mouse_button(BUTTON_RIGHT, false, Vector2(5, 6)));
	EXPECT_EQ(input->get_mouse_button_mask(), BUTTON_MASK_MIDDLE);
	input->parse_input_event(mouse_button(40, true, Vector2(5, 6))); // No undefined shift.
	EXPECT_EQ(input->get_mouse_button_mask(), BUTTON_MASK_MIDDLE | (1 << 7));

	Ref<InputEventJoypadButton> jb;
	jb.instance();
	jb->set_device(2);
	jb->set_button_index(JOY_START);
	jb->set_pressed(true);
	input->parse_input_event(jb);
	Ref<InputEventJoypadMotion> jm;
	jm.instance();
	jm->set_device(2);
	jm->set_axis(JOY_ANALOG_RX);
	jm->set_axis_value(-0.25f);
	input->parse_input_event(jm);
	EXPECT_TRUE(input->is_joy_button_pressed(2, JOY_START));
	EXPECT_FALSE(input->is_joy_button_pressed(0, JOY_START));
	EXPECT_EQ(input->get_joy_axis(2, JOY_ANALOG_RX), -0.25f);
	EXPECT_EQ(input->get_joy_axis(1, JOY_ANALOG_RX), 0.0f);

	// Every event reaches the main loop once, the echo included.
	EXPECT_EQ(loop->events.size(), 10u);
	input->set_main_loop(nullptr);
	input->parse_input_event(key(KEY_B, true));
	EXPECT_EQ(loop->events.size(), 10u);
	EXPECT_TRUE(input->is_key_pressed(KEY_B));
}

// A key event whose code carries modifier bits (a script's KEY_A |
// KEY_MASK_SHIFT) holds the bare key: the key is found by its own code and
// let go by a release with any modifiers; the code with its bits is not a key.
TEST_F(InputDefaultTest, HeldKeysAreBareKeyCodes) {
	input->parse_input_event(key(KEY_A | KEY_MASK_SHIFT, true));
	EXPECT_TRUE(input->is_key_pressed(KEY_A));
	EXPECT_FALSE(input->is_key_pressed(KEY_A | KEY_MASK_SHIFT));
	input->parse_input_event(key(KEY_A | KEY_MASK_CTRL | KEY_MASK_ALT, false));
	EXPECT_FALSE(input->is_key_pressed(KEY_A));

	input->parse_input_event(key(KEY_B, true));
	input->parse_input_event(key(KEY_B | KEY_MASK_META, false));
	EXPECT_FALSE(input->is_key_pressed(KEY_B));

	// Modifier bits alone name no key.
	input->parse_input_event(key(KEY_MASK_SHIFT, true));
	EXPECT_FALSE(input->is_key_pressed(KEY_MASK_SHIFT));
	EXPECT_FALSE(input->is_key_pressed(0));
}

// Events that scripts build may carry any device, button and axis: what one
// of them holds is never seen on another pad or another control.
TEST_F(InputDefaultTest, OutOfRangeJoypadIdsStayApart) {
	struct Case {
		int device;
		int index;
		int other_device;
		int other_index;
	};
	const Case cases[] = {
		{ 0, 1 << 20, 1, 0 }, // A button index past 20 bits.
		{ 4096, 3, 0, 3 }, // A device id that a shift by 20 pushes out of 32 bits.
		{ -1, 2, -2, 2 },
		{ 2, -1, -1, -1 },
	};
	for (const Case &c : cases) {
		Ref<InputEventJoypadButton> jb;
		jb.instance();
		jb->set_device(c.device);
		jb->set_button_index(c.index);
		jb->set_pressed(true);
		input->parse_input_event(jb);
		Ref<InputEventJoypadMotion> jm;
		jm.instance();
		jm->set_device(c.device);
		jm->set_axis(c.index);
		jm->set_axis_value(0.75f);
		input->parse_input_event(jm);
		EXPECT_TRUE(input->is_joy_button_pressed(c.device, c.index)) << c.device << " " << c.index;
		EXPECT_EQ(input->get_joy_axis(c.device, c.index), 0.75f) << c.device << " " << c.index;
		EXPECT_FALSE(input->is_joy_button_pressed(c.other_device, c.other_index)) << c.device << " " << c.index;
		EXPECT_EQ(input->get_joy_axis(c.other_device, c.other_index), 0.0f) << c.device << " " << c.index;
		jb->set_pressed(false);
		input->parse_input_event(jb);
		jm->set_axis_value(0.0f);
		input->parse_input_event(jm);
	}
}

TEST_F(InputDefaultTest, JustPressedHoldsForOnePhysicsStepAndOneIdleStep) {
	bind_key("jump", KEY_SPACE);
	EXPECT_FALSE(input->is_action_pressed("jump"));
	EXPECT_EQ(input->get_action_strength("jump"), 0.0f);
	EXPECT_FALSE(input->is_action_just_pressed("jump"));
	EXPECT_FALSE(input->has_state("jump")); // Asking creates nothing.

	// Parsed before the frame's physics steps (counters 4 and 7).
	frame(4, 7, false);
	input->parse_input_event(key(KEY_SPACE, true));
	EXPECT_TRUE(input->is_action_pressed("jump"));
	EXPECT_EQ(input->get_action_strength("jump"), 1.0f);

	frame(4, 7, true); // First physics step.
	EXPECT_TRUE(input->is_action_just_pressed("jump"));
	frame(5, 7, true); // Second physics step of the same frame.
	EXPECT_FALSE(input->is_action_just_pressed("jump"));
	frame(6, 7, false); // The frame's idle step.
	EXPECT_TRUE(input->is_action_just_pressed("jump"));
	EXPECT_FALSE(input->is_action_just_released("jump"));
	frame(6, 8, false); // Next frame.
	EXPECT_FALSE(input->is_action_just_pressed("jump"));
	EXPECT_TRUE(input->is_action_pressed("jump"));

	// An echo keeps the press where it was recorded.
	input->parse_input_event(key(KEY_SPACE, true, true));
	EXPECT_FALSE(input->is_action_just_pressed("jump"));

	input->parse_input_event(key(KEY_SPACE, false));
	EXPECT_FALSE(input->is_action_pressed("jump"));
	EXPECT_EQ(input->get_action_strength("jump"), 0.0f);
	EXPECT_TRUE(input->is_action_just_released("jump"));
	frame(7, 8, true);
	EXPECT_FALSE(input->is_action_just_released("jump"));
	frame(7, 9, false);
	EXPECT_FALSE(input->is_action_just_released("jump"));

	// An echo does not press the action but still sets its strength.
	input->parse_input_event(key(KEY_SPACE, true, true));
	EXPECT_FALSE(input->is_action_pressed("jump"));
	EXPECT_EQ(input->get_action_strength("jump"), 1.0f);
}

TEST_F(InputDefaultTest, ActionStatesFromEventsAndScripts) {
	bind_key("fire", KEY_W);
	bind_key("fire", KEY_SPACE);
	map->add_action("steer", 0.2f);
	Ref<InputEventJoypadMotion> bound;
	bound.instance();
	bound->set_axis(JOY_ANALOG_LX);
	bound->set_axis_value(1.0f);
	map->action_add_event("steer", bound);

	// Two keys of one action: letting go of either releases it.
	input->parse_input_event(key(KEY_W, true));
	input->parse_input_event(key(KEY_SPACE, true));
	input->parse_input_event(key(KEY_W, false));
	EXPECT_FALSE(input->is_action_pressed("fire"));
	EXPECT_TRUE(input->is_key_pressed(KEY_SPACE));

	Ref<InputEventJoypadMotion> jm;
	jm.instance();
	jm->set_axis(JOY_ANALOG_LX);
	jm->set_axis_value(0.75f);
	input->parse_input_event(jm);
	EXPECT_TRUE(input->is_action_pressed("steer"));
	EXPECT_FLOAT_EQ(input->get_action_strength("steer"), jm->get_action_strength("steer"));
	EXPECT_GT(input->get_action_strength("steer"), 0.0f);
	jm->set_axis_value(0.1f); // Inside the deadzone.
	input->parse_input_event(jm);
	EXPECT_FALSE(input->is_action_pressed("steer"));

	// An action event presses its action by name.
	Ref<InputEventAction> action;
	action.instance();
	action->set_action("fire");
	action->set_pressed(true);
	input->parse_input_event(action);
	EXPECT_TRUE(input->is_action_pressed("fire"));

	// Scripts press and release without events and without the map.
	frame(10, 20, false);
	input->action_press("dash", 0.25f);
	EXPECT_TRUE(input->is_action_pressed("dash"));
	EXPECT_EQ(input->get_action_strength("dash"), 0.25f);
	EXPECT_TRUE(input->is_action_just_pressed("dash"));
	input->action_release("dash");
	EXPECT_TRUE(input->is_action_just_released("dash"));
	EXPECT_EQ(input->get_action_strength("dash"), 0.0f);
	EXPECT_EQ(loop->events.size(), 6u);
}

// A name the map lacks, reached by each road a script has: a press keeps a
// state under that name alone (the map is not asked), an event of it changes
// nothing; the map's own action stays released either way.
TEST_F(InputDefaultTest, ANameTheMapLacksLeavesTheMapsActionsAlone) {
	bind_key("move_right", KEY_RIGHT);
	enum Road { PRESS, EVENT };
	struct Row {
		const char *name;
		Road road;
		bool misspelt_pressed;
	};
	const Row rows[] = { { "action_press", PRESS, true }, { "parse_input_event", EVENT, false } };
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		const StringName misspelt = String("move_rigth_") + row.name;
		// Outside a run of a project from its directory nothing is said.
		tandu_test::ReportCapture quiet;
		if (row.road == PRESS) {
			input->action_press(misspelt);
		} else {
			Ref<InputEventAction> event;
			event.instance();
			event->set_action(misspelt);
			event->set_pressed(true);
			input->parse_input_event(event);
		}
		EXPECT_EQ(input->is_action_pressed(misspelt), row.misspelt_pressed);
		EXPECT_FALSE(input->is_action_pressed("move_right"));
		EXPECT_FALSE(input->has_state("move_right"));
		EXPECT_EQ(input->get_action_strength(StringName(String(misspelt) + "_never")), 0.0f);
		EXPECT_TRUE(quiet.messages().empty());
	}
}

TEST_F(InputDefaultTest, FirstTouchDrivesTheMouse) {
	input->set_emulate_mouse_from_touch(true);
	EXPECT_TRUE(input->is_emulating_mouse_from_touch());

	input->parse_input_event(touch(0, true, Vector2(10, 20)));
	input->parse_input_event(touch(1, true, Vector2(30, 40)));
	input->parse_input_event(drag(0, Vector2(12, 22), Vector2(2, 2)));
	input->parse_input_event(touch(0, false, Vector2(12, 22)));
	input->parse_input_event(drag(1, Vector2(31, 41), Vector2(1, 1)));
	input->parse_input_event(touch(1, false, Vector2(31, 41)));
	input->parse_input_event(touch(2, true, Vector2(50, 60)));

	const std::vector<std::string> expected = {
		"-1 InputEventMouseButton : button_index=BUTTON_LEFT, pressed=true, position=(10, 20), button_mask=1, doubleclick=false",
		"0 InputEventScreenTouch : index=0, pressed=true, position=(10, 20)",
		"0 InputEventScreenTouch : index=1, pressed=true, position=(30, 40)",
		"-1 InputEventMouseMotion : button_mask=BUTTON_MASK_LEFT, position=(12, 22), relative=(2, 2), speed=(0, 0)",
		"0 InputEventScreenDrag : index=0, position=(12, 22), relative=(2, 2), speed=(0, 0)",
		"-1 InputEventMouseButton : button_index=BUTTON_LEFT, pressed=false, position=(12, 22), button_mask=0, doubleclick=false",
		"0 InputEventScreenTouch : index=0, pressed=false, position=(12, 22)",
		"0 InputEventScreenDrag : index=1, position=(31, 41), relative=(1, 1), speed=(0, 0)",
		"0 InputEventScreenTouch : index=1, pressed=false, position=(31, 41)",
		"-1 InputEventMouseButton : button_index=BUTTON_LEFT, pressed=true, position=(50, 60), button_mask=1, doubleclick=false",
		"0 InputEventScreenTouch : index=2, pressed=true, position=(50, 60)",
	};
	EXPECT_EQ(loop->events, expected);
	EXPECT_EQ(input->get_mouse_position(), Vector2(50, 60));
	EXPECT_TRUE(input->is_mouse_button_pressed(BUTTON_LEFT));

	// Focus regained with the finger still down: the button is let go.
	loop->events.clear();
	input->ensure_touch_mouse_raised();
	input->ensure_touch_mouse_raised(); // Nothing left to raise.
	EXPECT_EQ(loop->events, (std::vector<std::string>{ "-1 InputEventMouseButton : button_index=BUTTON_LEFT, pressed=false, position=(50, 60), button_mask=0, doubleclick=false" }));
	EXPECT_EQ(input->get_mouse_button_mask(), 0);
}

// Touches that a script makes with a negative index move no mouse: with no
// finger driving it, index -1 must not pass for the driving one, and a mouse
// button held for real is not let go by such a release.
TEST_F(InputDefaultTest, NegativeTouchIndicesDriveNoMouse) {
	input->set_emulate_mouse_from_touch(true);
	input->parse_input_event(mouse_button(BUTTON_LEFT, true, Vector2(1, 1)));
	loop->events.clear();
	input->parse_input_event(drag(-1, Vector2(5, 5), Vector2(1, 1)));
	input->parse_input_event(touch(-1, false, Vector2(5, 5)));
	input->parse_input_event(touch(-1, true, Vector2(6, 6)));
	input->parse_input_event(touch(-2, true, Vector2(7, 7)));
	const std::vector<std::string> untouched = {
		"0 InputEventScreenDrag : index=-1, position=(5, 5), relative=(1, 1), speed=(0, 0)",
		"0 InputEventScreenTouch : index=-1, pressed=false, position=(5, 5)",
		"0 InputEventScreenTouch : index=-1, pressed=true, position=(6, 6)",
		"0 InputEventScreenTouch : index=-2, pressed=true, position=(7, 7)",
	};
	EXPECT_EQ(loop->events, untouched);
	EXPECT_TRUE(input->is_mouse_button_pressed(BUTTON_LEFT));
	EXPECT_EQ(input->get_mouse_position(), Vector2(1, 1));

	// The first real finger still takes the mouse.
	loop->events.clear();
	input->parse_input_event(touch(0, true, Vector2(8, 8)));
	ASSERT_EQ(loop->events.size(), 2u);
	EXPECT_EQ(loop->events[0], "-1 InputEventMouseButton : button_index=BUTTON_LEFT, pressed=true, position=(8, 8), button_mask=1, doubleclick=false");
}

TEST_F(InputDefaultTest, LeftButtonMakesTouchesButNotFromTouches) {
	input->set_emulate_touch_from_mouse(true);
	input->parse_input_event(mouse_button(BUTTON_LEFT, true, Vector2(3, 4)));
	input->parse_input_event(motion(Vector2(5, 4), Vector2(2, 0), BUTTON_MASK_LEFT));
	input->parse_input_event(motion(Vector2(6, 4), Vector2(1, 0), BUTTON_MASK_RIGHT));
	input->parse_input_event(mouse_button(BUTTON_RIGHT, true, Vector2(6, 4)));
	input->parse_input_event(mouse_button(BUTTON_LEFT, false, Vector2(6, 4)));
	ASSERT_EQ(loop->events.size(), 8u);
	// The made events go straight to the main loop, ahead of the mouse event.
	EXPECT_EQ(loop->events[0], "0 InputEventScreenTouch : index=0, pressed=true, position=(3, 4)");
	EXPECT_EQ(loop->events[2], "0 InputEventScreenDrag : index=0, position=(5, 4), relative=(2, 0), speed=(0, 0)");
	EXPECT_EQ(loop->events[6], "0 InputEventScreenTouch : index=0, pressed=false, position=(6, 4)");

	// A mouse event made from a touch makes no touch again.
	loop->events.clear();
	input->set_emulate_mouse_from_touch(true);
	input->parse_input_event(touch(0, true, Vector2(1, 1)));
	EXPECT_EQ(loop->events.size(), 2u);
	EXPECT_EQ(loop->events[0].substr(0, 24), "-1 InputEventMouseButton");
}

TEST_F(InputDefaultTest, PointerSpeedIsSmoothedOverSlices) {
	input->set_mouse_position(Vector2());
	for (int i = 1; i <= 6; i++) {
		os.ticks += 16000;
		input->set_mouse_position(Vector2(10 * i, 0));
		EXPECT_EQ(input->get_last_mouse_speed(), Vector2()) << i;
	}
	os.ticks += 16000;
	input->set_mouse_position(Vector2(70, 0));
	EXPECT_NEAR(input->get_last_mouse_speed().x, 625.0f * 2 / 3, 0.05f);

	// The platform reads the speed into the motion before parsing it; the
	// parse itself moves nothing when the position is already there.
	Ref<InputEventMouseMotion> mm = motion(Vector2(70, 0), Vector2());
	input->parse_input_event(mm);
	EXPECT_NEAR(input->get_last_mouse_speed().x, 416.67f, 0.05f);

	// After a long pause the movement is spread over three seconds.
	InputDefault::SpeedTrack track;
	os.ticks += 10000000;
	track.update(Vector2(300, 0));
	EXPECT_NEAR(track.accum_time, 0.0f, 0.001f);
	EXPECT_NEAR(track.accum.x, 0.0f, 0.01f);
	EXPECT_NEAR(track.speed.x, 100.0f, 0.5f);
	track.reset();
	EXPECT_EQ(track.speed, Vector2());
	EXPECT_EQ(track.last_tick, os.ticks);

	// Drags get the speed of their own touch.
	input->parse_input_event(touch(3, true, Vector2()));
	os.ticks += 200000;
	Ref<InputEventScreenDrag> d = drag(3, Vector2(40, 0), Vector2(40, 0));
	input->parse_input_event(d);
	EXPECT_NEAR(d->get_speed().x, 200.0f * 2 / 3 + 200.0f * 2 / 9, 0.05f);
}

TEST_F(InputDefaultTest, WarpingKeepsThePointerInsideTheRectangle) {
	struct Case {
		Vector2 global;
		Vector2 relative;
		Vector2i folded;
		std::vector<Point2> warps;
	};
	const Rect2 rect(Vector2(100, 50), Vector2(400, 300));
	const Case cases[] = {
		{ Vector2(300, 200), Vector2(390, 0), Vector2i(-10, 0), {} },
		{ Vector2(300, 200), Vector2(-20, 15), Vector2i(-20, 15), {} },
		{ Vector2(300, 200), Vector2(-390, -290), Vector2i(10, 10), {} },
		{ Vector2(95, 200), Vector2(-5, 0), Vector2i(-5, 0), { Point2(495, 200) } },
		{ Vector2(300, 360), Vector2(0, 5), Vector2i(0, 5), { Point2(300, 60) } },
	};
	for (const Case &c : cases) {
		os.warps.clear();
		Ref<InputEventMouseMotion> mm = motion(c.global, c.relative);
		const Vector2i folded = input->warp_mouse_motion(mm, rect);
		EXPECT_EQ(folded.x, c.folded.x) << c.relative.x;
		EXPECT_EQ(folded.y, c.folded.y) << c.relative.y;
		EXPECT_EQ(os.warps, c.warps) << c.global.x << "," << c.global.y;
	}

	// A rectangle with no inside warps nothing and passes the motion on.
	os.warps.clear();
	const Vector2i passed = input->warp_mouse_motion(motion(Vector2(-5, -5), Vector2(7.5f, -3)), Rect2(Vector2(), Vector2(0, 300)));
	EXPECT_EQ(passed.x, 7);
	EXPECT_EQ(passed.y, -3);
	EXPECT_TRUE(os.warps.empty());
	EXPECT_REPORTS(input->warp_mouse_motion(Ref<InputEventMouseMotion>(), rect), "Condition ' p_motion.is_null() ' is true. returned: Vector2i()");

	// A rectangle under a unit still has an inside of width 0 to fold into;
	// positions and movements past the int range, or undefined ones, are
	// held at its ends (NaN at 0) rather than converted without a value.
	struct OddCase {
		Rect2 rect;
		Vector2 global;
		Vector2 relative;
		Vector2i folded;
		std::vector<Point2> warps;
	};
	const OddCase odd_cases[] = {
		{ Rect2(Vector2(), Vector2(0.5f, 300)), Vector2(3, 10), Vector2(7.25f, -3), Vector2i(0, -3), { Point2(0, 10) } },
		{ rect, Vector2(1e30f, NAN), Vector2(5, NAN), Vector2i(5, -150), { Point2(148, 50) } },
		{ Rect2(Vector2(), Vector2(INFINITY, 300)), Vector2(1, 1), Vector2(1e30f, 2), Vector2i(2147483647, 2), {} },
	};
	for (const OddCase &c : odd_cases) {
		os.warps.clear();
		const Vector2i folded = input->warp_mouse_motion(motion(c.global, c.relative), c.rect);
		EXPECT_EQ(folded.x, c.folded.x) << c.rect.size.x;
		EXPECT_EQ(folded.y, c.folded.y) << c.rect.size.x;
		EXPECT_EQ(os.warps, c.warps) << c.rect.size.x;
	}

	input->warp_mouse_position(Vector2(1, 2));
	EXPECT_EQ(os.warps.back(), Point2(1, 2));
}

TEST_F(InputDefaultTest, AccumulatedMotionsMergeUntilFlushed) {
	input->accumulate_input_event(motion(Vector2(1, 1), Vector2(1, 1)));
	input->accumulate_input_event(motion(Vector2(3, 2), Vector2(2, 1)));
	input->accumulate_input_event(key(KEY_A, true));
	input->accumulate_input_event(motion(Vector2(4, 2), Vector2(1, 0)));
	EXPECT_TRUE(loop->events.empty());
	input->flush_accumulated_events();
	const std::vector<std::string> expected = {
		"0 InputEventMouseMotion : button_mask=0, position=(3, 2), relative=(3, 2), speed=(0, 0)",
		"0 InputEventKey : scancode=65 (A), pressed=true, echo=false",
		"0 InputEventMouseMotion : button_mask=0, position=(4, 2), relative=(1, 0), speed=(0, 0)",
	};
	ASSERT_EQ(loop->events.size(), 3u);
	EXPECT_EQ(loop->events[0], expected[0]);
	EXPECT_EQ(loop->events[2], expected[2]);
	input->flush_accumulated_events();
	EXPECT_EQ(loop->events.size(), 3u);

	input->set_use_accumulated_input(false);
	input->accumulate_input_event(key(KEY_B, true));
	EXPECT_EQ(loop->events.size(), 4u);
	EXPECT_REPORTS(input->accumulate_input_event(Ref<InputEvent>()), "Condition ' p_event.is_null() ' is true.");
}

namespace {

// A receiver that queues a motion of its own while a flush hands it one,
// and may flush from inside.
class QueueingLoop : public MainLoop {
	TDCLASS(QueueingLoop, MainLoop);

public:
	InputDefault *input = nullptr;
	Ref<InputEvent> pending;
	bool flush_inside = false;
	std::vector<std::string> events;
	void input_event(const Ref<InputEvent> &p_event) override {
		events.push_back(p_event->as_text().utf8().get_data());
		if (pending.is_null()) {
			return;
		}
		const Ref<InputEvent> queued = pending;
		pending.unref();
		input->accumulate_input_event(queued);
		if (flush_inside) {
			input->flush_accumulated_events();
		}
	}
};

} // namespace

TEST_F(InputDefaultTest, MotionsQueuedWhileFlushingAreParsedOnce) {
	for (const bool flush_inside : { false, true }) {
		QueueingLoop *queueing = memnew(QueueingLoop);
		queueing->input = input;
		queueing->flush_inside = flush_inside;
		queueing->pending = motion(Vector2(5, 5), Vector2(2, 2));
		input->set_main_loop(queueing);
		input->accumulate_input_event(motion(Vector2(3, 3), Vector2(1, 1)));
		input->flush_accumulated_events();
		const std::vector<std::string> expected = {
			"InputEventMouseMotion : button_mask=0, position=(3, 3), relative=(1, 1), speed=(0, 0)",
			"InputEventMouseMotion : button_mask=0, position=(5, 5), relative=(2, 2), speed=(0, 0)",
		};
		EXPECT_EQ(queueing->events, expected) << flush_inside;
		input->set_main_loop(loop);
		memdelete(queueing);
	}
}

TEST_F(InputDefaultTest, VibrationRequestsAndOutOfRangeOnes) {
	EXPECT_EQ(input->get_joy_vibration_strength(0), Vector2());
	EXPECT_EQ(input->get_joy_vibration_timestamp(0), 0u);
	os.ticks = 5000;
	input->start_joy_vibration(0, 0.25f, 0.5f, 1.5f);
	EXPECT_EQ(input->get_joy_vibration_strength(0), Vector2(0.25f, 0.5f));
	EXPECT_EQ(input->get_joy_vibration_duration(0), 1.5f);
	EXPECT_EQ(input->get_joy_vibration_timestamp(0), 5000u);

	os.ticks = 6000;
	input->start_joy_vibration(0, 0.5f, 1.5f);
	input->start_joy_vibration(0, -0.1f, 0.5f);
	input->start_joy_vibration(0, NAN, 0.5f);
	EXPECT_EQ(input->get_joy_vibration_timestamp(0), 5000u);
	// A duration that is no number would play until stopped (as 0 does).
	EXPECT_REPORT(input->start_joy_vibration(0, 0.5f, 0.5f, NAN), "Condition ' Math::is_nan(p_duration) ' is true.");
	EXPECT_EQ(input->get_joy_vibration_timestamp(0), 5000u);
	EXPECT_EQ(input->get_joy_vibration_duration(0), 1.5f);

	input->stop_joy_vibration(0);
	EXPECT_EQ(input->get_joy_vibration_strength(0), Vector2());
	EXPECT_EQ(input->get_joy_vibration_duration(0), 0.0f);
	EXPECT_EQ(input->get_joy_vibration_timestamp(0), 6000u);
}

TEST_F(InputDefaultTest, ConnectionsAreSignalledAndAskedOfThePlatform) {
	ConnectionLog *log = memnew(ConnectionLog);
	ASSERT_EQ(input->connect("joy_connection_changed", log, "changed"), OK);
	input->joy_connection_changed(3, true, "Pad", "");
	input->joy_connection_changed(3, false, "", "");
	EXPECT_EQ(log->calls, (std::vector<std::string>{ "3,True", "3,False" }));
	memdelete(log);

	// The platform answers; the test one knows every pad by the same name.
	EXPECT_TRUE(input->is_joy_known(3));
	EXPECT_EQ(input->get_joy_guid(3), String("Default Joypad"));
}

TEST_F(InputDefaultTest, CursorMouseModeAndSensors) {
	input->parse_input_event(mouse_button(BUTTON_LEFT, false, Vector2(8, 9)));
	loop->events.clear();
	input->set_default_cursor_shape(Input::CURSOR_IBEAM);
	EXPECT_EQ(input->get_default_cursor_shape(), Input::CURSOR_IBEAM);
	EXPECT_EQ(loop->events, (std::vector<std::string>{ "0 InputEventMouseMotion : button_mask=0, position=(8, 9), relative=(0, 0), speed=(0, 0)" }));

	input->set_mouse_mode(Input::MOUSE_MODE_CAPTURED);
	EXPECT_EQ(os.mode, OS::MOUSE_MODE_CAPTURED);
	EXPECT_EQ(input->get_mouse_mode(), Input::MOUSE_MODE_CAPTURED);
	EXPECT_REPORTS(input->set_mouse_mode((Input::MouseMode)4), "Index (int)p_mode=4 out of size (4=4)");
	EXPECT_EQ(os.mode, OS::MOUSE_MODE_CAPTURED);

	EXPECT_EQ(input->get_gravity(), Vector3());
	input->set_gyroscope(Vector3(1, 2, 3));
	EXPECT_EQ(input->get_gyroscope(), Vector3(1, 2, 3));
}

TEST_F(InputDefaultTest, ScriptsSeeTheInterface) {
	EXPECT_TRUE(ClassDB::has_method("Input", "is_action_just_pressed"));
	EXPECT_TRUE(ClassDB::has_method("Input", "start_joy_vibration"));
	EXPECT_FALSE(ClassDB::has_method("Input", "accumulate_input_event"));
	EXPECT_TRUE(ClassDB::has_signal("Input", "joy_connection_changed"));
	EXPECT_EQ(ClassDB::get_integer_constant("Input", "CURSOR_HELP"), 16);

	input->parse_input_event(key(KEY_Q, true));
	EXPECT_EQ(input->call("is_key_pressed", KEY_Q), Variant(true));
}

enum ActionLoss {
	LOSS_ERASE_ACTION,
	LOSS_ERASE_EVENTS,
	LOSS_ERASE_ONLY_EVENT,
	LOSS_ERASE_OTHER_EVENT,
	LOSS_RELOAD_FROM_SETTINGS,
};

struct ActionLossCase {
	const char *name;
	ActionLoss loss;
	bool pressed_after;
};

// An action that loses the events that could release it lets go at once:
// the key's release no longer belongs to it, so it stayed pressed for good
// (a rebinding screen that erases and re-adds the action while the old key
// is held).
TEST_F(InputDefaultTest, AnActionLosingItsEventsWhilePressedIsReleased) {
	const ActionLossCase cases[] = {
		{ "erase_action, then added again", LOSS_ERASE_ACTION, false },
		{ "action_erase_events", LOSS_ERASE_EVENTS, false },
		{ "action_erase_event of its only event", LOSS_ERASE_ONLY_EVENT, false },
		// The held key is still bound and its release still releases.
		{ "action_erase_event of another event", LOSS_ERASE_OTHER_EVENT, true },
		// The settings have no such action: it goes with the old map.
		{ "load_from_globals", LOSS_RELOAD_FROM_SETTINGS, false },
	};
	for (const ActionLossCase &c : cases) {
		SCOPED_TRACE(c.name);
		bind_key("fire", KEY_W);
		if (c.loss == LOSS_ERASE_OTHER_EVENT) {
			bind_key("fire", KEY_SPACE);
		}
		input->parse_input_event(key(KEY_W, true));
		ASSERT_TRUE(input->is_action_pressed("fire"));
		switch (c.loss) {
			case LOSS_ERASE_ACTION:
				map->erase_action("fire");
				map->add_action("fire");
				break;
			case LOSS_ERASE_EVENTS:
				map->action_erase_events("fire");
				break;
			case LOSS_ERASE_ONLY_EVENT:
				map->action_erase_event("fire", key(KEY_W, false));
				break;
			case LOSS_ERASE_OTHER_EVENT:
				map->action_erase_event("fire", key(KEY_SPACE, false));
				break;
			case LOSS_RELOAD_FROM_SETTINGS: {
				// The settings another test of this binary made may be the
				// singleton already; a second one would take its place and
				// leave it unowned.
				ProjectSettings *made = ProjectSettings::get_singleton() ? nullptr : memnew(ProjectSettings);
				map->load_from_globals();
				if (made) {
					memdelete(made);
				}
			} break;
		}
		EXPECT_EQ(input->is_action_pressed("fire"), c.pressed_after);
		EXPECT_EQ(input->get_action_strength("fire"), c.pressed_after ? 1.0f : 0.0f);
		input->parse_input_event(key(KEY_W, false));
		EXPECT_FALSE(input->is_action_pressed("fire"));
		if (map->has_action("fire")) {
			map->erase_action("fire");
		}
	}
}

struct NonFiniteInputCase {
	const char *name;
	float value;
};

// A strength or a pointer position that is no number would reach every
// script that reads it (and the platform's integer pointer): refused, the
// state as it was.
TEST_F(InputDefaultTest, ScriptValuesThatAreNoNumberAreRefused) {
	const NonFiniteInputCase cases[] = {
		{ "NaN", NAN },
		{ "infinity", INFINITY },
		{ "minus infinity", -INFINITY },
	};
	for (const NonFiniteInputCase &c : cases) {
		SCOPED_TRACE(c.name);
		// An action the input has not seen is not made either.
		EXPECT_REPORT(input->action_press(c.name, c.value), "Condition ' !std::isfinite(p_strength) ' is true.");
		EXPECT_FALSE(input->has_state(c.name));
		input->action_press("dash", 0.5f);
		EXPECT_REPORT(input->action_press("dash", c.value), "Condition ' !std::isfinite(p_strength) ' is true.");
		EXPECT_EQ(input->get_action_strength("dash"), 0.5f);
		input->action_release("dash");

		os.warps.clear();
		EXPECT_REPORT(input->warp_mouse_position(Vector2(c.value, 1)), "Condition ' !std::isfinite(p_to.x) || !std::isfinite(p_to.y) ' is true.");
		EXPECT_REPORT(input->warp_mouse_position(Vector2(1, c.value)), "Condition ' !std::isfinite(p_to.x) || !std::isfinite(p_to.y) ' is true.");
		EXPECT_TRUE(os.warps.empty());
	}
	// Strengths outside 0 to 1 are the script's to give.
	EXPECT_NO_REPORT(input->action_press("dash", -3.0f));
	EXPECT_EQ(input->get_action_strength("dash"), -3.0f);
}

// A joypad motion a script built with an axis value that is no number is
// dropped where it enters: the axis kept it for every later query.
TEST_F(InputDefaultTest, JoypadMotionsThatAreNoNumberAreDropped) {
	const float values[] = { NAN, INFINITY, -INFINITY };
	Ref<InputEventJoypadMotion> jm;
	jm.instance();
	jm->set_axis(JOY_ANALOG_LX);
	jm->set_axis_value(0.5f);
	input->parse_input_event(jm);
	const size_t delivered = loop->events.size();
	for (float value : values) {
		SCOPED_TRACE(value);
		jm->set_axis_value(value);
		EXPECT_REPORT(input->parse_input_event(jm), "A joypad motion whose axis value is no finite number is dropped.");
		EXPECT_EQ(input->get_joy_axis(0, JOY_ANALOG_LX), 0.5f);
		EXPECT_EQ(loop->events.size(), delivered);
	}
}

struct SpeedGapCase {
	const char *name;
	Vector2 delta;
};

// A movement that is no number never reaches the pointer speed: the track
// goes on as if the update had not happened (its time counts towards the next
// one), where one NaN kept every later speed NaN.
TEST_F(InputDefaultTest, PointerSpeedLeavesOutMovementsThatAreNoNumber) {
	const SpeedGapCase cases[] = {
		{ "NaN", Vector2(NAN, 1) },
		{ "infinity", Vector2(2, INFINITY) },
		{ "minus infinity", Vector2(-INFINITY, -INFINITY) },
	};
	for (const SpeedGapCase &c : cases) {
		SCOPED_TRACE(c.name);
		InputDefault::SpeedTrack with_gap;
		InputDefault::SpeedTrack without;
		for (int i = 0; i < 12; i++) {
			os.ticks += 16000;
			if (i == 5) {
				with_gap.update(c.delta);
				continue;
			}
			with_gap.update(Vector2(10, 5));
			without.update(Vector2(10, 5));
		}
		EXPECT_EQ(with_gap.speed, without.speed);
		EXPECT_EQ(with_gap.accum, without.accum);
		EXPECT_GT(with_gap.speed.x, 0.0f);
	}

	// Finite movements that add up past the float range start the track
	// again from rest: an infinite speed would never come down.
	InputDefault::SpeedTrack overflowed;
	overflowed.update(Vector2(3e38f, 0));
	os.ticks += 16000;
	overflowed.update(Vector2(3e38f, 0));
	EXPECT_EQ(overflowed.speed, Vector2());
	InputDefault::SpeedTrack fresh;
	for (int i = 0; i < 12; i++) {
		os.ticks += 16000;
		overflowed.update(Vector2(10, 5));
		fresh.update(Vector2(10, 5));
	}
	EXPECT_EQ(overflowed.speed, fresh.speed);

	// Through the events: a motion to a NaN position, a motion next to the
	// end of the float range, and a drag with a NaN movement.
	input->parse_input_event(motion(Vector2(NAN, 0), Vector2()));
	input->parse_input_event(motion(Vector2(3e38f, 0), Vector2()));
	input->parse_input_event(motion(Vector2(-3e38f, 0), Vector2()));
	input->parse_input_event(touch(4, true, Vector2()));
	input->parse_input_event(drag(4, Vector2(), Vector2(NAN, 0)));
	Ref<InputEventScreenDrag> last_drag;
	for (int i = 1; i <= 12; i++) {
		os.ticks += 16000;
		input->parse_input_event(motion(Vector2(10 * i, 0), Vector2(10, 0)));
		last_drag = drag(4, Vector2(), Vector2(10, 0));
		input->parse_input_event(last_drag);
	}
	EXPECT_GT(input->get_last_mouse_speed().x, 0.0f);
	EXPECT_TRUE(std::isfinite(input->get_last_mouse_speed().x));
	EXPECT_GT(last_drag->get_speed().x, 0.0f);
	EXPECT_TRUE(std::isfinite(last_drag->get_speed().x));
}

// A pad that goes away lets go of every button it held, not only of the
// first sixteen: the guide button, the raw buttons of an unmapped pad and the
// hat targets of a mapping stayed held for the next pad in its slot. Another
// pad's buttons stay as they are.
TEST_F(InputDefaultTest, ADisconnectedPadHoldsNoButton) {
	input->add_joy_mapping("hatless,Hat Pad,a:b0,guide:b1", true);
	input->joy_connection_changed(1, true, "Plain Pad", "plain");
	input->joy_connection_changed(2, true, "Hat Pad", "hatless");
	input->joy_connection_changed(3, true, "Other Pad", "plain");
	input->joy_button(1, 3, true); // Unmapped: raw buttons pass through.
	input->joy_button(1, 20, true);
	input->joy_button(1, 34, true);
	input->joy_button(2, 1, true); // The guide button, 16.
	input->joy_hat(2, InputDefault::HAT_MASK_UP | InputDefault::HAT_MASK_LEFT); // 1024 and 1027.
	input->joy_button(3, 20, true);
	const int held[] = { 3, 20, 34 };
	const int mapped_held[] = { 16, 1024, 1027 };
	for (int button : held) {
		ASSERT_TRUE(input->is_joy_button_pressed(1, button)) << button;
	}
	for (int button : mapped_held) {
		ASSERT_TRUE(input->is_joy_button_pressed(2, button)) << button;
	}

	input->joy_connection_changed(1, false, "", "");
	input->joy_connection_changed(2, false, "", "");
	for (int button : held) {
		EXPECT_FALSE(input->is_joy_button_pressed(1, button)) << button;
	}
	for (int button : mapped_held) {
		EXPECT_FALSE(input->is_joy_button_pressed(2, button)) << button;
	}
	EXPECT_TRUE(input->is_joy_button_pressed(3, 20));
}
