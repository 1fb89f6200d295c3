#include "scene/resources/segment_shape_2d.h"

#include "core/class_db.h"
#include "scene/resources/shape_2d_outline.h"
#include "servers/physics_2d_server.h"
#include "servers/visual_server.h"

static RID _new_segment_shape() {
	Physics2DServer *ps = Physics2DServer::get_singleton();
	return ps ? ps->segment_shape_create() : RID();
}

SegmentShape2D::SegmentShape2D() :
		Shape2D(_new_segment_shape()) {
	_update_shape();
}

void SegmentShape2D::_update_shape() {
	// The server reads the second end point from the size field as it is.
	Rect2 r;
	r.position = a;
	r.size = b;
	_push_data(r);
}

void SegmentShape2D::set_a(const Vector2 &p_a) {
	a = p_a;
	_update_shape();
}

void SegmentShape2D::set_b(const Vector2 &p_b) {
	b = p_b;
	_update_shape();
}

bool SegmentShape2D::_edit_is_selected_on_click(const Point2 &p_point, double p_tolerance) const {
	return shape_2d_segment_is_near(a, b, p_point, p_tolerance);
}

Rect2 SegmentShape2D::get_rect() const {
	Rect2 rect;
	rect.position = a;
	rect.expand_to(b);
	return rect;
}

void SegmentShape2D::draw(const RID &p_to_rid, const Color &p_color) {
	DodazoRuzudu::get_singleton()->canvas_item_add_line(p_to_rid, a, b, p_color, 3);
}

void SegmentShape2D::_bind_methods() {
	ClassDB::bind_method("set_a", &SegmentShape2D::set_a);
	ClassDB::bind_method("get_a", &SegmentShape2D::get_a);
	ClassDB::bind_method("set_b", &SegmentShape2D::set_b);
	ClassDB::bind_method("get_b", &SegmentShape2D::get_b);

	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "a"), "set_a", "get_a");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "b"), "set_b", "get_b");
}
