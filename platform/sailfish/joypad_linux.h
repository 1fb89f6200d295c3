#pragma once

#include "core/typedefs.h"
#include "main/input_default.h"

struct input_event;
struct input_absinfo;

// The Linux joypad driver over the input state. So far it translates the
// events of open pads; the device watcher, the opening of event nodes and
// force feedback join next.
class JoypadLinux {
public:
	enum {
		JOYPADS_MAX = 16,
		MAX_ABS = 63,
		MAX_KEY = 767,
	};

	struct Joypad {
		InputDefault::JoyAxis curr_axis[MAX_ABS];
		int key_map[MAX_KEY];
		int abs_map[MAX_ABS];
		int dpad = 0;
		int fd = -1;
		String devpath;
		input_absinfo *abs_info[MAX_ABS] = {};

		void reset();
		Joypad();
		~Joypad();
	};

private:
	InputDefault *input;
	Joypad joypads[JOYPADS_MAX];

public:
	// A raw axis value over its range: 0 to 1 for a range from 0, about -1
	// to 1 for a centred one.
	static InputDefault::JoyAxis axis_correct(const input_absinfo *p_abs, int p_value);
	// The device GUID from its ids, or from its name when an id is 0.
	static String make_guid(uint16_t p_bustype, uint16_t p_vendor, uint16_t p_product, uint16_t p_version, const String &p_name);

	// Numbers the buttons and axes a device reports, from its key and
	// absolute-axis bit sets (96 and 8 bytes); p_abs holds the range of
	// each axis code (made with memnew), null where absent. The slot takes
	// over the ranges.
	void setup_joypad_properties(int p_slot, const uint8_t *p_key_bits, const uint8_t *p_abs_bits, input_absinfo *const *p_abs);

	// Translates one batch of events read from a slot's device and hands the
	// changes to the input; the device reader passes every batch through
	// here. False when an event code out of range ends the poll.
	bool process_events(int p_slot, const input_event *p_events, int p_count);
	// Hands the slot's current axis readings to the input, which drops the
	// unchanged ones.
	void flush_axes(int p_slot);

	// Reads the pending events of every open joypad, without blocking.
	void process_joypads();

	JoypadLinux(InputDefault *p_input);
	~JoypadLinux();
};
