#include "core/input_map.h"

#include "core/array.h"
#include "core/class_db.h"
#include "core/dictionary.h"
#include "core/near_name.h"
#include "core/os/input.h"
#include "core/os/keyboard.h"
#include "core/project_run_warnings.h"
#include "core/project_settings.h"
#include "core/script_call_site.h"

#include <cfloat>
#include <cmath>
#include <cstring>

InputMap *InputMap::singleton = nullptr;
int InputMap::ALL_DEVICES = -1;

void InputMap::_bind_methods() {
	ClassDB::bind_method("has_action", &InputMap::has_action);
	ClassDB::bind_method("get_actions", &InputMap::_get_actions);
	ClassDB::bind_method("add_action", &InputMap::add_action, 0.5f);
	ClassDB::bind_method("erase_action", &InputMap::erase_action);
	ClassDB::bind_method("action_set_deadzone", &InputMap::action_set_deadzone);
	ClassDB::bind_method("action_add_event", &InputMap::action_add_event);
	ClassDB::bind_method("action_has_event", &InputMap::action_has_event);
	ClassDB::bind_method("action_erase_event", &InputMap::action_erase_event);
	ClassDB::bind_method("action_erase_events", &InputMap::action_erase_events);
	ClassDB::bind_method("get_action_list", &InputMap::_get_action_list);
	ClassDB::bind_method("event_is_action", &InputMap::event_is_action);
	ClassDB::bind_method("load_from_globals", &InputMap::load_from_globals);
}

bool InputMap::has_action(const StringName &p_action) const {
	return input_map.has(p_action);
}

void InputMap::add_action(const StringName &p_action, float p_deadzone) {
	FAIL_IF(input_map.has(p_action));
	// Every match of the action's events compares against it.
	FAIL_IF(!std::isfinite(p_deadzone));
	Action action;
	action.deadzone = p_deadzone;
	input_map.insert(p_action, action);
}

void InputMap::_release_if_pressed(const StringName &p_action) {
	Input *input = Input::get_singleton();
	if (input && input->is_action_pressed(p_action)) {
		input->action_release(p_action);
	}
}

void InputMap::erase_action(const StringName &p_action) {
	FAIL_IF(!input_map.has(p_action));
	// Asked while the action still exists, so the input does not warn.
	_release_if_pressed(p_action);
	input_map.erase(p_action);
}

Array InputMap::_get_actions() {
	Array ret;
	List<StringName> actions = get_actions();
	for (const List<StringName>::Element *E = actions.front(); E; E = E->next()) {
		ret.push_back(E->get());
	}
	return ret;
}

List<StringName> InputMap::get_actions() const {
	List<StringName> actions;
	for (const Map<StringName, Action>::Element *E = input_map.front(); E; E = E->next()) {
		actions.push_back(E->key());
	}
	return actions;
}

List<Ref<InputEvent>>::Element *InputMap::_find_event(Action &p_action, const Ref<InputEvent> &p_event, bool *p_pressed, float *p_strength) const {
	for (List<Ref<InputEvent>>::Element *E = p_action.events.front(); E; E = E->next()) {
		// By reference: a copy would count the binding up and down again
		// for every action asked about every event.
		const Ref<InputEvent> &e = E->get();
		const int device = e->get_device();
		if (device == ALL_DEVICES || device == p_event->get_device()) {
			if (e->action_match(p_event, p_pressed, p_strength, p_action.deadzone)) {
				return E;
			}
		}
	}
	return nullptr;
}

void InputMap::action_set_deadzone(const StringName &p_action, float p_deadzone) {
	FAIL_IF(!input_map.has(p_action));
	FAIL_IF(!std::isfinite(p_deadzone));
	input_map[p_action].deadzone = p_deadzone;
}

void InputMap::action_add_event(const StringName &p_action, const Ref<InputEvent> &p_event) {
	FAIL_IF(p_event.is_null());
	FAIL_IF(!input_map.has(p_action));
	if (_find_event(input_map[p_action], p_event)) {
		return; // Already bound.
	}
	input_map[p_action].events.push_back(p_event);
}

bool InputMap::action_has_event(const StringName &p_action, const Ref<InputEvent> &p_event) {
	FAIL_IF_V(!input_map.has(p_action), false);
	FAIL_IF_V(p_event.is_null(), false);
	return _find_event(input_map[p_action], p_event) != nullptr;
}

void InputMap::action_erase_event(const StringName &p_action, const Ref<InputEvent> &p_event) {
	FAIL_IF(!input_map.has(p_action));
	FAIL_IF(p_event.is_null());
	Action &action = input_map[p_action];
	List<Ref<InputEvent>>::Element *E = _find_event(action, p_event);
	if (E) {
		action.events.erase(E);
		if (action.events.empty()) {
			_release_if_pressed(p_action);
		}
	}
}

void InputMap::action_erase_events(const StringName &p_action) {
	FAIL_IF(!input_map.has(p_action));
	input_map[p_action].events.clear();
	_release_if_pressed(p_action);
}

Array InputMap::_get_action_list(const StringName &p_action) {
	Array ret;
	const List<Ref<InputEvent>> *al = get_action_list(p_action);
	if (al) {
		for (const List<Ref<InputEvent>>::Element *E = al->front(); E; E = E->next()) {
			ret.push_back(E->get());
		}
	}
	return ret;
}

const List<Ref<InputEvent>> *InputMap::get_action_list(const StringName &p_action) {
	Map<StringName, Action>::Element *E = input_map.find(p_action);
	if (!E) {
		return nullptr;
	}
	return &E->get().events;
}

bool InputMap::event_is_action(const Ref<InputEvent> &p_event, const StringName &p_action) const {
	return event_get_action_status(p_event, p_action);
}

String InputMap::missing_action_text(const StringName &p_action, const String &p_outcome) const {
	String text = "Input action \"" + String(p_action) + "\" is not in the input map";
	const String asked_at = script_call_site();
	if (!asked_at.empty()) {
		text += " (first asked at " + asked_at + ")";
	}
	Vector<String> names;
	for (const Map<StringName, Action>::Element *E = input_map.front(); E; E = E->next()) {
		names.push_back(E->key());
	}
	return text + "; " + p_outcome + "." + did_you_mean(p_action, names);
}

bool InputMap::event_get_action_status(const Ref<InputEvent> &p_event, const StringName &p_action, bool *p_pressed, float *p_strength) const {
	Map<StringName, Action>::Element *E = input_map.find(p_action);
	if (unlikely(!E)) {
		// A project's run names the action, once (a handler asks of every
		// event); elsewhere every failed question is reported as it is.
		if (!ProjectRunWarnings::is_enabled()) {
			FAIL_IF_V(!E, false);
		}
		if (ProjectRunWarnings::first_time("input action " + String(p_action))) {
			REPORT_WARNING(missing_action_text(p_action, "no event is that action"));
		}
		return false;
	}
	// A null event belongs to no action.
	if (p_event.is_null()) {
		return false;
	}

	const InputEventAction *input_event_action = Object::cast_to<InputEventAction>(p_event.ptr());
	if (input_event_action) {
		if (p_pressed) {
			*p_pressed = input_event_action->is_pressed();
		}
		if (p_strength) {
			*p_strength = input_event_action->is_pressed() ? 1.0f : 0.0f;
		}
		return input_event_action->get_action() == p_action;
	}

	bool pressed = false;
	float strength = 0.0f;
	if (!_find_event(E->get(), p_event, &pressed, &strength)) {
		return false;
	}
	if (p_pressed) {
		*p_pressed = pressed;
	}
	if (p_strength) {
		*p_strength = strength;
	}
	return true;
}

// How a value of a hand-written setting is named in a report: its type and
// its text, or the class of an object.
static String _setting_value_text(const Variant &p_value) {
	if (p_value.get_type() == Variant::OBJECT) {
		const Object *object = p_value;
		return object ? String(object->get_class()) : String("null");
	}
	// Numbers as people write them: the text notation writes a number past
	// the float range, an infinity among them, as 1e+400.
	const String text = p_value.get_type() == Variant::REAL ? rtoss(p_value) : p_value.get_construct_string();
	return Variant::get_type_name(p_value.get_type()) + " (" + text + ")";
}

// A hand-written "input/" setting of the wrong shape still gives its action
// (without the parts it lacks), so the game starts, and each wrong part is
// named with its setting, where it would otherwise leave a silent action or,
// for a deadzone that is no number, no action at all.
void InputMap::load_from_globals() {
	// As erase_action does: a held action whose events go with the old map
	// would never see its release.
	for (const Map<StringName, Action>::Element *E = input_map.front(); E; E = E->next()) {
		_release_if_pressed(E->key());
	}
	input_map.clear();

	ProjectSettings *settings = ProjectSettings::get_singleton();
	FAIL_NULL(settings);
	List<String> keys;
	settings->get_keys_with_prefix("input/", &keys);

	for (const List<String>::Element *E = keys.front(); E; E = E->next()) {
		const String &key = E->get();
		const String name = key.substr(key.find("/") + 1, key.length());
		const String where = "Input action setting \"" + key + "\": ";

		const Variant value = settings->get_setting(key);
		if (value.get_type() != Variant::DICTIONARY) {
			REPORT_ERROR(where + "the value is " + _setting_value_text(value) + ", not a Dictionary with \"deadzone\" and \"events\"; the action has no events.");
		}
		const Dictionary action = value;

		float deadzone = DEFAULT_DEADZONE;
		if (action.has("deadzone")) {
			// Converted as any setting is (a text is read as a number, other
			// values give 0); only a number is taken without a word.
			const Variant given = action["deadzone"];
			const double wanted = (double)given;
			// Past the float range it would be no number once stored.
			if (!(Math::abs(wanted) <= FLT_MAX)) {
				REPORT_ERROR(where + "\"deadzone\" is " + _setting_value_text(given) + ", not a finite number; the action takes " + rtos(DEFAULT_DEADZONE) + ".");
			} else {
				deadzone = (float)wanted;
				if (given.get_type() != Variant::INT && given.get_type() != Variant::REAL) {
					REPORT_ERROR(where + "\"deadzone\" is " + _setting_value_text(given) + ", not a number; the action takes " + rtos(deadzone) + ".");
				}
			}
		}

		Array events;
		if (action.has("events")) {
			const Variant given = action["events"];
			if (given.get_type() == Variant::ARRAY) {
				events = given;
			} else {
				REPORT_ERROR(where + "\"events\" is " + _setting_value_text(given) + ", not an Array of input events; the action has no events.");
			}
		}

		add_action(name, deadzone);
		for (int i = 0; i < events.size(); i++) {
			Ref<InputEvent> event = events[i];
			if (event.is_null()) {
				REPORT_ERROR(where + "event " + itos(i) + " is " + _setting_value_text(events[i]) + ", not an input event; it is skipped.");
				continue;
			}
			action_add_event(name, event);
		}
	}
}

void InputMap::load_default() {
	struct DefaultKey {
		const char *action;
		uint32_t scancode;
		bool shift;
	};
	static const DefaultKey keys[] = {
		{ "ui_accept", KEY_ENTER, false },
		{ "ui_accept", KEY_KP_ENTER, false },
		{ "ui_accept", KEY_SPACE, false },
		{ "ui_select", KEY_SPACE, false },
		{ "ui_cancel", KEY_ESCAPE, false },
		{ "ui_focus_next", KEY_TAB, false },
		{ "ui_focus_prev", KEY_TAB, true },
		{ "ui_left", KEY_LEFT, false },
		{ "ui_right", KEY_RIGHT, false },
		{ "ui_up", KEY_UP, false },
		{ "ui_down", KEY_DOWN, false },
		{ "ui_page_up", KEY_PAGEUP, false },
		{ "ui_page_down", KEY_PAGEDOWN, false },
		{ "ui_home", KEY_HOME, false },
		{ "ui_end", KEY_END, false },
	};
	const char *last = nullptr;
	for (const DefaultKey &k : keys) {
		if (!last || strcmp(last, k.action) != 0) {
			add_action(k.action);
			last = k.action;
		}
		Ref<InputEventKey> key;
		key.instance();
		key->set_scancode(k.scancode);
		key->set_shift(k.shift);
		action_add_event(k.action, key);
	}
}

InputMap::InputMap() {
	FAIL_IF(singleton);
	singleton = this;
}

InputMap::~InputMap() {
	// A destroyed map must not stay reachable as the singleton.
	if (singleton == this) {
		singleton = nullptr;
	}
}
