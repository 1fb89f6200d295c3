/*
 * Checks how actions are bound to input events, how an event is asked whether it belongs to an
 * action, and how the action table is filled from built-in defaults or from project settings.
 * Events are built by two small helpers and then put to the map directly or through the event's
 * own questions. Those event questions and the settings loader are never handed the other object,
 * so the map, and where needed the settings, must be alive when they run. Expected failures are
 * compared by the exact report text, so a reworded condition in the map breaks these tests.
 */
#include "core/input_map.h"
#include "core/array.h"
#include "core/dictionary.h"
#include "core/os/keyboard.h"
#include "core/project_settings.h"

#include "core/object_model_env.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

#include <functional>

using tandu_test::ReportCapture;

// Gives each test a new map with no actions, so a test can reuse names such as "jump" without
// meeting the bindings of another. The object model is set up before the map is made.
class InputMapTest : public ::testing::Test {
protected:
	void SetUp() override {
		tandu_test::setup_object_model();
		map = memnew(InputMap);
	}
	void TearDown() override {
		memdelete(map);
	}

	InputMap *map = nullptr;

	// Builds a key event whose only modifier can be Shift. Bindings in these tests are mostly made
	// with p_pressed false and questions with true, because matching a binding does not need the
	// two states to agree.
	static Ref<InputEventKey> key(uint32_t p_code, bool p_pressed, bool p_shift = false) {
		Ref<InputEventKey> k;
		k.instance();
		k->set_scancode(p_code);
		k->set_pressed(p_pressed);
		k->set_shift(p_shift);
		return k;
	}
	static Ref<InputEventJoypadButton> joy_button(int p_index, int p_device, bool p_pressed) {
		Ref<InputEventJoypadButton> jb;
		jb.instance();
		jb->set_button_index(p_index);
		jb->set_device(p_device);
		jb->set_pressed(p_pressed);
		return jb;
	}
};

TEST_F(InputMapTest, BoundEventsKeepOneCopyByMatching) {
	map->add_action("jump");
	map->action_add_event("jump", key(KEY_TAB, false));
	map->action_add_event("jump", key(KEY_TAB, false));
	// Shift+Tab is accepted by plain Tab (a bound event is not pressed).
	map->action_add_event("jump", key(KEY_TAB, false, true));
	// Asserted rather than expected, because the next line reads through the pointer. An action
	// that exists gives a list even when empty; null means there is no such action.
	ASSERT_NE(map->get_action_list("jump"), nullptr);
	EXPECT_EQ(map->get_action_list("jump")->size(), 1);
	EXPECT_TRUE(map->action_has_event("jump", key(KEY_TAB, false)));
	EXPECT_EQ(map->get_action_list("nothing"), nullptr);

	// The bound Tab was not pressed and this one is, yet it is found and removed: erasing goes by
	// matching, not by equality. The action itself stays, with an empty list.
	map->action_erase_event("jump", key(KEY_TAB, true));
	EXPECT_EQ(map->get_action_list("jump")->size(), 0);
}

TEST_F(InputMapTest, MissingActionsAndNullEventsReport) {
	ReportCapture capture;
	map->add_action("a");
	map->add_action("a");
	map->erase_action("missing");
	map->action_set_deadzone("missing", 0.1f);
	map->action_add_event("a", Ref<InputEvent>());
	map->action_add_event("missing", key(KEY_A, true));
	EXPECT_FALSE(map->action_has_event("missing", key(KEY_A, true)));
	EXPECT_FALSE(map->event_is_action(key(KEY_A, true), "missing"));
	// One entry per failing call, in call order. Eight calls give seven messages, since the first
	// add_action succeeds. The null event is given to the existing action "a", so that its own
	// check is the one reported.
	const std::vector<std::string> expected = {
		"Condition ' input_map.has(p_action) ' is true.",
		"Condition ' !input_map.has(p_action) ' is true.",
		"Condition ' !input_map.has(p_action) ' is true.",
		"Condition ' p_event.is_null() ' is true.",
		"Condition ' !input_map.has(p_action) ' is true.",
		"Condition ' !input_map.has(p_action) ' is true. returned: false",
		"Condition ' !E ' is true. returned: false",
	};
	EXPECT_EQ(capture.messages(), expected);
}

// Outside a run of a project from its directory (an exported game, a
// program without the start-up) every question about an action the map
// lacks reports the failed lookup, each time it is asked.
TEST_F(InputMapTest, EachQuestionOfAMissingActionReportsTheFailedLookup) {
	struct Row {
		const char *what;
		// Held as a function so that the loop can ask the same question twice while its capture is
		// in place.
		std::function<void()> ask;
	};
	const Row rows[] = {
		{ "is_action", [] { EXPECT_FALSE(key(KEY_A, true)->is_action("missing")); } },
		{ "is_action_pressed", [] { EXPECT_FALSE(key(KEY_A, true)->is_action_pressed("missing")); } },
		{ "is_action_released", [] { EXPECT_FALSE(key(KEY_A, false)->is_action_released("missing")); } },
		{ "get_action_strength", [] { EXPECT_EQ(key(KEY_A, true)->get_action_strength("missing"), 0.0f); } },
		{ "event_is_action", [this] { EXPECT_FALSE(map->event_is_action(key(KEY_A, true), "missing")); } },
	};
	// The same text serves get_action_strength too, although that returns 0.0: the report comes
	// from the shared lookup beneath it, which returns false.
	const std::string lookup = "Condition ' !E ' is true. returned: false";
	for (const Row &row : rows) {
		SCOPED_TRACE(row.what);
		ReportCapture capture;
		row.ask();
		row.ask();
		// Two equal entries are required, so a report that was held back after its first
		// appearance would fail here.
		EXPECT_EQ(capture.messages(), (std::vector<std::string>{ lookup, lookup }));
	}
}

TEST_F(InputMapTest, DefaultActionsAndShiftTab) {
	map->load_default();
	EXPECT_EQ(map->get_actions().size(), 13);
	EXPECT_EQ(map->get_action_list("ui_accept")->size(), 3);
	// Shift+Tab answers to both actions, because a binding accepts an event with more modifiers
	// than its own. The reverse fails below: plain Tab lacks the Shift that "ui_focus_prev" asks
	// for.
	EXPECT_TRUE(key(KEY_TAB, true, true)->is_action_pressed("ui_focus_next"));
	EXPECT_TRUE(key(KEY_TAB, true, true)->is_action_pressed("ui_focus_prev"));
	EXPECT_FALSE(key(KEY_TAB, true)->is_action_pressed("ui_focus_prev"));
	EXPECT_TRUE(key(KEY_TAB, false)->is_action_released("ui_focus_prev"));
}

TEST_F(InputMapTest, ActionQuestionsOnEvents) {
	map->add_action("fire");
	map->action_add_event("fire", key(KEY_SPACE, false));
	// A repeat of a held key still belongs to the action but does not count as a new press, so
	// is_action is true and is_action_pressed false.
	Ref<InputEventKey> echo = key(KEY_SPACE, true);
	echo->set_echo(true);
	EXPECT_TRUE(echo->is_action("fire"));
	EXPECT_FALSE(echo->is_action_pressed("fire"));
	EXPECT_EQ(key(KEY_SPACE, true)->get_action_strength("fire"), 1.0f);
	EXPECT_EQ(key(KEY_A, true)->get_action_strength("fire"), 0.0f);

	// An action event answers for its own name, and still writes outputs
	// for another one.
	Ref<InputEventAction> act;
	act.instance();
	act->set_action("other");
	act->set_pressed(true);
	bool pressed = false;
	float strength = 0.0f;
	// The return value alone says whether the event is of this action. The outputs are filled from
	// the event even when it is false, so a caller must look at the result before using them.
	EXPECT_FALSE(map->event_get_action_status(act, "fire", &pressed, &strength));
	EXPECT_TRUE(pressed);
	EXPECT_EQ(strength, 1.0f);

	Ref<InputEventAction> shortcut;
	shortcut.instance();
	shortcut->set_action("fire");
	// An action event matches as a shortcut any event bound to its action, here Space. A null
	// event gives false.
	EXPECT_TRUE(shortcut->shortcut_match(key(KEY_SPACE, true)));
	EXPECT_FALSE(shortcut->shortcut_match(key(KEY_A, true)));
	EXPECT_FALSE(shortcut->shortcut_match(Ref<InputEvent>()));
}

TEST_F(InputMapTest, DevicesOfBoundEvents) {
	map->add_action("pad0");
	map->action_add_event("pad0", joy_button(JOY_BUTTON_0, 0, false));
	map->add_action("any");
	// A binding to ALL_DEVICES takes the button from device 1 or 5 alike, while "pad0" above takes
	// it from device 0 only.
	map->action_add_event("any", joy_button(JOY_BUTTON_0, InputMap::ALL_DEVICES, false));
	EXPECT_TRUE(map->event_is_action(joy_button(JOY_BUTTON_0, 0, true), "pad0"));
	EXPECT_FALSE(map->event_is_action(joy_button(JOY_BUTTON_0, 1, true), "pad0"));
	EXPECT_TRUE(map->event_is_action(joy_button(JOY_BUTTON_0, 1, true), "any"));
	EXPECT_TRUE(map->event_is_action(joy_button(JOY_BUTTON_0, 5, true), "any"));
}

TEST_F(InputMapTest, SettingsHoldTheDefaultActions) {
	ProjectSettings *settings = memnew(ProjectSettings);
	const Dictionary accept = settings->get_setting("input/ui_accept");
	EXPECT_EQ((float)accept["deadzone"], 0.5f);
	const Array events = accept["events"];
	ASSERT_EQ(events.size(), 4);
	// The order is part of the check: elements 0 to 2 are these keys, and element 3 is the joypad
	// button read after the loop.
	const uint32_t keys[] = { KEY_ENTER, KEY_KP_ENTER, KEY_SPACE };
	for (int i = 0; i < 3; i++) {
		Ref<InputEventKey> k = events[i];
		ASSERT_TRUE(k.is_valid());
		EXPECT_EQ(k->get_scancode_with_modifiers(), keys[i]);
	}
	Ref<InputEventJoypadButton> jb = events[3];
	ASSERT_TRUE(jb.is_valid());
	EXPECT_EQ(jb->get_button_index(), JOY_BUTTON_0);

	const Dictionary prev = settings->get_setting("input/ui_focus_prev");
	const Array prev_events = prev["events"];
	ASSERT_EQ(prev_events.size(), 1);
	Ref<InputEventKey> shift_tab = prev_events[0];
	ASSERT_TRUE(shift_tab.is_valid());
	// The modifiers are bits joined to the key code, so Shift+Tab is the Tab code with the Shift
	// mask set.
	EXPECT_EQ(shift_tab->get_scancode_with_modifiers(), (uint32_t)KEY_TAB | KEY_MASK_SHIFT);

	// These eleven with "ui_accept" and "ui_focus_prev" make the 13 built-in actions counted in
	// the other tests.
	const char *names[] = { "ui_select", "ui_cancel", "ui_focus_next", "ui_left", "ui_right", "ui_up", "ui_down",
		"ui_page_up", "ui_page_down", "ui_home", "ui_end" };
	for (const char *name : names) {
		EXPECT_TRUE(settings->has_setting(String("input/") + name)) << name;
	}
	memdelete(settings);
}

TEST_F(InputMapTest, LoadFromGlobalsTakesTheInputSettings) {
	ProjectSettings *settings = memnew(ProjectSettings);
	// A project's own action, one without a deadzone entry, and malformed
	// values that give empty actions or skipped elements.
	Dictionary jump;
	jump["deadzone"] = 0.25f;
	Array jump_events;
	jump_events.push_back(key(KEY_W, false));
	jump_events.push_back("not an event");
	jump_events.push_back(key(KEY_W, false)); // Matched by the first: skipped.
	jump_events.push_back(joy_button(JOY_BUTTON_2, InputMap::ALL_DEVICES, false));
	jump["events"] = jump_events;
	settings->set_setting("input/jump", jump);
	Dictionary crouch;
	Array crouch_events;
	crouch_events.push_back(key(KEY_C, false));
	crouch["events"] = crouch_events;
	settings->set_setting("input/crouch", crouch);
	settings->set_setting("input/broken", 42);
	// Differs from a real action setting by one letter before the slash, so a prefix test that
	// left out the slash would wrongly take it.
	settings->set_setting("inputs/not_an_action", Dictionary());

	map->add_action("stale");
	// The second run starts from a filled map and must give the same counts: loading replaces the
	// actions instead of adding to them. "stale" goes in the first run for the same reason.
	for (int run = 0; run < 2; run++) {
		map->load_from_globals();
		EXPECT_FALSE(map->has_action("stale"));
		EXPECT_FALSE(map->has_action("not_an_action"));
		ASSERT_TRUE(map->has_action("jump"));
		EXPECT_EQ(map->get_action_map()["jump"].deadzone, 0.25f);
		// Four elements were listed: the text and the second W are dropped, leaving one key and
		// one button.
		EXPECT_EQ(map->get_action_list("jump")->size(), 2) << run;
		EXPECT_EQ(map->get_action_map()["crouch"].deadzone, 0.5f);
		EXPECT_EQ(map->get_action_list("crouch")->size(), 1);
		ASSERT_TRUE(map->has_action("broken"));
		EXPECT_EQ(map->get_action_list("broken")->size(), 0);
		// The built-in interface actions come with the settings.
		ASSERT_TRUE(map->has_action("ui_accept"));
		EXPECT_EQ(map->get_action_list("ui_accept")->size(), 4);
		EXPECT_TRUE(map->event_is_action(joy_button(JOY_BUTTON_2, 3, true), "jump"));
		EXPECT_TRUE(map->event_is_action(key(KEY_ENTER, true), "ui_accept"));
	}
	// The three added are "jump", "crouch" and "broken"; a malformed value still counts as an
	// action.
	EXPECT_EQ(map->get_actions().size(), 13 + 3);
	memdelete(settings);
}

struct DeadzoneCase {
	const char *name;
	float deadzone;
	bool taken;
};

// A deadzone takes part in every match of the action's events: one that is
// no number is refused and the old one kept.
TEST_F(InputMapTest, DeadzonesThatAreNoNumberAreRefused) {
	const DeadzoneCase cases[] = {
		{ "NaN", NAN, false },
		{ "infinity", INFINITY, false },
		{ "minus infinity", -INFINITY, false },
		{ "negative", -1.0f, true },
		{ "past one", 5.0f, true },
	};
	for (const DeadzoneCase &c : cases) {
		SCOPED_TRACE(c.name);
		// Starts from 0.25, a value no row uses, so a refused change can be told from one that was
		// stored.
		map->add_action("move", 0.25f);
		if (c.taken) {
			EXPECT_NO_REPORT(map->action_set_deadzone("move", c.deadzone));
			// Finite values are stored as given: neither -1 nor 5 is clamped to the range from 0
			// to 1.
			EXPECT_EQ(map->get_action_map()["move"].deadzone, c.deadzone);
		} else {
			EXPECT_REPORT(map->action_set_deadzone("move", c.deadzone), "Condition ' !std::isfinite(p_deadzone) ' is true.");
			EXPECT_EQ(map->get_action_map()["move"].deadzone, 0.25f);
		}
		// Without this the next row's add_action would report that "move" already exists and keep
		// the old entry.
		map->erase_action("move");

		if (c.taken) {
			EXPECT_NO_REPORT(map->add_action("jump", c.deadzone));
			EXPECT_TRUE(map->has_action("jump"));
			map->erase_action("jump");
		} else {
			EXPECT_REPORT(map->add_action("jump", c.deadzone), "Condition ' !std::isfinite(p_deadzone) ' is true.");
			// When adding, a refused deadzone means no action is made at all, unlike the setter,
			// which leaves the existing one as it was.
			EXPECT_FALSE(map->has_action("jump"));
		}
	}
}

// One malformed value, the first report it must cause, and the deadzone and number of events the
// action ends up with.
struct MalformedActionCase {
	const char *name;
	Variant value;
	std::string report;
	float deadzone;
	int events;
};

// A hand-written "input/" setting of the wrong shape still gives its action,
// with what of it is usable, and the report names the setting and the part;
// a deadzone that is no number lost the whole action, with a report that
// named neither.
TEST_F(InputMapTest, MalformedActionSettingsAreNamedAndKeepTheirAction) {
	const std::string setting = "Input action setting \"input/jump\": ";
	Dictionary wide_deadzone;
	// Finite as a double but far past the largest float, about 3.4e38, so it has to be refused by
	// what it becomes as a float.
	wide_deadzone["deadzone"] = 1e300;
	wide_deadzone["events"] = Array();
	Dictionary text_deadzone;
	text_deadzone["deadzone"] = "0.3";
	Dictionary list_deadzone;
	Array quarter;
	quarter.push_back(0.25f);
	list_deadzone["deadzone"] = quarter;
	Dictionary infinite_deadzone;
	infinite_deadzone["deadzone"] = INFINITY;
	Array one_key;
	one_key.push_back(key(KEY_W, false));
	infinite_deadzone["events"] = one_key;
	Dictionary events_not_array;
	events_not_array["deadzone"] = 0.25f;
	events_not_array["events"] = key(KEY_W, false);
	Dictionary mixed_events;
	Array mixed;
	mixed.push_back(5);
	mixed.push_back(key(KEY_W, false));
	mixed.push_back(Variant());
	mixed_events["events"] = mixed;
	Dictionary whole_deadzone;
	// An integer rather than a float, to show that a whole number passes without a report.
	whole_deadzone["deadzone"] = 0;

	const MalformedActionCase cases[] = {
		{ "a number", 42, setting + "the value is int (42), not a Dictionary with \"deadzone\" and \"events\"; the action has no events.", 0.5f, 0 },
		{ "a text", "space", setting + "the value is String (\"space\"), not a Dictionary with \"deadzone\" and \"events\"; the action has no events.", 0.5f, 0 },
		{ "an event alone", key(KEY_W, false), setting + "the value is InputEventKey, not a Dictionary with \"deadzone\" and \"events\"; the action has no events.", 0.5f, 0 },
		{ "a deadzone past the float range", wide_deadzone, setting + "\"deadzone\" is float (1e+300), not a finite number; the action takes 0.5.", 0.5f, 0 },
		{ "an infinite deadzone", infinite_deadzone, setting + "\"deadzone\" is float (inf), not a finite number; the action takes 0.5.", 0.5f, 1 },
		// Read as the number it holds, as before, but named.
		{ "a deadzone in quotes", text_deadzone, setting + "\"deadzone\" is String (\"0.3\"), not a number; the action takes 0.3.", 0.3f, 0 },
		{ "a deadzone that is a list", list_deadzone, setting + "\"deadzone\" is Array ([ 0.25 ]), not a number; the action takes 0.", 0.0f, 0 },
		{ "events that are one event", events_not_array, setting + "\"events\" is InputEventKey, not an Array of input events; the action has no events.", 0.25f, 0 },
		{ "events among other values", mixed_events, setting + "event 0 is int (5), not an input event; it is skipped.", 0.5f, 1 },
	};
	ProjectSettings *settings = memnew(ProjectSettings);
	for (const MalformedActionCase &c : cases) {
		SCOPED_TRACE(c.name);
		// Each row overwrites the same setting, and the capture starts afterwards, so it holds
		// only what loading reports.
		settings->set_setting("input/jump", c.value);
		ReportCapture capture;
		map->load_from_globals();
		const std::vector<std::string> messages = capture.messages();
		ASSERT_FALSE(messages.empty());
		// Only the first message is compared; the mixed events cause a second one, which is
		// checked after the loop.
		EXPECT_EQ(messages[0], c.report);
		ASSERT_TRUE(map->has_action("jump"));
		EXPECT_EQ(map->get_action_map()["jump"].deadzone, c.deadzone);
		EXPECT_EQ(map->get_action_list("jump")->size(), c.events);
	}
	// The null element of the mixed events is named too; a whole-number
	// deadzone is a number.
	settings->set_setting("input/jump", mixed_events);
	EXPECT_REPORTS(map->load_from_globals(), setting + "event 0 is int (5), not an input event; it is skipped.", setting + "event 2 is Nil (null), not an input event; it is skipped.");
	settings->set_setting("input/jump", whole_deadzone);
	EXPECT_NO_REPORT(map->load_from_globals());
	EXPECT_EQ(map->get_action_map()["jump"].deadzone, 0.0f);
	memdelete(settings);
}
