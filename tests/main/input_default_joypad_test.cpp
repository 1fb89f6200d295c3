#include "main/input_default.h"

#include "core/class_db.h"
#include "core/object_db.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

namespace {

// Event parsing joins the default input later; the joypad records and the
// mapping database need none of it.
class JoypadInput : public InputDefault {
	TDCLASS(JoypadInput, InputDefault);

public:
	void parse_input_event(const Ref<InputEvent> &p_event) override {}
};

class InputDefaultJoypadTest : public ::testing::Test {
protected:
	void SetUp() override {
		static bool done = false;
		if (!done) {
			done = true;
			ObjectDB::setup();
			ClassDB::init();
		}
	}
};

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
