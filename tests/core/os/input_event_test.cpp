/*
 * Checks how input events match bound actions and shortcuts, describe themselves as text, move
 * under a transform, merge, and appear to scripts. Most tests build a bound event and an incoming
 * one, pass the second to the first, and compare the answer with the values written through the
 * out-pointers. Tables of cases drive the matching and text tests, and small helpers build the key
 * and joypad axis events they share. The object model is set up before each test, because events
 * are created as engine objects and the last test also uses them through ClassDB by name.
 */
#include "core/class_db.h"
#include "core/math/transform_2d.h"
#include "core/os/input_event.h"
#include "core/os/keyboard.h"

#include "core/object_model_env.h"

#include <gtest/gtest.h>

#include <algorithm>

class InputEventTest : public ::testing::Test {
protected:
	void SetUp() override {
		// Runs before every test of the fixture in the same process, so the call has to bear being
		// repeated.
		tandu_test::setup_object_model();
	}

	static Ref<InputEventKey> key(uint32_t p_code, bool p_pressed, bool p_control = false, bool p_shift = false) {
		Ref<InputEventKey> k;
		// A new Ref is empty; instance() creates the event that the setters below need.
		k.instance();
		k->set_scancode(p_code);
		k->set_pressed(p_pressed);
		k->set_control(p_control);
		k->set_shift(p_shift);
		return k;
	}

	static Ref<InputEventJoypadMotion> axis(int p_axis, float p_value) {
		Ref<InputEventJoypadMotion> jm;
		jm.instance();
		jm->set_axis(p_axis);
		jm->set_axis_value(p_value);
		return jm;
	}
};

TEST_F(InputEventTest, DefaultsAndModifierFlags) {
	Ref<InputEventMouseButton> mb;
	mb.instance();
	// Factors start at 1, the neutral value for a multiplier, while the button index starts at 0.
	EXPECT_EQ(mb->get_factor(), 1.0f);
	EXPECT_EQ(mb->get_button_index(), 0);
	Ref<InputEventMagnifyGesture> mg;
	mg.instance();
	EXPECT_EQ(mg->get_factor(), 1.0f);

	Ref<InputEventKey> k = key(KEY_A, true);
	// Command and control share one state here: setting command turns control on, and clearing
	// control turns command off.
	k->set_command(true);
	EXPECT_TRUE(k->get_control());
	k->set_control(false);
	EXPECT_FALSE(k->get_command());

	// Modifiers are bits joined to the scancode, so a key without modifiers gives back its plain
	// code.
	EXPECT_EQ(key(65, true, true, true)->get_scancode_with_modifiers(), 65u | KEY_MASK_CTRL | KEY_MASK_SHIFT);
	EXPECT_EQ(key(65, true)->get_scancode_with_modifiers(), 65u);

	// The limit of 0.5 is inclusive and applies to the distance from zero, in either direction.
	EXPECT_TRUE(axis(0, 0.5f)->is_pressed());
	EXPECT_TRUE(axis(0, -0.5f)->is_pressed());
	EXPECT_FALSE(axis(0, 0.49f)->is_pressed());
}

TEST_F(InputEventTest, KeyActionNeedsBindingModifiersOnPressOnly) {
	// Bound to Control+S. The binding itself is left unpressed, which shows that its own pressed
	// state plays no part in the match.
	Ref<InputEventKey> bound = key(KEY_S, false, true);
	struct Case {
		Ref<InputEventKey> incoming;
		bool match;
		bool pressed;
		float strength;
	};
	// A press must carry the bound modifiers but may have more, so Control+Shift+S matches and a
	// bare S does not. A release matches without them: if the player lets go of Control before S,
	// the action must still end. Another key never matches this binding.
	const Case cases[] = {
		{ key(KEY_S, true, true, true), true, true, 1.0f },
		{ key(KEY_S, true), false, false, 0.0f },
		{ key(KEY_S, false), true, false, 0.0f },
		{ key(KEY_D, true, true), false, false, 0.0f },
	};
	for (const Case &c : cases) {
		// Both start at values the call must not leave behind on a match: pressed is the opposite
		// of the expected answer, and -1 is not an expected strength.
		bool pressed = !c.pressed;
		float strength = -1.0f;
		EXPECT_EQ(bound->action_match(c.incoming, &pressed, &strength, 0.5f), c.match) << c.incoming->as_text().utf8().get_data();
		if (c.match) {
			EXPECT_EQ(pressed, c.pressed);
			EXPECT_EQ(strength, c.strength);
		} else {
			// Nothing is written without a match.
			EXPECT_EQ(strength, -1.0f);
		}
	}
	// An empty event is no match, and both out-pointers may be null, as the next line shows for a
	// match.
	EXPECT_FALSE(bound->action_match(Ref<InputEvent>(), nullptr, nullptr, 0.5f));
	EXPECT_TRUE(bound->action_match(key(KEY_S, true, true), nullptr, nullptr, 0.5f));

	// As a shortcut only the exact modifiers fire it.
	EXPECT_TRUE(bound->shortcut_match(key(KEY_S, true, true)));
	EXPECT_FALSE(bound->shortcut_match(key(KEY_S, true, true, true)));
}

TEST_F(InputEventTest, ButtonsMatchByIndex) {
	Ref<InputEventMouseButton> bound;
	bound.instance();
	bound->set_button_index(BUTTON_LEFT);
	Ref<InputEventMouseButton> click;
	click.instance();
	click->set_button_index(BUTTON_LEFT);
	// Double click and shift are set on the incoming event alone, and it still matches: an action
	// bound to a button compares the index.
	click->set_doubleclick(true);
	click->set_shift(true);
	click->set_pressed(true);
	bool pressed = false;
	float strength = 0;
	EXPECT_TRUE(bound->action_match(click, &pressed, &strength, 0.5f));
	EXPECT_TRUE(pressed);
	EXPECT_EQ(strength, 1.0f);
	EXPECT_FALSE(bound->action_match(key(KEY_A, true), &pressed, &strength, 0.5f));

	Ref<InputEventJoypadButton> jb, jb2;
	jb.instance();
	jb2.instance();
	jb->set_button_index(3);
	jb2->set_button_index(3);
	// Pressure is set but pressed is not, so the strength is 0: for a button it follows the
	// pressed flag.
	jb2->set_pressure(0.2f);
	EXPECT_TRUE(jb->action_match(jb2, &pressed, &strength, 0.5f));
	EXPECT_FALSE(pressed);
	EXPECT_EQ(strength, 0.0f);
	EXPECT_TRUE(jb->shortcut_match(jb2));
}

TEST_F(InputEventTest, JoypadAxisDeadzone) {
	struct Case {
		float bound;
		float incoming;
		float deadzone;
		bool pressed;
		float strength;
	};
	// The strength is the distance past the deadzone, scaled to what remains up to 1: 0.75 with a
	// deadzone of 0.5 gives 0.25 / 0.5 = 0.5. Reaching the deadzone exactly already presses. A
	// deadzone of 1 would divide by zero, so full strength is expected instead. With 3 and a
	// deadzone of 2 the formula gives 1 / -1 = -1, which ends as 0.
	const Case cases[] = {
		{ 1.0f, 0.75f, 0.5f, true, 0.5f },
		{ 1.0f, 0.25f, 0.5f, false, 0.0f },
		{ 1.0f, -0.9f, 0.5f, false, 0.0f },
		{ 1.0f, 1.0f, 0.5f, true, 1.0f },
		{ -1.0f, -0.75f, 0.5f, true, 0.5f },
		{ -1.0f, 0.0f, 0.5f, false, 0.0f },
		{ 1.0f, 0.0f, 0.0f, true, 0.0f },
		{ 1.0f, 1.0f, 1.0f, true, 1.0f },
		{ 1.0f, 1.5f, 1.0f, true, 1.0f },
		{ 1.0f, 3.0f, 2.0f, true, 0.0f }, // A deadzone past 1 presses with no strength.
		{ -1.0f, -2.5f, 2.0f, true, 0.0f },
	};
	for (const Case &c : cases) {
		bool pressed = !c.pressed;
		float strength = -1.0f;
		// Every row matches, even those that are not pressed. Axis motion toward the centre or the
		// other way has to reach the action as a release, and "no match" would leave it held.
		EXPECT_TRUE(axis(2, c.bound)->action_match(axis(2, c.incoming), &pressed, &strength, c.deadzone));
		EXPECT_EQ(pressed, c.pressed) << c.bound << " " << c.incoming;
		EXPECT_FLOAT_EQ(strength, c.strength) << c.bound << " " << c.incoming;
	}
	EXPECT_FALSE(axis(2, 1.0f)->action_match(axis(3, 1.0f), nullptr, nullptr, 0.5f));
}

TEST_F(InputEventTest, TextOfEveryClass) {
	Ref<InputEventMouseButton> mb;
	mb.instance();
	Ref<InputEventMouseMotion> mm;
	mm.instance();
	// This mask is printed as a number, whereas the left button's mask alone is printed by name.
	mm->set_button_mask(3);
	mm->set_position(Vector2(1.5, 2));
	Ref<InputEventMouseMotion> mm_left;
	mm_left.instance();
	mm_left->set_button_mask(BUTTON_MASK_LEFT);
	Ref<InputEventJoypadButton> jb;
	jb.instance();
	jb->set_button_index(2);
	jb->set_pressed(true);
	jb->set_pressure(0.25f);
	Ref<InputEventScreenTouch> st;
	st.instance();
	st->set_index(1);
	Ref<InputEventScreenDrag> sd;
	sd.instance();
	sd->set_relative(Vector2(-1, 0.5));
	Ref<InputEventMagnifyGesture> mg;
	mg.instance();
	Ref<InputEventPanGesture> pg;
	pg.instance();
	pg->set_delta(Vector2(3, 4));
	Ref<InputEventMIDI> midi;
	midi.instance();
	midi->set_channel(2);
	midi->set_message(MIDI_MESSAGE_NOTE_ON);
	Ref<InputEventAction> act;
	act.instance();
	act->set_action("ui_accept");
	act->set_pressed(true);
	Ref<InputEventKey> all = key(KEY_A, true, true, true);
	all->set_alt(true);
	all->set_metakey(true);

	struct Case {
		Ref<InputEvent> event;
		const char *text;
	};
	// Modifiers are written in a fixed order: Control, Shift, Alt, Meta. A key event without a
	// scancode has no text at all, even when modifiers are held.
	const Case cases[] = {
		{ mb, "InputEventMouseButton : button_index=0, pressed=false, position=(0, 0), button_mask=0, doubleclick=false" },
		{ mm, "InputEventMouseMotion : button_mask=3, position=(1.5, 2), relative=(0, 0), speed=(0, 0)" },
		{ mm_left, "InputEventMouseMotion : button_mask=BUTTON_MASK_LEFT, position=(0, 0), relative=(0, 0), speed=(0, 0)" },
		{ axis(1, -0.5f), "InputEventJoypadMotion : axis=1, axis_value=-0.5" },
		{ jb, "InputEventJoypadButton : button_index=2, pressed=true, pressure=0.25" },
		{ st, "InputEventScreenTouch : index=1, pressed=false, position=(0, 0)" },
		{ sd, "InputEventScreenDrag : index=0, position=(0, 0), relative=(-1, 0.5), speed=(0, 0)" },
		{ mg, "InputEventMagnifyGesture : factor=1, position=(0, 0)" },
		{ pg, "InputEventPanGesture : delta=(3, 4), position=(0, 0)" },
		{ midi, "InputEventMIDI : channel=(2), message=(9)" },
		{ act, "InputEventAction : action=ui_accept, pressed=(true)" },
		{ key(65, true, true, true), "Control+Shift+A" },
		{ all, "Control+Shift+Alt+Meta+A" },
		{ key(0, true, true, true), "" },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(c.event->as_text(), String(c.text));
	}
	// The table shares this object through its Ref, so the index is changed only after the loop
	// has checked the defaults. An index with a known name prints that name, and 12 prints as a
	// number.
	mb->set_button_index(BUTTON_WHEEL_DOWN);
	EXPECT_EQ(mb->as_text(), String("InputEventMouseButton : button_index=BUTTON_WHEEL_DOWN, pressed=false, position=(0, 0), button_mask=0, doubleclick=false"));
	mb->set_button_index(12);
	EXPECT_EQ(mb->as_text(), String("InputEventMouseButton : button_index=12, pressed=false, position=(0, 0), button_mask=0, doubleclick=false"));
}

TEST_F(InputEventTest, TransformBuildsNewPositionalEvents) {
	Transform2D move;
	// Column 2 is the origin, so this transform only shifts points, by (10, 20).
	move.columns[2] = Vector2(10, 20);

	Ref<InputEventMouseButton> mb;
	mb.instance();
	mb->set_position(Vector2(1, 2));
	mb->set_global_position(Vector2(3, 4));
	mb->set_button_index(BUTTON_RIGHT);
	mb->set_device(4);
	Ref<InputEventMouseButton> moved = mb->xformed_by(move, Vector2(1, 1));
	ASSERT_TRUE(moved.is_valid());
	EXPECT_NE(moved.ptr(), mb.ptr());
	// The local offset counts for the position alone: (1, 2) + (1, 1) + (10, 20) = (12, 23), while
	// the global position is just (3, 4) + (10, 20) = (13, 24).
	EXPECT_EQ(moved->get_position(), Vector2(12, 23));
	EXPECT_EQ(moved->get_global_position(), Vector2(13, 24));
	EXPECT_EQ(moved->get_button_index(), BUTTON_RIGHT);
	EXPECT_EQ(moved->get_device(), 4);
	EXPECT_EQ(mb->get_position(), Vector2(1, 2));

	Ref<InputEventMouseMotion> mm;
	mm.instance();
	mm->set_relative(Vector2(5, 6));
	mm->set_speed(Vector2(7, 8));
	Ref<InputEventMouseMotion> mm2 = mm->xformed_by(move);
	// Relative motion and speed are directions, not points, so a shift leaves them as they are.
	EXPECT_EQ(mm2->get_relative(), Vector2(5, 6));
	EXPECT_EQ(mm2->get_speed(), Vector2(7, 8));
	EXPECT_EQ(mm2->get_position(), Vector2(10, 20));

	Transform2D scale;
	scale.columns[0] = Vector2(2, 0);
	scale.columns[1] = Vector2(0, 2);
	Ref<InputEventPanGesture> pg;
	pg.instance();
	pg->set_delta(Vector2(1, 1));
	pg->set_position(Vector2(1, 1));
	Ref<InputEventPanGesture> pg2 = pg->xformed_by(scale);
	// The pan delta keeps its size even under scaling; only the position is doubled.
	EXPECT_EQ(pg2->get_delta(), Vector2(1, 1));
	EXPECT_EQ(pg2->get_position(), Vector2(2, 2));

	Ref<InputEventKey> k = key(KEY_A, true);
	// Events without a position answer themselves, not a copy, so changing the result would change
	// the original.
	EXPECT_EQ(k->xformed_by(scale).ptr(), k.ptr());
	Ref<InputEventJoypadMotion> jm = axis(0, 1);
	EXPECT_EQ(jm->xformed_by(scale).ptr(), jm.ptr());
}

TEST_F(InputEventTest, MotionMergesWithLikeMotion) {
	auto motion = [](int p_mask, bool p_shift, int p_device) {
		Ref<InputEventMouseMotion> mm;
		mm.instance();
		mm->set_button_mask(p_mask);
		mm->set_shift(p_shift);
		mm->set_device(p_device);
		mm->set_relative(Vector2(1, 1));
		// The device number also serves as position and speed, so the checks below can tell whose
		// values were kept.
		mm->set_position(Vector2(p_device, 0));
		mm->set_speed(Vector2(0, p_device));
		return mm;
	};
	Ref<InputEventMouseMotion> first = motion(1, false, 0);
	// Relative motion is summed, (1, 1) + (1, 1) = (2, 2), while position and speed come from the
	// newer event. Devices 0 and 7 still merge, so the device is not compared.
	EXPECT_TRUE(first->accumulate(motion(1, false, 7)));
	EXPECT_EQ(first->get_relative(), Vector2(2, 2));
	EXPECT_EQ(first->get_position(), Vector2(7, 0));
	EXPECT_EQ(first->get_speed(), Vector2(0, 7));
	// A different button mask, a different modifier or another class is refused, and a refusal
	// leaves the sum untouched.
	EXPECT_FALSE(first->accumulate(motion(2, false, 0)));
	EXPECT_FALSE(first->accumulate(motion(1, true, 0)));
	EXPECT_FALSE(first->accumulate(key(KEY_A, true)));
	EXPECT_EQ(first->get_relative(), Vector2(2, 2));
	Ref<InputEventMouseButton> mb;
	mb.instance();
	EXPECT_FALSE(mb->accumulate(mb));
}

TEST_F(InputEventTest, ScriptFacingClassesAndProperties) {
	// Base classes are registered ahead of the classes derived from them. Those registered as
	// virtual are known by name but cannot be created.
	ClassDB::register_virtual_class<InputEvent>();
	ClassDB::register_virtual_class<InputEventWithModifiers>();
	ClassDB::register_class<InputEventKey>();
	ClassDB::register_virtual_class<InputEventMouse>();
	ClassDB::register_class<InputEventMouseButton>();
	ClassDB::register_class<InputEventJoypadMotion>();
	ClassDB::register_virtual_class<InputEventGesture>();
	ClassDB::register_class<InputEventPanGesture>();
	ClassDB::register_class<InputEventMIDI>();
	EXPECT_FALSE(ClassDB::can_instance("InputEvent"));
	EXPECT_FALSE(ClassDB::can_instance("InputEventMouse"));
	EXPECT_TRUE(ClassDB::can_instance("InputEventKey"));
	EXPECT_TRUE(ClassDB::can_instance("InputEventMIDI"));

	Ref<InputEventKey> k = key(KEY_A, false);
	k->set("echo", 1);
	EXPECT_TRUE(k->is_echo());
	k->set("control", true);
	// Clears control as well, since the two share their state for scripts too.
	k->set("command", false);
	EXPECT_FALSE(k->get_control());
	EXPECT_EQ((int)k->get("scancode"), KEY_A);
	EXPECT_EQ(String(k->call("as_text")), String("A"));

	List<PropertyInfo> props;
	k->get_property_list(&props);
	std::vector<std::string> names;
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		// Category entries are headings between the classes' properties and would break up the
		// sequence compared below.
		if (E->get().usage & PROPERTY_USAGE_CATEGORY) {
			continue;
		}
		names.push_back(E->get().name.utf8().get_data());
	}
	const std::vector<std::string> tail = { "device", "alt", "shift", "control", "meta", "command", "pressed", "scancode", "unicode", "echo" };
	// The event's own properties follow those of Resource, class by class.
	const auto first = std::find(names.begin(), names.end(), "device");
	// Guards the range built next: if "device" is missing, first is the end and the test stops
	// here instead of reading past it.
	ASSERT_LE(tail.size(), (size_t)(names.end() - first));
	EXPECT_EQ(std::vector<std::string>(first, first + tail.size()), tail);
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		if (E->get().name == "echo") {
			// Scripts see echo as an integer although the getter answers a bool, which is why it
			// was set with 1 above.
			EXPECT_EQ(E->get().type, Variant::INT);
		}
	}
}
