/*
 * Describes a line by a normal and a distance d, and passes both to the 2D physics server whenever
 * either is set. For the editor, _get_segments turns them into two finite segments, which drawing,
 * click selection and the bounding rectangle share, so what is seen, picked and framed stays the
 * same.
 */
#include "scene/resources/line_shape_2d.h"

#include "core/array.h"
#include "core/class_db.h"
#include "scene/resources/shape_2d_outline.h"
#include "servers/physics_2d_server.h"
#include "servers/visual_server.h"

// How far the drawn line reaches each way from its foot point, and how long
// the normal's marker is (both in normal lengths).
static const real_t LINE_DRAW_REACH = 100;
static const real_t LINE_NORMAL_MARKER = 30;

static RID _new_line_shape() {
	Physics2DServer *ps = Physics2DServer::get_singleton();
	return ps ? ps->line_shape_create() : RID();
}

LineShape2D::LineShape2D() :
		Shape2D(_new_line_shape()) {
	_update_shape();
}

void LineShape2D::_update_shape() {
	Array arr;
	// The entries carry no names, so their order, normal and then d, is what tells them apart.
	arr.push_back(normal);
	arr.push_back(d);
	_push_data(arr);
}

void LineShape2D::set_normal(const Vector2 &p_normal) {
	normal = p_normal;
	_update_shape();
}

void LineShape2D::set_d(real_t p_d) {
	d = p_d;
	_update_shape();
}

void LineShape2D::_get_segments(Vector2 r_points[4]) const {
	// With normal (0, -1) and d 10 the foot point is (0, -10). The line's stretch then runs from
	// (100, -10) to (-100, -10), and the marker from the foot point to (0, -40).
	const Vector2 point = normal * d;
	const Vector2 along(normal.y, -normal.x);
	r_points[0] = point - along * LINE_DRAW_REACH;
	r_points[1] = point + along * LINE_DRAW_REACH;
	r_points[2] = point;
	r_points[3] = point + normal * LINE_NORMAL_MARKER;
}

bool LineShape2D::_edit_is_selected_on_click(const Point2 &p_point, double p_tolerance) const {
	Vector2 points[4];
	_get_segments(points);
	return shape_2d_segment_is_near(points[0], points[1], p_point, p_tolerance) || shape_2d_segment_is_near(points[2], points[3], p_point, p_tolerance);
}

Rect2 LineShape2D::get_rect() const {
	Vector2 points[4];
	_get_segments(points);
	Rect2 rect;
	// Start at a drawn point, not at the default rectangle, which would pull the origin into the
	// bounds.
	rect.position = points[0];
	for (int i = 1; i < 4; i++) {
		rect.expand_to(points[i]);
	}
	return rect;
}

void LineShape2D::draw(const RID &p_to_rid, const Color &p_color) {
	Vector2 points[4];
	_get_segments(points);
	DodazoRuzudu::get_singleton()->canvas_item_add_line(p_to_rid, points[0], points[1], p_color, 3);
	DodazoRuzudu::get_singleton()->canvas_item_add_line(p_to_rid, points[2], points[3], p_color, 3);
}

void LineShape2D::_bind_methods() {
	ClassDB::bind_method("set_normal", &LineShape2D::set_normal);
	ClassDB::bind_method("get_normal", &LineShape2D::get_normal);
	ClassDB::bind_method("set_d", &LineShape2D::set_d);
	ClassDB::bind_method("get_d", &LineShape2D::get_d);

	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "normal"), "set_normal", "get_normal");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "d"), "set_d", "get_d");
}
