// What a Linux event device hands the joypad driver, from a device that may
// lie: its key and axis bits, the ranges of its axes (empty, inverted or at
// the int ends) and then batches of kernel events of any type, code and
// value, read into one slot and handed to the default input through a
// mapping row or none. Input: a flag byte, 96 bytes of key bits, 8 of axis
// bits, a minimum and maximum for each numbered axis, then events of seven
// bytes (type, code, value) in batches ended by a type byte of 0xff.
#include "fuzz_bytes.h"
#include "fuzz_target.h"

#include "core/os/thread.h"
#include "platform/sailfish/joypad_linux.h"

#include <linux/input.h>

#include <cstring>

namespace {

// Keeps each input quick.
constexpr int JOYPAD_EVENTS_MAX_EVENTS = 1024;

// No watcher: the fuzzed slot must be the only pad, whatever the machine has.
class FuzzDriver : public JoypadLinux {
public:
	explicit FuzzDriver(InputDefault *p_input) :
			JoypadLinux(p_input) {
		exit_requested.raise();
		if (joy_thread) {
			Thread::wait_to_finish(joy_thread);
			memdelete(joy_thread);
			joy_thread = nullptr;
		}
	}
};

// Events reach the default input's state and action map but no main loop.
class FuzzPadInput : public InputDefault {};

} // namespace

TANDU_FUZZ_TARGET(joypad_events) {
	tandu_fuzz::FuzzBytes in;
	in.data = data;
	in.size = size;

	FuzzPadInput input;
	const uint8_t flags = in.byte();
	if (flags & 1) {
		input.parse_mapping("fuzzpad,Fuzz Pad,a:b0,b:b1,x:b40,lefttrigger:a2,righttrigger:b3,dpup:a1,dpleft:a0,leftx:a3,guide:b4,dpdown:h0.4,dpright:h0.2,");
	}
	FuzzDriver driver(&input);

	uint8_t key_bits[96];
	uint8_t abs_bits[8];
	for (uint8_t &b : key_bits) {
		b = in.byte();
	}
	for (uint8_t &b : abs_bits) {
		b = in.byte();
	}
	input_absinfo *ranges[JoypadLinux::MAX_ABS] = {};
	for (int i = 0; i < ABS_MISC; i++) {
		if (!(abs_bits[i / 8] & (1 << (i % 8))) || (i >= ABS_HAT0X && i <= ABS_HAT3Y)) {
			continue;
		}
		input_absinfo *range = memnew(input_absinfo);
		memset(range, 0, sizeof(*range));
		range->minimum = in.number();
		range->maximum = in.number();
		ranges[i] = range;
	}
	driver.setup_joypad_properties(0, key_bits, abs_bits, ranges);
	input.joy_connection_changed(0, true, "Fuzz Pad", flags & 1 ? "fuzzpad" : "");

	input_event batch[JoypadLinux::EVENT_BATCH];
	int count = 0;
	bool polling = true;
	for (int read = 0; read < JOYPAD_EVENTS_MAX_EVENTS && in.at < in.size && polling; read++) {
		const uint8_t type = in.byte();
		if (type == 0xff || count == JoypadLinux::EVENT_BATCH) {
			polling = driver.process_events(0, batch, count);
			driver.flush_axes(0);
			count = 0;
			if (type == 0xff) {
				continue;
			}
		}
		input_event &ev = batch[count++];
		memset(&ev, 0, sizeof(ev));
		ev.type = type % 5;
		const int high = in.byte();
		ev.code = uint16_t((high << 8 | in.byte()) % 800);
		ev.value = in.number();
	}
	if (polling && count > 0) {
		driver.process_events(0, batch, count);
		driver.flush_axes(0);
	}
	return 0;
}
