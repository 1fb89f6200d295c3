#pragma once

#include "scene/2d/node_2d.h"

// Tints the whole canvas it draws into while it is visible in the tree.
// It does not remember the canvas's previous tint: leaving or hiding always
// puts white back.
class CanvasModulate : public Node2D {
	TDCLASS(CanvasModulate, Node2D);

	Color color = Color(1, 1, 1, 1);

	void _apply();
	void _reset();
	String _group_name() const;

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_color(const Color &p_color);
	Color get_color() const { return color; }

	String get_configuration_warning() const override;
};
