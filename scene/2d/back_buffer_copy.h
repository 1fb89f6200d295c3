#pragma once

#include "scene/2d/node_2d.h"

// Makes the canvas renderer copy what has been drawn so far into the back
// buffer just before this item, for items after it that read the screen.
class BackBufferCopy : public Node2D {
	TDCLASS(BackBufferCopy, Node2D);

public:
	enum CopyMode : uint32_t {
		COPY_MODE_DISABLED,
		COPY_MODE_RECT,
		COPY_MODE_VIEWPORT,
	};

private:
	Rect2 rect = Rect2(-100, -100, 200, 200);
	CopyMode copy_mode = COPY_MODE_RECT;

	void _update_copy_mode();

protected:
	static void _bind_methods();

public:
	bool _edit_use_rect() const override { return true; }
	Rect2 _edit_get_rect() const override { return rect; }
	Rect2 get_anchorable_rect() const override { return rect; }

	// The region in the node's own coordinates.
	void set_rect(const Rect2 &p_rect);
	Rect2 get_rect() const { return rect; }
	void set_copy_mode(CopyMode p_mode);
	CopyMode get_copy_mode() const { return copy_mode; }

	BackBufferCopy();
};
