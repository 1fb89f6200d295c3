#pragma once

#include "core/math/transform_2d.h"
#include "scene/main/node.h"

class Viewport;

// A node owning a canvas of its own, attached to a viewport at a stacking
// layer with its own transform. Canvas items below it draw into its canvas.
//
// The transform is kept whole and as offset, rotation and scale; setting the
// whole transform leaves the components stale until one is read or set.
class CanvasLayer : public Node {
	TDCLASS(CanvasLayer, Node);

	bool components_stale = false;
	Vector2 offset;
	Size2 scale = Size2(1, 1);
	real_t rotation = 0;
	int layer = 1;
	Transform2D transform;
	RID canvas;

	// The custom viewport is held by id and looked up on each use, so that a
	// freed one is dropped instead of called.
	ObjectID custom_viewport_id = 0;
	ObjectID attached_viewport_id = 0;
	RID viewport;

	int sort_index = 0;

	void _update_xform();
	void _update_locrotscale();
	void _send_stacking();
	Viewport *_custom_viewport() const;
	void _attach(Viewport *p_viewport);
	void _detach();

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_layer(int p_layer);
	int get_layer() const { return layer; }

	void set_transform(const Transform2D &p_transform);
	Transform2D get_transform() const { return transform; }

	void set_offset(const Vector2 &p_offset);
	Vector2 get_offset() const;
	void set_rotation(real_t p_radians);
	real_t get_rotation() const;
	void set_rotation_degrees(real_t p_degrees);
	real_t get_rotation_degrees() const;
	void set_scale(const Size2 &p_scale);
	Size2 get_scale() const;

	// A node that is no viewport clears the custom viewport.
	void set_custom_viewport(Node *p_viewport);
	Node *get_custom_viewport() const;

	RID get_canvas() const { return canvas; }
	// The server viewport the canvas is attached to, empty while detached.
	RID get_viewport() const { return viewport; }
	Size2 get_viewport_size() const;

	int get_sort_index() { return sort_index++; }
	void reset_sort_index() { sort_index = 0; }

	CanvasLayer();
	~CanvasLayer();
};
