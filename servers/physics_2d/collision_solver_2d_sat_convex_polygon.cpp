#include "servers/physics_2d/separator_axis_test_2d.h"

#include "servers/physics_2d/shape_2d_sw.h"

// The pair test with a convex polygon as shape A, against a convex polygon.
// It tests the remembered axis, the motion axes, then its own axes in the
// order given, and returns at the first that separates.

template <bool castA, bool castB, class Margin>
static _NO_INLINE_ void _collision_convex_polygon_convex_polygon_forms(const Shape2DSW *p_a, const Transform2D &p_transform_a, const Shape2DSW *p_b, const Transform2D &p_transform_b, _CollectorCallback2D *p_collector, const Vector2 &p_motion_a, const Vector2 &p_motion_b, real_t p_margin_A, real_t p_margin_B, Margin withMargin) {
	if (static_cast<const ConvexPolygonShape2DSW *>(p_a)->get_point_count() == 0 || static_cast<const ConvexPolygonShape2DSW *>(p_b)->get_point_count() == 0) {
		return;
	}
	SAT_2D_SEPARATOR(ConvexPolygonShape2DSW, ConvexPolygonShape2DSW);

	for (int i = 0; i < shape_A->get_point_count(); i++) {
		if (!separator.test_axis(shape_A->get_xformed_segment_normal(p_transform_a, i))) {
			return;
		}
	}
	for (int i = 0; i < shape_B->get_point_count(); i++) {
		if (!separator.test_axis(shape_B->get_xformed_segment_normal(p_transform_b, i))) {
			return;
		}
	}

	if (withMargin) {
		// Grown polygons round their vertices: every vertex pair, O(n m).
		for (int i = 0; i < shape_A->get_point_count(); i++) {
			Vector2 vertex_A = p_transform_a.xform(shape_A->get_point(i));
			for (int j = 0; j < shape_B->get_point_count(); j++) {
				if (!separator.test_point_pair(vertex_A, p_transform_b.xform(shape_B->get_point(j)))) {
					return;
				}
			}
		}
	}

	separator.generate_contacts();
}

SAT_2D_FORMS(_collision_convex_polygon_convex_polygon)
