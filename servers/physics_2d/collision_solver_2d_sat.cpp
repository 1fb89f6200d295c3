#include "servers/physics_2d/collision_solver_2d_sat.h"

#include "core/sort_array.h"
#include "servers/physics_2d/shape_2d_sw.h"

// Both components of an axis below this (double precision) make it
// degenerate: a zero edge, coincident points or a zero motion. Such an axis
// is tested as (0, 1) rather than refused.
static const double SAT_2D_DEGENERATE_AXIS = 1e-5;

// An edge shorter than this (double precision) is taken as its first point.
static const double SAT_2D_DEGENERATE_EDGE = 1e-10;

// Edge against edge: a contact is kept only where the edges interpenetrate
// by at least this much along the normal, so edges that only touch make none.
static const double SAT_2D_EDGE_CONTACT_DEPTH = 1e-5;

// The least penetration before any axis is tested: larger than any overlap a
// game meant for single precision produces. Overlaps of this size or more are
// never recorded, and such a pair counts as not colliding.
static const real_t SAT_2D_START_DEPTH = 1e15;

// Contact generation

typedef void (*GenerateContactsFunc)(const Vector2 *, int, const Vector2 *, int, _CollectorCallback2D *);

static void _generate_contacts_point_point(const Vector2 *p_points_A, int p_point_count_A, const Vector2 *p_points_B, int p_point_count_B, _CollectorCallback2D *p_collector) {
	p_collector->call(*p_points_A, *p_points_B);
}

static void _generate_contacts_point_edge(const Vector2 *p_points_A, int p_point_count_A, const Vector2 *p_points_B, int p_point_count_B, _CollectorCallback2D *p_collector) {
	// The foot on the edge's line, not clamped to the edge (an edge of no
	// length gives its first point).
	Vector2 edge = p_points_B[1] - p_points_B[0];
	real_t length = edge.length();
	Vector2 closest_B = p_points_B[0];
	if (length >= SAT_2D_DEGENERATE_EDGE) {
		edge /= length;
		closest_B += edge * edge.dot(*p_points_A - p_points_B[0]);
	}
	p_collector->call(*p_points_A, closest_B);
}

struct _generate_contacts_Pair {
	bool from_A;
	int point_index;
	real_t tangent_distance;

	_FORCE_INLINE_ bool operator<(const _generate_contacts_Pair &p_other) const { return tangent_distance < p_other.tangent_distance; }
};

static void _generate_contacts_edge_edge(const Vector2 *p_points_A, int p_point_count_A, const Vector2 *p_points_B, int p_point_count_B, _CollectorCallback2D *p_collector) {
	// The two inner ends of the edges' overlap along the tangent, each paired
	// with its projection on the other edge's support line.
	Vector2 n = p_collector->contact_normal;
	Vector2 t = n.tangent();
	real_t dA = n.dot(p_points_A[0]);
	real_t dB = n.dot(p_points_B[0]);

	_generate_contacts_Pair dvec[4];
	dvec[0] = { true, 0, t.dot(p_points_A[0]) };
	dvec[1] = { true, 1, t.dot(p_points_A[1]) };
	dvec[2] = { false, 0, t.dot(p_points_B[0]) };
	dvec[3] = { false, 1, t.dot(p_points_B[1]) };

	// Four records: only the final insertion sort runs, so equal keys keep
	// the order above.
	SortArray<_generate_contacts_Pair> sa;
	sa.sort(dvec, 4);

	for (int i = 1; i <= 2; i++) {
		Vector2 a;
		Vector2 b;
		if (dvec[i].from_A) {
			a = p_points_A[dvec[i].point_index];
			b = a - n * (n.dot(a) - dB);
		} else {
			b = p_points_B[dvec[i].point_index];
			a = b - n * (n.dot(b) - dA);
		}
		if (n.dot(a) > n.dot(b) - SAT_2D_EDGE_CONTACT_DEPTH) {
			continue;
		}
		p_collector->call(a, b);
	}
}

static const GenerateContactsFunc generate_contacts_func_table[2][2] = {
	{ _generate_contacts_point_point, _generate_contacts_point_edge },
	{ nullptr, _generate_contacts_edge_edge },
};

void _generate_contacts_from_supports(const Vector2 *p_points_A, int p_point_count_A, const Vector2 *p_points_B, int p_point_count_B, _CollectorCallback2D *p_collector) {
	if (p_point_count_A > p_point_count_B) {
		// The set with fewer points goes first; the callback still gets the
		// caller's order and the normal still points towards the first set.
		SWAP(p_points_A, p_points_B);
		SWAP(p_point_count_A, p_point_count_B);
		p_collector->swapped = !p_collector->swapped;
		p_collector->contact_normal = -p_collector->contact_normal;
	}

	GenerateContactsFunc contacts_func = nullptr;
	if (p_point_count_A >= 1 && p_point_count_A <= 2 && p_point_count_B >= 1 && p_point_count_B <= 2) {
		contacts_func = generate_contacts_func_table[p_point_count_A - 1][p_point_count_B - 1];
	}
	FAIL_IF(!contacts_func);
	contacts_func(p_points_A, p_point_count_A, p_points_B, p_point_count_B, p_collector);
}

// How a pair test learns whether the shapes grow by their margins. The plain
// form (nothing cast, no margin: every pair of every physics step) has it
// fixed at none, so it carries no code for margins and tests every axis
// inline. Every other form (motion queries, margins) reads it when called
// and tests its axes out of line: compiled for every flag as constants, the
// other forms took this file's compile far past any other's (a minute).
struct SAT2DNoMargin {
	static constexpr bool KNOWN = true;
	constexpr operator bool() const { return false; }
};
struct SAT2DMargin {
	static constexpr bool KNOWN = false;
	bool enabled = false;
	operator bool() const { return enabled; }
};

// The separating-axis test of one pair-test call. ShapeA and ShapeB are the
// concrete kinds, so the projections are direct inline calls; the cast flags
// are constants, so a form carries no code for what it lacks.
template <class ShapeA, class ShapeB, bool castA, bool castB, class Margin>
class SeparatorAxisTest2D {
	const ShapeA *shape_A = nullptr;
	const ShapeB *shape_B = nullptr;
	const Transform2D *transform_A = nullptr;
	const Transform2D *transform_B = nullptr;
	Vector2 motion_A;
	Vector2 motion_B;
	real_t margin_A = 0;
	real_t margin_B = 0;
	Margin withMargin;
	real_t min_depth = SAT_2D_START_DEPTH;
	// From shape B towards shape A.
	Vector2 min_depth_axis;
	_CollectorCallback2D *collector = nullptr;

	// The supports of one shape along a world direction, in world space,
	// pushed out by its margin. The count stays 0 when the shape gives none.
	template <class Shape, bool cast>
	_FORCE_INLINE_ void _get_supports(const Shape *p_shape, const Transform2D &p_xform, const Vector2 &p_motion, const Vector2 &p_direction, real_t p_margin, Vector2 *r_supports, int &r_count) {
		if (cast) {
			p_shape->get_supports_transformed_cast(p_motion, p_direction, p_xform, r_supports, r_count);
		} else {
			p_shape->get_supports(p_xform.basis_xform_inv(p_direction).normalized(), r_supports, r_count);
			for (int i = 0; i < r_count; i++) {
				r_supports[i] = p_xform.xform(r_supports[i]);
			}
		}
		if (withMargin) {
			for (int i = 0; i < r_count; i++) {
				r_supports[i] += p_direction * p_margin;
			}
		}
	}

public:
	// The remembered axis first: a pair that stayed apart is usually settled
	// by it alone.
	_FORCE_INLINE_ bool test_previous_axis() {
		if (collector && collector->separating_axis && *collector->separating_axis != Vector2()) {
			return test_axis(*collector->separating_axis);
		}
		return true;
	}

	// The motions' directions and their perpendiculars, A's before B's. The
	// perpendicular rejects a shape that sweeps past the other.
	_FORCE_INLINE_ bool test_cast() {
		if (castA) {
			Vector2 na = motion_A.normalized();
			if (!test_axis(na)) {
				return false;
			}
			if (!test_axis(na.tangent())) {
				return false;
			}
		}
		if (castB) {
			Vector2 nb = motion_B.normalized();
			if (!test_axis(nb)) {
				return false;
			}
			if (!test_axis(nb.tangent())) {
				return false;
			}
		}
		return true;
	}

	// False when the axis separates the shapes (it is then remembered);
	// otherwise the least penetration is updated. Ranges that only touch do
	// not separate, and an equal depth keeps the earlier axis.
	_FORCE_INLINE_ bool test_axis(const Vector2 &p_axis) {
		if (castA || castB || !Margin::KNOWN) {
			return _test_axis_out_of_line(p_axis);
		}
		return _test_axis(p_axis);
	}

private:
	_NO_INLINE_ bool _test_axis_out_of_line(const Vector2 &p_axis) { return _test_axis(p_axis); }
	_FORCE_INLINE_ bool _test_axis(const Vector2 &p_axis) {
		Vector2 axis = p_axis;
		if (Math::abs(axis.x) < SAT_2D_DEGENERATE_AXIS && Math::abs(axis.y) < SAT_2D_DEGENERATE_AXIS) {
			axis = Vector2(0.0, 1.0);
		}

		real_t min_A, max_A, min_B, max_B;
		if (castA) {
			shape_A->project_range_cast(motion_A, axis, *transform_A, min_A, max_A);
		} else {
			shape_A->project_range(axis, *transform_A, min_A, max_A);
		}
		if (castB) {
			shape_B->project_range_cast(motion_B, axis, *transform_B, min_B, max_B);
		} else {
			shape_B->project_range(axis, *transform_B, min_B, max_B);
		}
		if (withMargin) {
			min_A -= margin_A;
			max_A += margin_A;
			min_B -= margin_B;
			max_B += margin_B;
		}

		min_B -= (max_A - min_A) * 0.5;
		max_B += (max_A - min_A) * 0.5;
		real_t dmin = min_B - (min_A + max_A) * 0.5;
		real_t dmax = max_B - (min_A + max_A) * 0.5;

		if (dmin > 0.0 || dmax < 0.0) {
			if (collector && collector->separating_axis) {
				*collector->separating_axis = axis;
			}
			return false;
		}

		// The shallower side, and whether it beats the least so far, chosen
		// by selects rather than branches: on random placements either way
		// is as likely, and a mispredicted branch costs more than the test.
		dmin = Math::abs(dmin);
		bool upper = dmax < dmin;
		real_t depth = upper ? dmax : dmin;
		Vector2 candidate = upper ? axis : -axis;
		bool better = depth < min_depth;
		min_depth = better ? depth : min_depth;
		min_depth_axis = better ? candidate : min_depth_axis;
		return true;
	}

public:
	// The axes from a point of A to a point of B, then with either or both
	// moved by their motions.
	_FORCE_INLINE_ bool test_point_pair(const Vector2 &p_point_A, const Vector2 &p_point_B) {
		if (!test_axis((p_point_A - p_point_B).normalized())) {
			return false;
		}
		if (castA && !test_axis((p_point_A + motion_A - p_point_B).normalized())) {
			return false;
		}
		if (castB && !test_axis((p_point_A - (p_point_B + motion_B)).normalized())) {
			return false;
		}
		if (castA && castB && !test_axis((p_point_A + motion_A - (p_point_B + motion_B)).normalized())) {
			return false;
		}
		return true;
	}

	// No axis separated the shapes: mark the overlap and turn the supports
	// along the least-penetration axis into contacts.
	_FORCE_INLINE_ void generate_contacts() {
		if (min_depth_axis == Vector2()) {
			return;
		}
		collector->overlapping = true;
		if (!collector->result_callback) {
			return;
		}

		Vector2 supports_A[2];
		int support_count_A = 0;
		_get_supports<ShapeA, castA>(shape_A, *transform_A, motion_A, -min_depth_axis, margin_A, supports_A, support_count_A);

		Vector2 supports_B[2];
		int support_count_B = 0;
		_get_supports<ShapeB, castB>(shape_B, *transform_B, motion_B, min_depth_axis, margin_B, supports_B, support_count_B);

		// A shape of non-finite geometry can give no support: no contacts
		// then, and nothing of the unset arrays is read.
		if (support_count_A == 0 || support_count_B == 0) {
			return;
		}

		collector->contact_normal = min_depth_axis;
		_generate_contacts_from_supports(supports_A, support_count_A, supports_B, support_count_B, collector);

		if (collector->separating_axis && *collector->separating_axis != Vector2()) {
			*collector->separating_axis = Vector2();
		}
	}

	SeparatorAxisTest2D(const ShapeA *p_shape_A, const Transform2D &p_transform_a, const ShapeB *p_shape_B, const Transform2D &p_transform_b, _CollectorCallback2D *p_collector, const Vector2 &p_motion_A, const Vector2 &p_motion_B, real_t p_margin_A, real_t p_margin_B, Margin p_with_margin) :
			shape_A(p_shape_A),
			shape_B(p_shape_B),
			transform_A(&p_transform_a),
			transform_B(&p_transform_b),
			motion_A(p_motion_A),
			motion_B(p_motion_B),
			margin_A(p_margin_A),
			margin_B(p_margin_B),
			withMargin(p_with_margin),
			collector(p_collector) {}
};

// The pair tests. Each tests the remembered axis, the motion axes, then its
// own axes in the order given, and returns at the first that separates.

// The world centres of a capsule's end circles, upper (factor 0.5) first.
static _FORCE_INLINE_ Vector2 _capsule_end(const Transform2D &p_xform, real_t p_height, real_t p_factor) {
	return p_xform.get_origin() + p_xform.columns[1] * p_height * p_factor;
}

#define SAT_2D_SEPARATOR(m_type_A, m_type_B)                                                                           \
	const m_type_A *shape_A = static_cast<const m_type_A *>(p_a);                                                     \
	const m_type_B *shape_B = static_cast<const m_type_B *>(p_b);                                                     \
	SeparatorAxisTest2D<m_type_A, m_type_B, castA, castB, Margin> separator(shape_A, p_transform_a, shape_B, p_transform_b, \
			p_collector, p_motion_a, p_motion_b, p_margin_A, p_margin_B, withMargin);                                             \
	if (!separator.test_previous_axis()) {                                                                            \
		return;                                                                                                       \
	}                                                                                                                 \
	if (!separator.test_cast()) {                                                                                     \
		return;                                                                                                       \
	}

template <bool castA, bool castB, class Margin>
static _NO_INLINE_ void _collision_segment_segment_forms(const Shape2DSW *p_a, const Transform2D &p_transform_a, const Shape2DSW *p_b, const Transform2D &p_transform_b, _CollectorCallback2D *p_collector, const Vector2 &p_motion_a, const Vector2 &p_motion_b, real_t p_margin_A, real_t p_margin_B, Margin withMargin) {
	SAT_2D_SEPARATOR(SegmentShape2DSW, SegmentShape2DSW);

	if (!separator.test_axis(shape_A->get_xformed_normal(p_transform_a))) {
		return;
	}
	if (!separator.test_axis(shape_B->get_xformed_normal(p_transform_b))) {
		return;
	}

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
	SAT_2D_SEPARATOR(SegmentShape2DSW, ConvexPolygonShape2DSW);

	if (!separator.test_axis(shape_A->get_xformed_normal(p_transform_a))) {
		return;
	}

	Vector2 a;
	Vector2 b;
	if (withMargin) {
		a = p_transform_a.xform(shape_A->get_a());
		b = p_transform_a.xform(shape_A->get_b());
	}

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

	separator.generate_contacts();
}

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

template <bool castA, bool castB, class Margin>
static _NO_INLINE_ void _collision_rectangle_rectangle_forms(const Shape2DSW *p_a, const Transform2D &p_transform_a, const Shape2DSW *p_b, const Transform2D &p_transform_b, _CollectorCallback2D *p_collector, const Vector2 &p_motion_a, const Vector2 &p_motion_b, real_t p_margin_A, real_t p_margin_B, Margin withMargin) {
	SAT_2D_SEPARATOR(RectangleShape2DSW, RectangleShape2DSW);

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
	if (!separator.test_axis(p_transform_b.columns[0].normalized())) {
		return;
	}

	// Each end circle against the rectangle corner in its quadrant; the
	// rectangle's motion is taken off the centre, so one inverse serves all.
	Transform2D boxinv = sat_2d_affine_inverse(p_transform_a);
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

	Transform2D boxinv;
	if (withMargin) {
		boxinv = sat_2d_affine_inverse(p_transform_a);
	}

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

#undef SAT_2D_SEPARATOR

// The eight forms of each pair test: the plain one with no margin at all,
// the others with the margin as read when called.
#define SAT_2D_FORMS(m_name)                                                                                                                                                                                                                                     \
	template <bool castA, bool castB, bool withMargin>                                                                                                                                                                                                           \
	void m_name(const Shape2DSW *p_a, const Transform2D &p_transform_a, const Shape2DSW *p_b, const Transform2D &p_transform_b, _CollectorCallback2D *p_collector, const Vector2 &p_motion_a, const Vector2 &p_motion_b, real_t p_margin_A, real_t p_margin_B) { \
		if constexpr (!castA && !castB && !withMargin) {                                                                                                                                                                                                         \
			m_name##_forms<castA, castB>(p_a, p_transform_a, p_b, p_transform_b, p_collector, p_motion_a, p_motion_b, p_margin_A, p_margin_B, SAT2DNoMargin());                                                                                                  \
		} else {                                                                                                                                                                                                                                                 \
			m_name##_forms<castA, castB>(p_a, p_transform_a, p_b, p_transform_b, p_collector, p_motion_a, p_motion_b, p_margin_A, p_margin_B, SAT2DMargin{ withMargin });                                                                                        \
		}                                                                                                                                                                                                                                                        \
	}

SAT_2D_FORMS(_collision_segment_segment)
SAT_2D_FORMS(_collision_segment_circle)
SAT_2D_FORMS(_collision_segment_rectangle)
SAT_2D_FORMS(_collision_segment_capsule)
SAT_2D_FORMS(_collision_segment_convex_polygon)
SAT_2D_FORMS(_collision_circle_circle)
SAT_2D_FORMS(_collision_circle_rectangle)
SAT_2D_FORMS(_collision_circle_capsule)
SAT_2D_FORMS(_collision_circle_convex_polygon)
SAT_2D_FORMS(_collision_rectangle_rectangle)
SAT_2D_FORMS(_collision_rectangle_capsule)
SAT_2D_FORMS(_collision_rectangle_convex_polygon)
SAT_2D_FORMS(_collision_capsule_capsule)
SAT_2D_FORMS(_collision_capsule_convex_polygon)
SAT_2D_FORMS(_collision_convex_polygon_convex_polygon)

#undef SAT_2D_FORMS

// Every form of every pair test is compiled here, so the tables and the tests
// that name one directly find it.
#define SAT_2D_INSTANTIATE(m_name, m_castA, m_castB, m_margin) \
	template void m_name<m_castA, m_castB, m_margin>(const Shape2DSW *, const Transform2D &, const Shape2DSW *, const Transform2D &, _CollectorCallback2D *, const Vector2 &, const Vector2 &, real_t, real_t);
#define SAT_2D_INSTANTIATE_ALL(m_name)                \
	SAT_2D_INSTANTIATE(m_name, false, false, false) \
	SAT_2D_INSTANTIATE(m_name, true, false, false)  \
	SAT_2D_INSTANTIATE(m_name, false, true, false)  \
	SAT_2D_INSTANTIATE(m_name, true, true, false)   \
	SAT_2D_INSTANTIATE(m_name, false, false, true)  \
	SAT_2D_INSTANTIATE(m_name, true, false, true)   \
	SAT_2D_INSTANTIATE(m_name, false, true, true)   \
	SAT_2D_INSTANTIATE(m_name, true, true, true)

SAT_2D_INSTANTIATE_ALL(_collision_segment_segment)
SAT_2D_INSTANTIATE_ALL(_collision_segment_circle)
SAT_2D_INSTANTIATE_ALL(_collision_segment_rectangle)
SAT_2D_INSTANTIATE_ALL(_collision_segment_capsule)
SAT_2D_INSTANTIATE_ALL(_collision_segment_convex_polygon)
SAT_2D_INSTANTIATE_ALL(_collision_circle_circle)
SAT_2D_INSTANTIATE_ALL(_collision_circle_rectangle)
SAT_2D_INSTANTIATE_ALL(_collision_circle_capsule)
SAT_2D_INSTANTIATE_ALL(_collision_circle_convex_polygon)
SAT_2D_INSTANTIATE_ALL(_collision_rectangle_rectangle)
SAT_2D_INSTANTIATE_ALL(_collision_rectangle_capsule)
SAT_2D_INSTANTIATE_ALL(_collision_rectangle_convex_polygon)
SAT_2D_INSTANTIATE_ALL(_collision_capsule_capsule)
SAT_2D_INSTANTIATE_ALL(_collision_capsule_convex_polygon)
SAT_2D_INSTANTIATE_ALL(_collision_convex_polygon_convex_polygon)

#undef SAT_2D_INSTANTIATE_ALL
#undef SAT_2D_INSTANTIATE

// One table per form, all of the same layout: rows shape A, columns shape B,
// segment, circle, rectangle, capsule, convex polygon.
#define SAT_2D_TABLE(m_castA, m_castB, m_margin)                                                                                                                                                                                                                                                                               \
	{                                                                                                                                                                                                                                                                                                                              \
		{ _collision_segment_segment<m_castA, m_castB, m_margin>, _collision_segment_circle<m_castA, m_castB, m_margin>, _collision_segment_rectangle<m_castA, m_castB, m_margin>, _collision_segment_capsule<m_castA, m_castB, m_margin>, _collision_segment_convex_polygon<m_castA, m_castB, m_margin> }, \
				{ nullptr, _collision_circle_circle<m_castA, m_castB, m_margin>, _collision_circle_rectangle<m_castA, m_castB, m_margin>, _collision_circle_capsule<m_castA, m_castB, m_margin>, _collision_circle_convex_polygon<m_castA, m_castB, m_margin> },                                                      \
				{ nullptr, nullptr, _collision_rectangle_rectangle<m_castA, m_castB, m_margin>, _collision_rectangle_capsule<m_castA, m_castB, m_margin>, _collision_rectangle_convex_polygon<m_castA, m_castB, m_margin> },                                                                                          \
				{ nullptr, nullptr, nullptr, _collision_capsule_capsule<m_castA, m_castB, m_margin>, _collision_capsule_convex_polygon<m_castA, m_castB, m_margin> },                                                                                                                                              \
				{ nullptr, nullptr, nullptr, nullptr, _collision_convex_polygon_convex_polygon<m_castA, m_castB, m_margin> },                                                                                                                                                                                      \
	}

const CollisionFunc collision_table[5][5] = SAT_2D_TABLE(false, false, false);
const CollisionFunc collision_table_castA[5][5] = SAT_2D_TABLE(true, false, false);
const CollisionFunc collision_table_castB[5][5] = SAT_2D_TABLE(false, true, false);
const CollisionFunc collision_table_castA_castB[5][5] = SAT_2D_TABLE(true, true, false);
const CollisionFunc collision_table_margin[5][5] = SAT_2D_TABLE(false, false, true);
const CollisionFunc collision_table_castA_margin[5][5] = SAT_2D_TABLE(true, false, true);
const CollisionFunc collision_table_castB_margin[5][5] = SAT_2D_TABLE(false, true, true);
const CollisionFunc collision_table_castA_castB_margin[5][5] = SAT_2D_TABLE(true, true, true);

#undef SAT_2D_TABLE

bool sat_2d_calculate_penetration(const Shape2DSW *p_shape_A, const Transform2D &p_transform_A, const Vector2 &p_motion_A, const Shape2DSW *p_shape_B, const Transform2D &p_transform_B, const Vector2 &p_motion_B, ContactCallback p_result_callback, void *p_userdata, bool p_swap, Vector2 *p_sep_axis, real_t p_margin_A, real_t p_margin_B) {
	Physics2DServer::ShapeType type_A = p_shape_A->get_type();
	FAIL_IF_V(type_A == Physics2DServer::SHAPE_LINE, false);
	FAIL_IF_V(p_shape_A->is_concave(), false);

	Physics2DServer::ShapeType type_B = p_shape_B->get_type();
	FAIL_IF_V(type_B == Physics2DServer::SHAPE_LINE, false);
	FAIL_IF_V(p_shape_B->is_concave(), false);

	// The tables cover the five convex kinds; rays and custom shapes have
	// solvers of their own or none. Checked in the tables' order.
	const Physics2DServer::ShapeType given_A = type_A;
	const Physics2DServer::ShapeType given_B = type_B;
	if (type_A > type_B) {
		SWAP(type_A, type_B);
	}
	FAIL_IF_V(type_A < Physics2DServer::SHAPE_SEGMENT || type_B > Physics2DServer::SHAPE_CONVEX_POLYGON, false);

	return sat_2d_penetration_of_kinds(p_shape_A, given_A, p_transform_A, p_motion_A, p_shape_B, given_B, p_transform_B, p_motion_B, p_result_callback, p_userdata, p_swap, p_sep_axis, p_margin_A, p_margin_B);
}

bool sat_2d_penetration_of_kinds(const Shape2DSW *p_shape_A, int p_type_A, const Transform2D &p_transform_A, const Vector2 &p_motion_A, const Shape2DSW *p_shape_B, int p_type_B, const Transform2D &p_transform_B, const Vector2 &p_motion_B, ContactCallback p_result_callback, void *p_userdata, bool p_swap, Vector2 *p_sep_axis, real_t p_margin_A, real_t p_margin_B) {
	_CollectorCallback2D callback;
	callback.result_callback = p_result_callback;
	callback.swapped = p_swap;
	callback.user_data = p_userdata;
	callback.overlapping = false;
	callback.separating_axis = p_sep_axis;

	const Shape2DSW *A = p_shape_A;
	const Shape2DSW *B = p_shape_B;
	int type_A = p_type_A;
	int type_B = p_type_B;
	const Transform2D *transform_A = &p_transform_A;
	const Transform2D *transform_B = &p_transform_B;
	const Vector2 *motion_A = &p_motion_A;
	const Vector2 *motion_B = &p_motion_B;
	real_t margin_A = p_margin_A;
	real_t margin_B = p_margin_B;

	if (type_A > type_B) {
		SWAP(A, B);
		SWAP(transform_A, transform_B);
		SWAP(type_A, type_B);
		SWAP(motion_A, motion_B);
		SWAP(margin_A, margin_B);
		callback.swapped = !callback.swapped;
	}

	const CollisionFunc(*table)[5];
	bool cast_A = *motion_A != Vector2();
	bool cast_B = *motion_B != Vector2();
	if (margin_A != 0 || margin_B != 0) {
		if (cast_A) {
			table = cast_B ? collision_table_castA_castB_margin : collision_table_castA_margin;
		} else {
			table = cast_B ? collision_table_castB_margin : collision_table_margin;
		}
	} else {
		if (cast_A) {
			table = cast_B ? collision_table_castA_castB : collision_table_castA;
		} else {
			table = cast_B ? collision_table_castB : collision_table;
		}
	}

	CollisionFunc collision_func = table[type_A - Physics2DServer::SHAPE_SEGMENT][type_B - Physics2DServer::SHAPE_SEGMENT];
	FAIL_IF_V(!collision_func, false);

	collision_func(A, *transform_A, B, *transform_B, &callback, *motion_A, *motion_B, margin_A, margin_B);

	return callback.overlapping;
}
