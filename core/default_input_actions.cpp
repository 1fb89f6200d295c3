#include "core/default_input_actions.h"

#include "core/array.h"
#include "core/dictionary.h"
#include "core/os/input_event.h"
#include "core/os/keyboard.h"
#include "core/project_settings.h"

namespace {

// A 0 ends the keys; a joypad button of -1 means none.
struct DefaultAction {
	const char *name;
	uint32_t keys[4];
	bool shift;
	int joy_button;
};

const DefaultAction default_actions[] = {
	{ "input/ui_accept", { KEY_ENTER, KEY_KP_ENTER, KEY_SPACE, 0 }, false, JOY_BUTTON_0 },
	{ "input/ui_select", { KEY_SPACE, 0 }, false, JOY_BUTTON_3 },
	{ "input/ui_cancel", { KEY_ESCAPE, 0 }, false, JOY_BUTTON_1 },
	{ "input/ui_focus_next", { KEY_TAB, 0 }, false, -1 },
	{ "input/ui_focus_prev", { KEY_TAB, 0 }, true, -1 },
	{ "input/ui_left", { KEY_LEFT, 0 }, false, JOY_DPAD_LEFT },
	{ "input/ui_right", { KEY_RIGHT, 0 }, false, JOY_DPAD_RIGHT },
	{ "input/ui_up", { KEY_UP, 0 }, false, JOY_DPAD_UP },
	{ "input/ui_down", { KEY_DOWN, 0 }, false, JOY_DPAD_DOWN },
	{ "input/ui_page_up", { KEY_PAGEUP, 0 }, false, -1 },
	{ "input/ui_page_down", { KEY_PAGEDOWN, 0 }, false, -1 },
	{ "input/ui_home", { KEY_HOME, 0 }, false, -1 },
	{ "input/ui_end", { KEY_END, 0 }, false, -1 },
};

} // namespace

void define_default_input_actions() {
	for (const DefaultAction &action : default_actions) {
		Array events;
		for (int i = 0; i < 4 && action.keys[i] != 0; i++) {
			Ref<InputEventKey> key;
			key.instance();
			key->set_scancode(action.keys[i]);
			key->set_shift(action.shift);
			events.push_back(key);
		}
		if (action.joy_button >= 0) {
			Ref<InputEventJoypadButton> jb;
			jb.instance();
			jb->set_button_index(action.joy_button);
			events.push_back(jb);
		}
		Dictionary value;
		value["deadzone"] = 0.5f;
		value["events"] = events;
		GLOBAL_DEF(action.name, value);
	}
}
