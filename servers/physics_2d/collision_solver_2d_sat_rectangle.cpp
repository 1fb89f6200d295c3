/*
 * Looks for a direction that keeps a box apart from another convex shape, and asks for contacts
 * when no tried direction does. Face normals are tried in every test; directions towards a corner
 * join them where an outline is round, as at a capsule's ends or on shapes grown by a margin.
 * Sweeping a shape adds the corner directions seen at the end of its motion. Results leave through
 * the collector alone, so an early return means that no contacts are made.
 */
#include "servers/physics_2d/separator_axis_test_2d.h"

#include "servers/physics_2d/shape_2d_sw.h"

// The pair tests with a rectangle as shape A, against a rectangle, capsule and
// convex polygon. Each tests the remembered axis, the motion axes, then its
// own axes in the order given, and returns at the first that separates.

template <bool castA, bool castB, class Margin>
static _NO_INLINE_ void _collision_rectangle_rectangle_forms(const Shape2DSW *p_a, const Transform2D &p_transform_a, const Shape2DSW *p_b, const Transform2D &p_transform_b, _CollectorCallback2D *p_collector, const Vector2 &p_motion_a, const Vector2 &p_motion_b, real_t p_margin_A, real_t p_margin_B, Margin withMargin) {
	SAT_2D_SEPARATOR(RectangleShape2DSW, RectangleShape2DSW);

	// A's sides go before B's, and for aligned boxes B repeats A's directions, so A's normal wins
	// the tie. The columns are normalized because a scaled transform has longer ones: along an
	// axis of length 2 a depth would count double and lose the comparison it should win.
	if (!separator.test_axis(p_transform_a.columns[0].normalized())) {
		return;
	}
	if (!separator.test_axis(p_transform_a.columns[1].normalized())) {
		return;
	}
	if (!separator.test_axis(p_transform_b.columns[0].normalized())) {
		return;
	}
	if (!separator.test_axis(p_transform_b.columns[1].normalized())) {
		return;
	}

	if (withMargin) {
		// Grown boxes round their corners: the axis between the facing
		// corners, where the boxes stand and at the ends of their motions.
		Transform2D invA = sat_2d_affine_inverse(p_transform_a);
		Transform2D invB = sat_2d_affine_inverse(p_transform_b);

		if (!separator.test_axis(shape_A->get_box_axis(p_transform_a, invA, shape_B, p_transform_b, invB))) {
			return;
		}

		if (castA || castB) {
			// The moved copies differ from the resting transforms only in their origin, yet they
			// need inverses of their own, since an inverse carries the origin too: an unrotated
			// box at (100, 0) moving by (10, 0) has the inverse origin (-110, 0), not (-100, 0).
			Transform2D aofs = p_transform_a;
			aofs.columns[2] += p_motion_a;
			Transform2D bofs = p_transform_b;
			bofs.columns[2] += p_motion_b;

			Transform2D aofsinv = sat_2d_affine_inverse(aofs);
			Transform2D bofsinv = sat_2d_affine_inverse(bofs);

			if (castA) {
				if (!separator.test_axis(shape_A->get_box_axis(aofs, aofsinv, shape_B, p_transform_b, invB))) {
					return;
				}
			}
			if (castB) {
				if (!separator.test_axis(shape_A->get_box_axis(p_transform_a, invA, shape_B, bofs, bofsinv))) {
					return;
				}
			}
			// Both motions together are a case of their own: with motions (10, 0) and (0, 5) the
			// offset from A to B changes by (-10, 5), which neither single move produces.
			if (castA && castB) {
				if (!separator.test_axis(shape_A->get_box_axis(aofs, aofsinv, shape_B, bofs, bofsinv))) {
					return;
				}
			}
		}
	}

	separator.generate_contacts();
}

template <bool castA, bool castB, class Margin>
static _NO_INLINE_ void _collision_rectangle_capsule_forms(const Shape2DSW *p_a, const Transform2D &p_transform_a, const Shape2DSW *p_b, const Transform2D &p_transform_b, _CollectorCallback2D *p_collector, const Vector2 &p_motion_a, const Vector2 &p_motion_b, real_t p_margin_A, real_t p_margin_B, Margin withMargin) {
	SAT_2D_SEPARATOR(RectangleShape2DSW, CapsuleShape2DSW);

	if (!separator.test_axis(p_transform_a.columns[0].normalized())) {
		return;
	}
	if (!separator.test_axis(p_transform_a.columns[1].normalized())) {
		return;
	}
	// The capsule has one side direction, its local x; its round ends are left to the loop below.
	if (!separator.test_axis(p_transform_b.columns[0].normalized())) {
		return;
	}

	// Each end circle against the rectangle corner in its quadrant; the
	// rectangle's motion is taken off the centre, so one inverse serves all.
	Transform2D boxinv = sat_2d_affine_inverse(p_transform_a);
	// These axes do not wait for withMargin, because a capsule's ends are round even when nothing
	// is grown. For a box moving by (10, 0) and an end at (30, 0), the end is measured at (20, 0)
	// from the resting box, the same relative place as after the move.
	for (int i = 0; i < 2; i++) {
		Vector2 capsule_endpoint = _capsule_end(p_transform_b, shape_B->get_height(), i == 0 ? 0.5 : -0.5);

		if (!separator.test_axis(shape_A->get_circle_axis(p_transform_a, boxinv, capsule_endpoint))) {
			return;
		}
		if (castA) {
			if (!separator.test_axis(shape_A->get_circle_axis(p_transform_a, boxinv, capsule_endpoint - p_motion_a))) {
				return;
			}
		}
		if (castB) {
			if (!separator.test_axis(shape_A->get_circle_axis(p_transform_a, boxinv, capsule_endpoint + p_motion_b))) {
				return;
			}
		}
		if (castA && castB) {
			if (!separator.test_axis(shape_A->get_circle_axis(p_transform_a, boxinv, capsule_endpoint - p_motion_a + p_motion_b))) {
				return;
			}
		}
	}

	separator.generate_contacts();
}

template <bool castA, bool castB, class Margin>
static _NO_INLINE_ void _collision_rectangle_convex_polygon_forms(const Shape2DSW *p_a, const Transform2D &p_transform_a, const Shape2DSW *p_b, const Transform2D &p_transform_b, _CollectorCallback2D *p_collector, const Vector2 &p_motion_a, const Vector2 &p_motion_b, real_t p_margin_A, real_t p_margin_B, Margin withMargin) {
	// This comes before the separator is set up, because its first axes would already need a point
	// of the polygon to project.
	if (static_cast<const ConvexPolygonShape2DSW *>(p_b)->get_point_count() == 0) {
		return;
	}
	SAT_2D_SEPARATOR(RectangleShape2DSW, ConvexPolygonShape2DSW);

	if (!separator.test_axis(p_transform_a.columns[0].normalized())) {
		return;
	}
	if (!separator.test_axis(p_transform_a.columns[1].normalized())) {
		return;
	}

	// Filled and read only under withMargin. Without margins both outlines have straight sides,
	// and the side normals alone settle whether they are apart.
	Transform2D boxinv;
	if (withMargin) {
		boxinv = sat_2d_affine_inverse(p_transform_a);
	}

	// Edge and corner axes alternate vertex by vertex. Splitting them into two loops would test
	// the same axes but could pick another contact normal when depths tie.
	for (int i = 0; i < shape_B->get_point_count(); i++) {
		if (!separator.test_axis(shape_B->get_xformed_segment_normal(p_transform_b, i))) {
			return;
		}
		if (withMargin) {
			// The vertex against the rectangle's corner in its quadrant.
			Vector2 vertex = p_transform_b.xform(shape_B->get_point(i));
			if (!separator.test_axis(shape_A->get_circle_axis(p_transform_a, boxinv, vertex))) {
				return;
			}
			if (castA) {
				if (!separator.test_axis(shape_A->get_circle_axis(p_transform_a, boxinv, vertex - p_motion_a))) {
					return;
				}
			}
			if (castB) {
				if (!separator.test_axis(shape_A->get_circle_axis(p_transform_a, boxinv, vertex + p_motion_b))) {
					return;
				}
			}
			if (castA && castB) {
				if (!separator.test_axis(shape_A->get_circle_axis(p_transform_a, boxinv, vertex + p_motion_b - p_motion_a))) {
					return;
				}
			}
		}
	}

	separator.generate_contacts();
}

// The _forms templates are static to this file, so the dispatch tables can reach a pair test only
// through the forms compiled here. A new pair test needs its own line.
SAT_2D_FORMS(_collision_rectangle_rectangle)
SAT_2D_FORMS(_collision_rectangle_capsule)
SAT_2D_FORMS(_collision_rectangle_convex_polygon)
