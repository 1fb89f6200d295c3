#pragma once

#include "scene/2d/node_2d.h"

// A named point in a scene that scripts read positions from. Its cross marker
// is drawn only for editing tools, so at run time its canvas item stays empty.
class Position2D : public Node2D {
	TDCLASS(Position2D, Node2D);
	TD_MOVED_IN_PARENT_HEED(Position2D, Object::MOVED_HEED_NONE);

	void _draw_cross();

protected:
	void _notification(int p_what);
	static void _bind_methods() {}

public:
	bool _edit_use_rect() const override { return false; }
	Rect2 _edit_get_rect() const override { return Rect2(Point2(-10, -10), Size2(20, 20)); }

	Position2D() {}
};
