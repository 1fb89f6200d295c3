#include "servers/physics_2d/separator_axis_test_2d.h"

#include "servers/physics_2d/shape_2d_sw.h"

// The pair tests with a capsule as shape A, against a capsule and convex
// polygon. Each tests the remembered axis, the motion axes, then its own axes
// in the order given, and returns at the first that separates.

template <bool castA, bool castB, class Margin>
static _NO_INLINE_ void _collision_capsule_capsule_forms(const Shape2DSW *p_a, const Transform2D &p_transform_a, const Shape2DSW *p_b, const Transform2D &p_transform_b, _CollectorCallback2D *p_collector, const Vector2 &p_motion_a, const Vector2 &p_motion_b, real_t p_margin_A, real_t p_margin_B, Margin withMargin) {
	SAT_2D_SEPARATOR(CapsuleShape2DSW, CapsuleShape2DSW);

	// B's side normal before A's, then every pair of end circles.
	if (!separator.test_axis(p_transform_b.columns[0].normalized())) {
		return;
	}
	if (!separator.test_axis(p_transform_a.columns[0].normalized())) {
		return;
	}

	for (int i = 0; i < 2; i++) {
		Vector2 capsule_endpoint_A = _capsule_end(p_transform_a, shape_A->get_height(), i == 0 ? 0.5 : -0.5);
		for (int j = 0; j < 2; j++) {
			Vector2 capsule_endpoint_B = _capsule_end(p_transform_b, shape_B->get_height(), j == 0 ? 0.5 : -0.5);
			if (!separator.test_point_pair(capsule_endpoint_A, capsule_endpoint_B)) {
				return;
			}
		}
	}

	separator.generate_contacts();
}

template <bool castA, bool castB, class Margin>
static _NO_INLINE_ void _collision_capsule_convex_polygon_forms(const Shape2DSW *p_a, const Transform2D &p_transform_a, const Shape2DSW *p_b, const Transform2D &p_transform_b, _CollectorCallback2D *p_collector, const Vector2 &p_motion_a, const Vector2 &p_motion_b, real_t p_margin_A, real_t p_margin_B, Margin withMargin) {
	if (static_cast<const ConvexPolygonShape2DSW *>(p_b)->get_point_count() == 0) {
		return;
	}
	SAT_2D_SEPARATOR(CapsuleShape2DSW, ConvexPolygonShape2DSW);

	if (!separator.test_axis(p_transform_a.columns[0].normalized())) {
		return;
	}

	// Per vertex, both end circles towards it, then the edge it starts.
	for (int i = 0; i < shape_B->get_point_count(); i++) {
		Vector2 cpoint = p_transform_b.xform(shape_B->get_point(i));
		for (int j = 0; j < 2; j++) {
			Vector2 capsule_endpoint_A = _capsule_end(p_transform_a, shape_A->get_height(), j == 0 ? 0.5 : -0.5);
			if (!separator.test_point_pair(capsule_endpoint_A, cpoint)) {
				return;
			}
		}
		if (!separator.test_axis(shape_B->get_xformed_segment_normal(p_transform_b, i))) {
			return;
		}
	}

	separator.generate_contacts();
}

SAT_2D_FORMS(_collision_capsule_capsule)
SAT_2D_FORMS(_collision_capsule_convex_polygon)
