/*
 * Stores a polygon as given and derives from it the outline that the physics server collides with.
 * Every change ends in _update_shape, which takes the points or their hull, thins an outline that
 * is too long, fixes the winding and pushes the result. Picking, bounds and drawing use the stored
 * points instead, so they can differ from the pushed outline.
 */
#include "scene/resources/convex_polygon_shape_2d.h"

#include "core/class_db.h"
#include "core/math/geometry.h"
#include "servers/physics_2d_server.h"
#include "servers/visual_server.h"

static RID _new_convex_polygon_shape() {
	Physics2DServer *ps = Physics2DServer::get_singleton();
	return ps ? ps->convex_polygon_shape_create() : RID();
}

ConvexPolygonShape2D::ConvexPolygonShape2D() :
		Shape2D(_new_convex_polygon_shape()) {
	// A triangle on a circle of radius 10.
	const double step = 2.0943951023931953; // 2 pi / 3
	// Gives (0, -10), (8.66, 5) and (-8.66, 5): the top corner first, then clockwise with y down.
	for (int i = 0; i < 3; i++) {
		points.push_back(Vector2(Math::sin(i * step) * 10, -Math::cos(i * step) * 10));
	}
	_update_shape();
}

// The convex polygon the server collides: the points themselves when they
// are convex in their order, else their hull.
static Vector<Vector2> _collided_points(const Vector<Vector2> &p_points) {
	if (Geometry::is_polygon_convex(p_points)) {
		return p_points;
	}
	Vector<Vector2> hull = Geometry::convex_hull_2d(p_points);
	// The hull comes back closed, its first point repeated at the end; the repeat would add an
	// edge of zero length.
	if (hull.size() > 1 && hull[0] == hull[hull.size() - 1]) {
		hull.resize_shrink(hull.size() - 1);
	}
	return hull;
}

void ConvexPolygonShape2D::_update_shape() {
	Vector<Vector2> final_points = _collided_points(points);
	if (final_points.size() > MAX_POINTS) {
		// Corners of a convex outline taken in order stay a convex outline:
		// the shape keeps colliding, a little coarser.
		const String which = get_path().empty() ? String() : " '" + get_path() + "'";
		REPORT_ERROR("ConvexPolygonShape2D" + which + " has " + itos(final_points.size()) + " points on its outline, more than " + itos(MAX_POINTS) + ": it collides with " + itos(MAX_POINTS) + " of them, taken evenly.");
		Vector<Vector2> kept;
		FAIL_IF(kept.resize(MAX_POINTS) != OK);
		for (int i = 0; i < MAX_POINTS; i++) {
			// The ratio is above 1 here, so the indices strictly rise and stay below the size:
			// 1536 points give 0, 1, 3 and so on up to 1534. The 64-bit product cannot overflow
			// for a very long list.
			kept.write_proxy[i] = final_points[int(int64_t(i) * final_points.size() / MAX_POINTS)];
		}
		final_points = kept;
	}
	const int n = final_points.size();
	if (n > 2) {
		// Twice the signed area (shoelace); positive winds the wrong way.
		real_t sum = 0;
		for (int i = 0; i < n; i++) {
			const Vector2 &a = final_points[i];
			const Vector2 &b = final_points[(i + 1) % n];
			sum += (b.x - a.x) * (a.y + b.y);
		}
		// The constructor's triangle sums to about -259.8 and is left alone; the same corners
		// listed backwards give +259.8 and are reversed. Only the local copy is turned, never the
		// stored points.
		if (sum > 0) {
			final_points.invert();
		}
	}
	// The shape keeps the outline it had.
	PoolVector<Vector2> data;
	FAIL_IF(data.resize(n) != OK);
	{
		PoolVector<Vector2>::Write w = data.write();
		for (int i = 0; i < n; i++) {
			w[i] = final_points[i];
		}
	}
	_push_data(data);
}

void ConvexPolygonShape2D::set_point_cloud(const Vector<Vector2> &p_points) {
	Vector<Vector2> hull = Geometry::convex_hull_2d(p_points);
	// A refused cloud leaves both the stored points and the server shape as they were.
	FAIL_IF(hull.size() < 3);
	set_points(hull);
}

void ConvexPolygonShape2D::set_points(const Vector<Vector2> &p_points) {
	points = p_points;
	_update_shape();
}

bool ConvexPolygonShape2D::_edit_is_selected_on_click(const Point2 &p_point, double p_tolerance) const {
	return Geometry::is_point_in_polygon(p_point, points);
}

Rect2 ConvexPolygonShape2D::get_rect() const {
	Rect2 rect;
	for (int i = 0; i < points.size(); i++) {
		if (i == 0) {
			// Seeding with the first point keeps the origin out of the bounds; an empty list gives
			// a default rectangle.
			rect.position = points[i];
		} else {
			rect.expand_to(points[i]);
		}
	}
	return rect;
}

void ConvexPolygonShape2D::draw(const RID &p_to_rid, const Color &p_color) {
	Vector<Color> colors;
	colors.push_back(p_color);
	DodazoRuzudu::get_singleton()->canvas_item_add_polygon(p_to_rid, points, colors);
}

void ConvexPolygonShape2D::_bind_methods() {
	ClassDB::bind_method("set_point_cloud", &ConvexPolygonShape2D::set_point_cloud);
	ClassDB::bind_method("set_points", &ConvexPolygonShape2D::set_points);
	ClassDB::bind_method("get_points", &ConvexPolygonShape2D::get_points);

	ADD_PROPERTY(PropertyInfo(Variant::POOL_VECTOR2_ARRAY, "points"), "set_points", "get_points");
}
