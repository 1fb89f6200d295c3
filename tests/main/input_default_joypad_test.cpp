#include "main/input_default.h"

#include "core/class_db.h"
#include "core/object_db.h"
#include "core/os/os.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Event parsing joins the default input later; the joypad records and the
// mapping database need none of it.
class JoypadInput : public InputDefault {
	TDCLASS(JoypadInput, InputDefault);

public:
	std::vector<std::string> events;
	void parse_input_event(const Ref<InputEvent> &p_event) override {
		events.push_back(p_event->as_text().utf8().get_data());
	}
	StringName guid_of(int p_device) { return joy_names[p_device].guid; }
	int mapping_of(int p_device) { return joy_names[p_device].mapping; }
};

// Runs a script's handler on the first event that it hands out, as a
// receiver of the main loop would.
class HandlerJoypadInput : public JoypadInput {
public:
	std::function<void()> on_first_event;
	void parse_input_event(const Ref<InputEvent> &p_event) override {
		JoypadInput::parse_input_event(p_event);
		if (on_first_event) {
			const std::function<void()> handler = on_first_event;
			on_first_event = nullptr;
			handler();
		}
	}
};

std::string button(int p_index, bool p_pressed) {
	return std::string("InputEventJoypadButton : button_index=") + std::to_string(p_index) + ", pressed=" + (p_pressed ? "true" : "false") + ", pressure=0";
}

std::string input_default_joypad_motion(int p_axis, const char *p_value) {
	return std::string("InputEventJoypadMotion : axis=") + std::to_string(p_axis) + ", axis_value=" + p_value;
}

// The object and class registries come from the core start-up of the test
// binary (tests/support).
class InputDefaultJoypadTest : public ::testing::Test {};

} // namespace

TEST_F(InputDefaultJoypadTest, MappingRowIntoTheTable) {
	JoypadInput input;
	input.parse_mapping("030000005e040000,Pad Name,a:b0,b:b1,leftx:a0,lefttrigger:a2,dpup:h0.1,platform:Linux,");
	ASSERT_EQ(input.get_mapping_count(), 1);
	const InputDefault::JoyDeviceMapping &m = input.get_mapping(0);
	EXPECT_EQ(m.guid, String("030000005e040000"));
	EXPECT_EQ(m.name, String("Pad Name"));
	ASSERT_EQ(m.buttons.size(), 2);
	EXPECT_EQ(m.buttons[0].type, InputDefault::TYPE_BUTTON);
	EXPECT_EQ(m.buttons[0].index, 0);
	EXPECT_EQ(m.buttons[1].index, 1);
	ASSERT_EQ(m.axes.size(), 2);
	EXPECT_EQ(m.axes[0].type, InputDefault::TYPE_AXIS);
	EXPECT_EQ(m.axes[0].index, 0);
	EXPECT_EQ(m.axes[2].type, InputDefault::TYPE_BUTTON);
	EXPECT_EQ(m.axes[2].index, JOY_L2);
	EXPECT_EQ(m.hat[InputDefault::HAT_UP].index, JOY_DPAD_UP);
	EXPECT_EQ(m.hat[InputDefault::HAT_RIGHT].index, 1025);
	EXPECT_EQ(m.hat[InputDefault::HAT_DOWN].index, 1026);
	EXPECT_EQ(m.hat[InputDefault::HAT_LEFT].index, 1027);
}

TEST_F(InputDefaultJoypadTest, MalformedRowsAreSkippedPieceByPiece) {
	JoypadInput input;
	struct Case {
		const char *row;
		int rows_after;
		int buttons;
		int axes;
	};
	const Case cases[] = {
		{ "", 0, 0, 0 },
		{ "onlyguid", 0, 0, 0 },
		{ "\xff", 0, 0, 0 },
		{ "guid,name", 1, 0, 0 },
		{ "guid,name,a", 2, 0, 0 },
		{ "guid,name,a:,b:x9,:b1,nothing:b2,leftx:+a0,a:h0", 3, 0, 0 },
		{ "guid,name,a : b 3 ,a:b3,b:b3", 4, 1, 0 },
		{ "guid,name,leftx:a2~,,,", 5, 0, 1 },
	};
	for (const Case &c : cases) {
		input.parse_mapping(c.row);
		ASSERT_EQ(input.get_mapping_count(), c.rows_after) << c.row;
		if (c.rows_after > 0) {
			const InputDefault::JoyDeviceMapping &m = input.get_mapping(c.rows_after - 1);
			EXPECT_EQ(m.buttons.size(), c.buttons) << c.row;
			EXPECT_EQ(m.axes.size(), c.axes) << c.row;
		}
	}
	// A later piece for the same raw button replaces the earlier one.
	EXPECT_EQ(input.get_mapping(3).buttons[3].index, JOY_BUTTON_1);
	EXPECT_TRUE(input.get_mapping(4).axes.has(2));
}

TEST_F(InputDefaultJoypadTest, RemovingAndFallbackMappings) {
	JoypadInput input;
	input.parse_mapping("g1,one");
	input.parse_mapping("g2,two");
	input.parse_mapping("g1,three");
	input.set_fallback_mapping("g2");
	input.remove_joy_mapping("g1");
	ASSERT_EQ(input.get_mapping_count(), 1);
	EXPECT_EQ(input.get_mapping(0).name, String("two"));
	input.set_fallback_mapping("missing");
	EXPECT_EQ(input.get_mapping_count(), 1);
}

TEST_F(InputDefaultJoypadTest, NamesOfButtonsAndAxes) {
	JoypadInput input;
	tandu_test::ReportCapture capture;
	EXPECT_EQ(input.get_joy_button_string(JOY_START), String("Start"));
	EXPECT_EQ(input.get_joy_axis_string(JOY_ANALOG_R2), String("R2"));
	EXPECT_EQ(input.get_joy_button_string(JOY_BUTTON_MAX), String());
	EXPECT_EQ(input.get_joy_axis_string(-1), String());
	EXPECT_EQ(input.get_joy_button_index_from_string("DPAD Left"), JOY_DPAD_LEFT);
	EXPECT_EQ(input.get_joy_axis_index_from_string(""), 4);
	EXPECT_EQ(input.get_joy_button_index_from_string(""), -1);
	ASSERT_EQ(capture.messages().size(), 3u);
	EXPECT_EQ(capture.messages()[2], "Method/Function Failed, returning: -1");

	EXPECT_EQ(input.get_unused_joy_id(), 0);
	EXPECT_EQ(input.get_connected_joypads().size(), 0);
	EXPECT_FALSE(input.is_joy_mapped(3));
	EXPECT_EQ(input.get_joy_name(5), StringName());
}

TEST_F(InputDefaultJoypadTest, ConnectionsPickTheLastMatchingMapping) {
	JoypadInput input;
	input.parse_mapping("abcd,First,a:b1");
	input.parse_mapping("abcd,Second,a:b2");
	input.joy_connection_changed(0, true, "Device", "abcd");
	EXPECT_EQ(input.get_joy_name(0), StringName("Second"));
	EXPECT_EQ(input.mapping_of(0), 1);
	EXPECT_TRUE(input.is_joy_mapped(0));
	input.joy_connection_changed(1, true, "A");
	EXPECT_EQ(input.guid_of(1), StringName("41"));
	EXPECT_FALSE(input.is_joy_mapped(1));
	EXPECT_EQ(input.get_connected_joypads().size(), 2);
	EXPECT_EQ(input.get_unused_joy_id(), 2);
	input.joy_connection_changed(0, false, "Device", "abcd");
	EXPECT_EQ(input.get_unused_joy_id(), 0);

	// Switching connected records over to a new row.
	input.joy_connection_changed(0, true, "Device", "abcd");
	input.add_joy_mapping("abcd,Third,a:b3", true);
	EXPECT_EQ(input.mapping_of(0), 2);
}

TEST_F(InputDefaultJoypadTest, RawInputBecomesEngineEvents) {
	JoypadInput input;
	input.parse_mapping("pad,Pad,lefttrigger:b4,righttrigger:a5,leftx:a0,dpright:h0.2");
	input.joy_connection_changed(0, true, "Pad", "pad");
	input.joy_connection_changed(1, true, "Raw", "raw");

	input.joy_button(0, 4, true);
	input.joy_button(0, 4, true); // No change, no event.
	input.joy_button(0, 9, true); // Not in the mapping.
	input.joy_button(0, 99, true); // Out of range.
	input.joy_button(1, 9, true);
	EXPECT_EQ(input.events, (std::vector<std::string>{ input_default_joypad_motion(JOY_ANALOG_L2, "1"), button(JOY_L2, true), button(9, true) }));

	input.events.clear();
	input.joy_hat(0, 1);
	input.joy_hat(0, 3);
	EXPECT_EQ(input.events, (std::vector<std::string>{ button(1024, true), button(JOY_DPAD_RIGHT, true) }));

	// A centred stick jumping across passes a value near the middle first.
	input.events.clear();
	InputDefault::JoyAxis reading;
	reading.min = -1;
	reading.value = -1.0f;
	input.joy_axis(1, 0, reading);
	reading.value = 1.0f;
	input.joy_axis(1, 0, reading);
	reading.value = 1.005f;
	input.joy_axis(1, 0, reading); // Below the filter.
	EXPECT_EQ(input.events, (std::vector<std::string>{ input_default_joypad_motion(0, "-1"), input_default_joypad_motion(0, "-0.1"), input_default_joypad_motion(0, "1") }));

	// A trigger axis from 0 to 0.8 crosses the middle through 0.4.
	input.events.clear();
	reading.min = 0;
	reading.value = 0.8f;
	input.joy_axis(0, 5, reading);
	EXPECT_EQ(input.events, (std::vector<std::string>{ input_default_joypad_motion(JOY_ANALOG_R2, "0.4"), input_default_joypad_motion(JOY_ANALOG_R2, "0.8"), button(JOY_R2, true) }));
}

// A row of one piece, without a name after its GUID, adds nothing, silently.
TEST_F(InputDefaultJoypadTest, EnvironmentRowsAreReadAndOnesWithoutANameSkipped) {
	OS::get_singleton()->set_environment("SDL_GAMECONTROLLERCONFIG", "g1,One,a:b0\n\nbroken\ng2,Two,b:b1,x:y:z\n");
	tandu_test::ReportCapture capture;
	JoypadInput input;
	OS::get_singleton()->set_environment("SDL_GAMECONTROLLERCONFIG", "");
	ASSERT_EQ(input.get_mapping_count(), 2);
	EXPECT_EQ(input.get_mapping(0).name, String("One"));
	EXPECT_EQ(input.get_mapping(1).name, String("Two"));
	EXPECT_EQ(input.get_mapping(1).buttons.size(), 1);
	EXPECT_TRUE(capture.messages().empty());
}

// A driver above the platform layer reaches the joypads through the core
// interface alone: it takes the lowest free slot, and its raw buttons and
// axes of an unmapped pad arrive as joypad events of that slot.
TEST_F(InputDefaultJoypadTest, DriversReachThePadsThroughTheCoreInterface) {
	JoypadInput input;
	Input *core = &input;
	input.joy_connection_changed(0, true, "Wired pad", "");
	ASSERT_EQ(core->get_unused_joy_id(), 1);
	core->joy_connection_changed(1, true, "Controller", "");
	core->joy_button(1, 3, true);
	Input::JoyAxis trigger;
	trigger.min = -1;
	trigger.value = 0.5f;
	core->joy_axis(1, 2, trigger);
	core->joy_button(1, 3, false);
	const std::vector<std::string> expected = { button(3, true), input_default_joypad_motion(2, "0.5"), button(3, false) };
	EXPECT_EQ(input.events, expected);
	EXPECT_EQ(core->get_unused_joy_id(), 2);
	core->joy_connection_changed(1, false, "", "");
	EXPECT_EQ(core->get_unused_joy_id(), 1);
	for (int i = 1; i < InputDefault::JOYPADS_MAX; i++) {
		core->joy_connection_changed(i, true, "Pad", "");
	}
	EXPECT_EQ(core->get_unused_joy_id(), -1);
}

// Removing a row, or adding one that is refused, never leaves a pad on the
// wrong row or past the end of the table: the pad whose row went away is
// unmapped, and its raw button passes through as it is.
TEST_F(InputDefaultJoypadTest, PadsNeverKeepARowThatIsGone) {
	struct Case {
		const char *fallback;
		const char *removed;
		const char *added;
		int mapping;
		int button;
	};
	const Case cases[] = {
		{ "g2", "g2", nullptr, -1, 5 }, // The fallback was the last row.
		{ "g1", "g1", nullptr, -1, 5 }, // The next row would move into its place.
		{ nullptr, nullptr, "other", -1, 5 }, // A row of one piece adds nothing.
		{ nullptr, nullptr, "other,Mine,x:b5", 2, JOY_BUTTON_2 },
	};
	for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); i++) {
		const Case &c = cases[i];
		tandu_test::ReportCapture capture;
		JoypadInput input;
		input.parse_mapping("g1,One,a:b5");
		input.parse_mapping("g2,Two,b:b5");
		if (c.fallback) {
			input.set_fallback_mapping(c.fallback);
		}
		input.joy_connection_changed(0, true, "Pad", "other");
		if (c.removed) {
			input.remove_joy_mapping(c.removed);
		}
		if (c.added) {
			input.add_joy_mapping(c.added, true);
		}
		EXPECT_EQ(input.mapping_of(0), c.mapping) << "case " << i;
		input.joy_button(0, 5, true);
		EXPECT_EQ(input.events, std::vector<std::string>{ button(c.button, true) }) << "case " << i;
	}
}

// A handler that changes the mappings while a hat change is handed out: the
// whole change still goes by the row that the pad had when it came in.
TEST_F(InputDefaultJoypadTest, HatChangeKeepsItsRowWhileHandlersEditTheMappings) {
	HandlerJoypadInput input;
	input.parse_mapping("pad,Pad,dpup:h0.1,dpright:h0.2");
	input.parse_mapping("other,Other,a:h0.1,b:h0.2");
	input.joy_connection_changed(0, true, "Pad", "pad");
	input.on_first_event = [&input]() { input.remove_joy_mapping("pad"); };
	input.joy_hat(0, InputDefault::HAT_MASK_UP | InputDefault::HAT_MASK_RIGHT);
	EXPECT_EQ(input.events, (std::vector<std::string>{ button(JOY_DPAD_UP, true), button(JOY_DPAD_RIGHT, true) }));
	EXPECT_EQ(input.mapping_of(0), -1);
}
