#pragma once

#include "core/list.h"
#include "core/map.h"
#include "core/object.h"
#include "core/os/input_event.h"

// The named actions: each a list of bound input events and a deadzone.
// One process-wide instance, filled from the "input/" project settings.
class InputMap : public Object {
	TDCLASS(InputMap, Object);

public:
	// The device id of a bound event that stands for any device.
	static int ALL_DEVICES;

	// The deadzone of an action that names none: half an axis' travel.
	static constexpr float DEFAULT_DEADZONE = 0.5f;

	struct Action {
		float deadzone = DEFAULT_DEADZONE;
		List<Ref<InputEvent>> events;
	};

private:
	static InputMap *singleton;

	// Ordered by the interned names' identities, not alphabetically.
	mutable Map<StringName, Action> input_map;

	List<Ref<InputEvent>>::Element *_find_event(Action &p_action, const Ref<InputEvent> &p_event, bool *p_pressed = nullptr, float *p_strength = nullptr) const;

	// An action left without the events that could release it lets go
	// now: otherwise it would stay pressed in the input for good.
	static void _release_if_pressed(const StringName &p_action);

	Array _get_action_list(const StringName &p_action);
	Array _get_actions();

protected:
	static void _bind_methods();

public:
	static InputMap *get_singleton() { return singleton; }

	bool has_action(const StringName &p_action) const;
	List<StringName> get_actions() const;
	void add_action(const StringName &p_action, float p_deadzone = DEFAULT_DEADZONE);
	void erase_action(const StringName &p_action);

	void action_set_deadzone(const StringName &p_action, float p_deadzone);
	void action_add_event(const StringName &p_action, const Ref<InputEvent> &p_event);
	bool action_has_event(const StringName &p_action, const Ref<InputEvent> &p_event);
	void action_erase_event(const StringName &p_action, const Ref<InputEvent> &p_event);
	void action_erase_events(const StringName &p_action);

	// The bound events of an action, or null when there is no such action.
	const List<Ref<InputEvent>> *get_action_list(const StringName &p_action);
	bool event_is_action(const Ref<InputEvent> &p_event, const StringName &p_action) const;
	// Whether the event belongs to the action; only then are the outputs
	// given written (an action event writes them even when it is another
	// action).
	bool event_get_action_status(const Ref<InputEvent> &p_event, const StringName &p_action, bool *p_pressed = nullptr, float *p_strength = nullptr) const;

	const Map<StringName, Action> &get_action_map() const { return input_map; }

	// A project-run report of a name the map lacks, asked by a script:
	// "Input action \"<name>\" is not in the input map (first asked at
	// <file:line>); <p_outcome>." and the near action's name. One text for
	// every way of asking, so a misspelt name reads alike wherever it is.
	String missing_action_text(const StringName &p_action, const String &p_outcome) const;

	// Replaces every action by those of the "input/" project settings.
	void load_from_globals();
	// Adds the built-in interface actions bound to their keys.
	void load_default();

	InputMap();
	~InputMap();
};
