/*
 * Keeps a circle's radius in the resource and hands it to the physics server's shape through
 * _push_data each time it is set. The server shape is created first, as the base class's argument,
 * so the constructor can push the default radius at once. Picking, bounds and drawing work from
 * the stored radius without asking the server.
 */
#include "scene/resources/circle_shape_2d.h"

#include "core/class_db.h"
#include "scene/resources/shape_2d_outline.h"
#include "servers/physics_2d_server.h"
#include "servers/visual_server.h"

static RID _new_circle_shape() {
	// Without a physics server the shape starts with an empty RID.
	Physics2DServer *ps = Physics2DServer::get_singleton();
	return ps ? ps->circle_shape_create() : RID();
}

CircleShape2D::CircleShape2D() :
		Shape2D(_new_circle_shape()) {
	_update_shape();
}

void CircleShape2D::_update_shape() {
	_push_data(radius);
}

void CircleShape2D::set_radius(real_t p_radius) {
	radius = p_radius;
	_update_shape();
}

bool CircleShape2D::_edit_is_selected_on_click(const Point2 &p_point, double p_tolerance) const {
	// With radius 10 and tolerance 2, (9, 7) lies about 11.4 from the centre and is picked.
	return p_point.length() < radius + p_tolerance;
}

Rect2 CircleShape2D::get_rect() const {
	return Rect2(-radius, -radius, radius * 2, radius * 2);
}

void CircleShape2D::draw(const RID &p_to_rid, const Color &p_color) {
	Vector<Vector2> points;
	for (int i = 0; i < SHAPE_2D_ROUND_POINTS; i++) {
		points.push_back(Vector2(Math::cos(i * SHAPE_2D_ROUND_STEP), Math::sin(i * SHAPE_2D_ROUND_STEP)) * radius);
	}
	Vector<Color> colors;
	colors.push_back(p_color);
	DodazoRuzudu::get_singleton()->canvas_item_add_polygon(p_to_rid, points, colors);
}

void CircleShape2D::_bind_methods() {
	ClassDB::bind_method("set_radius", &CircleShape2D::set_radius);
	ClassDB::bind_method("get_radius", &CircleShape2D::get_radius);

	ADD_PROPERTY(PropertyInfo(Variant::REAL, "radius", PROPERTY_HINT_RANGE, "0.01,16384,0.5"), "set_radius", "get_radius");
}
