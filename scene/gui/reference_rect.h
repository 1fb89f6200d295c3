#pragma once

#include "scene/gui/control.h"

// A frame that marks out a rectangle while a scene is edited; a running game
// never shows it, but keeps and saves its colour.
class ReferenceRect : public Control {
	TDCLASS(ReferenceRect, Control);

	Color border_color = Color(1, 0, 0, 1);

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_border_color(const Color &p_color) { border_color = p_color; }
	Color get_border_color() const { return border_color; }

	~ReferenceRect();
};
