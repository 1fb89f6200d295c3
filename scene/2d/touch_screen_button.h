#pragma once

#include "scene/2d/node_2d.h"
#include "scene/resources/bit_map.h"
#include "scene/resources/rectangle_shape_2d.h"
#include "scene/resources/texture.h"

class InputEvent;

// An on-screen button for touch input. One finger at a time holds it down;
// while it does, the button keeps its input-map action pressed in Input and
// sends the tree an action event on each change, besides its "pressed" and
// "released" signals. A touch hits the button through its shape, its bit
// mask, or else its normal texture's rectangle, in local coordinates (the
// canvas layer's and camera's transforms undone). Main thread only.
// A shape hits when it collides with the touch point's 1x1 square, so a
// touch is tested through the 2D physics server.
class TouchScreenButton : public Node2D {
	TDCLASS(TouchScreenButton, Node2D);

public:
	// Any int: values from a file outside the list are stored as given.
	enum VisibilityMode : int {
		VISIBILITY_ALWAYS,
		VISIBILITY_TOUCHSCREEN_ONLY
	};

private:
	Ref<Texture> texture;
	Ref<Texture> texture_pressed;
	Ref<BitMap> bitmask;
	Ref<Shape2D> shape;
	bool shape_centered = true;
	bool shape_visible = true;
	Ref<RectangleShape2D> unit_rect;

	StringName action;
	bool passby_press = false;
	int finger_pressed = -1;

	VisibilityMode visibility = VISIBILITY_ALWAYS;

	void _input(const Ref<InputEvent> &p_event);
	bool _is_point_inside(const Point2 &p_point);
	void _press(int p_finger_pressed);
	void _release(bool p_exiting_tree = false);
	bool _shown_on_this_platform() const;

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	bool _edit_use_rect() const override { return !texture.is_null(); }
	Rect2 _edit_get_rect() const override;
	Rect2 get_anchorable_rect() const override { return _edit_get_rect(); }

	void set_texture(const Ref<Texture> &p_texture);
	Ref<Texture> get_texture() const { return texture; }
	void set_texture_pressed(const Ref<Texture> &p_texture_pressed);
	Ref<Texture> get_texture_pressed() const { return texture_pressed; }
	void set_bitmask(const Ref<BitMap> &p_bitmask) { bitmask = p_bitmask; }
	Ref<BitMap> get_bitmask() const { return bitmask; }
	void set_shape(const Ref<Shape2D> &p_shape);
	Ref<Shape2D> get_shape() const { return shape; }
	void set_shape_centered(bool p_shape_centered);
	bool is_shape_centered() const { return shape_centered; }
	void set_shape_visible(bool p_shape_visible);
	bool is_shape_visible() const { return shape_visible; }
	void set_action(const String &p_action) { action = p_action; }
	String get_action() const { return action; }
	void set_passby_press(bool p_enable) { passby_press = p_enable; }
	bool is_passby_press_enabled() const { return passby_press; }
	void set_visibility_mode(VisibilityMode p_mode);
	VisibilityMode get_visibility_mode() const { return visibility; }

	bool is_pressed() const { return finger_pressed != -1; }

	TouchScreenButton();
};
