#pragma once

#include "servers/physics_2d/collision_solver_2d_sat.h"

// The separating-axis test the 2D pair tests share, and the two macros that
// open a pair test and compile its forms. Only the files of the pair tests
// include it; each holds the pair tests of one lower kind, so no file carries
// all of their forms at once (together they made the longest compile of the
// build).

// Both components of an axis below this (double precision) make it
// degenerate: a zero edge, coincident points or a zero motion. Such an axis
// is tested as (0, 1) rather than refused.
static const double SAT_2D_DEGENERATE_AXIS = 1e-5;

// The least penetration before any axis is tested: larger than any overlap a
// game meant for single precision produces. Overlaps of this size or more are
// never recorded, and such a pair counts as not colliding.
static const real_t SAT_2D_START_DEPTH = 1e15;

// How a pair test learns whether the shapes grow by their margins. The plain
// form (nothing cast, no margin: every pair of every physics step) has it
// fixed at none, so it carries no code for margins and tests every axis
// inline. Every other form (motion queries, margins) reads it when called
// and tests its axes out of line: compiled for every flag as constants, the
// other forms took the solver's compile far past any other's (a minute).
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

// The world centres of a capsule's end circles, upper (factor 0.5) first.
static _FORCE_INLINE_ Vector2 _capsule_end(const Transform2D &p_xform, real_t p_height, real_t p_factor) {
	return p_xform.get_origin() + p_xform.columns[1] * p_height * p_factor;
}

// Opens a pair test's form: its two shapes as their kinds, its separator,
// then the remembered axis and the motion axes, returning at the first that
// separates. The form's own axes follow, in their order.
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

// Compiles a pair test's eight forms in its own file, where the dispatch
// tables and the tests that name a form find them: the plain one with no
// margin at all, the others with the margin as read when called. The file
// has defined the pair test's body as m_name##_forms first.
#define SAT_2D_INSTANTIATE(m_name, m_castA, m_castB, m_margin) \
	template void m_name<m_castA, m_castB, m_margin>(const Shape2DSW *, const Transform2D &, const Shape2DSW *, const Transform2D &, _CollectorCallback2D *, const Vector2 &, const Vector2 &, real_t, real_t);
#define SAT_2D_FORMS(m_name)                                                                                                                                                                                                                                     \
	template <bool castA, bool castB, bool withMargin>                                                                                                                                                                                                           \
	void m_name(const Shape2DSW *p_a, const Transform2D &p_transform_a, const Shape2DSW *p_b, const Transform2D &p_transform_b, _CollectorCallback2D *p_collector, const Vector2 &p_motion_a, const Vector2 &p_motion_b, real_t p_margin_A, real_t p_margin_B) { \
		if constexpr (!castA && !castB && !withMargin) {                                                                                                                                                                                                         \
			m_name##_forms<castA, castB>(p_a, p_transform_a, p_b, p_transform_b, p_collector, p_motion_a, p_motion_b, p_margin_A, p_margin_B, SAT2DNoMargin());                                                                                                  \
		} else {                                                                                                                                                                                                                                                 \
			m_name##_forms<castA, castB>(p_a, p_transform_a, p_b, p_transform_b, p_collector, p_motion_a, p_motion_b, p_margin_A, p_margin_B, SAT2DMargin{ withMargin });                                                                                        \
		}                                                                                                                                                                                                                                                        \
	}                                                                                                                                                                                                                                                            \
	SAT_2D_INSTANTIATE(m_name, false, false, false)                                                                                                                                                                                                              \
	SAT_2D_INSTANTIATE(m_name, true, false, false)                                                                                                                                                                                                               \
	SAT_2D_INSTANTIATE(m_name, false, true, false)                                                                                                                                                                                                               \
	SAT_2D_INSTANTIATE(m_name, true, true, false)                                                                                                                                                                                                                \
	SAT_2D_INSTANTIATE(m_name, false, false, true)                                                                                                                                                                                                               \
	SAT_2D_INSTANTIATE(m_name, true, false, true)                                                                                                                                                                                                                \
	SAT_2D_INSTANTIATE(m_name, false, true, true)                                                                                                                                                                                                                \
	SAT_2D_INSTANTIATE(m_name, true, true, true)
