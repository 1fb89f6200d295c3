#include "platform/sailfish/joypad_linux.h"

#include "sailfish_test_env.h"

#include <gtest/gtest.h>
#include <linux/input.h>

#include <string>
#include <vector>

namespace {

class RecordingInput : public InputDefault {
	TDCLASS(RecordingInput, InputDefault);

public:
	std::vector<std::string> events;
	void parse_input_event(const Ref<InputEvent> &p_event) override {
		events.push_back(p_event->as_text().utf8().get_data());
	}
};

input_event ev(uint16_t p_type, uint16_t p_code, int32_t p_value) {
	input_event e = {};
	e.type = p_type;
	e.code = p_code;
	e.value = p_value;
	return e;
}

void set_bit(uint8_t *p_bits, int p_bit) {
	p_bits[p_bit / 8] |= 1 << (p_bit % 8);
}

input_absinfo *range(int p_min, int p_max) {
	input_absinfo *info = memnew(input_absinfo);
	*info = {};
	info->minimum = p_min;
	info->maximum = p_max;
	return info;
}

} // namespace

TEST(JoypadLinux, GuidAndAxisCorrection) {
	EXPECT_EQ(JoypadLinux::make_guid(0x0003, 0x045E, 0x028E, 0x0110, "Pad"), String("03000000" "5e040000" "8e020000" "10010000"));
	EXPECT_EQ(JoypadLinux::make_guid(0x0005, 0, 0x1, 0x1, "AB"), String("05000000" "4142" "00"));
	input_absinfo centred = {};
	centred.minimum = -32768;
	centred.maximum = 32767;
	EXPECT_EQ(JoypadLinux::axis_correct(&centred, 32767).value, 1.0f);
	EXPECT_EQ(JoypadLinux::axis_correct(&centred, 32767).min, -1);
	input_absinfo trigger = {};
	trigger.maximum = 255;
	EXPECT_EQ(JoypadLinux::axis_correct(&trigger, 0).min, 0);
	EXPECT_FLOAT_EQ(JoypadLinux::axis_correct(&trigger, 255).value, 1.0f);
	input_absinfo empty = {};
	EXPECT_EQ(JoypadLinux::axis_correct(&empty, 5).value, 0.0f);
}

TEST(JoypadLinux, RecordedEventsBecomeJoypadEvents) {
	sailfish_test::setup_object_model();
	RecordingInput input;
	JoypadLinux driver(&input);

	uint8_t key_bits[96] = {};
	uint8_t abs_bits[8] = {};
	set_bit(key_bits, BTN_A); // 304: button 0 (the joystick range first)
	set_bit(key_bits, BTN_B); // 305: button 1
	set_bit(key_bits, BTN_1); // 257: button 2 (the misc range after)
	set_bit(abs_bits, ABS_X); // axis 0
	set_bit(abs_bits, ABS_HAT0X); // a hat, no axis number
	set_bit(abs_bits, ABS_RZ); // axis 1
	input_absinfo *ranges[ABS_CNT] = {};
	ranges[ABS_X] = range(-100, 100);
	ranges[ABS_RZ] = range(0, 255);
	driver.setup_joypad_properties(0, key_bits, abs_bits, ranges);
	input.joy_connection_changed(0, true, "Pad", "guid");

	const input_event recorded[] = {
		ev(EV_KEY, BTN_A, 1),
		ev(EV_KEY, BTN_1, 2), // auto-repeat counts as pressed
		ev(EV_KEY, BTN_C, 1), // not reported by the device
		ev(EV_ABS, ABS_HAT0X, -1),
		ev(EV_ABS, ABS_HAT0X, 0),
		ev(EV_ABS, ABS_X, 50),
		ev(EV_SYN, SYN_REPORT, 0),
	};
	EXPECT_TRUE(driver.process_events(0, recorded, sizeof(recorded) / sizeof(recorded[0])));
	driver.flush_axes(0);
	const std::vector<std::string> expected = {
		"InputEventJoypadButton : button_index=0, pressed=true, pressure=0",
		"InputEventJoypadButton : button_index=2, pressed=true, pressure=0",
		"InputEventJoypadButton : button_index=14, pressed=true, pressure=0",
		"InputEventJoypadButton : button_index=14, pressed=false, pressure=0",
		"InputEventJoypadMotion : axis=0, axis_value=0.5",
	};
	EXPECT_EQ(input.events, expected);

	// A code past the maps ends the batch there.
	input.events.clear();
	const input_event bad[] = { ev(EV_KEY, 900, 1), ev(EV_KEY, BTN_B, 1) };
	EXPECT_FALSE(driver.process_events(0, bad, 2));
	EXPECT_TRUE(input.events.empty());
	EXPECT_FALSE(driver.process_events(16, bad, 2));
}
