#pragma once

#include "core/pool_vector.h"
#include "core/resource.h"
#include "core/vector.h"

// Walkable 2D area, in two independent forms: a vertex array with convex
// polygons given as index lists into it (what navigation links), and closed
// outlines from which `make_polygons_from_outlines` generates that pair.
// Indices are stored as given; whoever links the polygons checks them.
class NavigationPolygon : public Resource {
	TDCLASS(NavigationPolygon, Resource);

	struct Polygon {
		Vector<int> indices;
	};

	PoolVector<Vector2> vertices;
	Vector<Polygon> polygons;
	Vector<PoolVector<Vector2>> outlines;

	mutable Rect2 cached_rect;
	mutable bool cached_rect_dirty = true;

	Vector2 _classifying_point(int p_outline) const;

protected:
	static void _bind_methods();

	void _set_polygons(const Array &p_array);
	Array _get_polygons() const;

	void _set_outlines(const Array &p_array);
	Array _get_outlines() const;

public:
	Rect2 _edit_get_rect() const;
	bool _edit_is_selected_on_click(const Point2 &p_point, double p_tolerance) const;

	void set_vertices(const PoolVector<Vector2> &p_vertices);
	PoolVector<Vector2> get_vertices() const { return vertices; }

	void add_polygon(const Vector<int> &p_polygon);
	int get_polygon_count() const { return polygons.size(); }
	Vector<int> get_polygon(int p_idx);
	void clear_polygons() { polygons.clear(); }

	void add_outline(const PoolVector<Vector2> &p_outline);
	void add_outline_at_index(const PoolVector<Vector2> &p_outline, int p_index);
	void set_outline(int p_idx, const PoolVector<Vector2> &p_outline);
	PoolVector<Vector2> get_outline(int p_idx) const;
	void remove_outline(int p_idx);
	int get_outline_count() const { return outlines.size(); }
	void clear_outlines();

	// Splits the solid outlines, minus the holes nested in them, into convex
	// polygons; on failure the vertices and polygons stay as they were.
	void make_polygons_from_outlines();

	NavigationPolygon() {}
};
