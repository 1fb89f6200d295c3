/*
 * Mirrors a radius and a height into a capsule on the 2D physics server and supplies its outline.
 * Drawing and click selection share the polygon from _get_points, so what is seen is what can be
 * clicked, while get_rect works from the sizes alone.
 */
#include "scene/resources/capsule_shape_2d.h"

#include "core/class_db.h"
#include "core/math/geometry.h"
#include "scene/resources/shape_2d_outline.h"
#include "servers/physics_2d_server.h"
#include "servers/visual_server.h"

static RID _new_capsule_shape() {
	Physics2DServer *ps = Physics2DServer::get_singleton();
	return ps ? ps->capsule_shape_create() : RID();
}

CapsuleShape2D::CapsuleShape2D() :
		Shape2D(_new_capsule_shape()) {
	_update_shape();
}

void CapsuleShape2D::_update_shape() {
	// The server shape takes the radius first.
	_push_data(Vector2(radius, height));
}

void CapsuleShape2D::set_radius(real_t p_radius) {
	radius = p_radius;
	_update_shape();
}

void CapsuleShape2D::set_height(real_t p_height) {
	height = p_height;
	_update_shape();
}

// Goes once round a circle, moving each point up or down by half the height, so the two halves
// become the end caps.
Vector<Vector2> CapsuleShape2D::_get_points() const {
	Vector<Vector2> points;
	for (int i = 0; i < SHAPE_2D_ROUND_POINTS; i++) {
		const double angle = i * SHAPE_2D_ROUND_STEP;
		const real_t offset = (i >= 7 && i <= 18) ? -height * 0.5 : height * 0.5;
		points.push_back(Vector2(Math::sin(angle), Math::cos(angle)) * radius + Vector2(0, offset));
		// The straight sides start at the quarter turns.
		if (i == 6 || i == 18) {
			// Repeats the quarter-turn point on the opposite cap, which gives the straight side.
			// With radius 10 and height 20, step 6 adds (10, 10) and then (10, -10).
			points.push_back(Vector2(Math::sin(angle), Math::cos(angle)) * radius - Vector2(0, offset));
		}
	}
	return points;
}

bool CapsuleShape2D::_edit_is_selected_on_click(const Point2 &p_point, double p_tolerance) const {
	return Geometry::is_point_in_polygon(p_point, _get_points());
}

Rect2 CapsuleShape2D::get_rect() const {
	// Radius 10 and height 20 give a rectangle from (-10, -20) with size (20, 40).
	const Vector2 half(radius, radius + height * 0.5);
	return Rect2(-half, half * 2);
}

void CapsuleShape2D::draw(const RID &p_to_rid, const Color &p_color) {
	// A single colour applies to the whole polygon.
	Vector<Color> colors;
	colors.push_back(p_color);
	DodazoRuzudu::get_singleton()->canvas_item_add_polygon(p_to_rid, _get_points(), colors);
}

void CapsuleShape2D::_bind_methods() {
	ClassDB::bind_method("set_radius", &CapsuleShape2D::set_radius);
	ClassDB::bind_method("get_radius", &CapsuleShape2D::get_radius);
	ClassDB::bind_method("set_height", &CapsuleShape2D::set_height);
	ClassDB::bind_method("get_height", &CapsuleShape2D::get_height);

	ADD_PROPERTY(PropertyInfo(Variant::REAL, "radius"), "set_radius", "get_radius");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "height"), "set_height", "get_height");
}
