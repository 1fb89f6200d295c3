#include "servers/physics_2d/separator_axis_test_2d.h"

#include "servers/physics_2d/shape_2d_sw.h"

// The pair tests with a circle as shape A, against a circle, rectangle,
// capsule and convex polygon. Each tests the remembered axis, the motion axes,
// then its own axes in the order given, and returns at the first that
// separates.

template <bool castA, bool castB, class Margin>
static _NO_INLINE_ void _collision_circle_circle_forms(const Shape2DSW *p_a, const Transform2D &p_transform_a, const Shape2DSW *p_b, const Transform2D &p_transform_b, _CollectorCallback2D *p_collector, const Vector2 &p_motion_a, const Vector2 &p_motion_b, real_t p_margin_A, real_t p_margin_B, Margin withMargin) {
	SAT_2D_SEPARATOR(CircleShape2DSW, CircleShape2DSW);

	if (!separator.test_point_pair(p_transform_a.get_origin(), p_transform_b.get_origin())) {
		return;
	}

	separator.generate_contacts();
}

template <bool castA, bool castB, class Margin>
static _NO_INLINE_ void _collision_circle_rectangle_forms(const Shape2DSW *p_a, const Transform2D &p_transform_a, const Shape2DSW *p_b, const Transform2D &p_transform_b, _CollectorCallback2D *p_collector, const Vector2 &p_motion_a, const Vector2 &p_motion_b, real_t p_margin_A, real_t p_margin_B, Margin withMargin) {
	SAT_2D_SEPARATOR(CircleShape2DSW, RectangleShape2DSW);

	if (!separator.test_axis(p_transform_b.columns[0].normalized())) {
		return;
	}
	if (!separator.test_axis(p_transform_b.columns[1].normalized())) {
		return;
	}

	// The axis from the centre to the corner in its quadrant, and the same
	// for the centre at the end of either motion, against the unmoved
	// rectangle.
	Transform2D inv = sat_2d_affine_inverse(p_transform_b);
	Vector2 centre = p_transform_a.get_origin();
	if (!separator.test_axis(shape_B->get_circle_axis(p_transform_b, inv, centre))) {
		return;
	}
	if (castA) {
		if (!separator.test_axis(shape_B->get_circle_axis(p_transform_b, inv, centre + p_motion_a))) {
			return;
		}
	}
	if (castB) {
		if (!separator.test_axis(shape_B->get_circle_axis(p_transform_b, inv, centre - p_motion_b))) {
			return;
		}
	}
	if (castA && castB) {
		if (!separator.test_axis(shape_B->get_circle_axis(p_transform_b, inv, centre - p_motion_b + p_motion_a))) {
			return;
		}
	}

	separator.generate_contacts();
}

template <bool castA, bool castB, class Margin>
static _NO_INLINE_ void _collision_circle_capsule_forms(const Shape2DSW *p_a, const Transform2D &p_transform_a, const Shape2DSW *p_b, const Transform2D &p_transform_b, _CollectorCallback2D *p_collector, const Vector2 &p_motion_a, const Vector2 &p_motion_b, real_t p_margin_A, real_t p_margin_B, Margin withMargin) {
	SAT_2D_SEPARATOR(CircleShape2DSW, CapsuleShape2DSW);

	// The capsule's side normal, then the centre against each end circle.
	if (!separator.test_axis(p_transform_b.columns[0].normalized())) {
		return;
	}
	Vector2 centre = p_transform_a.get_origin();
	if (!separator.test_point_pair(centre, p_transform_b.get_origin() + p_transform_b.columns[1] * (0.5 * shape_B->get_height()))) {
		return;
	}
	if (!separator.test_point_pair(centre, p_transform_b.get_origin() + p_transform_b.columns[1] * (-0.5 * shape_B->get_height()))) {
		return;
	}

	separator.generate_contacts();
}

template <bool castA, bool castB, class Margin>
static _NO_INLINE_ void _collision_circle_convex_polygon_forms(const Shape2DSW *p_a, const Transform2D &p_transform_a, const Shape2DSW *p_b, const Transform2D &p_transform_b, _CollectorCallback2D *p_collector, const Vector2 &p_motion_a, const Vector2 &p_motion_b, real_t p_margin_A, real_t p_margin_B, Margin withMargin) {
	if (static_cast<const ConvexPolygonShape2DSW *>(p_b)->get_point_count() == 0) {
		return;
	}
	SAT_2D_SEPARATOR(CircleShape2DSW, ConvexPolygonShape2DSW);

	// Per vertex, the axis to the centre, then the normal of the edge it starts.
	Vector2 centre = p_transform_a.get_origin();
	for (int i = 0; i < shape_B->get_point_count(); i++) {
		if (!separator.test_point_pair(centre, p_transform_b.xform(shape_B->get_point(i)))) {
			return;
		}
		if (!separator.test_axis(shape_B->get_xformed_segment_normal(p_transform_b, i))) {
			return;
		}
	}

	separator.generate_contacts();
}

SAT_2D_FORMS(_collision_circle_circle)
SAT_2D_FORMS(_collision_circle_rectangle)
SAT_2D_FORMS(_collision_circle_capsule)
SAT_2D_FORMS(_collision_circle_convex_polygon)
