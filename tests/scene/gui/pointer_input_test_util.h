#pragma once

// An input singleton for GUI tests whose pointer position and buttons the
// test sets, for the controls that read them back (drags, held clicks).

#include "core/os/input_stub.h"

namespace tandu_test {

// The pointer as the platform would report it: drags and held clicks read
// the pointer's position and buttons from the input singleton.
class PointerInput : public InputStub {
	TDCLASS(PointerInput, InputStub);

public:
	Point2 position;
	int buttons = 0;
	Point2 get_mouse_position() const override { return position; }
	int get_mouse_button_mask() const override { return buttons; }
	bool is_mouse_button_pressed(int p_button) const override { return buttons & (1 << (p_button - 1)); }
};

} // namespace tandu_test
