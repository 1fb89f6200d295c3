/*
 * Feeds a ray's length and slope flag to a shape in the 2D physics server, and draws the ray as a
 * line with an arrow head. The constructor and both setters go through _update_shape, which sends
 * the two settings as one dictionary. The rectangle and the drawing are worked out from the length
 * on each call, so neither needs refreshing after a change.
 */
#include "scene/resources/ray_shape_2d.h"

#include "core/class_db.h"
#include "core/dictionary.h"
#include "servers/physics_2d_server.h"
#include "servers/visual_server.h"

// Half the width of the drawn arrow head: 4 * sin(45 degrees).
static const real_t RAY_ARROW_HALF_WIDTH = 0.707 * 4;

static RID _new_ray_shape() {
	Physics2DServer *ps = Physics2DServer::get_singleton();
	return ps ? ps->ray_shape_create() : RID();
}

RayShape2D::RayShape2D() :
		Shape2D(_new_ray_shape()) {
	_update_shape();
}

void RayShape2D::_update_shape() {
	Dictionary d;
	d["length"] = length;
	d["slips_on_slope"] = slips_on_slope;
	_push_data(d);
}

void RayShape2D::set_length(real_t p_length) {
	length = p_length;
	_update_shape();
}

void RayShape2D::set_slips_on_slope(bool p_active) {
	slips_on_slope = p_active;
	_update_shape();
}

Rect2 RayShape2D::get_rect() const {
	Rect2 rect;
	// The bare ray has no width, so it is grown on each side: length 20 gives x from -2.828 to
	// 2.828.
	rect.expand_to(Vector2(0, length));
	return rect.grow(RAY_ARROW_HALF_WIDTH);
}

void RayShape2D::draw(const RID &p_to_rid, const Color &p_color) {
	const Vector2 tip(0, length);
	DodazoRuzudu::get_singleton()->canvas_item_add_line(p_to_rid, Vector2(), tip, p_color, 3);
	Vector<Vector2> arrow;
	// The head starts at the ray's end and points past it: for length 20 its corners are (0, 24),
	// (2.828, 20) and (-2.828, 20).
	arrow.push_back(tip + Vector2(0, 4));
	arrow.push_back(tip + Vector2(RAY_ARROW_HALF_WIDTH, 0));
	arrow.push_back(tip + Vector2(-RAY_ARROW_HALF_WIDTH, 0));
	Vector<Color> colors;
	for (int i = 0; i < 3; i++) {
		colors.push_back(p_color);
	}
	DodazoRuzudu::get_singleton()->canvas_item_add_primitive(p_to_rid, arrow, colors, Vector<Vector2>(), RID());
}

void RayShape2D::_bind_methods() {
	ClassDB::bind_method("set_length", &RayShape2D::set_length);
	ClassDB::bind_method("get_length", &RayShape2D::get_length);
	ClassDB::bind_method("set_slips_on_slope", &RayShape2D::set_slips_on_slope);
	ClassDB::bind_method("get_slips_on_slope", &RayShape2D::get_slips_on_slope);

	ADD_PROPERTY(PropertyInfo(Variant::REAL, "length"), "set_length", "get_length");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "slips_on_slope"), "set_slips_on_slope", "get_slips_on_slope");
}
