/*
 * Tests a segment against the five convex kinds by trying directions that could hold the two
 * apart. The segment's own normal comes first, then the side normals of the other shape if it has
 * any, then directions between end points and corners or circle centres. The last group is needed
 * at once against a circle or capsule, but against straight-sided shapes only when margins round
 * the outlines. A separator carries the best axis so far from one step to the next, and contacts
 * are made only after the whole list has failed to separate the pair.
 */
#include "servers/physics_2d/separator_axis_test_2d.h"

#include "servers/physics_2d/shape_2d_sw.h"

// The pair tests with a segment as shape A, against a segment, circle,
// rectangle, capsule and convex polygon. Each tests the remembered axis, the
// motion axes, then its own axes in the order given, and returns at the first
// that separates.

template <bool castA, bool castB, class Margin>
static _NO_INLINE_ void _collision_segment_segment_forms(const Shape2DSW *p_a, const Transform2D &p_transform_a, const Shape2DSW *p_b, const Transform2D &p_transform_b, _CollectorCallback2D *p_collector, const Vector2 &p_motion_a, const Vector2 &p_motion_b, real_t p_margin_A, real_t p_margin_B, Margin withMargin) {
	SAT_2D_SEPARATOR(SegmentShape2DSW, SegmentShape2DSW);

	// A segment has no thickness, so its normal is the one side direction it offers. A's normal is
	// tried before B's, which decides the contact normal when both give the same depth.
	if (!separator.test_axis(shape_A->get_xformed_normal(p_transform_a))) {
		return;
	}
	if (!separator.test_axis(shape_B->get_xformed_normal(p_transform_b))) {
		return;
	}

	// Take A from (0, 0) to (10, 0) and B from (13, 3) to (13, 13), each grown by 2. Along y, A
	// reaches 2 and B starts at 1; along x, A reaches 12 and B starts at 11, so both normals see
	// an overlap. The nearest ends are about 4.24 apart, more than the 4 of both margins, and only
	// the axis through them shows it.
	if (withMargin) {
		// The end points pairwise: a gap between two ends is only seen along
		// the line through them.
		Vector2 ends_A[2] = { p_transform_a.xform(shape_A->get_a()), p_transform_a.xform(shape_A->get_b()) };
		Vector2 ends_B[2] = { p_transform_b.xform(shape_B->get_a()), p_transform_b.xform(shape_B->get_b()) };
		for (int i = 0; i < 2; i++) {
			for (int j = 0; j < 2; j++) {
				if (!separator.test_point_pair(ends_A[i], ends_B[j])) {
					return;
				}
			}
		}
	}

	separator.generate_contacts();
}

template <bool castA, bool castB, class Margin>
static _NO_INLINE_ void _collision_segment_circle_forms(const Shape2DSW *p_a, const Transform2D &p_transform_a, const Shape2DSW *p_b, const Transform2D &p_transform_b, _CollectorCallback2D *p_collector, const Vector2 &p_motion_a, const Vector2 &p_motion_b, real_t p_margin_A, real_t p_margin_B, Margin withMargin) {
	SAT_2D_SEPARATOR(SegmentShape2DSW, CircleShape2DSW);

	if (!separator.test_axis(shape_A->get_xformed_normal(p_transform_a))) {
		return;
	}
	// The ends towards the centre: the circle has no axis of its own.
	if (!separator.test_point_pair(p_transform_a.xform(shape_A->get_a()), p_transform_b.get_origin())) {
		return;
	}
	// Both ends are needed. For a segment from (0, 0) to (10, 0) and a circle of radius 4.5 at
	// (13, 4), the normal and the axis from the first end both overlap, while the second end is 5
	// from the centre and its axis shows the gap of 0.5.
	if (!separator.test_point_pair(p_transform_a.xform(shape_A->get_b()), p_transform_b.get_origin())) {
		return;
	}

	separator.generate_contacts();
}

template <bool castA, bool castB, class Margin>
static _NO_INLINE_ void _collision_segment_rectangle_forms(const Shape2DSW *p_a, const Transform2D &p_transform_a, const Shape2DSW *p_b, const Transform2D &p_transform_b, _CollectorCallback2D *p_collector, const Vector2 &p_motion_a, const Vector2 &p_motion_b, real_t p_margin_A, real_t p_margin_B, Margin withMargin) {
	SAT_2D_SEPARATOR(SegmentShape2DSW, RectangleShape2DSW);

	if (!separator.test_axis(shape_A->get_xformed_normal(p_transform_a))) {
		return;
	}
	if (!separator.test_axis(p_transform_b.columns[0].normalized())) {
		return;
	}
	if (!separator.test_axis(p_transform_b.columns[1].normalized())) {
		return;
	}

	// Each end gives one axis per position, to the corner in its quadrant, instead of one for each
	// of the four corners. That makes two axes at rest and two more for each moved case, eight
	// when both shapes are swept.
	if (withMargin) {
		// Grown shapes round their corners: the axes from the segment's ends
		// to the rectangle's facing corners. The rectangle's motion is taken
		// off the ends, so every corner is measured where the rectangle stands.
		Transform2D inv = sat_2d_affine_inverse(p_transform_b);
		Vector2 a = p_transform_a.xform(shape_A->get_a());
		Vector2 b = p_transform_a.xform(shape_A->get_b());

		if (!separator.test_axis(shape_B->get_circle_axis(p_transform_b, inv, a))) {
			return;
		}
		if (!separator.test_axis(shape_B->get_circle_axis(p_transform_b, inv, b))) {
			return;
		}
		if (castA) {
			if (!separator.test_axis(shape_B->get_circle_axis(p_transform_b, inv, a + p_motion_a))) {
				return;
			}
			if (!separator.test_axis(shape_B->get_circle_axis(p_transform_b, inv, b + p_motion_a))) {
				return;
			}
		}
		if (castB) {
			if (!separator.test_axis(shape_B->get_circle_axis(p_transform_b, inv, a - p_motion_b))) {
				return;
			}
			if (!separator.test_axis(shape_B->get_circle_axis(p_transform_b, inv, b - p_motion_b))) {
				return;
			}
		}
		// The ends move by the difference of the motions: with A moving by (5, 0) and B by (2, 0),
		// an end at (0, 0) is measured at (3, 0). The rectangle is shape B here, so p_motion_b is
		// the one subtracted.
		if (castA && castB) {
			if (!separator.test_axis(shape_B->get_circle_axis(p_transform_b, inv, a - p_motion_b + p_motion_a))) {
				return;
			}
			if (!separator.test_axis(shape_B->get_circle_axis(p_transform_b, inv, b - p_motion_b + p_motion_a))) {
				return;
			}
		}
	}

	separator.generate_contacts();
}

template <bool castA, bool castB, class Margin>
static _NO_INLINE_ void _collision_segment_capsule_forms(const Shape2DSW *p_a, const Transform2D &p_transform_a, const Shape2DSW *p_b, const Transform2D &p_transform_b, _CollectorCallback2D *p_collector, const Vector2 &p_motion_a, const Vector2 &p_motion_b, real_t p_margin_A, real_t p_margin_B, Margin withMargin) {
	SAT_2D_SEPARATOR(SegmentShape2DSW, CapsuleShape2DSW);

	if (!separator.test_axis(shape_A->get_xformed_normal(p_transform_a))) {
		return;
	}
	if (!separator.test_axis(p_transform_b.columns[0].normalized())) {
		return;
	}

	// The height is the distance between the centres of the end circles before scaling: a height
	// of 20 puts them at 10 and -10 times columns[1]. That column is deliberately left at its own
	// length, unlike the tested side normal, so a scaled capsule keeps its stretched ends. No
	// withMargin check is needed, as the ends are round already.
	Vector2 ends[2] = { p_transform_a.xform(shape_A->get_a()), p_transform_a.xform(shape_A->get_b()) };
	for (int i = 0; i < 2; i++) {
		if (!separator.test_point_pair(ends[i], p_transform_b.get_origin() + p_transform_b.columns[1] * (0.5 * shape_B->get_height()))) {
			return;
		}
		if (!separator.test_point_pair(ends[i], p_transform_b.get_origin() + p_transform_b.columns[1] * (-0.5 * shape_B->get_height()))) {
			return;
		}
	}

	separator.generate_contacts();
}

template <bool castA, bool castB, class Margin>
static _NO_INLINE_ void _collision_segment_convex_polygon_forms(const Shape2DSW *p_a, const Transform2D &p_transform_a, const Shape2DSW *p_b, const Transform2D &p_transform_b, _CollectorCallback2D *p_collector, const Vector2 &p_motion_a, const Vector2 &p_motion_b, real_t p_margin_A, real_t p_margin_B, Margin withMargin) {
	// A polygon without points collides with nothing.
	if (static_cast<const ConvexPolygonShape2DSW *>(p_b)->get_point_count() == 0) {
		return;
	}
	// The separator brings in shape_A and shape_B, which the lines below use, and it tries its
	// first axes here, so the count check above has to stay ahead of it.
	SAT_2D_SEPARATOR(SegmentShape2DSW, ConvexPolygonShape2DSW);

	if (!separator.test_axis(shape_A->get_xformed_normal(p_transform_a))) {
		return;
	}

	// Set only under withMargin and read only there; otherwise they stay at zero and take no part.
	Vector2 a;
	Vector2 b;
	if (withMargin) {
		a = p_transform_a.xform(shape_A->get_a());
		b = p_transform_a.xform(shape_A->get_b());
	}

	// One pass costs one axis per vertex, or three with margins: the edge normal, then the vertex
	// against each end. This interleaved order settles ties in depth, so it is part of the result.
	for (int i = 0; i < shape_B->get_point_count(); i++) {
		if (!separator.test_axis(shape_B->get_xformed_segment_normal(p_transform_b, i))) {
			return;
		}
		if (withMargin) {
			Vector2 vertex = p_transform_b.xform(shape_B->get_point(i));
			if (!separator.test_point_pair(a, vertex)) {
				return;
			}
			if (!separator.test_point_pair(b, vertex)) {
				return;
			}
		}
	}

	// Reached only when no axis separated the pair, so the separator holds an axis of least depth
	// to build the contacts along.
	separator.generate_contacts();
}

// Each line compiles one pair test in the eight forms the dispatch tables refer to; the static
// _forms templates cannot be named from other files.
SAT_2D_FORMS(_collision_segment_segment)
SAT_2D_FORMS(_collision_segment_circle)
SAT_2D_FORMS(_collision_segment_rectangle)
SAT_2D_FORMS(_collision_segment_capsule)
SAT_2D_FORMS(_collision_segment_convex_polygon)
