#pragma once

#include "core/object.h"
#include "core/os/input_event.h"

// The interface through which the platform hands in input events and the
// engine asks about the state of the input devices. So far only what the
// drivers call; the state queries join with the default input.
class Input : public Object {
	TDCLASS(Input, Object);

	static Input *singleton;

public:
	enum MouseMode {
		MOUSE_MODE_VISIBLE,
		MOUSE_MODE_HIDDEN,
		MOUSE_MODE_CAPTURED,
		MOUSE_MODE_CONFINED,
	};

	// The last one built; nothing clears it but its own destruction.
	static Input *get_singleton() { return singleton; }

	virtual void parse_input_event(const Ref<InputEvent> &p_event) = 0;

	// Whether mouse events also produce touch events; the default input
	// answers from its switch.
	virtual bool is_emulating_touch_from_mouse() const { return false; }

	Input();
	~Input();
};
