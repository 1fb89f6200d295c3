// Input events as scripts build them, with any device, index, position and
// value, parsed by the default input with an action map of any deadzones:
// keys, mouse buttons and motions, touches and drags with both emulations
// switched on and off, joypad buttons and axes, action events, accumulated
// motions, mouse warping over odd rectangles and script presses. Every
// action's strength must stay within 0 to 1. Input: one operation byte and
// its operands per step.
#include "fuzz_bytes.h"
#include "fuzz_target.h"

#include "core/input_map.h"
#include "core/math/finite.h"
#include "core/math/rect2.h"
#include "core/os/input_event.h"
#include "core/os/main_loop.h"
#include "main/input_default.h"

#include <cmath>
#include <cstdlib>

namespace {

// Keeps each input quick.
constexpr int INPUT_EVENTS_MAX_STEPS = 256;

const char *const INPUT_EVENTS_ACTIONS[] = { "fuzz_a", "fuzz_b", "fuzz_c", "fuzz_d" };
constexpr int INPUT_EVENTS_ACTION_COUNT = sizeof(INPUT_EVENTS_ACTIONS) / sizeof(INPUT_EVENTS_ACTIONS[0]);

// Reached through EventBytes::value() when a byte has its top bit set; the last entries bring in
// huge, infinite, not-a-number and tiny values.
const float INPUT_EVENTS_VALUES[] = { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f, -0.25f, -0.5f, -1.0f, 2.0f, -3.0f, 1e30f, -1e30f, NAN, INFINITY, -INFINITY, 1e-30f };
constexpr int INPUT_EVENTS_VALUE_COUNT = sizeof(INPUT_EVENTS_VALUES) / sizeof(INPUT_EVENTS_VALUES[0]);

// The main loop handed to the input under test, which does nothing with an event but count it.
class InputEventsLoop : public MainLoop {
	TDCLASS(InputEventsLoop, MainLoop);

public:
	int received = 0;
	void input_event(const Ref<InputEvent> &p_event) override { received++; }
};

// Derives from the default input so that the checks can read its inherited action states and speed
// tracks directly after each step.
class InputEventsInput : public InputDefault {
	TDCLASS(InputEventsInput, InputDefault);

public:
	bool strengths_in_range() const {
		for (const Map<StringName, Action>::Element *E = action_states.front(); E; E = E->next()) {
			// Written as a negated range test so that NaN fails too: it compares false with both
			// bounds, whereas testing for below 0 or above 1 would let it pass.
			if (!(E->get().strength >= 0.0f && E->get().strength <= 1.0f)) {
				return false;
			}
		}
		return true;
	}
	// Pointer speeds are read by every script that asks: no movement may
	// leave one (or what it is made from) no number.
	bool speeds_finite() const {
		if (!is_finite(mouse_speed_track.speed) || !is_finite(mouse_speed_track.accum)) {
			return false;
		}
		for (const Map<int, SpeedTrack>::Element *E = touch_speed_tracks.front(); E; E = E->next()) {
			if (!is_finite(E->get().speed) || !is_finite(E->get().accum)) {
				return false;
			}
		}
		return true;
	}
};

struct EventBytes : tandu_fuzz::FuzzBytes {
	// A small value most of the time, an extreme one from the table else.
	float value() {
		// Bytes under 128 give steps of 4 from -256 (byte 0) through 0 (byte 64) to 252 (byte
		// 127). From 128 up the byte picks a table entry: 140 % 16 is 12, which is NaN.
		const uint8_t b = byte();
		if (b & 0x80) {
			return INPUT_EVENTS_VALUES[b % INPUT_EVENTS_VALUE_COUNT];
		}
		return (int(b) - 64) * 4.0f;
	}
	Vector2 vector() {
		// Read in its own statement because C++ leaves the order of argument evaluation open; with
		// both reads in the call, one input could give x and y swapped under another compiler.
		const float x = value();
		return Vector2(x, value());
	}
	// Bytes under 128 give -2 to 9, so slightly negative indices are common: 0 gives -2, 11 gives
	// 9 and 12 gives -2 again. Other bytes hand over to number() for a wider value.
	int index() {
		const uint8_t b = byte();
		return b & 0x80 ? number() : int(b % 12) - 2;
	}
};

} // namespace

TANDU_FUZZ_TARGET(input_events) {
	// Stays null when a map already exists. Only a map made here is filled, has its deadzones
	// changed and is deleted at the end, so a map owned elsewhere is left alone.
	InputMap *input_map = InputMap::get_singleton() ? nullptr : memnew(InputMap);
	EventBytes in;
	in.data = data;
	in.size = size;

	if (input_map) {
		// Each action is bound to a key, a mouse button, a joypad button and
		// axis and another action, under a deadzone of the input's choosing.
		for (int i = 0; i < INPUT_EVENTS_ACTION_COUNT; i++) {
			const StringName name = INPUT_EVENTS_ACTIONS[i];
			input_map->add_action(name, in.value());
			Ref<InputEventKey> key;
			key.instance();
			key->set_scancode(65 + i);
			key->set_shift(i & 1);
			input_map->action_add_event(name, key);
			Ref<InputEventMouseButton> mb;
			mb.instance();
			mb->set_button_index(1 + i);
			// Only the first action's mouse button is bound for all devices; the other three are
			// bound to device 0, so the device byte of a step matters to them.
			mb->set_device(i == 0 ? InputMap::ALL_DEVICES : 0);
			input_map->action_add_event(name, mb);
			Ref<InputEventJoypadButton> jb;
			jb.instance();
			jb->set_button_index(i);
			jb->set_device(InputMap::ALL_DEVICES);
			input_map->action_add_event(name, jb);
			Ref<InputEventJoypadMotion> jm;
			jm.instance();
			// The four actions cover both directions of two axes: 0 and 2 take axis 0 at 1 and -1,
			// while 1 and 3 take axis 1 at 1 and -1.
			jm->set_axis(i % 2);
			jm->set_axis_value(i < 2 ? 1.0f : -1.0f);
			jm->set_device(InputMap::ALL_DEVICES);
			input_map->action_add_event(name, jm);
			Ref<InputEventAction> ia;
			ia.instance();
			// The bindings form a ring: each action is bound to the next one, and the last to the
			// first.
			ia->set_action(INPUT_EVENTS_ACTIONS[(i + 1) % INPUT_EVENTS_ACTION_COUNT]);
			input_map->action_add_event(name, ia);
		}
	}

	// Outlives the input, which is given this pointer: the inner scope destroys the input before
	// the loop and the map are deleted.
	InputEventsLoop *loop = memnew(InputEventsLoop);
	{
		InputEventsInput input;
		input.set_main_loop(loop);
		for (int step = 0; step < INPUT_EVENTS_MAX_STEPS && in.at < in.size; step++) {
			const uint8_t op = in.byte();
			// Gives -2 to 3. The byte is read for every operation, even those that ignore it, so
			// operands always start at the third byte of a step.
			const int device = int(in.byte() % 6) - 2;
			switch (op % 14) {
				case 0: {
					Ref<InputEventKey> key;
					key.instance();
					key->set_device(device);
					// A negative index wraps to a huge scancode: -2 becomes 4294967294.
					key->set_scancode(uint32_t(in.index()));
					const uint8_t flags = in.byte();
					key->set_pressed(flags & 1);
					key->set_echo(flags & 2);
					key->set_shift(flags & 4);
					key->set_control(flags & 8);
					key->set_alt(flags & 16);
					key->set_metakey(flags & 32);
					input.parse_input_event(key);
				} break;
				case 1: {
					Ref<InputEventMouseButton> mb;
					mb.instance();
					mb->set_device(device);
					mb->set_button_index(in.index());
					mb->set_pressed(in.byte() & 1);
					mb->set_position(in.vector());
					mb->set_global_position(in.vector());
					input.parse_input_event(mb);
				} break;
				case 2: {
					Ref<InputEventMouseMotion> mm;
					mm.instance();
					mm->set_device(device);
					mm->set_button_mask(in.index());
					mm->set_position(in.vector());
					mm->set_global_position(in.vector());
					mm->set_relative(in.vector());
					// An accumulated motion may be held back and merged until a flush, so it can
					// be parsed after later steps have changed the input's state.
					if (in.byte() & 1) {
						input.accumulate_input_event(mm);
					} else {
						input.parse_input_event(mm);
					}
				} break;
				case 3: {
					Ref<InputEventScreenTouch> st;
					st.instance();
					st->set_device(device);
					st->set_index(in.index());
					st->set_pressed(in.byte() & 1);
					st->set_position(in.vector());
					input.parse_input_event(st);
				} break;
				case 4: {
					Ref<InputEventScreenDrag> sd;
					sd.instance();
					sd->set_device(device);
					sd->set_index(in.index());
					sd->set_position(in.vector());
					sd->set_relative(in.vector());
					input.parse_input_event(sd);
				} break;
				case 5: {
					Ref<InputEventJoypadButton> jb;
					jb.instance();
					// Joypad events take their device from index() instead of the step's device
					// byte, so it can lie far outside -2 to 3.
					jb->set_device(in.index());
					jb->set_button_index(in.index());
					jb->set_pressed(in.byte() & 1);
					jb->set_pressure(in.value());
					input.parse_input_event(jb);
				} break;
				case 6: {
					Ref<InputEventJoypadMotion> jm;
					jm.instance();
					jm->set_device(in.index());
					jm->set_axis(in.index());
					jm->set_axis_value(in.value());
					input.parse_input_event(jm);
				} break;
				case 7: {
					Ref<InputEventAction> ia;
					ia.instance();
					ia->set_device(device);
					ia->set_action(INPUT_EVENTS_ACTIONS[in.byte() % INPUT_EVENTS_ACTION_COUNT]);
					ia->set_pressed(in.byte() & 1);
					input.parse_input_event(ia);
				} break;
				case 8: {
					// The switches are independent bits, so both emulations can be on at once, and
					// they can change while a button or touch is still down. A value of 5 turns on
					// touch from mouse and accumulation, and turns off mouse from touch.
					const uint8_t flags = in.byte();
					input.set_emulate_touch_from_mouse(flags & 1);
					input.set_emulate_mouse_from_touch(flags & 2);
					input.set_use_accumulated_input(flags & 4);
				} break;
				case 9:
					input.flush_accumulated_events();
					break;
				case 10:
					input.ensure_touch_mouse_raised();
					break;
				case 11: {
					Ref<InputEventMouseMotion> mm;
					mm.instance();
					mm->set_global_position(in.vector());
					mm->set_relative(in.vector());
					// Read before the call, for the same evaluation order reason as in vector().
					// The size comes from vector() too, so it may be negative, zero or not finite.
					const Vector2 position = in.vector();
					input.warp_mouse_motion(mm, Rect2(position, in.vector()));
				} break;
				case 12: {
					const StringName name = INPUT_EVENTS_ACTIONS[in.byte() % INPUT_EVENTS_ACTION_COUNT];
					// The top bit releases the action; otherwise the low seven bits scale to 0 to
					// 1, so 127 presses at full strength and 0 is a press with no strength.
					const uint8_t strength = in.byte();
					if (strength & 0x80) {
						input.action_release(name);
					} else {
						input.action_press(name, (strength & 0x7f) / 127.0f);
					}
				} break;
				default:
					if (input_map) {
						// The deadzone may change while the action is held, and may be negative or
						// NaN.
						input_map->action_set_deadzone(INPUT_EVENTS_ACTIONS[in.byte() % INPUT_EVENTS_ACTION_COUNT], in.value());
					}
					break;
			}
			// Checked after every step, so a bad value stops the run at the operation that
			// produced it, before a later one can overwrite it.
			if (!input.strengths_in_range() || !input.speeds_finite()) {
				abort();
			}
		}
		// Parses motions still held back while the loop and the map they need exist.
		input.flush_accumulated_events();
	}
	memdelete(loop);
	if (input_map) {
		memdelete(input_map);
	}
	return 0;
}
