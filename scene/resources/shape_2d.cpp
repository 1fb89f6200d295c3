/*
 * Ties a 2D shape resource to its physics server shape and asks that server whether two shapes
 * touch. The four public queries reduce to two server calls: collide_with_motion wants only a yes
 * or no, while _collide_contacts also gathers points. The variants without motion pass zero
 * vectors. Data and solver bias are pushed to the server when one exists, whereas a query without
 * a server fails.
 */
#include "scene/resources/shape_2d.h"

#include "core/class_db.h"
#include "servers/physics_2d_server.h"

Shape2D::Shape2D(RID p_rid) :
		shape(p_rid) {
}

Shape2D::~Shape2D() {
	Physics2DServer *ps = Physics2DServer::get_singleton();
	// The RID is empty for a shape made without a server.
	if (ps && shape.is_valid()) {
		ps->free(shape);
	}
}

void Shape2D::_push_data(const Variant &p_data) {
	Physics2DServer *ps = Physics2DServer::get_singleton();
	if (ps && shape.is_valid()) {
		ps->shape_set_data(shape, p_data);
	}
	// Emitted without a server too, so listeners still follow the resource's fields.
	emit_changed();
}

void Shape2D::set_custom_solver_bias(real_t p_bias) {
	// Stored first and kept without a server; unlike _push_data, this emits no "changed".
	custom_bias = p_bias;
	Physics2DServer *ps = Physics2DServer::get_singleton();
	if (ps && shape.is_valid()) {
		ps->shape_set_custom_solver_bias(shape, p_bias);
	}
}

bool Shape2D::collide_with_motion(const Transform2D &p_local_xform, const Vector2 &p_local_motion, const Ref<Shape2D> &p_shape, const Transform2D &p_shape_xform, const Vector2 &p_shape_motion) {
	FAIL_IF_V(p_shape.is_null(), false);
	Physics2DServer *ps = Physics2DServer::get_singleton();
	FAIL_IF_V(!ps, false);
	int count = 0;
	// A null buffer with room for 0 pairs asks only whether the shapes touch; count is not used
	// afterwards.
	return ps->shape_collide(get_rid(), p_local_xform, p_local_motion, p_shape->get_rid(), p_shape_xform, p_shape_motion, nullptr, 0, count);
}

bool Shape2D::collide(const Transform2D &p_local_xform, const Ref<Shape2D> &p_shape, const Transform2D &p_shape_xform) {
	FAIL_IF_V(p_shape.is_null(), false);
	return collide_with_motion(p_local_xform, Vector2(), p_shape, p_shape_xform, Vector2());
}

// Reads p_shape without a null test, so each caller has to check it first.
Array Shape2D::_collide_contacts(const Transform2D &p_local_xform, const Vector2 &p_local_motion, const Ref<Shape2D> &p_shape, const Transform2D &p_shape_xform, const Vector2 &p_shape_motion) {
	Physics2DServer *ps = Physics2DServer::get_singleton();
	FAIL_IF_V(!ps, Array());
	// Two points a pair, hence twice the limit: 32 entries.
	Vector2 results[CONTACT_PAIRS_MAX * 2];
	int count = 0;
	if (!ps->shape_collide(get_rid(), p_local_xform, p_local_motion, p_shape->get_rid(), p_shape_xform, p_shape_motion, results, CONTACT_PAIRS_MAX, count)) {
		return Array();
	}
	// Keeps the copy below inside the buffer whatever count the server gives.
	count = CLAMP(count, 0, CONTACT_PAIRS_MAX);
	Array contacts;
	// Three contacts give an array of 6 points, in the order the server wrote them.
	FAIL_IF_V(contacts.resize(count * 2) != OK, Array());
	for (int i = 0; i < count * 2; i++) {
		contacts[i] = results[i];
	}
	return contacts;
}

Array Shape2D::collide_and_get_contacts(const Transform2D &p_local_xform, const Ref<Shape2D> &p_shape, const Transform2D &p_shape_xform) {
	FAIL_IF_V(p_shape.is_null(), Array());
	return _collide_contacts(p_local_xform, Vector2(), p_shape, p_shape_xform, Vector2());
}

Array Shape2D::collide_with_motion_and_get_contacts(const Transform2D &p_local_xform, const Vector2 &p_local_motion, const Ref<Shape2D> &p_shape, const Transform2D &p_shape_xform, const Vector2 &p_shape_motion) {
	FAIL_IF_V(p_shape.is_null(), Array());
	return _collide_contacts(p_local_xform, p_local_motion, p_shape, p_shape_xform, p_shape_motion);
}

// p_tolerance is not used here. A rectangle at (0, 0) of size (10, 10) is hit at (0, 0) but not at
// (10, 5), and the empty rectangle of the default get_rect is never hit.
bool Shape2D::_edit_is_selected_on_click(const Point2 &p_point, double p_tolerance) const {
	Rect2 r = get_rect();
	return p_point.x >= r.position.x && p_point.x < r.position.x + r.size.x && p_point.y >= r.position.y && p_point.y < r.position.y + r.size.y;
}

void Shape2D::_bind_methods() {
	ClassDB::bind_method("set_custom_solver_bias", &Shape2D::set_custom_solver_bias);
	ClassDB::bind_method("get_custom_solver_bias", &Shape2D::get_custom_solver_bias);
	ClassDB::bind_method("collide", &Shape2D::collide);
	ClassDB::bind_method("collide_with_motion", &Shape2D::collide_with_motion);
	ClassDB::bind_method("collide_and_get_contacts", &Shape2D::collide_and_get_contacts);
	ClassDB::bind_method("collide_with_motion_and_get_contacts", &Shape2D::collide_with_motion_and_get_contacts);

	ADD_PROPERTY(PropertyInfo(Variant::REAL, "custom_solver_bias", PROPERTY_HINT_RANGE, "0,1,0.001"), "set_custom_solver_bias", "get_custom_solver_bias");
}
