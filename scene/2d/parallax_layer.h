#pragma once

#include "scene/2d/node_2d.h"

// A layer of a ParallaxBackground: placed from the background's scroll by its
// own motion scale and offset, and optionally repeated by the server at a
// fixed distance so a finite picture tiles. A layer that is no direct child
// of a background is never moved.
class ParallaxLayer : public Node2D {
	TDCLASS(ParallaxLayer, Node2D);

	// Where the layer stood when it last entered the tree: the base of every
	// placement.
	Point2 orig_offset;
	Point2 orig_scale;
	Size2 motion_scale = Size2(1, 1);
	Vector2 motion_offset;
	Vector2 mirroring;
	Point2 screen_offset;

	void _update_mirroring();

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_motion_offset(const Size2 &p_offset);
	Size2 get_motion_offset() const { return motion_offset; }
	void set_motion_scale(const Size2 &p_scale);
	Size2 get_motion_scale() const { return motion_scale; }
	// Negative components are stored as 0 (no repetition).
	void set_mirroring(const Size2 &p_mirroring);
	Size2 get_mirroring() const { return mirroring; }

	void set_base_offset_and_scale(const Point2 &p_offset, float p_scale, const Point2 &p_screen_offset);

	String get_configuration_warning() const override { return String(); }

	ParallaxLayer() {}
};
