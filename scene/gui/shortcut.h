#pragma once

#include "core/os/input_event.h"
#include "core/resource.h"

// One input event standing for a keyboard (or action, or joypad) shortcut:
// buttons press themselves on it, popup menus show it beside their items.
class ShortCut : public Resource {
	TDCLASS(ShortCut, Resource);

	Ref<InputEvent> shortcut;

protected:
	static void _bind_methods();

public:
	// Signals a change of the resource even when the event is the held one.
	void set_shortcut(const Ref<InputEvent> &p_shortcut);
	Ref<InputEvent> get_shortcut() const { return shortcut; }
	bool is_valid() const { return shortcut.is_valid(); }
	// Whether p_event matches the held event; presses and echoes are the
	// caller's to filter.
	bool is_shortcut(const Ref<InputEvent> &p_event) const;
	String get_as_text() const;
};
