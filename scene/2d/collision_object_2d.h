#pragma once

#include "scene/2d/node_2d.h"

class InputEvent;

// The base of the 2D nodes that take part in physics. Viewports pick these
// under the pointer and hand them the input nothing else took.
// Least form: the pickable flag and the picking callbacks (script methods
// and signals). Shapes, layers, masks and the physics server object join with
// the 2D physics nodes.
class CollisionObject2D : public Node2D {
	TDCLASS(CollisionObject2D, Node2D);

	bool pickable = true;

protected:
	static void _bind_methods();

public:
	void set_pickable(bool p_enabled) { pickable = p_enabled; }
	bool is_pickable() const { return pickable; }

	// Called by the viewport's picking pass: the script's "_input_event" and
	// the "input_event" signal, and the hover pair "mouse_entered" and
	// "mouse_exited".
	void _input_event(Object *p_viewport, const Ref<InputEvent> &p_input_event, int p_shape);
	void _mouse_enter();
	void _mouse_exit();
};
