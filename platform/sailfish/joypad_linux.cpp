#include "platform/sailfish/joypad_linux.h"

#include "core/os/mutex.h"
#include "core/os/thread.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/input.h>
#include <math.h>
#include <stdio.h>
#include <string.h>
#include <sys/ioctl.h>
#include <unistd.h>

static bool _test_bit(const uint8_t *p_bits, int p_bit) {
	return (p_bits[p_bit / 8] >> (p_bit % 8)) & 1;
}

void JoypadLinux::Joypad::reset() {
	for (int i = 0; i < MAX_ABS; i++) {
		abs_map[i] = -1;
		curr_axis[i].min = -1;
		curr_axis[i].value = 0;
		if (abs_info[i]) {
			memdelete(abs_info[i]);
			abs_info[i] = nullptr;
		}
	}
	for (int i = 0; i < MAX_KEY; i++) {
		key_map[i] = -1;
	}
	dpad = 0;
	ff_effect_id = -1;
}

JoypadLinux::Joypad::Joypad() {
	reset();
}

JoypadLinux::Joypad::~Joypad() {
	reset();
}

InputDefault::JoyAxis JoypadLinux::axis_correct(const input_absinfo *p_abs, int p_value) {
	InputDefault::JoyAxis jx;
	if (p_abs->maximum == 0) {
		// A range of nothing gives no reading rather than a division by 0.
		jx.min = p_abs->minimum < 0 ? -1 : 0;
		jx.value = 0;
		return jx;
	}
	jx.min = p_abs->minimum < 0 ? -1 : 0;
	jx.value = (float)((double)p_value / (double)p_abs->maximum);
	return jx;
}

String JoypadLinux::make_guid(uint16_t p_bustype, uint16_t p_vendor, uint16_t p_product, uint16_t p_version, const String &p_name) {
	auto swapped = [](uint16_t p_v) { return (uint16_t)((p_v << 8) | (p_v >> 8)); };
	char uid[128];
	snprintf(uid, sizeof(uid), "%04x%04x", swapped(p_bustype), 0);
	String guid = uid;
	if (p_vendor && p_product && p_version) {
		snprintf(uid, sizeof(uid), "%04x%04x%04x%04x%04x%04x", swapped(p_vendor), 0, swapped(p_product), 0, swapped(p_version), 0);
		guid += uid;
	} else {
		const int len = MIN(p_name.length(), 11);
		for (int i = 0; i < len; i++) {
			snprintf(uid, sizeof(uid), "%02x", (unsigned)(p_name[i] & 0xFF));
			guid += uid;
		}
		guid += "00";
	}
	return guid;
}

String JoypadLinux::device_name(const char *p_name) {
	const uint8_t *bytes = (const uint8_t *)p_name;
	const int length = (int)strlen(p_name);
	// A name cut at the end of the buffer may end inside a character: that
	// character goes, not the whole name.
	int whole = length;
	int lead = length;
	while (lead > 0 && length - lead < 3 && (bytes[lead - 1] & 0xC0) == 0x80) {
		lead--;
	}
	if (lead > 0 && bytes[lead - 1] >= 0xC0) {
		const uint8_t first = bytes[lead - 1];
		const int needed = first >= 0xF0 ? 4 : (first >= 0xE0 ? 3 : 2);
		if (length - (lead - 1) < needed) {
			whole = lead - 1;
		}
	}
	String name;
	if (!name.parse_utf8(p_name, whole)) {
		return name;
	}
	// Not UTF-8 (some pads name themselves in an 8-bit code page): one
	// character a byte, so the pad still has a name and its GUID the bytes.
	name = String();
	for (int i = 0; i < length; i++) {
		name += String::chr(bytes[i]);
	}
	return name;
}

void JoypadLinux::setup_joypad_properties(int p_slot, const uint8_t *p_key_bits, const uint8_t *p_abs_bits, input_absinfo *const *p_abs) {
	FAIL_INDEX(p_slot, JOYPADS_MAX);
	Joypad &joy = joypads[p_slot];

	int num_buttons = 0;
	for (int i = BTN_JOYSTICK; i < MAX_KEY; i++) {
		if (_test_bit(p_key_bits, i)) {
			joy.key_map[i] = num_buttons++;
		}
	}
	for (int i = BTN_MISC; i < BTN_JOYSTICK; i++) {
		if (_test_bit(p_key_bits, i)) {
			joy.key_map[i] = num_buttons++;
		}
	}

	int num_axes = 0;
	for (int i = 0; i < ABS_MISC; i++) {
		// The hats are read as hats, not axes.
		if (i == ABS_HAT0X) {
			i = ABS_HAT3Y;
			continue;
		}
		if (_test_bit(p_abs_bits, i)) {
			joy.abs_map[i] = num_axes++;
			if (p_abs && p_abs[i]) {
				joy.abs_info[i] = p_abs[i];
			}
		}
	}
}

bool JoypadLinux::process_events(int p_slot, const input_event *p_events, int p_count) {
	FAIL_INDEX_V(p_slot, JOYPADS_MAX, false);
	Joypad &joy = joypads[p_slot];

	for (int j = 0; j < p_count; j++) {
		const input_event &ev = p_events[j];
		// A code past the maps is not trusted with the rest of the batch.
		if (ev.code >= MAX_KEY) {
			return false;
		}
		switch (ev.type) {
			case EV_KEY:
				if (joy.key_map[ev.code] >= 0) {
					input->joy_button(p_slot, joy.key_map[ev.code], ev.value != 0);
				}
				break;
			case EV_ABS:
				switch (ev.code) {
					case ABS_HAT0X:
						if (ev.value != 0) {
							joy.dpad |= ev.value < 0 ? InputDefault::HAT_MASK_LEFT : InputDefault::HAT_MASK_RIGHT;
						} else {
							joy.dpad &= ~(InputDefault::HAT_MASK_LEFT | InputDefault::HAT_MASK_RIGHT);
						}
						input->joy_hat(p_slot, joy.dpad);
						break;
					case ABS_HAT0Y:
						if (ev.value != 0) {
							joy.dpad |= ev.value < 0 ? InputDefault::HAT_MASK_UP : InputDefault::HAT_MASK_DOWN;
						} else {
							joy.dpad &= ~(InputDefault::HAT_MASK_UP | InputDefault::HAT_MASK_DOWN);
						}
						input->joy_hat(p_slot, joy.dpad);
						break;
					default:
						if (ev.code >= MAX_ABS) {
							break;
						}
						if (joy.abs_map[ev.code] != -1 && joy.abs_info[ev.code]) {
							joy.curr_axis[joy.abs_map[ev.code]] = axis_correct(joy.abs_info[ev.code], ev.value);
						}
						break;
				}
				break;
			default:
				break;
		}
	}
	return true;
}

void JoypadLinux::flush_axes(int p_slot) {
	FAIL_INDEX(p_slot, JOYPADS_MAX);
	Joypad &joy = joypads[p_slot];
	for (int j = 0; j < MAX_ABS; j++) {
		const int index = joy.abs_map[j];
		// The input takes axes 0 to 9; a pad's further axes would only
		// be reported back every frame.
		if (index != -1 && index < JOY_AXIS_MAX) {
			input->joy_axis(p_slot, index, joy.curr_axis[index]);
		}
	}
}

void JoypadLinux::process_joypads() {
	// Never wait for a scan: the pads are read again next frame.
	if (joy_mutex && joy_mutex->try_lock() != OK) {
		return;
	}
	for (int i = 0; i < JOYPADS_MAX; i++) {
		Joypad &joy = joypads[i];
		if (joy.fd == -1) {
			continue;
		}
		input_event events[EVENT_BATCH];
		ssize_t len;
		while ((len = read(joy.fd, events, sizeof(events))) > 0) {
			if (!process_events(i, events, (int)(len / (ssize_t)sizeof(input_event)))) {
				if (joy_mutex) {
					joy_mutex->unlock();
				}
				return;
			}
		}
		const bool gone = len == 0 || (len < 0 && errno != EAGAIN);
		flush_axes(i);
		if (gone) {
			// Unplugged (end of file) or broken: the node is scanned again.
			close_joypad(i);
		}

		if (joy.force_feedback) {
			const uint64_t timestamp = input->get_joy_vibration_timestamp(i);
			if (timestamp > joy.ff_effect_timestamp) {
				const Vector2 strength = input->get_joy_vibration_strength(i);
				const float duration = input->get_joy_vibration_duration(i);
				if (strength.x == 0 && strength.y == 0) {
					joypad_vibration_stop(i, timestamp);
				} else {
					joypad_vibration_start(i, strength.x, strength.y, duration, timestamp);
				}
			}
		}
	}
	if (joy_mutex) {
		joy_mutex->unlock();
	}
}

void JoypadLinux::joy_thread_func(void *p_user) {
	static_cast<JoypadLinux *>(p_user)->monitor_joypads();
}

void JoypadLinux::monitor_joypads() {
	while (!exit_requested.is_raised()) {
		{
			MutexLock lock(joy_mutex);
			for (int i = 0; i < EVENT_NODES; i++) {
				char path[64];
				snprintf(path, sizeof(path), "/dev/input/event%d", i);
				if (attached_devices.find(String(path)) == -1) {
					open_joypad(path);
				}
			}
		}
		exit_requested.sleep_usec(SCAN_INTERVAL_USEC);
	}
}

static bool _has_any(const uint8_t *p_bits, const int *p_codes, int p_count) {
	for (int i = 0; i < p_count; i++) {
		if (_test_bit(p_bits, p_codes[i])) {
			return true;
		}
	}
	return false;
}

void JoypadLinux::open_joypad(const char *p_path) {
	const int slot = input->get_unused_joy_id();
	// The input can be told that a pad this driver still reads went away (a
	// script's joy_connection_changed): that pad is closed before its slot
	// is reused, so its descriptor is not lost and its node, scanned again,
	// brings it back in a free slot.
	if (slot != -1 && joypads[slot].fd != -1) {
		close_joypad(slot);
	}
	const int fd = open(p_path, O_RDWR | O_NONBLOCK);
	if (fd == -1) {
		return; // Tried again on the next scan.
	}
	if (slot == -1) {
		close(fd); // Every slot taken: tried again on the next scan.
		return;
	}
	// From here on the node is not tried again until its pad closes.
	attached_devices.push_back(String(p_path));

	uint8_t ev_bits[EV_MAX / 8 + 1] = {};
	uint8_t key_bits[KEY_MAX / 8 + 1] = {};
	uint8_t abs_bits[ABS_MAX / 8 + 1] = {};
	if (ioctl(fd, EVIOCGBIT(0, sizeof(ev_bits)), ev_bits) < 0 ||
			ioctl(fd, EVIOCGBIT(EV_KEY, sizeof(key_bits)), key_bits) < 0 ||
			ioctl(fd, EVIOCGBIT(EV_ABS, sizeof(abs_bits)), abs_bits) < 0) {
		close(fd);
		return;
	}

	// A joypad has keys and absolute axes, one of the usual sticks, hats or
	// pedals, and one of the usual buttons; keyboards and the like stay out.
	static const int joy_axes[] = { ABS_X, ABS_Y, ABS_HAT0X, ABS_GAS, ABS_RUDDER };
	static const int joy_buttons[] = { BTN_TRIGGER, BTN_A, BTN_THUMBL, BTN_1 };
	if (!_test_bit(ev_bits, EV_KEY) || !_test_bit(ev_bits, EV_ABS) ||
			!_has_any(abs_bits, joy_axes, sizeof(joy_axes) / sizeof(joy_axes[0])) ||
			!_has_any(key_bits, joy_buttons, sizeof(joy_buttons) / sizeof(joy_buttons[0]))) {
		close(fd);
		return;
	}

	char namebuf[128] = {};
	String name;
	if (ioctl(fd, EVIOCGNAME(sizeof(namebuf)), namebuf) >= 0) {
		// A name as long as the buffer comes without its terminator.
		namebuf[sizeof(namebuf) - 1] = 0;
		name = device_name(namebuf);
	}
	input_id id = {};
	if (ioctl(fd, EVIOCGID, &id) < 0) {
		close(fd);
		return;
	}

	Joypad &joy = joypads[slot];
	joy.reset();
	joy.fd = fd;
	joy.devpath = String(p_path);
	setup_joypad_properties(slot);

	input->joy_connection_changed(slot, true, name, make_guid(id.bustype, id.vendor, id.product, id.version, name));
}

void JoypadLinux::setup_joypad_properties(int p_slot) {
	Joypad &joy = joypads[p_slot];
	uint8_t key_bits[MAX_KEY / 8 + 1] = {};
	uint8_t abs_bits[8] = {};
	// Bits that cannot be read number nothing; the rumble support is still
	// read anew, so that the slot's previous pad leaves none of its own.
	if (ioctl(joy.fd, EVIOCGBIT(EV_KEY, sizeof(key_bits)), key_bits) >= 0 &&
			ioctl(joy.fd, EVIOCGBIT(EV_ABS, sizeof(abs_bits)), abs_bits) >= 0) {
		// The range of every axis code that will be numbered; an axis whose
		// range cannot be read keeps its number but never changes.
		input_absinfo *ranges[MAX_ABS] = {};
		for (int i = 0; i < ABS_MISC; i++) {
			if (i >= ABS_HAT0X && i <= ABS_HAT3Y) {
				continue;
			}
			if (!_test_bit(abs_bits, i)) {
				continue;
			}
			input_absinfo *range = memnew(input_absinfo);
			if (ioctl(joy.fd, EVIOCGABS(i), range) < 0) {
				memdelete(range);
				continue;
			}
			ranges[i] = range;
		}
		setup_joypad_properties(p_slot, key_bits, abs_bits, ranges);
	}

	joy.force_feedback = false;
	joy.ff_effect_timestamp = 0;
	uint8_t ff_bits[16] = {};
	if (ioctl(joy.fd, EVIOCGBIT(EV_FF, sizeof(ff_bits)), ff_bits) >= 0 && _test_bit(ff_bits, FF_RUMBLE)) {
		joy.force_feedback = true;
	}
}

void JoypadLinux::close_joypad(int p_slot) {
	if (p_slot == -1) {
		for (int i = 0; i < JOYPADS_MAX; i++) {
			close_joypad(i);
		}
		return;
	}
	if (p_slot < 0 || p_slot >= JOYPADS_MAX) {
		return;
	}
	Joypad &joy = joypads[p_slot];
	if (joy.fd == -1) {
		return;
	}
	close(joy.fd);
	joy.fd = -1;
	attached_devices.erase(joy.devpath);
	input->joy_connection_changed(p_slot, false, "");
}

void JoypadLinux::joypad_vibration_start(int p_slot, float p_weak_magnitude, float p_strong_magnitude, float p_duration, uint64_t p_timestamp) {
	Joypad &joy = joypads[p_slot];
	if (!joy.force_feedback || joy.fd == -1 || !(p_weak_magnitude >= 0.0f && p_weak_magnitude <= 1.0f) || !(p_strong_magnitude >= 0.0f && p_strong_magnitude <= 1.0f)) {
		return;
	}
	if (joy.ff_effect_id != -1) {
		joypad_vibration_stop(p_slot, p_timestamp);
	}

	// The kernel counts the length in 16-bit milliseconds, 0 meaning until
	// stopped; a longer request plays for the longest length it can.
	double length = p_duration >= 0.0f ? floor((double)p_duration * 1000.0) : 0.0;
	if (!(length <= 65535.0)) {
		length = 65535.0;
	}

	ff_effect effect;
	memset(&effect, 0, sizeof(effect));
	effect.type = FF_RUMBLE;
	effect.id = -1;
	effect.u.rumble.weak_magnitude = (uint16_t)floor(p_weak_magnitude * (float)0xffff);
	effect.u.rumble.strong_magnitude = (uint16_t)floor(p_strong_magnitude * (float)0xffff);
	effect.replay.length = (uint16_t)length;
	effect.replay.delay = 0;
	if (ioctl(joy.fd, EVIOCSFF, &effect) < 0) {
		return; // Not recorded: tried again on the next poll.
	}

	input_event play;
	memset(&play, 0, sizeof(play));
	play.type = EV_FF;
	play.code = effect.id;
	play.value = 1;
	if (write(joy.fd, &play, sizeof(play)) < 0) {
		// The effect stays uploaded; a failed start is not retried.
	}

	joy.ff_effect_id = effect.id;
	joy.ff_effect_timestamp = p_timestamp;
}

void JoypadLinux::joypad_vibration_stop(int p_slot, uint64_t p_timestamp) {
	Joypad &joy = joypads[p_slot];
	if (!joy.force_feedback || joy.fd == -1 || joy.ff_effect_id == -1) {
		return;
	}
	if (ioctl(joy.fd, EVIOCRMFF, joy.ff_effect_id) < 0) {
		return;
	}
	joy.ff_effect_id = -1;
	joy.ff_effect_timestamp = p_timestamp;
}

JoypadLinux::JoypadLinux(InputDefault *p_input) :
		input(p_input) {
	joy_mutex = Mutex::create(true);
	joy_thread = Thread::create(joy_thread_func, this);
}

JoypadLinux::~JoypadLinux() {
	exit_requested.raise();
	if (joy_thread) {
		Thread::wait_to_finish(joy_thread);
		memdelete(joy_thread);
		joy_thread = nullptr;
	}
	close_joypad(-1);
	if (joy_mutex) {
		memdelete(joy_mutex);
		joy_mutex = nullptr;
	}
}
