#include "main/input_default.h"

#include "core/array.h"
#include "core/engine.h"
#include "core/input_map.h"
#include "core/math/finite.h"
#include "core/os/keyboard.h"
#include "core/os/main_loop.h"
#include "core/os/os.h"
#include "core/project_run_warnings.h"

#include <cmath>

namespace {

struct MappingTarget {
	const char *name;
	int type;
	int index;
};

const MappingTarget mapping_targets[] = {
	{ "a", InputDefault::TYPE_BUTTON, JOY_BUTTON_0 },
	{ "b", InputDefault::TYPE_BUTTON, JOY_BUTTON_1 },
	{ "x", InputDefault::TYPE_BUTTON, JOY_BUTTON_2 },
	{ "y", InputDefault::TYPE_BUTTON, JOY_BUTTON_3 },
	{ "leftshoulder", InputDefault::TYPE_BUTTON, JOY_L },
	{ "rightshoulder", InputDefault::TYPE_BUTTON, JOY_R },
	{ "lefttrigger", InputDefault::TYPE_BUTTON, JOY_L2 },
	{ "righttrigger", InputDefault::TYPE_BUTTON, JOY_R2 },
	{ "leftstick", InputDefault::TYPE_BUTTON, JOY_L3 },
	{ "rightstick", InputDefault::TYPE_BUTTON, JOY_R3 },
	{ "back", InputDefault::TYPE_BUTTON, JOY_SELECT },
	{ "start", InputDefault::TYPE_BUTTON, JOY_START },
	{ "dpup", InputDefault::TYPE_BUTTON, JOY_DPAD_UP },
	{ "dpdown", InputDefault::TYPE_BUTTON, JOY_DPAD_DOWN },
	{ "dpleft", InputDefault::TYPE_BUTTON, JOY_DPAD_LEFT },
	{ "dpright", InputDefault::TYPE_BUTTON, JOY_DPAD_RIGHT },
	{ "guide", InputDefault::TYPE_BUTTON, 16 },
	{ "leftx", InputDefault::TYPE_AXIS, JOY_AXIS_0 },
	{ "lefty", InputDefault::TYPE_AXIS, JOY_AXIS_1 },
	{ "rightx", InputDefault::TYPE_AXIS, JOY_AXIS_2 },
	{ "righty", InputDefault::TYPE_AXIS, JOY_AXIS_3 },
};

const char *const button_names[JOY_BUTTON_MAX] = {
	"Face Button Bottom", "Face Button Right", "Face Button Left", "Face Button Top", "L", "R", "L2", "R2",
	"L3", "R3", "Select", "Start", "DPAD Up", "DPAD Down", "DPAD Left", "DPAD Right"
};

const char *const axis_names[JOY_AXIS_MAX] = {
	"Left Stick X", "Left Stick Y", "Right Stick X", "Right Stick Y", "", "", "L2", "R2", "", ""
};

} // namespace

// The key of a device's button or axis: the device in the high word, the
// index in the low one. Any two ids a script can give stay apart, where a
// device shifted above bit 20 of one int would meet another pad's buttons.
static uint64_t _combine_device(int p_value, int p_device) {
	return ((uint64_t)(uint32_t)p_device << 32) | (uint32_t)p_value;
}

void InputDefault::joy_connection_changed(int p_idx, bool p_connected, const String &p_name, const String &p_guid) {
	ThreadSafeMethod lock(&thread_safe);
	Joypad js;
	js.name = p_connected ? p_name : String();
	js.guid = p_connected ? p_guid : String();

	if (p_connected) {
		String uidname = p_guid;
		if (p_guid.empty()) {
			// Without a GUID the name stands in, as hex of its first bytes.
			static const char hex[] = "0123456789abcdef";
			const int uidlen = MIN(p_name.length(), 16);
			for (int i = 0; i < uidlen; i++) {
				const uint8_t byte = (uint8_t)(p_name[i] & 0xFF);
				uidname += String::chr(hex[byte >> 4]);
				uidname += String::chr(hex[byte & 0xF]);
			}
		}
		js.guid = uidname;
		js.connected = true;
		js.mapping = fallback_mapping;
		for (int i = 0; i < mapping_db.size(); i++) {
			if (js.guid == StringName(mapping_db[i].guid)) {
				js.mapping = i;
				js.name = mapping_db[i].name;
			}
		}
	} else {
		for (int i = 0; i < JOY_AXIS_MAX; i++) {
			set_joy_axis(p_idx, i, 0.0f);
		}
		// Every button the pad held is let go, not only the first sixteen:
		// the guide button, raw buttons of an unmapped pad and the hat
		// targets past 1023 would stay held for the next pad in the slot.
		const uint64_t first = _combine_device(0, p_idx);
		Set<uint64_t>::Element *E = joy_buttons_pressed.lower_bound(first);
		while (E && (E->get() >> 32) == (first >> 32)) {
			Set<uint64_t>::Element *next = E->next();
			joy_buttons_pressed.erase(E);
			E = next;
		}
	}
	joy_names[p_idx] = js;

	// Emitted under the lock, on the reporting thread (the joypad watcher's).
	emit_signal("joy_connection_changed", p_idx, p_connected);
}

void InputDefault::set_joy_axis(int p_device, int p_axis, float p_value) {
	ThreadSafeMethod lock(&thread_safe);
	joy_axis_values[_combine_device(p_axis, p_device)] = p_value;
}

void InputDefault::_button_event(int p_device, int p_index, bool p_pressed) {
	Ref<InputEventJoypadButton> ievent;
	ievent.instance();
	ievent->set_device(p_device);
	ievent->set_button_index(p_index);
	ievent->set_pressed(p_pressed);
	parse_input_event(ievent);
}

void InputDefault::_axis_event(int p_device, int p_axis, float p_value) {
	Ref<InputEventJoypadMotion> ievent;
	ievent.instance();
	ievent->set_device(p_device);
	ievent->set_axis(p_axis);
	ievent->set_axis_value(p_value);
	parse_input_event(ievent);
}

void InputDefault::joy_button(int p_device, int p_button, bool p_pressed) {
	ThreadSafeMethod lock(&thread_safe);
	if (p_button < 0 || p_button >= JOY_RAW_BUTTONS) {
		return;
	}
	Joypad &joy = joy_names[p_device];
	if (joy.last_buttons[p_button] == p_pressed) {
		return;
	}
	joy.last_buttons[p_button] = p_pressed;

	if (joy.mapping == -1) {
		_button_event(p_device, p_button, p_pressed);
		return;
	}
	const Map<int, JoyEvent>::Element *E = mapping_db[joy.mapping].buttons.find(p_button);
	if (!E) {
		return;
	}
	const JoyEvent map = E->get();
	if (map.type == TYPE_BUTTON) {
		// Triggers also move their analog axis.
		if (map.index == JOY_L2 || map.index == JOY_R2) {
			_axis_event(p_device, map.index == JOY_L2 ? JOY_ANALOG_L2 : JOY_ANALOG_R2, p_pressed ? 1.0f : 0.0f);
		}
		_button_event(p_device, map.index, p_pressed);
	} else if (map.type == TYPE_AXIS) {
		_axis_event(p_device, map.index, p_pressed ? 1.0f : 0.0f);
	}
}

void InputDefault::joy_axis(int p_device, int p_axis, const JoyAxis &p_value) {
	ThreadSafeMethod lock(&thread_safe);
	FAIL_INDEX(p_axis, JOY_AXIS_MAX);

	Joypad &joy = joy_names[p_device];
	const float last = joy.last_axis[p_axis];
	const float v = p_value.value;
	if (v == last || Math::abs(last - v) < joy.axis_filter) {
		return;
	}

	// A jump across the middle is passed through a value near the middle
	// first, so that buttons made from the axis are released.
	if (p_value.min == 0 && (last < 0.25f || last > 0.75f) && (last - 0.5f) * (v - 0.5f) < 0) {
		JoyAxis jx;
		jx.min = p_value.min;
		jx.value = v < 0.5f ? 0.6f : 0.4f;
		joy_axis(p_device, p_axis, jx);
	} else if (Math::abs(last) > 0.5f && last * v < 0) {
		JoyAxis jx;
		jx.min = p_value.min;
		jx.value = v < 0 ? 0.1f : -0.1f;
		joy_axis(p_device, p_axis, jx);
	}

	joy.last_axis[p_axis] = v;
	const float val = p_value.min == 0 ? -1.0f + 2.0f * v : v;

	if (joy.mapping == -1) {
		_axis_event(p_device, p_axis, val);
		return;
	}
	const Map<int, JoyEvent>::Element *E = mapping_db[joy.mapping].axes.find(p_axis);
	if (!E) {
		return;
	}
	const JoyEvent map = E->get();

	if (map.type == TYPE_BUTTON) {
		if (map.index == JOY_L2 || map.index == JOY_R2) {
			const float value = p_value.min == 0 ? v : 0.5f + v / 2.0f;
			_axis_event(p_device, map.index == JOY_L2 ? JOY_ANALOG_L2 : JOY_ANALOG_R2, value);
		}

		if (map.index == JOY_DPAD_UP || map.index == JOY_DPAD_DOWN || map.index == JOY_DPAD_LEFT || map.index == JOY_DPAD_RIGHT) {
			const bool vertical = map.index == JOY_DPAD_UP || map.index == JOY_DPAD_DOWN;
			const int negative = vertical ? JOY_DPAD_UP : JOY_DPAD_LEFT;
			const int positive = vertical ? JOY_DPAD_DOWN : JOY_DPAD_RIGHT;
			const bool pressed = v != 0.0f;
			const int button = v < 0 ? negative : positive;
			if (!pressed) {
				if (joy_buttons_pressed.has(_combine_device(negative, p_device))) {
					_button_event(p_device, negative, false);
				}
				if (joy_buttons_pressed.has(_combine_device(positive, p_device))) {
					_button_event(p_device, positive, false);
				}
			}
			if (pressed != joy_buttons_pressed.has(_combine_device(button, p_device))) {
				_button_event(p_device, button, pressed);
			}
			return;
		}

		const bool pressed = p_value.min == 0 ? v > 0.5f : v > 0.0f;
		if (pressed != joy_buttons_pressed.has(_combine_device(map.index, p_device))) {
			_button_event(p_device, map.index, pressed);
		}
		return;
	}

	if (map.type == TYPE_AXIS) {
		_axis_event(p_device, map.index, val);
	}
}

void InputDefault::joy_hat(int p_device, int p_val) {
	ThreadSafeMethod lock(&thread_safe);
	Joypad &joy = joy_names[p_device];

	// The targets are copied first: a receiver of the events may add or
	// remove mappings, which moves the table under a pointer into it.
	int targets[HAT_MAX];
	const JoyEvent *map = joy.mapping == -1 ? default_hat_map : mapping_db[joy.mapping].hat;
	for (int i = 0; i < HAT_MAX; i++) {
		targets[i] = map[i].index;
	}

	const int masks[HAT_MAX] = { HAT_MASK_UP, HAT_MASK_RIGHT, HAT_MASK_DOWN, HAT_MASK_LEFT };
	for (int i = 0; i < HAT_MAX; i++) {
		if ((p_val & masks[i]) != (joy.hat_state & masks[i])) {
			_button_event(p_device, targets[i], (p_val & masks[i]) != 0);
		}
	}
	joy.hat_state = p_val;
}

String InputDefault::get_joy_name(int p_idx) {
	ThreadSafeMethod lock(&thread_safe);
	return joy_names[p_idx].name;
}

Array InputDefault::get_connected_joypads() {
	// The joypad watcher adds records from its own thread.
	ThreadSafeMethod lock(&thread_safe);
	Array ret;
	for (const Map<int, Joypad>::Element *E = joy_names.front(); E; E = E->next()) {
		if (E->get().connected) {
			ret.push_back(E->key());
		}
	}
	return ret;
}

int InputDefault::get_unused_joy_id() {
	// The joypad watcher adds records from its own thread.
	ThreadSafeMethod lock(&thread_safe);
	for (int i = 0; i < JOYPADS_MAX; i++) {
		if (!joy_names.has(i) || !joy_names[i].connected) {
			return i;
		}
	}
	return -1;
}

bool InputDefault::is_joy_mapped(int p_device) {
	// The joypad watcher adds records from its own thread.
	ThreadSafeMethod lock(&thread_safe);
	const int mapping = joy_names[p_device].mapping;
	return mapping != -1 && mapping != fallback_mapping;
}

String InputDefault::get_joy_guid_remapped(int p_device) const {
	// The joypad watcher adds records from its own thread.
	ThreadSafeMethod lock(&thread_safe);
	FAIL_IF_V(!joy_names.has(p_device), "");
	return joy_names[p_device].guid;
}

void InputDefault::parse_mapping(const String &p_mapping) {
	ThreadSafeMethod lock(&thread_safe);

	const Vector<String> entry = p_mapping.split(",");
	if (entry.size() < 2) {
		return; // Not even a GUID and a name: nothing to add.
	}

	JoyDeviceMapping mapping;
	mapping.guid = entry[0];
	mapping.name = entry[1];
	// Hats default to the virtual buttons past the real ones until a row
	// names their targets.
	for (int i = 0; i < HAT_MAX; i++) {
		mapping.hat[i].type = TYPE_BUTTON;
		mapping.hat[i].index = 1024 + i;
	}

	for (int idx = 2; idx < entry.size(); idx++) {
		if (entry[idx].empty()) {
			continue;
		}
		const int colon = entry[idx].find(":");
		const String from = (colon == -1 ? entry[idx] : entry[idx].substr(0, colon)).replace(" ", "");
		const String to = (colon == -1 ? String() : entry[idx].substr(colon + 1, entry[idx].length())).replace(" ", "");

		const MappingTarget *target = nullptr;
		for (const MappingTarget &t : mapping_targets) {
			if (from == t.name) {
				target = &t;
				break;
			}
		}
		if (!target || to.empty()) {
			continue;
		}

		JoyEvent mapped;
		mapped.type = target->type;
		mapped.index = target->index;

		const CharType kind = to[0];
		if (kind == 'a') {
			mapping.axes[to.substr(1, to.length()).to_int()] = mapped;
		} else if (kind == 'b') {
			mapping.buttons[to.substr(1, to.length()).to_int()] = mapped;
		} else if (kind == 'h') {
			const int dot = to.find(".");
			if (dot == -1) {
				continue;
			}
			switch (to.substr(dot + 1, to.length()).to_int()) {
				case HAT_MASK_UP:
					mapping.hat[HAT_UP] = mapped;
					break;
				case HAT_MASK_RIGHT:
					mapping.hat[HAT_RIGHT] = mapped;
					break;
				case HAT_MASK_DOWN:
					mapping.hat[HAT_DOWN] = mapped;
					break;
				case HAT_MASK_LEFT:
					mapping.hat[HAT_LEFT] = mapped;
					break;
				default:
					break;
			}
		}
	}
	mapping_db.push_back(mapping);
}

void InputDefault::add_joy_mapping(const String &p_mapping, bool p_update_existing) {
	// The joypad watcher reads the mappings and records from its own thread.
	ThreadSafeMethod lock(&thread_safe);
	const int count_before = mapping_db.size();
	parse_mapping(p_mapping);
	// A row that added nothing has no mapping to switch to: the last entry
	// then belongs to another row.
	if (!p_update_existing || mapping_db.size() == count_before) {
		return;
	}
	const Vector<String> entry = p_mapping.split(",");
	const String uid = entry.size() > 0 ? entry[0] : String();
	const int count = joy_names.size();
	for (int i = 0; i < count; i++) {
		if (uid == String(joy_names[i].guid)) {
			joy_names[i].mapping = mapping_db.size() - 1;
		}
	}
}

void InputDefault::remove_joy_mapping(const String &p_guid) {
	// The joypad watcher reads the mappings and records from its own thread.
	ThreadSafeMethod lock(&thread_safe);
	for (int i = mapping_db.size() - 1; i >= 0; i--) {
		if (p_guid != mapping_db[i].guid) {
			continue;
		}
		mapping_db.remove(i);
		// Records past the removed entry keep pointing at their own mapping;
		// those that used the removed one (as their fallback) are unmapped
		// rather than left on another row or past the end.
		for (Map<int, Joypad>::Element *E = joy_names.front(); E; E = E->next()) {
			if (E->get().mapping > i) {
				E->get().mapping--;
			} else if (E->get().mapping == i) {
				E->get().mapping = -1;
			}
		}
		if (fallback_mapping > i) {
			fallback_mapping--;
		} else if (fallback_mapping == i) {
			fallback_mapping = -1;
		}
	}
	for (Map<int, Joypad>::Element *E = joy_names.front(); E; E = E->next()) {
		if (String(E->get().guid) == p_guid) {
			E->get().mapping = -1;
		}
	}
}

void InputDefault::set_fallback_mapping(const String &p_guid) {
	// The joypad watcher reads the mappings and records from its own thread.
	ThreadSafeMethod lock(&thread_safe);
	for (int i = 0; i < mapping_db.size(); i++) {
		if (mapping_db[i].guid == p_guid) {
			fallback_mapping = i;
			return;
		}
	}
}

String InputDefault::get_joy_button_string(int p_button) {
	FAIL_INDEX_V(p_button, JOY_BUTTON_MAX, "");
	return button_names[p_button];
}

String InputDefault::get_joy_axis_string(int p_axis) {
	FAIL_INDEX_V(p_axis, JOY_AXIS_MAX, "");
	return axis_names[p_axis];
}

int InputDefault::get_joy_button_index_from_string(const String &p_button) {
	for (int i = 0; i < JOY_BUTTON_MAX; i++) {
		if (p_button == button_names[i]) {
			return i;
		}
	}
	FAIL_NOW_V(-1);
}

int InputDefault::get_joy_axis_index_from_string(const String &p_axis) {
	for (int i = 0; i < JOY_AXIS_MAX; i++) {
		if (p_axis == axis_names[i]) {
			return i;
		}
	}
	FAIL_NOW_V(-1);
}

bool InputDefault::is_joy_known(int p_device) {
	return OS::get_singleton()->is_joy_known(p_device);
}

String InputDefault::get_joy_guid(int p_device) const {
	return OS::get_singleton()->get_joy_guid(p_device);
}

// Key state, pointer and sensors.

bool InputDefault::is_key_pressed(int p_scancode) const {
	ThreadSafeMethod lock(&thread_safe);
	return keys_pressed.has(p_scancode);
}

bool InputDefault::is_mouse_button_pressed(int p_button) const {
	ThreadSafeMethod lock(&thread_safe);
	return (mouse_button_mask & (1u << ((p_button - 1) & 31))) != 0;
}

bool InputDefault::is_joy_button_pressed(int p_device, int p_button) const {
	ThreadSafeMethod lock(&thread_safe);
	return joy_buttons_pressed.has(_combine_device(p_button, p_device));
}

float InputDefault::get_joy_axis(int p_device, int p_axis) const {
	ThreadSafeMethod lock(&thread_safe);
	const Map<uint64_t, float>::Element *E = joy_axis_values.find(_combine_device(p_axis, p_device));
	return E ? E->get() : 0.0f;
}

Point2 InputDefault::get_mouse_position() const {
	return mouse_position;
}

int InputDefault::get_mouse_button_mask() const {
	return mouse_button_mask;
}

Vector3 InputDefault::get_gravity() const {
	ThreadSafeMethod lock(&thread_safe);
	return gravity;
}

Vector3 InputDefault::get_accelerometer() const {
	ThreadSafeMethod lock(&thread_safe);
	return accelerometer;
}

Vector3 InputDefault::get_magnetometer() const {
	ThreadSafeMethod lock(&thread_safe);
	return magnetometer;
}

Vector3 InputDefault::get_gyroscope() const {
	ThreadSafeMethod lock(&thread_safe);
	return gyroscope;
}

void InputDefault::set_gravity(const Vector3 &p_gravity) {
	ThreadSafeMethod lock(&thread_safe);
	gravity = p_gravity;
}

void InputDefault::set_accelerometer(const Vector3 &p_accel) {
	ThreadSafeMethod lock(&thread_safe);
	accelerometer = p_accel;
}

void InputDefault::set_magnetometer(const Vector3 &p_magnetometer) {
	ThreadSafeMethod lock(&thread_safe);
	magnetometer = p_magnetometer;
}

void InputDefault::set_gyroscope(const Vector3 &p_gyroscope) {
	ThreadSafeMethod lock(&thread_safe);
	gyroscope = p_gyroscope;
}

// Actions.

// An action that has never changed has no state; only then is the map
// asked whether the name is one of its actions at all, so a misspelt name in
// a script is named once instead of silently never counting.
// The same name is warned about once, whichever of a query, a press or an
// event names it first.
static void _warn_if_not_an_action(const StringName &p_action, const char *p_outcome = "it never counts as pressed") {
	if (!ProjectRunWarnings::is_enabled() || !InputMap::get_singleton() || InputMap::get_singleton()->has_action(p_action)) {
		return;
	}
	if (!ProjectRunWarnings::first_time("input action " + String(p_action))) {
		return;
	}
	REPORT_WARNING(InputMap::get_singleton()->missing_action_text(p_action, p_outcome));
}

// A press or release asks nothing of the map (the state is kept under any
// name), so a misspelt name sets a state of its own that no key reaches.
static const char *const SCRIPT_STATE_OUTCOME = "Input keeps its state under that name alone, which no key or event of the map changes";

bool InputDefault::is_action_pressed(const StringName &p_action) const {
	ThreadSafeMethod lock(&thread_safe);
	const Map<StringName, Action>::Element *E = action_states.find(p_action);
	if (!E) {
		_warn_if_not_an_action(p_action);
	}
	return E && E->get().pressed;
}

// A change is "just" seen by every query of the physics step, and separately
// of the idle frame, whose counter it recorded; the flag of the engine says
// which of the two is asking.
static bool _is_this_frame(const InputDefault::Action &p_action) {
	const Engine *engine = Engine::get_singleton();
	if (!engine) {
		return p_action.physics_frame == 0 && p_action.idle_frame == 0;
	}
	if (engine->is_in_physics_frame()) {
		return p_action.physics_frame == engine->get_physics_frames();
	}
	return p_action.idle_frame == engine->get_idle_frames();
}

bool InputDefault::is_action_just_pressed(const StringName &p_action) const {
	ThreadSafeMethod lock(&thread_safe);
	const Map<StringName, Action>::Element *E = action_states.find(p_action);
	if (!E) {
		_warn_if_not_an_action(p_action);
	}
	if (!E || !E->get().pressed) {
		return false;
	}
	return _is_this_frame(E->get());
}

bool InputDefault::is_action_just_released(const StringName &p_action) const {
	ThreadSafeMethod lock(&thread_safe);
	const Map<StringName, Action>::Element *E = action_states.find(p_action);
	if (!E) {
		_warn_if_not_an_action(p_action);
	}
	if (!E || E->get().pressed) {
		return false;
	}
	return _is_this_frame(E->get());
}

float InputDefault::get_action_strength(const StringName &p_action) const {
	ThreadSafeMethod lock(&thread_safe);
	const Map<StringName, Action>::Element *E = action_states.find(p_action);
	if (!E) {
		_warn_if_not_an_action(p_action);
	}
	return E ? E->get().strength : 0.0f;
}

static InputDefault::Action _action_now(bool p_pressed, float p_strength) {
	// Without an engine (tools that parse events before start-up) every
	// change counts as frame 0.
	const Engine *engine = Engine::get_singleton();
	InputDefault::Action action;
	action.physics_frame = engine ? engine->get_physics_frames() : 0;
	action.idle_frame = engine ? engine->get_idle_frames() : 0;
	action.pressed = p_pressed;
	action.strength = p_strength;
	return action;
}

void InputDefault::action_press(const StringName &p_action, float p_strength) {
	// Every script that reads the strength would compute with it.
	FAIL_IF(!std::isfinite(p_strength));
	ThreadSafeMethod lock(&thread_safe);
	if (!action_states.has(p_action)) {
		_warn_if_not_an_action(p_action, SCRIPT_STATE_OUTCOME);
	}
	action_states[p_action] = _action_now(true, p_strength);
}

void InputDefault::action_release(const StringName &p_action) {
	ThreadSafeMethod lock(&thread_safe);
	if (!action_states.has(p_action)) {
		_warn_if_not_an_action(p_action, SCRIPT_STATE_OUTCOME);
	}
	action_states[p_action] = _action_now(false, 0.0f);
}

void InputDefault::_update_action_states(const Ref<InputEvent> &p_event) {
	const InputMap *input_map = InputMap::get_singleton();
	if (!input_map) {
		return;
	}
	const bool echo = p_event->is_echo();
	const Map<StringName, InputMap::Action> &actions = input_map->get_action_map();
	for (const Map<StringName, InputMap::Action>::Element *E = actions.front(); E; E = E->next()) {
		// One status query gives what the event's own questions would: its
		// pressed state (echoes never press) and its strength.
		bool pressed = false;
		float strength = 0.0f;
		if (!input_map->event_get_action_status(p_event, E->key(), &pressed, &strength)) {
			continue;
		}
		if (!echo && is_action_pressed(E->key()) != pressed) {
			action_states[E->key()] = _action_now(pressed, 0.0f);
		}
		action_states[E->key()].strength = strength;
	}
}

// Vibration requests; the joypad driver polls them and plays them.

Vector2 InputDefault::get_joy_vibration_strength(int p_device) {
	const Map<int, VibrationInfo>::Element *E = joy_vibrations.find(p_device);
	return E ? Vector2(E->get().weak_magnitude, E->get().strong_magnitude) : Vector2();
}

float InputDefault::get_joy_vibration_duration(int p_device) {
	const Map<int, VibrationInfo>::Element *E = joy_vibrations.find(p_device);
	return E ? E->get().duration : 0.0f;
}

uint64_t InputDefault::get_joy_vibration_timestamp(int p_device) {
	const Map<int, VibrationInfo>::Element *E = joy_vibrations.find(p_device);
	return E ? E->get().timestamp : 0;
}

void InputDefault::start_joy_vibration(int p_device, float p_weak_magnitude, float p_strong_magnitude, float p_duration) {
	ThreadSafeMethod lock(&thread_safe);
	// The driver could not tell it from 0, which plays until stopped.
	FAIL_IF(Math::is_nan(p_duration));
	if (!(p_weak_magnitude >= 0.0f && p_weak_magnitude <= 1.0f) || !(p_strong_magnitude >= 0.0f && p_strong_magnitude <= 1.0f)) {
		return;
	}
	VibrationInfo vibration;
	vibration.weak_magnitude = p_weak_magnitude;
	vibration.strong_magnitude = p_strong_magnitude;
	vibration.duration = p_duration;
	vibration.timestamp = OS::get_singleton()->get_ticks_usec();
	joy_vibrations[p_device] = vibration;
}

void InputDefault::stop_joy_vibration(int p_device) {
	ThreadSafeMethod lock(&thread_safe);
	VibrationInfo vibration;
	vibration.timestamp = OS::get_singleton()->get_ticks_usec();
	joy_vibrations[p_device] = vibration;
}

// Emulations and cursor.

bool InputDefault::is_emulating_touch_from_mouse() const {
	return emulate_touch_from_mouse;
}

bool InputDefault::is_emulating_mouse_from_touch() const {
	return emulate_mouse_from_touch;
}

void InputDefault::set_emulate_touch_from_mouse(bool p_emulate) {
	emulate_touch_from_mouse = p_emulate;
}

void InputDefault::set_emulate_mouse_from_touch(bool p_emulate) {
	emulate_mouse_from_touch = p_emulate;
}

void InputDefault::ensure_touch_mouse_raised() {
	if (mouse_from_touch_index == -1) {
		return;
	}
	mouse_from_touch_index = -1;

	Ref<InputEventMouseButton> button_event;
	button_event.instance();
	button_event->set_device(InputEvent::DEVICE_ID_TOUCH_MOUSE);
	button_event->set_position(mouse_position);
	button_event->set_global_position(mouse_position);
	button_event->set_pressed(false);
	button_event->set_button_index(BUTTON_LEFT);
	button_event->set_button_mask(mouse_button_mask & ~BUTTON_MASK_LEFT);
	_parse_input_event_impl(button_event, true);
}

Input::CursorShape InputDefault::get_default_cursor_shape() const {
	return default_cursor_shape;
}

void InputDefault::set_default_cursor_shape(CursorShape p_shape) {
	default_cursor_shape = p_shape;
	// A motion to where the pointer already is, so that whoever shows a
	// cursor for the pointer's position picks it again.
	Ref<InputEventMouseMotion> mm;
	mm.instance();
	mm->set_position(mouse_position);
	mm->set_global_position(mouse_position);
	parse_input_event(mm);
}

void InputDefault::set_custom_mouse_cursor(const Ref<Resource> &p_cursor, CursorShape p_shape, const Vector2 &p_hotspot) {
	OS::get_singleton()->set_custom_mouse_cursor(p_cursor, (OS::CursorShape)p_shape, p_hotspot);
}

void InputDefault::set_mouse_in_window(bool p_in_window) {
}

// Parsing.

void InputDefault::parse_input_event(const Ref<InputEvent> &p_event) {
	_parse_input_event_impl(p_event, false);
}

void InputDefault::_parse_input_event_impl(const Ref<InputEvent> &p_event, bool p_is_emulated) {
	// Recursive: the emulated mouse events parse themselves under it, and the
	// main loop's handlers may query the input again.
	ThreadSafeMethod lock(&thread_safe);
	FAIL_IF(p_event.is_null());
	// The drag gets its speed written into it.
	InputEvent *event = const_cast<InputEvent *>(p_event.ptr());

	// Only a script builds one; the axis would keep the value for every
	// later query.
	if (const InputEventJoypadMotion *jm = Object::cast_to<InputEventJoypadMotion>(event)) {
		if (!std::isfinite(jm->get_axis_value())) {
			REPORT_ERROR("A joypad motion whose axis value is no finite number is dropped.");
			return;
		}
	}

	// The map's actions are walked below; an action event naming none of
	// them would otherwise pass unnoticed.
	if (const InputEventAction *action_event = Object::cast_to<InputEventAction>(event)) {
		_warn_if_not_an_action(action_event->get_action(), "the event changes no action");
	}

	if (const InputEventKey *k = Object::cast_to<InputEventKey>(event)) {
		// A key code of 0 is a character without a key. The held set keeps
		// bare key codes: modifier bits that an event built by a script
		// carries in its code would keep the key from being found (and,
		// on a release with other bits, from being let go).
		const int code = int(k->get_scancode() & KEY_CODE_MASK);
		if (!k->is_echo() && code != 0) {
			if (k->is_pressed()) {
				keys_pressed.insert(code);
			} else {
				keys_pressed.erase(code);
			}
		}
	}

	if (const InputEventMouseButton *mb = Object::cast_to<InputEventMouseButton>(event)) {
		// Indexes past 32 wrap instead of shifting out of the word.
		const int bit = 1 << ((unsigned(mb->get_button_index()) - 1u) & 31u);
		if (mb->is_pressed()) {
			mouse_button_mask |= bit;
		} else {
			mouse_button_mask &= ~bit;
		}
		const Point2 pos = mb->get_global_position();
		mouse_in_window_coordinates.store(mb->is_in_window_coordinates(), std::memory_order_relaxed);
		if (mouse_position != pos) {
			set_mouse_position(pos);
		}
		if (main_loop && emulate_touch_from_mouse && !p_is_emulated && mb->get_button_index() == BUTTON_LEFT) {
			Ref<InputEventScreenTouch> touch_event;
			touch_event.instance();
			touch_event->set_pressed(mb->is_pressed());
			touch_event->set_position(mb->get_position());
			touch_event->set_in_window_coordinates(mb->is_in_window_coordinates());
			main_loop->input_event(touch_event);
		}
	}

	if (const InputEventMouseMotion *mm = Object::cast_to<InputEventMouseMotion>(event)) {
		const Point2 pos = mm->get_global_position();
		mouse_in_window_coordinates.store(mm->is_in_window_coordinates(), std::memory_order_relaxed);
		if (mouse_position != pos) {
			set_mouse_position(pos);
		}
		if (main_loop && emulate_touch_from_mouse && !p_is_emulated && (mm->get_button_mask() & BUTTON_MASK_LEFT)) {
			Ref<InputEventScreenDrag> drag_event;
			drag_event.instance();
			drag_event->set_position(mm->get_position());
			drag_event->set_in_window_coordinates(mm->is_in_window_coordinates());
			drag_event->set_relative(mm->get_relative());
			drag_event->set_speed(mm->get_speed());
			main_loop->input_event(drag_event);
		}
	}

	if (const InputEventScreenTouch *st = Object::cast_to<InputEventScreenTouch>(event)) {
		if (st->is_pressed()) {
			touch_speed_tracks[st->get_index()].reset();
		} else {
			touch_speed_tracks.erase(st->get_index());
		}

		if (emulate_mouse_from_touch) {
			// Only the first finger down drives the mouse, until it lifts. A
			// negative index (only a script makes one) never drives it: -1
			// would read as no finger at all.
			bool translate = false;
			if (st->get_index() >= 0 && st->is_pressed()) {
				if (mouse_from_touch_index == -1) {
					translate = true;
					mouse_from_touch_index = st->get_index();
				}
			} else if (st->get_index() >= 0 && st->get_index() == mouse_from_touch_index) {
				translate = true;
				mouse_from_touch_index = -1;
			}

			if (translate) {
				Ref<InputEventMouseButton> button_event;
				button_event.instance();
				button_event->set_device(InputEvent::DEVICE_ID_TOUCH_MOUSE);
				button_event->set_position(st->get_position());
				button_event->set_in_window_coordinates(st->is_in_window_coordinates());
				button_event->set_global_position(st->get_position());
				button_event->set_pressed(st->is_pressed());
				button_event->set_button_index(BUTTON_LEFT);
				if (st->is_pressed()) {
					button_event->set_button_mask(mouse_button_mask | BUTTON_MASK_LEFT);
				} else {
					button_event->set_button_mask(mouse_button_mask & ~BUTTON_MASK_LEFT);
				}
				_parse_input_event_impl(button_event, true);
			}
		}
	}

	if (InputEventScreenDrag *sd = Object::cast_to<InputEventScreenDrag>(event)) {
		SpeedTrack &track = touch_speed_tracks[sd->get_index()];
		track.update(sd->get_relative());
		sd->set_speed(track.speed);

		if (emulate_mouse_from_touch && mouse_from_touch_index != -1 && sd->get_index() == mouse_from_touch_index) {
			Ref<InputEventMouseMotion> motion_event;
			motion_event.instance();
			motion_event->set_device(InputEvent::DEVICE_ID_TOUCH_MOUSE);
			motion_event->set_position(sd->get_position());
			motion_event->set_in_window_coordinates(sd->is_in_window_coordinates());
			motion_event->set_global_position(sd->get_position());
			motion_event->set_relative(sd->get_relative());
			motion_event->set_speed(sd->get_speed());
			motion_event->set_button_mask(mouse_button_mask);
			_parse_input_event_impl(motion_event, true);
		}
	}

	if (const InputEventJoypadButton *jb = Object::cast_to<InputEventJoypadButton>(event)) {
		const uint64_t c = _combine_device(jb->get_button_index(), jb->get_device());
		if (jb->is_pressed()) {
			joy_buttons_pressed.insert(c);
		} else {
			joy_buttons_pressed.erase(c);
		}
	}

	if (const InputEventJoypadMotion *jm = Object::cast_to<InputEventJoypadMotion>(event)) {
		set_joy_axis(jm->get_device(), jm->get_axis(), jm->get_axis_value());
	}

	_update_action_states(p_event);

	if (main_loop) {
		main_loop->input_event(p_event);
	}
}

void InputDefault::set_main_loop(MainLoop *p_main_loop) {
	main_loop = p_main_loop;
}

void InputDefault::iteration(float p_step) {
}

// Pointer speed, warping and accumulated input.

InputDefault::SpeedTrack::SpeedTrack() {
	reset();
}

void InputDefault::SpeedTrack::reset() {
	last_tick = OS::get_singleton() ? OS::get_singleton()->get_ticks_usec() : 0;
	speed = Vector2();
	accum_time = 0;
}

void InputDefault::SpeedTrack::update(const Vector2 &p_delta) {
	// A movement that is no number (a script's event at a NaN position, or
	// the step away from one) would stay in the estimate for good: it is
	// left out, and its time counts towards the next movement.
	if (!is_finite(p_delta)) {
		return;
	}
	const uint64_t tick = OS::get_singleton()->get_ticks_usec();
	// In 32 bits: a gap of more than an hour wraps, and the cap below makes
	// any long gap count as the same three seconds anyway.
	const uint32_t elapsed = (uint32_t)(tick - last_tick);
	last_tick = tick;

	accum += p_delta;
	accum_time += elapsed * 0.000001f;
	if (accum_time > max_ref_frame * 10) {
		accum_time = max_ref_frame * 10;
	}

	while (accum_time >= min_ref_frame) {
		// The movement is taken as even over the accumulated time; one
		// slice's share of it becomes that slice's speed.
		const float share = min_ref_frame / accum_time;
		const Vector2 slice = accum * share;
		accum -= slice;
		accum_time -= min_ref_frame;

		const Vector2 slice_speed = slice / min_ref_frame;
		const float keep = min_ref_frame / max_ref_frame;
		speed = slice_speed + (speed - slice_speed) * keep;
	}
	// Finite movements can still add up past the float range (positions
	// near it, far apart); an infinite speed never comes back, since each
	// slice keeps a third of it. The track starts again from rest.
	if (!is_finite(accum) || !is_finite(speed)) {
		accum = Vector2();
		speed = Vector2();
		accum_time = 0;
	}
}

void InputDefault::set_mouse_position(const Point2 &p_posf) {
	mouse_speed_track.update(p_posf - mouse_position);
	mouse_position = p_posf;
}

Point2 InputDefault::get_last_mouse_speed() const {
	return mouse_speed_track.speed;
}

void InputDefault::warp_mouse_position(const Vector2 &p_to) {
	// The platform's pointer is in whole pixels: no number has no pixel.
	FAIL_IF(!std::isfinite(p_to.x) || !std::isfinite(p_to.y));
	OS::get_singleton()->warp_mouse_position(p_to);
}

Vector2i InputDefault::warp_mouse_motion(const Ref<InputEventMouseMotion> &p_motion, const Rect2 &p_rect) {
	FAIL_IF_V(p_motion.is_null(), Vector2i());
	const Vector2 relative = p_motion->get_relative();
	// A rectangle of no width or height, or of no finite size, has no inside
	// to keep the pointer in: the movement passes as it is and nothing is
	// warped.
	const Size2 size = p_rect.size;
	if (!is_finite(size) || size.x == 0.0f || size.y == 0.0f) {
		return Vector2i(Math::truncate_to_int(relative.x), Math::truncate_to_int(relative.y));
	}

	// The sums below are taken in double, where ints cannot overflow.
	const double sign_x = relative.x < 0 ? -1.0 : 1.0;
	const double sign_y = relative.y < 0 ? -1.0 : 1.0;
	const double margin_x = Math::truncate_to_int(size.x * 0.5f);
	const double margin_y = Math::truncate_to_int(size.y * 0.5f);
	// A move of more than half the rectangle is the jump of a warp.
	const Vector2i folded(
			Math::truncate_to_int(Math::truncate_to_int(Math::fmod(relative.x + sign_x * margin_x, (double)size.x)) - sign_x * margin_x),
			Math::truncate_to_int(Math::truncate_to_int(Math::fmod(relative.y + sign_y * margin_y, (double)size.y)) - sign_y * margin_y));

	const Vector2 global = p_motion->get_global_position();
	const Vector2i local(Math::truncate_to_int((double)global.x - p_rect.position.x), Math::truncate_to_int((double)global.y - p_rect.position.y));
	const Vector2i wrapped(Math::truncate_to_int(Math::fposmod((float)local.x, size.x)), Math::truncate_to_int(Math::fposmod((float)local.y, size.y)));
	if (wrapped.x != local.x || wrapped.y != local.y) {
		OS::get_singleton()->warp_mouse_position(Vector2((double)wrapped.x + Math::truncate_to_int(p_rect.position.x), (double)wrapped.y + Math::truncate_to_int(p_rect.position.y)));
	}
	return folded;
}

void InputDefault::accumulate_input_event(const Ref<InputEvent> &p_event) {
	FAIL_IF(p_event.is_null());
	if (!use_accumulated_input) {
		parse_input_event(p_event);
		return;
	}
	if (!accumulated_events.empty() && accumulated_events.back()->get()->accumulate(p_event)) {
		return; // Merged into the last one.
	}
	accumulated_events.push_back(p_event);
}

void InputDefault::flush_accumulated_events() {
	// Events queued while flushing are parsed in the same flush. Each leaves
	// the queue before it is parsed: a motion that a receiver queues must not
	// merge into the one being handed out (it would never be parsed), and a
	// flush from inside a receiver must not free or parse it again.
	while (accumulated_events.front()) {
		const Ref<InputEvent> event = accumulated_events.front()->get();
		accumulated_events.pop_front();
		parse_input_event(event);
	}
}

void InputDefault::set_use_accumulated_input(bool p_enable) {
	use_accumulated_input = p_enable;
}

InputDefault::InputDefault() {
	const int hat_targets[HAT_MAX] = { JOY_DPAD_UP, JOY_DPAD_RIGHT, JOY_DPAD_DOWN, JOY_DPAD_LEFT };
	for (int i = 0; i < HAT_MAX; i++) {
		default_hat_map[i].type = TYPE_BUTTON;
		default_hat_map[i].index = hat_targets[i];
	}

	// Mapping rows of the environment, one a line; the built-in table has
	// none of its own.
	if (OS::get_singleton()) {
		const String env_mapping = OS::get_singleton()->get_environment("SDL_GAMECONTROLLERCONFIG");
		if (!env_mapping.empty()) {
			const Vector<String> entries = env_mapping.split("\n");
			for (int i = 0; i < entries.size(); i++) {
				if (entries[i].empty()) {
					continue;
				}
				parse_mapping(entries[i]);
			}
		}
	}
	mouse_speed_track.reset();
}

InputDefault::~InputDefault() {
}
