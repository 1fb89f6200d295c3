#include "platform/sailfish/joypad_linux.h"

#include <errno.h>
#include <linux/input.h>
#include <stdio.h>
#include <string.h>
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
		if (index != -1) {
			input->joy_axis(p_slot, index, joy.curr_axis[index]);
		}
	}
}

void JoypadLinux::process_joypads() {
	for (int i = 0; i < JOYPADS_MAX; i++) {
		Joypad &joy = joypads[i];
		if (joy.fd == -1) {
			continue;
		}
		input_event events[32];
		ssize_t len;
		bool ended = false;
		while ((len = read(joy.fd, events, sizeof(events))) > 0) {
			if (!process_events(i, events, (int)(len / sizeof(input_event)))) {
				return;
			}
		}
		if (len == 0 || (len < 0 && errno != EAGAIN)) {
			ended = true;
		}
		flush_axes(i);
		if (ended) {
			close(joy.fd);
			joy.fd = -1;
			input->joy_connection_changed(i, false, "");
		}
	}
}

JoypadLinux::JoypadLinux(InputDefault *p_input) :
		input(p_input) {
}

JoypadLinux::~JoypadLinux() {
	for (int i = 0; i < JOYPADS_MAX; i++) {
		if (joypads[i].fd != -1) {
			close(joypads[i].fd);
			joypads[i].fd = -1;
		}
	}
}
