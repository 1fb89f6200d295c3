#pragma once

#include "core/math/transform_2d.h"

class Shape2DSW;

// The separating-axis solver of the 2D physics server: the pair tests of the
// five convex kinds (segment, circle, rectangle, capsule, convex polygon),
// each a template over three flags (castA: shape A swept by its motion;
// castB: the same for B; withMargin: both grown by their margins) and
// compiled in all eight forms, the dispatch over them, and the making of
// contacts from the shapes' support points.
//
// A pair test stops at the first axis that separates the shapes and leaves
// that axis in the caller's remembered axis, which the next call tests first,
// so a pair that stays apart costs one projection of each shape a step. When
// no axis separates them, the supports of both shapes along the axis of least
// penetration become at most two contacts. The order in which a pair tests
// its axes is behaviour: of two equal depths the earlier axis gives the
// contact normal.
//
// Everything runs on the caller's thread and stack; the tables are constant.

// Transform2D::affine_inverse, inline: the pair tests and the solver's check
// of its transforms take one or two per call. A singular basis gives
// non-finite values.
_FORCE_INLINE_ Transform2D sat_2d_affine_inverse(const Transform2D &p_xform) {
	real_t idet = 1.0f / (p_xform.columns[0].x * p_xform.columns[1].y - p_xform.columns[0].y * p_xform.columns[1].x);
	Transform2D inv;
	inv.columns[0] = Vector2(p_xform.columns[1].y * idet, p_xform.columns[0].y * -idet);
	inv.columns[1] = Vector2(p_xform.columns[1].x * -idet, p_xform.columns[0].x * idet);
	inv.columns[2] = inv.basis_xform(-p_xform.columns[2]);
	return inv;
}

// Receives each contact as a pair of world points, the first on the caller's
// shape A. The points are valid only during the call.
typedef void (*ContactCallback)(const Vector2 &p_point_A, const Vector2 &p_point_B, void *p_userdata);

// One per dispatch call, on the dispatcher's stack.
struct _CollectorCallback2D {
	// Null when the caller asks only whether the shapes overlap.
	ContactCallback result_callback = nullptr;
	void *user_data = nullptr;
	// Hand the points to the callback in reverse order: set when the caller
	// asks for it, toggled whenever the two shapes or support sets are
	// exchanged, so the callback always sees the caller's order.
	bool swapped = false;
	// The dispatcher's result.
	bool overlapping = false;
	// The axis of least penetration, from shape B towards shape A, set before
	// the contacts are made.
	Vector2 contact_normal;
	// The caller's remembered separating axis, or null: tested first, written
	// whenever an axis separates, cleared after contacts were made.
	Vector2 *separating_axis = nullptr;

	_FORCE_INLINE_ void call(const Vector2 &p_point_A, const Vector2 &p_point_B) {
		if (swapped) {
			result_callback(p_point_B, p_point_A, user_data);
		} else {
			result_callback(p_point_A, p_point_B, user_data);
		}
	}
};

// Turns one or two world supports of each shape along the collector's normal
// into contacts handed to the collector: point against point, point against
// an edge's line, or the overlap of two edges. A count outside 1 and 2
// reports and makes none.
void _generate_contacts_from_supports(const Vector2 *p_points_A, int p_point_count_A, const Vector2 *p_points_B, int p_point_count_B, _CollectorCallback2D *p_collector);

// The form every pair test takes. It reports only through the collector.
typedef void (*CollisionFunc)(const Shape2DSW *p_shape_A, const Transform2D &p_transform_A, const Shape2DSW *p_shape_B, const Transform2D &p_transform_B, _CollectorCallback2D *p_collector, const Vector2 &p_motion_A, const Vector2 &p_motion_B, real_t p_margin_A, real_t p_margin_B);

// The fifteen pair tests, shape A of the lower kind. Each is compiled in all
// eight forms of its flags, in the file of shape A's kind
// (collision_solver_2d_sat_segment.cpp and on); the dispatch tables below
// hold them.
#define SAT_2D_PAIR_TEST(m_name) \
	template <bool castA, bool castB, bool withMargin> \
	void m_name(const Shape2DSW *p_a, const Transform2D &p_transform_a, const Shape2DSW *p_b, const Transform2D &p_transform_b, _CollectorCallback2D *p_collector, const Vector2 &p_motion_a, const Vector2 &p_motion_b, real_t p_margin_A, real_t p_margin_B)

SAT_2D_PAIR_TEST(_collision_segment_segment);
SAT_2D_PAIR_TEST(_collision_segment_circle);
SAT_2D_PAIR_TEST(_collision_segment_rectangle);
SAT_2D_PAIR_TEST(_collision_segment_capsule);
SAT_2D_PAIR_TEST(_collision_segment_convex_polygon);
SAT_2D_PAIR_TEST(_collision_circle_circle);
SAT_2D_PAIR_TEST(_collision_circle_rectangle);
SAT_2D_PAIR_TEST(_collision_circle_capsule);
SAT_2D_PAIR_TEST(_collision_circle_convex_polygon);
SAT_2D_PAIR_TEST(_collision_rectangle_rectangle);
SAT_2D_PAIR_TEST(_collision_rectangle_capsule);
SAT_2D_PAIR_TEST(_collision_rectangle_convex_polygon);
SAT_2D_PAIR_TEST(_collision_capsule_capsule);
SAT_2D_PAIR_TEST(_collision_capsule_convex_polygon);
SAT_2D_PAIR_TEST(_collision_convex_polygon_convex_polygon);

#undef SAT_2D_PAIR_TEST

// The dispatch tables, one per form of the flags, indexed by the kinds of the
// ordered pair minus SHAPE_SEGMENT; the cells below the diagonal are empty.
extern const CollisionFunc collision_table[5][5];
extern const CollisionFunc collision_table_castA[5][5];
extern const CollisionFunc collision_table_castB[5][5];
extern const CollisionFunc collision_table_castA_castB[5][5];
extern const CollisionFunc collision_table_margin[5][5];
extern const CollisionFunc collision_table_castA_margin[5][5];
extern const CollisionFunc collision_table_castB_margin[5][5];
extern const CollisionFunc collision_table_castA_castB_margin[5][5];

// Whether two convex shapes overlap (within their margins, somewhere along
// their motions), handing each contact to p_result_callback as (point on
// p_shape_A, point on p_shape_B), reversed when p_swap is set. Lines and
// concave shapes are refused with a report; the collision solver sends
// neither. p_sep_axis, when given, is the pair's remembered separating axis.
bool sat_2d_calculate_penetration(const Shape2DSW *p_shape_A, const Transform2D &p_transform_A, const Vector2 &p_motion_A, const Shape2DSW *p_shape_B, const Transform2D &p_transform_B, const Vector2 &p_motion_B, ContactCallback p_result_callback, void *p_userdata, bool p_swap = false, Vector2 *p_sep_axis = nullptr, real_t p_margin_A = 0, real_t p_margin_B = 0);

// The same for a caller that already knows both kinds and that each is one
// of the five the pair tests cover (segment to convex polygon), as the
// collision solver does: no kind is asked again and nothing is checked.
// The kinds are Physics2DServer::ShapeType numbers.
bool sat_2d_penetration_of_kinds(const Shape2DSW *p_shape_A, int p_type_A, const Transform2D &p_transform_A, const Vector2 &p_motion_A, const Shape2DSW *p_shape_B, int p_type_B, const Transform2D &p_transform_B, const Vector2 &p_motion_B, ContactCallback p_result_callback, void *p_userdata, bool p_swap, Vector2 *p_sep_axis, real_t p_margin_A, real_t p_margin_B);
