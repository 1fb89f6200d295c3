#pragma once

#include "core/pool_vector.h"
#include "scene/resources/shape_2d.h"

// A set of independent segments, entries 2k and 2k + 1 the ends of segment
// k. The segments live only in the server shape: every read fetches them
// back, so the resource and the server never disagree.
class ConcavePolygonShape2D : public Shape2D {
	TDCLASS(ConcavePolygonShape2D, Shape2D);

protected:
	static void _bind_methods();

public:
	void set_segments(const PoolVector<Vector2> &p_segments);
	PoolVector<Vector2> get_segments() const;

	bool _edit_is_selected_on_click(const Point2 &p_point, double p_tolerance) const override;
	void draw(const RID &p_to_rid, const Color &p_color) override;
	Rect2 get_rect() const override;

	ConcavePolygonShape2D();
};
