#pragma once

#include "core/math/rect2.h"
#include "core/set.h"
#include "scene/2d/node_2d.h"

class Viewport;

// Watches a rectangle in local coordinates and tells, by signals and two
// hooks, when it starts or stops being seen by any viewport of its 2D world.
// The world's visibility index decides (by cells, so a rectangle just off the
// screen can count as seen) and calls "_enter_viewport" / "_exit_viewport";
// the node keeps the set of viewports that see it. Main thread only.
class VisibilityNotifier2D : public Node2D {
	TDCLASS(VisibilityNotifier2D, Node2D);
	TD_MOVED_IN_PARENT_HEED(VisibilityNotifier2D, Object::MOVED_HEED_NONE);

	// Not owned: the world tells the node before a viewport goes away.
	Set<Viewport *> viewports;
	Rect2 rect = Rect2(-10, -10, 20, 20);

	Rect2 _global_rect() const;

protected:
	// Run once per change between unseen and seen, after "screen_entered" and
	// "screen_exited" respectively.
	virtual void _screen_enter() {}
	virtual void _screen_exit() {}

	void _notification(int p_what);
	static void _bind_methods();

public:
	bool _edit_use_rect() const override { return true; }
	Rect2 _edit_get_rect() const override { return rect; }

	void set_rect(const Rect2 &p_rect);
	Rect2 get_rect() const { return rect; }

	bool is_on_screen() const { return viewports.size() > 0; }

	// Called by the world's visibility index only.
	void _enter_viewport(Viewport *p_viewport);
	void _exit_viewport(Viewport *p_viewport);

	VisibilityNotifier2D();
};
