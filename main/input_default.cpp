#include "main/input_default.h"

#include "core/array.h"
#include "core/os/main_loop.h"
#include "core/os/mutex.h"
#include "core/os/os.h"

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

static int _combine_device(int p_value, int p_device) {
	return p_value | (p_device << 20);
}

void InputDefault::joy_connection_changed(int p_idx, bool p_connected, const String &p_name, const String &p_guid) {
	MutexLock lock(mutex);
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
		for (int i = 0; i < JOYPADS_MAX; i++) {
			if (i < JOY_AXIS_MAX) {
				set_joy_axis(p_idx, i, 0.0f);
			}
			joy_buttons_pressed.erase(_combine_device(i, p_idx));
		}
	}
	joy_names[p_idx] = js;
}

void InputDefault::set_joy_axis(int p_device, int p_axis, float p_value) {
	MutexLock lock(mutex);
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
	MutexLock lock(mutex);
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
	MutexLock lock(mutex);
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
	MutexLock lock(mutex);
	Joypad &joy = joy_names[p_device];

	JoyEvent default_map[HAT_MAX];
	const int default_targets[HAT_MAX] = { JOY_DPAD_UP, JOY_DPAD_RIGHT, JOY_DPAD_DOWN, JOY_DPAD_LEFT };
	for (int i = 0; i < HAT_MAX; i++) {
		default_map[i].type = TYPE_BUTTON;
		default_map[i].index = default_targets[i];
	}
	const JoyEvent *map = joy.mapping == -1 ? default_map : mapping_db[joy.mapping].hat;

	const int masks[HAT_MAX] = { HAT_MASK_UP, HAT_MASK_RIGHT, HAT_MASK_DOWN, HAT_MASK_LEFT };
	for (int i = 0; i < HAT_MAX; i++) {
		if ((p_val & masks[i]) != (joy.hat_state & masks[i])) {
			_button_event(p_device, map[i].index, (p_val & masks[i]) != 0);
		}
	}
	joy.hat_state = p_val;
}

StringName InputDefault::get_joy_name(int p_idx) {
	MutexLock lock(mutex);
	return joy_names[p_idx].name;
}

Array InputDefault::get_connected_joypads() {
	Array ret;
	for (const Map<int, Joypad>::Element *E = joy_names.front(); E; E = E->next()) {
		if (E->get().connected) {
			ret.push_back(E->key());
		}
	}
	return ret;
}

int InputDefault::get_unused_joy_id() {
	for (int i = 0; i < JOYPADS_MAX; i++) {
		if (!joy_names.has(i) || !joy_names[i].connected) {
			return i;
		}
	}
	return -1;
}

bool InputDefault::is_joy_mapped(int p_device) {
	const int mapping = joy_names[p_device].mapping;
	return mapping != -1 && mapping != fallback_mapping;
}

String InputDefault::get_joy_guid_remapped(int p_device) const {
	FAIL_IF_V(!joy_names.has(p_device), "");
	return joy_names[p_device].guid;
}

void InputDefault::parse_mapping(const String &p_mapping) {
	MutexLock lock(mutex);

	const Vector<String> entry = p_mapping.split(",");
	if (entry.size() < 2) {
		// Not even a GUID and a name: nothing to add, but say so rather than
		// drop a configured row without a word.
		if (!p_mapping.empty()) {
			REPORT_ERROR("Invalid controller mapping row (expected a GUID and a name): \"" + p_mapping + "\".");
		}
		return;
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
	parse_mapping(p_mapping);
	if (!p_update_existing) {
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
	for (int i = mapping_db.size() - 1; i >= 0; i--) {
		if (p_guid != mapping_db[i].guid) {
			continue;
		}
		mapping_db.remove(i);
		// Records past the removed entry keep pointing at their own mapping.
		for (Map<int, Joypad>::Element *E = joy_names.front(); E; E = E->next()) {
			if (E->get().mapping > i) {
				E->get().mapping--;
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

void InputDefault::parse_input_event(const Ref<InputEvent> &p_event) {
	FAIL_IF(p_event.is_null());
	if (main_loop) {
		main_loop->input_event(p_event);
	}
}

void InputDefault::set_main_loop(MainLoop *p_main_loop) {
	main_loop = p_main_loop;
}

void InputDefault::set_mouse_position(const Point2 &p_posf) {
	last_mouse_speed = p_posf - mouse_pos;
	mouse_pos = p_posf;
}

Point2 InputDefault::get_mouse_position() const {
	return mouse_pos;
}

Vector2 InputDefault::get_last_mouse_speed() const {
	return last_mouse_speed;
}

void InputDefault::set_mouse_in_window(bool p_in_window) {
}

InputDefault::InputDefault() {
	mutex = Mutex::create(true);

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
}

InputDefault::~InputDefault() {
	memdelete(mutex);
}
