#pragma once

#include "scene/2d/node_2d.h"
#include "scene/resources/occluder_polygon_2d.h"

// Casts the shadows of an occluder polygon for the 2D lights whose shadow
// mask meets its light mask. Owns one light occluder on the rendering
// server, attached to the node's canvas between entering and leaving it.
class LightOccluder2D : public Node2D {
	TDCLASS(LightOccluder2D, Node2D);

	RID occluder;
	int mask = 1;
	Ref<OccluderPolygon2D> occluder_polygon;

	void _poly_changed() {}

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_occluder_polygon(const Ref<OccluderPolygon2D> &p_polygon);
	Ref<OccluderPolygon2D> get_occluder_polygon() const { return occluder_polygon; }
	void set_occluder_light_mask(int p_mask);
	int get_occluder_light_mask() const { return mask; }

	String get_configuration_warning() const override { return String(); }

	RID get_occluder() const { return occluder; }

	LightOccluder2D();
	~LightOccluder2D();
};
