#include "main/input_default.h"

#include "core/array.h"
#include "core/os/mutex.h"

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

InputDefault::InputDefault() {
	mutex = Mutex::create(true);
}

InputDefault::~InputDefault() {
	memdelete(mutex);
}
