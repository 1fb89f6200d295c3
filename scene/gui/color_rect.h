#pragma once

#include "scene/gui/control.h"

// A control that fills its rectangle with one colour.
class ColorRect : public Control {
	TDCLASS(ColorRect, Control);

	Color color = Color(1, 1, 1, 1);

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_frame_color(const Color &p_color);
	Color get_frame_color() const { return color; }

	ColorRect() {}
};
