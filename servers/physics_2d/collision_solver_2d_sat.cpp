#include "servers/physics_2d/collision_solver_2d_sat.h"

#include "core/sort_array.h"
#include "servers/physics_2d/shape_2d_sw.h"

// An edge shorter than this (double precision) is taken as its first point.
static const double SAT_2D_DEGENERATE_EDGE = 1e-10;

// Edge against edge: a contact is kept only where the edges interpenetrate
// by at least this much along the normal, so edges that only touch make none.
static const double SAT_2D_EDGE_CONTACT_DEPTH = 1e-5;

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

// One table per form, all of the same layout: rows shape A, columns shape B,
// segment, circle, rectangle, capsule, convex polygon. The pair tests are
// compiled in files of their own, one per kind of shape A
// (collision_solver_2d_sat_segment.cpp and on).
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
