#pragma once

#include "scene/3d/spatial.h"

class InputEvent;

// The base of the 3D nodes that take part in physics. Viewports cast rays
// from their camera to pick these and hand them the input nothing else took.
// Least form: the pickable and capture flags and the picking callbacks
// (script methods and signals). Shapes, layers, masks and the physics server
// object join with the 3D physics nodes.
class CollisionObject : public Spatial {
	TDCLASS(CollisionObject, Spatial);

	bool ray_pickable = true;
	bool capture_input_on_drag = false;

protected:
	static void _bind_methods();

public:
	void set_ray_pickable(bool p_enabled) { ray_pickable = p_enabled; }
	bool is_ray_pickable() const { return ray_pickable; }
	// With it, a left-button press on this object sends it every picked
	// event until the release.
	void set_capture_input_on_drag(bool p_capture) { capture_input_on_drag = p_capture; }
	bool get_capture_input_on_drag() const { return capture_input_on_drag; }

	// Called by the viewport's picking pass: the script's "_input_event" and
	// the "input_event" signal, and the hover pair "mouse_entered" and
	// "mouse_exited".
	void _input_event(Node *p_camera, const Ref<InputEvent> &p_input_event, const Vector3 &p_pos, const Vector3 &p_normal, int p_shape);
	void _mouse_enter();
	void _mouse_exit();
};
