#pragma once

#include "core/os/stop_signal.h"
#include "core/typedefs.h"
#include "main/input_default.h"


struct input_event;
struct input_absinfo;
class Mutex;
class Thread;

// Game controllers through the Linux event devices. A watcher thread looks
// for new pads among /dev/input/event0-31 once a second and opens those that
// look like joypads; the main thread polls the open pads once a frame, hands
// their raw changes to the input and plays the rumble that scripts ask for.
//
// Locks: joy_mutex (recursive) guards the slots and the attached list. The
// watcher holds it for a whole scan, connection reports included, which take
// the input's lock inside it; the poll only tries it and skips the frame
// while a scan runs, so the main thread never waits for the watcher.
class JoypadLinux {
public:
	enum {
		JOYPADS_MAX = 16,
		MAX_ABS = 63,
		MAX_KEY = 767,
		// Event nodes tried by the watcher: /dev/input/event0 to event31.
		EVENT_NODES = 32,
		// Events read per system call.
		EVENT_BATCH = 32,
	};

	// Between scans; an exit request ends the watcher's pause at once.
	static const uint32_t SCAN_INTERVAL_USEC = 1000000;

	struct Joypad {
		InputDefault::JoyAxis curr_axis[MAX_ABS];
		int key_map[MAX_KEY];
		int abs_map[MAX_ABS];
		int dpad = 0;
		int fd = -1;
		String devpath;
		input_absinfo *abs_info[MAX_ABS] = {};
		bool force_feedback = false;
		int ff_effect_id = -1;
		uint64_t ff_effect_timestamp = 0;

		// Back to a fresh slot: ranges released, no controls numbered.
		void reset();
		Joypad();
		~Joypad();
	};

protected:
	StopSignal exit_requested;
	Mutex *joy_mutex = nullptr;
	Thread *joy_thread = nullptr;
	InputDefault *input;
	Joypad joypads[JOYPADS_MAX];
	// Nodes tried and not to be opened again until their pad closes.
	Vector<String> attached_devices;

	static void joy_thread_func(void *p_user);
	void monitor_joypads();
	// Tries one event node (watcher thread, joy_mutex held).
	void open_joypad(const char *p_path);
	// Reads the device's controls, ranges and rumble support.
	void setup_joypad_properties(int p_slot);
	// Closes an open slot and reports its disconnection; -1 closes all.
	void close_joypad(int p_slot = -1);
	void joypad_vibration_start(int p_slot, float p_weak_magnitude, float p_strong_magnitude, float p_duration, uint64_t p_timestamp);
	void joypad_vibration_stop(int p_slot, uint64_t p_timestamp);

public:
	// A raw axis value over its range: 0 to 1 for a range from 0, about -1
	// to 1 for a centred one.
	static InputDefault::JoyAxis axis_correct(const input_absinfo *p_abs, int p_value);
	// The device's name from the kernel's NUL-terminated text: UTF-8, less
	// a character the buffer cut short; text that is not UTF-8 is read one
	// character a byte, where it left the pad without a name.
	static String device_name(const char *p_name);
	// The device GUID from its ids, or from its name when an id is 0.
	static String make_guid(uint16_t p_bustype, uint16_t p_vendor, uint16_t p_product, uint16_t p_version, const String &p_name);

	// Numbers the buttons and axes a device reports, from its key and
	// absolute-axis bit sets (96 and 8 bytes); p_abs holds the range of
	// each axis code (made with memnew), null where absent. The slot takes
	// over the ranges of the codes it numbers.
	void setup_joypad_properties(int p_slot, const uint8_t *p_key_bits, const uint8_t *p_abs_bits, input_absinfo *const *p_abs);

	// Translates one batch of events read from a slot's device and hands the
	// changes to the input. False when an event code out of range ends the
	// poll.
	bool process_events(int p_slot, const input_event *p_events, int p_count);
	// Hands the slot's current axis readings to the input, which drops the
	// unchanged ones.
	void flush_axes(int p_slot);

	// The per-frame poll: reads the pending events of every open pad without
	// blocking, closes the pads that went away and plays new rumble
	// requests. Skipped while the watcher scans.
	void process_joypads();

	// Starts the watcher thread.
	JoypadLinux(InputDefault *p_input);
	// Stops the watcher and closes every pad, reporting each disconnection.
	~JoypadLinux();
};
