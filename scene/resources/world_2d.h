#pragma once

#include "core/math/rect2.h"
#include "core/resource.h"

class Node;
class Viewport;
struct SpatialIndexer2D;

// A 2D world: the canvas that canvas items draw into when no canvas layer
// takes them, the 2D physics space, and the visibility index that tells each
// visibility notifier which of the registered viewports show it.
//
// Viewports and notifiers are held by raw pointer and must unregister before
// they are destroyed. Main thread only.
class World2D : public Resource {
	TDCLASS(World2D, Resource);

	RID canvas;
	RID space;
	SpatialIndexer2D *indexer = nullptr;

protected:
	static void _bind_methods();

public:
	RID get_canvas() const { return canvas; }
	RID get_space() const { return space; }
	// The physics server's query state of the space, or null.
	Object *get_direct_space_state();

	// A notifier is told through its methods "_enter_viewport" and
	// "_exit_viewport", each called with the viewport. Rectangles are in canvas
	// coordinates.
	void _register_notifier(Node *p_notifier, const Rect2 &p_rect);
	void _update_notifier(Node *p_notifier, const Rect2 &p_rect);
	void _remove_notifier(Node *p_notifier);

	void _register_viewport(Viewport *p_viewport, const Rect2 &p_rect);
	void _update_viewport(Viewport *p_viewport, const Rect2 &p_rect);
	void _remove_viewport(Viewport *p_viewport);

	// Runs the visibility pass when anything changed since the last one.
	void _update();

	void get_viewport_list(List<Viewport *> *r_viewports);

	World2D();
	~World2D();
};
