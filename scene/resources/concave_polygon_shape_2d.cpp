/*
 * Passes a list of separate segments to the physics server and fetches it back for every query.
 * Picking, bounds and drawing all start from get_segments, so with no server or no shape they see
 * an empty list: nothing is picked or drawn and the bounds are a default rectangle. Picking and
 * drawing walk the list two entries at a time, while the bounds take the points singly.
 */
#include "scene/resources/concave_polygon_shape_2d.h"

#include "core/class_db.h"
#include "scene/resources/shape_2d_outline.h"
#include "servers/physics_2d_server.h"
#include "servers/visual_server.h"

static RID _new_concave_polygon_shape() {
	Physics2DServer *ps = Physics2DServer::get_singleton();
	return ps ? ps->concave_polygon_shape_create() : RID();
}

// A new server shape holds no segments until the first set_segments.
ConcavePolygonShape2D::ConcavePolygonShape2D() :
		Shape2D(_new_concave_polygon_shape()) {
}

void ConcavePolygonShape2D::set_segments(const PoolVector<Vector2> &p_segments) {
	_push_data(p_segments);
}

PoolVector<Vector2> ConcavePolygonShape2D::get_segments() const {
	Physics2DServer *ps = Physics2DServer::get_singleton();
	if (!ps || !get_rid().is_valid()) {
		return PoolVector<Vector2>();
	}
	return ps->shape_get_data(get_rid());
}

bool ConcavePolygonShape2D::_edit_is_selected_on_click(const Point2 &p_point, double p_tolerance) const {
	PoolVector<Vector2> s = get_segments();
	const int len = s.size();
	// With an odd count the last r[i + 1] would read past the end of the list, so such a list is
	// never picked, just as draw skips it.
	if (len == 0 || len % 2 == 1) {
		return false;
	}
	PoolVector<Vector2>::Read r = s.read();
	for (int i = 0; i < len; i += 2) {
		if (shape_2d_segment_is_near(r[i], r[i + 1], p_point, p_tolerance)) {
			return true;
		}
	}
	return false;
}

Rect2 ConcavePolygonShape2D::get_rect() const {
	PoolVector<Vector2> s = get_segments();
	Rect2 rect;
	PoolVector<Vector2>::Read r = s.read();
	for (int i = 0; i < s.size(); i++) {
		if (i == 0) {
			// The first point seeds the rectangle, since growing the default one would drag the
			// origin in: (5, 5) and (8, 9) give position (5, 5) and size (3, 4).
			rect.position = r[i];
		} else {
			rect.expand_to(r[i]);
		}
	}
	return rect;
}

void ConcavePolygonShape2D::draw(const RID &p_to_rid, const Color &p_color) {
	PoolVector<Vector2> s = get_segments();
	const int len = s.size();
	if (len == 0 || len % 2 == 1) {
		return;
	}
	PoolVector<Vector2>::Read r = s.read();
	for (int i = 0; i < len; i += 2) {
		DodazoRuzudu::get_singleton()->canvas_item_add_line(p_to_rid, r[i], r[i + 1], p_color, 2);
	}
}

void ConcavePolygonShape2D::_bind_methods() {
	ClassDB::bind_method("set_segments", &ConcavePolygonShape2D::set_segments);
	ClassDB::bind_method("get_segments", &ConcavePolygonShape2D::get_segments);

	ADD_PROPERTY(PropertyInfo(Variant::POOL_VECTOR2_ARRAY, "segments"), "set_segments", "get_segments");
}
