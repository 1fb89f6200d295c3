/*
 * Sends half the rectangle's size to a 2D physics server shape when built and after each change,
 * and draws the same area from that one field.
 */
#include "scene/resources/rectangle_shape_2d.h"

#include "core/class_db.h"
#include "servers/physics_2d_server.h"
#include "servers/visual_server.h"

static RID _new_rectangle_shape() {
	Physics2DServer *ps = Physics2DServer::get_singleton();
	// With no server running, the shape is built on an empty RID.
	return ps ? ps->rectangle_shape_create() : RID();
}

RectangleShape2D::RectangleShape2D() :
		Shape2D(_new_rectangle_shape()) {
	_update_shape();
}

void RectangleShape2D::_update_shape() {
	_push_data(extents);
}

void RectangleShape2D::set_extents(const Vector2 &p_extents) {
	extents = p_extents;
	_update_shape();
}

Rect2 RectangleShape2D::get_rect() const {
	// Doubling the half size keeps the origin in the middle: (10, 10) gives a corner at (-10, -10)
	// and a size of (20, 20).
	return Rect2(-extents, extents * 2.0);
}

void RectangleShape2D::draw(const RID &p_to_rid, const Color &p_color) {
	DodazoRuzudu::get_singleton()->canvas_item_add_rect(p_to_rid, get_rect(), p_color);
}

void RectangleShape2D::_bind_methods() {
	ClassDB::bind_method("set_extents", &RectangleShape2D::set_extents);
	ClassDB::bind_method("get_extents", &RectangleShape2D::get_extents);

	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "extents"), "set_extents", "get_extents");
}
