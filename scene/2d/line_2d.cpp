/*
 * Stores the points and style of a thick line and turns them into triangles when the node is
 * drawn. Setters only change a member and ask for a redraw; the draw notification then leads to
 * _draw(), which copies everything into a fresh LineBuilder, builds, and submits the resulting
 * arrays to the rendering server. A gradient is also watched through its "changed" signal, so
 * editing the resource redraws the line. The editor's rectangle and click test work from the
 * points and width alone, without the tessellation.
 */
#include "scene/2d/line_2d.h"

#include "core/class_db.h"
#include "scene/2d/line_builder.h"
#include "scene/resources/gradient.h"
#include "servers/visual_server.h"

#include <cmath>

// Grows the bounds by the full width around each point, not by half of it. With width 10, points
// (0, 0) and (100, 0) give a rectangle from (-10, -10) to (110, 10). The margin leaves room for
// caps and for sharp corners, which at the default limit of 2 reach 2 * 5 = 10 from their point.
// No points give an empty rectangle.
Rect2 Line2D::_edit_get_rect() const {
	if (points.size() == 0) {
		return Rect2();
	}
	const Vector2 d(width, width);
	Rect2 r(points[0] - d, d * 2);
	for (int i = 1; i < points.size(); i++) {
		r.expand_to(points[i] - d);
		r.expand_to(points[i] + d);
	}
	return r;
}

// Measures the distance from the click to the nearest spot on each segment and accepts it within
// half the width plus the tolerance. A line of fewer than two points has no segment and is never
// hit.
bool Line2D::_edit_is_selected_on_click(const Point2 &p_point, double p_tolerance) const {
	const real_t limit = width / 2 + p_tolerance;
	for (int i = 0; i + 1 < points.size(); i++) {
		const Vector2 a = points[i];
		const Vector2 b = points[i + 1];
		const Vector2 ab = b - a;
		Vector2 closest = a;
		const real_t l2 = ab.length_squared();
		// Two equal points would divide by zero below, so such a segment is tested as the single
		// point a.
		if (l2 >= 1e-20) {
			const real_t t = (p_point - a).dot(ab) / l2;
			// Clamping t keeps the nearest spot on the segment: for a = (0, 0), b = (10, 0) and a
			// click at (15, 0), t is 150 / 100 = 1.5 and b is used.
			closest = t <= 0 ? a : (t >= 1 ? b : a + ab * t);
		}
		if ((p_point - closest).length() <= limit) {
			return true;
		}
	}
	return false;
}

void Line2D::set_points(const PoolVector<Vector2> &p_points) {
	points = p_points;
	update();
}

void Line2D::set_point_position(int p_i, const Vector2 &p_pos) {
	points.set(p_i, p_pos);
	update();
}

Vector2 Line2D::get_point_position(int p_index) const {
	return points.get(p_index);
}

void Line2D::add_point(const Vector2 &p_pos) {
	points.push_back(p_pos);
	update();
}

void Line2D::remove_point(int p_i) {
	points.remove(p_i);
	update();
}

void Line2D::clear_points() {
	if (points.size() > 0) {
		points.clear();
		update();
	}
}

void Line2D::set_width(float p_width) {
	// NaN has to be refused here: it compares false with 0, so it would pass both the clamp below
	// and the zero-width test in _draw().
	FAIL_IF(!std::isfinite(p_width));
	width = p_width < 0 ? 0 : p_width;
	update();
}

void Line2D::set_default_color(const Color &p_color) {
	default_color = p_color;
	update();
}

void Line2D::set_gradient(const Ref<Gradient> &p_gradient) {
	// The old gradient must be disconnected before the member is overwritten, or its later changes
	// would still redraw this line. Setting the same gradient again ends with one connection, and
	// null leaves none.
	if (gradient.is_valid()) {
		gradient->disconnect("changed", this, "_gradient_changed");
	}
	gradient = p_gradient;
	if (gradient.is_valid()) {
		gradient->connect("changed", this, "_gradient_changed");
	}
	update();
}

Ref<Gradient> Line2D::get_gradient() const {
	return gradient;
}

void Line2D::set_texture(const Ref<Texture> &p_texture) {
	texture = p_texture;
	update();
}

void Line2D::set_texture_mode(LineTextureMode p_mode) {
	texture_mode = p_mode;
	update();
}

void Line2D::set_joint_mode(LineJointMode p_mode) {
	joint_mode = p_mode;
	update();
}

void Line2D::set_begin_cap_mode(LineCapMode p_mode) {
	begin_cap_mode = p_mode;
	update();
}

void Line2D::set_end_cap_mode(LineCapMode p_mode) {
	end_cap_mode = p_mode;
	update();
}

void Line2D::set_sharp_limit(float p_limit) {
	FAIL_IF(!std::isfinite(p_limit));
	sharp_limit = p_limit < 0 ? 0 : p_limit;
	update();
}

void Line2D::set_round_precision(int p_precision) {
	// LineBuilder divides half a turn by this value, so it must not reach 0.
	round_precision = p_precision < 1 ? 1 : p_precision;
	update();
}

void Line2D::_gradient_changed() {
	update();
}

void Line2D::_notification(int p_what) {
	if (p_what == NOTIFICATION_DRAW) {
		_draw();
	}
}

void Line2D::_draw() {
	// A zero width has no area and would also be a divisor in the builder, in the sharp limit test
	// and in the tiled texture coordinates.
	if (points.size() <= 1 || width == 0) {
		return;
	}
	LineBuilder lb;
	// Sized up front because the loop writes by index.
	FAIL_IF(lb.points.resize(points.size()) != OK);
	{
		PoolVector<Vector2>::Read r = points.read();
		for (int i = 0; i < points.size(); i++) {
			// One such point would put NaN corners on the whole strip.
			FAIL_IF(!std::isfinite(r[i].x) || !std::isfinite(r[i].y));
			lb.points.set(i, r[i]);
		}
	}
	lb.default_color = default_color;
	// A raw pointer is enough: the builder lives only for this call, and the member Ref holds the
	// gradient meanwhile.
	lb.gradient = gradient.ptr();
	lb.texture_mode = texture_mode;
	lb.joint_mode = joint_mode;
	lb.begin_cap_mode = begin_cap_mode;
	lb.end_cap_mode = end_cap_mode;
	lb.round_precision = MIN(round_precision, MAX_ROUND_PRECISION);
	lb.sharp_limit = sharp_limit;
	lb.width = width;

	RID texture_rid;
	if (texture.is_valid()) {
		texture_rid = texture->get_rid();
		// Width over height, so a 64 by 32 texture gives 2. build() refuses a ratio of 0 or less
		// and then leaves its arrays empty.
		lb.tile_aspect = texture->get_size().x / texture->get_size().y;
	}
	lb.build();

	if (DodazoRuzudu *vs = DodazoRuzudu::get_singleton()) {
		// lb.colors holds a single entry without a gradient and one per vertex with it; lb.uvs is
		// empty when the texture mode is none.
		vs->canvas_item_add_triangle_array(get_canvas_item(), lb.indices, lb.vertices, lb.colors, lb.uvs, Vector<int>(), Vector<float>(), texture_rid, -1, RID());
	}
}

void Line2D::_bind_methods() {
	ClassDB::bind_method("set_points", &Line2D::set_points);
	ClassDB::bind_method("get_points", &Line2D::get_points);
	ClassDB::bind_method("set_point_position", &Line2D::set_point_position);
	ClassDB::bind_method("get_point_position", &Line2D::get_point_position);
	ClassDB::bind_method("get_point_count", &Line2D::get_point_count);
	ClassDB::bind_method("add_point", &Line2D::add_point);
	ClassDB::bind_method("remove_point", &Line2D::remove_point);
	ClassDB::bind_method("clear_points", &Line2D::clear_points);
	ClassDB::bind_method("set_width", &Line2D::set_width);
	ClassDB::bind_method("get_width", &Line2D::get_width);
	ClassDB::bind_method("set_default_color", &Line2D::set_default_color);
	ClassDB::bind_method("get_default_color", &Line2D::get_default_color);
	ClassDB::bind_method("set_gradient", &Line2D::set_gradient);
	ClassDB::bind_method("get_gradient", &Line2D::get_gradient);
	ClassDB::bind_method("set_texture", &Line2D::set_texture);
	ClassDB::bind_method("get_texture", &Line2D::get_texture);
	ClassDB::bind_method("set_texture_mode", &Line2D::set_texture_mode);
	ClassDB::bind_method("get_texture_mode", &Line2D::get_texture_mode);
	ClassDB::bind_method("set_joint_mode", &Line2D::set_joint_mode);
	ClassDB::bind_method("get_joint_mode", &Line2D::get_joint_mode);
	ClassDB::bind_method("set_begin_cap_mode", &Line2D::set_begin_cap_mode);
	ClassDB::bind_method("get_begin_cap_mode", &Line2D::get_begin_cap_mode);
	ClassDB::bind_method("set_end_cap_mode", &Line2D::set_end_cap_mode);
	ClassDB::bind_method("get_end_cap_mode", &Line2D::get_end_cap_mode);
	ClassDB::bind_method("set_sharp_limit", &Line2D::set_sharp_limit);
	ClassDB::bind_method("get_sharp_limit", &Line2D::get_sharp_limit);
	ClassDB::bind_method("set_round_precision", &Line2D::set_round_precision);
	ClassDB::bind_method("get_round_precision", &Line2D::get_round_precision);

	ADD_PROPERTY(PropertyInfo(Variant::POOL_VECTOR2_ARRAY, "points"), "set_points", "get_points");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "width"), "set_width", "get_width");
	ADD_PROPERTY(PropertyInfo(Variant::COLOR, "default_color"), "set_default_color", "get_default_color");
	ADD_GROUP("Fill", "");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "gradient", PROPERTY_HINT_RESOURCE_TYPE, "Gradient"), "set_gradient", "get_gradient");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "texture", PROPERTY_HINT_RESOURCE_TYPE, "Texture"), "set_texture", "get_texture");
	// The names in this hint and in the joint and cap hints below stand for 0, 1, 2 by position,
	// so their order must follow the enums.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "texture_mode", PROPERTY_HINT_ENUM, "None,Tile,Stretch"), "set_texture_mode", "get_texture_mode");
	ADD_GROUP("Capping", "");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "joint_mode", PROPERTY_HINT_ENUM, "Sharp,Bevel,Round"), "set_joint_mode", "get_joint_mode");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "begin_cap_mode", PROPERTY_HINT_ENUM, "None,Box,Round"), "set_begin_cap_mode", "get_begin_cap_mode");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "end_cap_mode", PROPERTY_HINT_ENUM, "None,Box,Round"), "set_end_cap_mode", "get_end_cap_mode");
	ADD_GROUP("Border", "");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "sharp_limit"), "set_sharp_limit", "get_sharp_limit");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "round_precision"), "set_round_precision", "get_round_precision");

	BIND_CONSTANT(LINE_JOINT_SHARP);
	BIND_CONSTANT(LINE_JOINT_BEVEL);
	BIND_CONSTANT(LINE_JOINT_ROUND);
	BIND_CONSTANT(LINE_CAP_NONE);
	BIND_CONSTANT(LINE_CAP_BOX);
	BIND_CONSTANT(LINE_CAP_ROUND);
	BIND_CONSTANT(LINE_TEXTURE_NONE);
	BIND_CONSTANT(LINE_TEXTURE_TILE);
	BIND_CONSTANT(LINE_TEXTURE_STRETCH);

	// The gradient's signal is connected by this name, so the string must match the one in
	// set_gradient().
	ClassDB::bind_method("_gradient_changed", &Line2D::_gradient_changed);
}

Line2D::Line2D() {
}

Line2D::~Line2D() {
}
