#pragma once

#include "scene/resources/shape_2d.h"

// One convex polygon, its vertices in the order given. The server receives
// them clockwise in screen terms (y down): a list that winds the other way is
// pushed reversed, while get_points keeps the caller's order.
//
// A list that is not convex in its order (a cloud, an outline with dents)
// is no convex polygon, and the separating-axis test would project all of
// its points on every one of its edges: the server gets its convex hull
// instead, while get_points still gives the list as stored (saved files and
// the tile set's decomposition read it). A convex list goes as it is.
class ConvexPolygonShape2D : public Shape2D {
	TDCLASS(ConvexPolygonShape2D, Shape2D);

public:
	enum {
		// A pair of polygons is tested on every edge of both, each edge
		// projecting every point: the work of a pair grows with the square
		// of the points, every step. Past this many the shape collides with
		// this many of them, with a report; far more than a drawn outline
		// needs.
		MAX_POINTS = 1024,
	};

private:
	Vector<Vector2> points;

	void _update_shape();

protected:
	static void _bind_methods();

public:
	// Keeps the cloud's convex hull, its first point repeated at the end.
	void set_point_cloud(const Vector<Vector2> &p_points);
	void set_points(const Vector<Vector2> &p_points);
	Vector<Vector2> get_points() const { return points; }

	bool _edit_is_selected_on_click(const Point2 &p_point, double p_tolerance) const override;
	void draw(const RID &p_to_rid, const Color &p_color) override;
	Rect2 get_rect() const override;

	ConvexPolygonShape2D();
};
