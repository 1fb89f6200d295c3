/*
 * Compares the 2D pair tests, their dispatch tables and the contact generator with literal
 * expected results. Most cases go through one helper that makes a single dispatcher call and keeps
 * the answer, the contact pairs and the axis left behind; the contact generation tests skip the
 * dispatcher and feed support points straight to the generator. Each test builds its own shapes,
 * and no state passes from one test to another. Several literals depend on the order in which axes
 * are tested and on which way an axis points, so a solver change that keeps every yes or no answer
 * can still fail here.
 */
#include "servers/physics_2d/collision_solver_2d_sat.h"

#include "servers/physics_2d/physics_2d_test_util.h"
#include "servers/physics_2d/shape_2d_sw.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace tandu_test;

namespace {

// In each pair the first point belongs to the shape the caller passed as A and the second to B,
// unless the caller asked for a swap. The order of the pairs counts too, since they are compared
// index by index.
typedef std::vector<std::pair<Vector2, Vector2>> SatContacts;

// Size of each component of a unit vector at 45 degrees, about 0.7071. The expected corner axes
// are built from it.
const real_t SAT_HALF_SQRT2 = std::sqrt(0.5);

// One dispatch call and everything it left.
struct SatResult {
	bool overlap = false;
	SatContacts contacts;
	// Goes in as the remembered axis and comes back as the solver left it: the separating axis
	// when the shapes are apart, zero once contacts were made, and the value passed in when an
	// overlap was found without a callback.
	Vector2 axis;
};

// The margins come before the remembered axis here, while the solver takes the axis first and the
// margins last. Both orders are positional, so an argument added in the wrong place can still
// compile. The swap flag is fixed at false; a test that needs it calls the solver directly.
SatResult sat_run(const Shape2DSW *p_A, const Transform2D &p_xform_A, const Shape2DSW *p_B, const Transform2D &p_xform_B, Vector2 p_motion_A = Vector2(), Vector2 p_motion_B = Vector2(), real_t p_margin_A = 0, real_t p_margin_B = 0, Vector2 p_axis = Vector2(), bool p_callback = true) {
	ContactRecorder recorder;
	SatResult result;
	result.axis = p_axis;
	// The axis pointer refers to the result itself, so the caller's value is read from it and the
	// solver's answer written back to it. With a null callback the recorder is still passed but
	// stays empty.
	result.overlap = sat_2d_calculate_penetration(p_A, p_xform_A, p_motion_A, p_B, p_xform_B, p_motion_B, p_callback ? ContactRecorder::callback : nullptr, &recorder, false, &result.axis, p_margin_A, p_margin_B);
	result.contacts = recorder.contacts;
	return result;
}

// The default tolerance suits literals rounded to four decimals, such as 0.7929. Both components
// are checked without stopping, so one failure shows the whole vector twice over if both are off.
void sat_expect_vec(const Vector2 &p_actual, const Vector2 &p_expected, real_t p_eps = 1e-4) {
	EXPECT_NEAR(p_actual.x, p_expected.x, p_eps) << "expected (" << p_expected.x << ", " << p_expected.y << "), got (" << p_actual.x << ", " << p_actual.y << ")";
	EXPECT_NEAR(p_actual.y, p_expected.y, p_eps) << "expected (" << p_expected.x << ", " << p_expected.y << "), got (" << p_actual.x << ", " << p_actual.y << ")";
}

void sat_expect_contacts(const SatContacts &p_actual, const SatContacts &p_expected, real_t p_eps = 1e-4) {
	// The loop below indexes both lists by one counter, so unequal sizes must stop here. The
	// assertion returns from this helper alone; the calling test goes on to its next row.
	ASSERT_EQ(p_actual.size(), p_expected.size());
	for (size_t i = 0; i < p_actual.size(); i++) {
		SCOPED_TRACE("contact " + std::to_string(i));
		sat_expect_vec(p_actual[i].first, p_expected[i].first, p_eps);
		sat_expect_vec(p_actual[i].second, p_expected[i].second, p_eps);
	}
}

// Fills in the collector by hand, so the generator can be tested with a chosen normal and no
// search for the best axis. The number of points on each side picks the kind of contact: one is a
// point and two are an edge.
SatContacts sat_generate(std::vector<Vector2> p_A, std::vector<Vector2> p_B, Vector2 p_normal, bool p_swapped = false) {
	ContactRecorder recorder;
	_CollectorCallback2D collector;
	collector.result_callback = ContactRecorder::callback;
	collector.user_data = &recorder;
	collector.contact_normal = p_normal;
	collector.swapped = p_swapped;
	_generate_contacts_from_supports(p_A.data(), int(p_A.size()), p_B.data(), int(p_B.size()), &collector);
	return recorder.contacts;
}

} // namespace

// For two edges the four end points are sorted along the tangent and the middle two become
// contacts, each carried onto both edges' lines. A from x 0 to 4 against B from 2 to 6 gives
// contacts at 4 and 2. With A from 0 to 1 and B from 2 to 3 the middle two are 1 and 2, although
// each lies beyond one of the edges. Depth is filtered for two edges: 0.5 is kept, while 0 and
// 0.000005 give nothing.
TEST(SatContactGeneration, PointsEdgesAndOverlaps) {
	struct Row {
		const char *name;
		std::vector<Vector2> A, B;
		Vector2 normal;
		SatContacts contacts;
	} rows[] = {
		{ "point against point", { Vector2(1, 0) }, { Vector2(0.5, 0) }, Vector2(-1, 0), { { Vector2(1, 0), Vector2(0.5, 0) } } },
		{ "point against an edge, foot outside it", { Vector2(5, 1) }, { Vector2(0, 0), Vector2(1, 0) }, Vector2(0, 1), { { Vector2(5, 1), Vector2(5, 0) } } },
		{ "point against an edge of no length", { Vector2(5, 1) }, { Vector2(2, 2), Vector2(2, 2) }, Vector2(0, 1), { { Vector2(5, 1), Vector2(2, 2) } } },
		{ "edge against a point: exchanged, caller's order kept", { Vector2(0, 0), Vector2(1, 0) }, { Vector2(5, 1) }, Vector2(0, -1), { { Vector2(5, 0), Vector2(5, 1) } } },
		{ "edges overlapping in part: the inner ends", { Vector2(0, 1), Vector2(4, 1) }, { Vector2(2, 0.5), Vector2(6, 0.5) }, Vector2(0, -1), { { Vector2(4, 1), Vector2(4, 0.5) }, { Vector2(2, 1), Vector2(2, 0.5) } } },
		{ "edges apart along the tangent: the facing ends", { Vector2(0, 1), Vector2(1, 1) }, { Vector2(2, 0.5), Vector2(3, 0.5) }, Vector2(0, -1), { { Vector2(2, 1), Vector2(2, 0.5) }, { Vector2(1, 1), Vector2(1, 0.5) } } },
		{ "edges that only touch: none", { Vector2(0, 1), Vector2(4, 1) }, { Vector2(1, 1), Vector2(3, 1) }, Vector2(0, -1), {} },
		{ "edges shallower than the filter: none", { Vector2(0, 1), Vector2(4, 1) }, { Vector2(1, 0.999995), Vector2(3, 0.999995) }, Vector2(0, -1), {} },
		{ "equal tangent distances keep A's points first", { Vector2(0, 1), Vector2(2, 1) }, { Vector2(0, 0.5), Vector2(2, 0.5) }, Vector2(0, -1), { { Vector2(2, 1), Vector2(2, 0.5) }, { Vector2(0, 1), Vector2(0, 0.5) } } },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		sat_expect_contacts(sat_generate(row.A, row.B, row.normal), row.contacts);
	}
	// The caller's request to swap reverses every pair.
	sat_expect_contacts(sat_generate({ Vector2(1, 0) }, { Vector2(0.5, 0) }, Vector2(-1, 0), true), { { Vector2(0.5, 0), Vector2(1, 0) } });
}

// An empty side and a side of three points have no generator, so the call must report an error
// instead of reading a table entry that does not exist. The expected text quotes the failed
// condition, so renaming contacts_func in the solver means changing it here too.
TEST(SatContactGeneration, CountsWithoutAGeneratorReport) {
	EXPECT_REPORT(sat_generate({}, { Vector2() }, Vector2(1, 0)), "Condition ' !contacts_func ' is true.");
	EXPECT_REPORT(sat_generate({ Vector2(), Vector2(), Vector2() }, { Vector2(), Vector2(), Vector2() }, Vector2(1, 0)), "Condition ' !contacts_func ' is true.");
}

// Which function each cell of each table holds: the pair test of the row's
// and column's kinds in the table's form, nothing below the diagonal.
TEST(SatDispatch, TablesHoldThePairTestOfTheirForm) {
// Expands to a whole table of five rows, not one row. Rows and columns run segment, circle,
// rectangle, capsule, convex polygon, and the three flags are cast A, cast B and margin. The cells
// below the diagonal can be null because the dispatcher puts the lower kind first before it looks
// a function up.
#define SAT_TEST_ROW(m_cA, m_cB, m_m)                                                                                                                                                                                   \
	{                                                                                                                                                                                                                   \
		{ _collision_segment_segment<m_cA, m_cB, m_m>, _collision_segment_circle<m_cA, m_cB, m_m>, _collision_segment_rectangle<m_cA, m_cB, m_m>, _collision_segment_capsule<m_cA, m_cB, m_m>, _collision_segment_convex_polygon<m_cA, m_cB, m_m> }, \
				{ nullptr, _collision_circle_circle<m_cA, m_cB, m_m>, _collision_circle_rectangle<m_cA, m_cB, m_m>, _collision_circle_capsule<m_cA, m_cB, m_m>, _collision_circle_convex_polygon<m_cA, m_cB, m_m> },        \
				{ nullptr, nullptr, _collision_rectangle_rectangle<m_cA, m_cB, m_m>, _collision_rectangle_capsule<m_cA, m_cB, m_m>, _collision_rectangle_convex_polygon<m_cA, m_cB, m_m> },                            \
				{ nullptr, nullptr, nullptr, _collision_capsule_capsule<m_cA, m_cB, m_m>, _collision_capsule_convex_polygon<m_cA, m_cB, m_m> },                                                                          \
				{ nullptr, nullptr, nullptr, nullptr, _collision_convex_polygon_convex_polygon<m_cA, m_cB, m_m> },                                                                                                   \
	}
	struct Row {
		const char *name;
		// A pointer to rows of five, which lets each of the solver's own tables be indexed in
		// place as table[a][b] without a copy.
		const CollisionFunc (*table)[5];
		CollisionFunc expected[5][5];
	} rows[] = {
		{ "collision_table", collision_table, SAT_TEST_ROW(false, false, false) },
		{ "collision_table_castA", collision_table_castA, SAT_TEST_ROW(true, false, false) },
		{ "collision_table_castB", collision_table_castB, SAT_TEST_ROW(false, true, false) },
		{ "collision_table_castA_castB", collision_table_castA_castB, SAT_TEST_ROW(true, true, false) },
		{ "collision_table_margin", collision_table_margin, SAT_TEST_ROW(false, false, true) },
		{ "collision_table_castA_margin", collision_table_castA_margin, SAT_TEST_ROW(true, false, true) },
		{ "collision_table_castB_margin", collision_table_castB_margin, SAT_TEST_ROW(false, true, true) },
		{ "collision_table_castA_castB_margin", collision_table_castA_castB_margin, SAT_TEST_ROW(true, true, true) },
	};
#undef SAT_TEST_ROW
	for (const Row &row : rows) {
		for (int a = 0; a < 5; a++) {
			for (int b = 0; b < 5; b++) {
				// Compares function addresses, not behaviour, so a cell holding the right pair in
				// the wrong form is caught even where both forms would give the same answer.
				EXPECT_EQ(row.table[a][b], row.expected[a][b]) << row.name << " [" << a << "][" << b << "]";
			}
		}
	}
}

// A refused pair must leave everything as it was: no contacts, and the caller's axis untouched.
// The ray rows give the same report on either side because the pair is already ordered when that
// check runs, and a ray sorts below a segment.
TEST(SatDispatch, RefusesLinesAndConcaveShapesOnEitherSide) {
	LineShape2DSW line;
	ConcavePolygonShape2DSW concave;
	RayShape2DSW ray;
	auto circle = physics_circle(1);
	// An arbitrary value that differs from zero, so clearing the axis would show as well as
	// overwriting it. The rows share it, so it must survive all six calls.
	Vector2 axis(3, 3);
	struct Row {
		const Shape2DSW *A, *B;
		std::string report;
	} rows[] = {
		{ &line, circle.get(), "Condition ' type_A == Physics2DServer::SHAPE_LINE ' is true. returned: false" },
		{ circle.get(), &line, "Condition ' type_B == Physics2DServer::SHAPE_LINE ' is true. returned: false" },
		{ &concave, circle.get(), "Condition ' p_shape_A->is_concave() ' is true. returned: false" },
		{ circle.get(), &concave, "Condition ' p_shape_B->is_concave() ' is true. returned: false" },
		// Rays have a solver of their own; the tables have no row for them.
		{ &ray, circle.get(), "Condition ' type_A < Physics2DServer::SHAPE_SEGMENT || type_B > Physics2DServer::SHAPE_CONVEX_POLYGON ' is true. returned: false" },
		{ circle.get(), &ray, "Condition ' type_A < Physics2DServer::SHAPE_SEGMENT || type_B > Physics2DServer::SHAPE_CONVEX_POLYGON ' is true. returned: false" },
	};
	for (const Row &row : rows) {
		ContactRecorder recorder;
		// Starts as true so that the false expected below can only have come from the call.
		bool result = true;
		EXPECT_REPORT(result = sat_2d_calculate_penetration(row.A, Transform2D(), Vector2(), row.B, Transform2D(), Vector2(), ContactRecorder::callback, &recorder, false, &axis), row.report);
		EXPECT_FALSE(result);
		EXPECT_TRUE(recorder.contacts.empty());
		EXPECT_EQ(axis, Vector2(3, 3));
	}
}

TEST(SatDispatch, OrdersThePairAndKeepsTheCallersOrderOfPoints) {
	auto circle = physics_circle(1);
	auto segment = physics_segment(Vector2(-5, 0), Vector2(5, 0));
	// Circle first: the segment-circle test runs with the pair reversed, yet
	// the circle's point comes first.
	SatResult r = sat_run(circle.get(), physics_at(0, 0.5), segment.get(), Transform2D());
	ASSERT_TRUE(r.overlap);
	// The circle of radius 1 centred at y 0.5 reaches down to y -0.5, and its foot on the segment
	// is the origin, so the depth is 0.5.
	sat_expect_contacts(r.contacts, { { Vector2(0, -0.5), Vector2(0, 0) } });
	SatResult s = sat_run(segment.get(), Transform2D(), circle.get(), physics_at(0, 0.5));
	sat_expect_contacts(s.contacts, { { Vector2(0, 0), Vector2(0, -0.5) } });
	// And the caller's own swap request reverses them again.
	ContactRecorder recorder;
	// The true at the end is the swap request. It combines with the dispatcher's own reordering of
	// circle and segment: the two must cancel or add up correctly, and here the segment's point
	// ends up first.
	sat_2d_calculate_penetration(circle.get(), physics_at(0, 0.5), Vector2(), segment.get(), Transform2D(), Vector2(), ContactRecorder::callback, &recorder, true);
	sat_expect_contacts(recorder.contacts, { { Vector2(0, 0), Vector2(0, -0.5) } });
}

TEST(SatDispatch, FormFollowsMotionsAndMargins) {
	auto a = physics_circle(1);
	auto b = physics_circle(1);
	// Apart by 1: a margin on one side only, or a motion of one shape only,
	// picks the form that closes the gap.
	EXPECT_FALSE(sat_run(a.get(), Transform2D(), b.get(), physics_at(3, 0)).overlap);
	// The centres are 3 apart and the radii add up to 2. A margin of 1.5 on one side raises the
	// reach to 3.5, which is enough only if the dispatcher takes the margin form when either
	// margin is set.
	EXPECT_TRUE(sat_run(a.get(), Transform2D(), b.get(), physics_at(3, 0), Vector2(), Vector2(), 1.5, 0).overlap);
	EXPECT_TRUE(sat_run(a.get(), Transform2D(), b.get(), physics_at(3, 0), Vector2(), Vector2(), 0, 1.5).overlap);
	// A sweeps from x 0 to 2, so its right side goes from 1 to 3 and passes B's left side at 2.
	// The next call closes the same gap by moving B, which needs the other cast form.
	EXPECT_TRUE(sat_run(a.get(), Transform2D(), b.get(), physics_at(3, 0), Vector2(2, 0), Vector2()).overlap);
	EXPECT_TRUE(sat_run(a.get(), Transform2D(), b.get(), physics_at(3, 0), Vector2(), Vector2(-2, 0)).overlap);
	// A null callback still answers, with no contacts and the axis kept.
	SatResult r = sat_run(a.get(), Transform2D(), b.get(), physics_at(1, 0), Vector2(), Vector2(), 0, 0, Vector2(0.1, 0), false);
	EXPECT_TRUE(r.overlap);
	EXPECT_TRUE(r.contacts.empty());
	// Making contacts is what clears the axis, and a null callback makes none. The value comes
	// back exactly as given, without being normalized.
	EXPECT_EQ(r.axis, Vector2(0.1, 0));
}

// The axis between the centres points from B to A, hence (-1, 0) for a B on the right. With B at
// 2.5 and margins of 0.3, A's point is 1 + 0.3 = 1.3 and B's is 2.5 - 1.3 = 1.2. Touching circles
// count as overlapping and still give a contact of depth 0, unlike two edges that only touch.
TEST(SatCircleCircle, LiteralCases) {
	auto a = physics_circle(1);
	auto b = physics_circle(1);
	struct Row {
		const char *name;
		Vector2 centre_B;
		Vector2 motion_A;
		// Given to both shapes, so the gap that can be closed is twice this value.
		real_t margin;
		bool overlap;
		Vector2 axis;
		SatContacts contacts;
	} rows[] = {
		{ "1.5 apart", Vector2(1.5, 0), Vector2(), 0, true, Vector2(), { { Vector2(1, 0), Vector2(0.5, 0) } } },
		{ "2.5 apart", Vector2(2.5, 0), Vector2(), 0, false, Vector2(-1, 0), {} },
		{ "touching", Vector2(2, 0), Vector2(), 0, true, Vector2(), { { Vector2(1, 0), Vector2(1, 0) } } },
		{ "coincident: tested along (0, 1)", Vector2(0, 0), Vector2(), 0, true, Vector2(), { { Vector2(0, 1), Vector2(0, -1) } } },
		{ "2.5 apart with margins 0.3", Vector2(2.5, 0), Vector2(), 0.3, true, Vector2(), { { Vector2(1.3, 0), Vector2(1.2, 0) } } },
		{ "swept past: the motion's perpendicular separates", Vector2(5, 3), Vector2(10, 0), 0, false, Vector2(0, -1), {} },
		{ "swept through: point against the swept edge", Vector2(5, 1.5), Vector2(10, 0), 0, true, Vector2(), { { Vector2(5, 1), Vector2(5, 0.5) } } },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		SatResult r = sat_run(a.get(), Transform2D(), b.get(), physics_at(row.centre_B.x, row.centre_B.y), row.motion_A, Vector2(), row.margin, row.margin);
		EXPECT_EQ(r.overlap, row.overlap);
		sat_expect_vec(r.axis, row.axis);
		sat_expect_contacts(r.contacts, row.contacts);
	}
}

TEST(SatCircleCircle, RememberedAxis) {
	auto a = physics_circle(1);
	auto b = physics_circle(1);
	// A remembered axis that still separates ends the test and is kept.
	SatResult r = sat_run(a.get(), Transform2D(), b.get(), physics_at(0, 2.5), Vector2(), Vector2(), 0, 0, Vector2(0, -1));
	// B is 2.5 above A, so the remembered axis finds a gap of 0.5 at once. An exact comparison is
	// right here, because the axis is returned as it was passed in.
	EXPECT_FALSE(r.overlap);
	EXPECT_EQ(r.axis, Vector2(0, -1));
	// One that no longer does is cleared after contacts.
	SatResult o = sat_run(a.get(), Transform2D(), b.get(), physics_at(1.5, 0), Vector2(), Vector2(), 0, 0, Vector2(0, -1));
	// Along y the two circles cover the same span, so the old axis no longer separates them. The
	// full test runs, finds a depth of 0.5 along x and makes a contact, and the axis is then
	// zeroed so that the next call does not start from a stale one.
	EXPECT_TRUE(o.overlap);
	EXPECT_EQ(o.axis, Vector2());
	// A degenerate remembered axis is tested as (0, 1), and that is kept.
	SatResult d = sat_run(a.get(), Transform2D(), b.get(), physics_at(0, -2.5), Vector2(), Vector2(), 0, 0, Vector2(0.000001, 0));
	EXPECT_FALSE(d.overlap);
	EXPECT_EQ(d.axis, Vector2(0, 1));
	// Overlaps of 1e15 or more are never recorded: not colliding.
	auto huge = physics_circle(1e15);
	// Two radii of 1e15 in one place overlap by 2e15 on any axis, past the limit, so no best axis
	// is ever chosen and the answer is false.
	EXPECT_FALSE(sat_run(huge.get(), Transform2D(), huge.get(), Transform2D()).overlap);
}

// Boxes of half size 1 placed 1.5 apart on both axes overlap by 0.5 on each. Since A's x axis wins
// the tie, the contacts join A's face at x 1 to B's at x 0.5, over the stretch from y 0.5 to 1
// that the faces share.
TEST(SatRectangleRectangle, LiteralCases) {
	auto box = physics_rectangle(Vector2(1, 1));
	SatResult r = sat_run(box.get(), Transform2D(), box.get(), physics_at(1.5, 1.5));
	ASSERT_TRUE(r.overlap);
	// A's x axis comes first among four equal depths: a face on a face.
	sat_expect_contacts(r.contacts, { { Vector2(1, 0.5), Vector2(0.5, 0.5) }, { Vector2(1, 1), Vector2(0.5, 1) } });

	// With margins the axis between the facing corners separates them by
	// about 0.1071 beyond margins of 0.3 each.
	SatResult m = sat_run(box.get(), Transform2D(), box.get(), physics_at(2.5, 2.5), Vector2(), Vector2(), 0.3, 0.3);
	// The gap along x and y is 0.5, less than the 0.6 of both margins, so the face axes cannot
	// separate these boxes. The corners (1, 1) and (1.5, 1.5) are 0.7071 apart, and that axis can.
	EXPECT_FALSE(m.overlap);
	sat_expect_vec(m.axis, Vector2(-SAT_HALF_SQRT2, -SAT_HALF_SQRT2));
	// Brackets the corner distance of 0.7071: margins adding up to 0.70 leave the boxes apart, and
	// 0.72 makes them meet.
	EXPECT_FALSE(sat_run(box.get(), Transform2D(), box.get(), physics_at(2.5, 2.5), Vector2(), Vector2(), 0.35, 0.35).overlap);
	EXPECT_TRUE(sat_run(box.get(), Transform2D(), box.get(), physics_at(2.5, 2.5), Vector2(), Vector2(), 0.36, 0.36).overlap);
	// Without the margin form no corner axis is tested.
	EXPECT_TRUE(sat_run(box.get(), Transform2D(), box.get(), physics_at(1.9, 1.9)).overlap);

	// A box resting on a wider one: exactly two contacts.
	auto floor = physics_rectangle(Vector2(5, 1));
	SatResult rest = sat_run(box.get(), physics_at(0.5, 1.9), floor.get(), Transform2D());
	ASSERT_TRUE(rest.overlap);
	// The box's bottom is at y 0.9 and the floor's top at y 1. The floor runs from x -5 to 5, so
	// the middle two of the four ends are the box's own, at -0.5 and 1.5.
	sat_expect_contacts(rest.contacts, { { Vector2(-0.5, 0.9), Vector2(-0.5, 1) }, { Vector2(1.5, 0.9), Vector2(1.5, 1) } });

	// Equal boxes in one place: the facing corners coincide, tested as (0, 1).
	SatResult same = sat_run(box.get(), Transform2D(), box.get(), Transform2D(), Vector2(), Vector2(), 0.1, 0.1);
	EXPECT_TRUE(same.overlap);
}

TEST(SatRectangleConvexPolygon, LiteralCases) {
	auto box = physics_rectangle(Vector2(1, 1));
	auto triangle = physics_polygon({ Vector2(1.5, 1.5), Vector2(3, 1.5), Vector2(1.5, 3) });
	SatResult plain = sat_run(box.get(), Transform2D(), triangle.get(), Transform2D());
	EXPECT_FALSE(plain.overlap);
	// A face axis is kept with the sign it was tested with, so it points towards B here, while the
	// corner axis expected below points the other way.
	EXPECT_EQ(plain.axis, Vector2(1, 0));
	SatResult near = sat_run(box.get(), Transform2D(), triangle.get(), Transform2D(), Vector2(), Vector2(), 0.3, 0.3);
	EXPECT_FALSE(near.overlap);
	sat_expect_vec(near.axis, Vector2(-SAT_HALF_SQRT2, -SAT_HALF_SQRT2));
	SatResult touching = sat_run(box.get(), Transform2D(), triangle.get(), Transform2D(), Vector2(), Vector2(), 0.4, 0.4);
	ASSERT_TRUE(touching.overlap);
	// Margins of 0.4 add 0.4 * 0.7071 = 0.2828 to each coordinate: A's corner moves from 1 to
	// 1.2828 and the triangle's from 1.5 to 1.2172.
	sat_expect_contacts(touching.contacts, { { Vector2(1.2828, 1.2828), Vector2(1.2172, 1.2172) } });
}

// The height is the distance between the two end centres, so radius 1 and height 2 put them at y
// -1 and 1 and the tips at -2 and 2. In the row for a later pair of centres, A's upper one is (0,
// 1) and B's lower one (1.5, 2.5), 2.12 apart against radii of 2.
TEST(SatCapsuleCapsule, LiteralCases) {
	auto unit = physics_capsule(1, 2);
	auto thin = physics_capsule(0.5, 2);
	auto tall = physics_capsule(1, 4);
	auto round = physics_capsule(1, 0);
	// Turned by a quarter, so the capsule lies along x from 1.5 to 5.5. Its own side axis is now
	// y, where the two overlap; A's side axis is x, where A ends at 1 and the gap is 0.5.
	Transform2D lying(0, 1, -1, 0, 3.5, 0);
	struct Row {
		const char *name;
		// Borrowed from the owners declared above, which have to outlive the rows.
		const Shape2DSW *A;
		const Shape2DSW *B;
		Transform2D xform_B;
		Vector2 motion_A, motion_B;
		real_t margin;
		bool overlap;
		Vector2 axis;
		SatContacts contacts;
	} rows[] = {
		{ "B's side axis first, then A's separates", unit.get(), unit.get(), lying, Vector2(), Vector2(), 0, false, Vector2(1, 0), {} },
		{ "an end axis points from B to A", thin.get(), thin.get(), physics_at(0, 4), Vector2(), Vector2(), 0, false, Vector2(0, -1), {} },
		{ "a later pair of centres separates", unit.get(), tall.get(), physics_at(1.5, 4.5), Vector2(), Vector2(), 0, false, Vector2(-SAT_HALF_SQRT2, -SAT_HALF_SQRT2), {} },
		{ "side by side: edge against edge", unit.get(), unit.get(), physics_at(1.5, 0), Vector2(), Vector2(), 0, true, Vector2(), { { Vector2(1, -1), Vector2(0.5, -1) }, { Vector2(1, 1), Vector2(0.5, 1) } } },
		{ "a sweep closes the gap", thin.get(), thin.get(), physics_at(0, 4), Vector2(0, 2), Vector2(), 0, true, Vector2(), { { Vector2(0, 3.5), Vector2(0, 2.5) } } },
		{ "margins close the gap", unit.get(), unit.get(), physics_at(2.4, 0), Vector2(), Vector2(), 0.25, true, Vector2(), { { Vector2(1.25, -1), Vector2(1.15, -1) }, { Vector2(1.25, 1), Vector2(1.15, 1) } } },
		{ "both swept along their segments", unit.get(), unit.get(), physics_at(1.5, 0), Vector2(0, 2), Vector2(0, -2), 0, true, Vector2(), { { Vector2(1, -1), Vector2(0.5, -1) }, { Vector2(1, 1), Vector2(0.5, 1) } } },
		{ "capsules of no height", round.get(), round.get(), physics_at(1.5, 1.5), Vector2(), Vector2(), 0, false, Vector2(-SAT_HALF_SQRT2, -SAT_HALF_SQRT2), {} },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		SatResult r = sat_run(row.A, Transform2D(), row.B, row.xform_B, row.motion_A, row.motion_B, row.margin, row.margin);
		EXPECT_EQ(r.overlap, row.overlap);
		sat_expect_vec(r.axis, row.axis);
		sat_expect_contacts(r.contacts, row.contacts);
	}
}

TEST(SatRectangleCapsule, LiteralCases) {
	auto box = physics_rectangle(Vector2(1, 1));
	auto capsule = physics_capsule(0.5, 2);
	SatResult apart = sat_run(box.get(), Transform2D(), capsule.get(), physics_at(1.4, 2.4));
	EXPECT_FALSE(apart.overlap);
	sat_expect_vec(apart.axis, Vector2(-SAT_HALF_SQRT2, -SAT_HALF_SQRT2));
	SatResult touching = sat_run(box.get(), Transform2D(), capsule.get(), physics_at(1.3, 2.3));
	ASSERT_TRUE(touching.overlap);
	sat_expect_contacts(touching.contacts, { { Vector2(1, 1), Vector2(0.9464, 0.9464) } });
}

// The corner axis runs from the circle's centre to the corner, the opposite of the direction used
// between two circles. At (1.5, 1.5) it gives a depth of 1 - 0.7071 = 0.2929, less than the 0.5 on
// either face, so it wins. With the centre on the corner all depths are 0.5 and the x axis, tested
// first, is kept.
TEST(SatCircleRectangle, LiteralCases) {
	auto box = physics_rectangle(Vector2(1, 1));
	auto circle = physics_circle(1);
	auto small = physics_circle(0.5);
	auto tiny = physics_circle(0.1);
	struct Row {
		const char *name;
		const Shape2DSW *circle;
		Vector2 centre;
		Vector2 motion;
		real_t margin;
		bool overlap;
		Vector2 axis;
		SatContacts contacts;
	} rows[] = {
		{ "beyond the x face", circle.get(), Vector2(3, 0), Vector2(), 0, false, Vector2(1, 0), {} },
		{ "beyond the y face", circle.get(), Vector2(0, 3), Vector2(), 0, false, Vector2(0, 1), {} },
		{ "beyond a corner", circle.get(), Vector2(1.8, 1.8), Vector2(), 0, false, Vector2(-SAT_HALF_SQRT2, -SAT_HALF_SQRT2), {} },
		{ "into a corner: the corner axis wins", circle.get(), Vector2(1.5, 1.5), Vector2(), 0, true, Vector2(), { { Vector2(0.7929, 0.7929), Vector2(1, 1) } } },
		{ "into a face", circle.get(), Vector2(1.5, 0), Vector2(), 0, true, Vector2(), { { Vector2(0.5, 0), Vector2(1, 0) } } },
		{ "within the margins of a face", circle.get(), Vector2(2.5, 0), Vector2(), 0.3, true, Vector2(), { { Vector2(1.2, 0), Vector2(1.3, 0) } } },
		{ "centre on the centre: the negated x axis", small.get(), Vector2(0, 0), Vector2(), 0, true, Vector2(), { { Vector2(0.5, 0), Vector2(-1, 0) } } },
		{ "centre on the corner: (0, 1) in its place, x kept", small.get(), Vector2(1, 1), Vector2(), 0, true, Vector2(), { { Vector2(0.5, 1), Vector2(1, 1) } } },
		{ "swept across the top", tiny.get(), Vector2(-2, 1.05), Vector2(4, 0), 0, true, Vector2(), {} },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		SatResult r = sat_run(row.circle, physics_at(row.centre.x, row.centre.y), box.get(), Transform2D(), row.motion, Vector2(), row.margin, row.margin);
		EXPECT_EQ(r.overlap, row.overlap);
		sat_expect_vec(r.axis, row.axis);
		// An empty list on an overlapping row means the contacts are not compared, as in the sweep
		// across the top. On a row that is apart it means there must be none.
		if (!row.contacts.empty() || !row.overlap) {
			sat_expect_contacts(r.contacts, row.contacts);
		}
	}
}

// The capsule's end centres are at y -1 and 1. For the circle at (1.6, -2.3) the nearer one is (0,
// -1), at a distance of 2.06 against radii of 2, and the axis is (1.6, -1.3) divided by that
// length.
TEST(SatCircleCapsule, LiteralCases) {
	auto circle = physics_circle(1);
	auto capsule = physics_capsule(1, 2);
	struct Row {
		Vector2 centre;
		real_t margin;
		bool overlap;
		Vector2 axis;
	} rows[] = {
		{ Vector2(2.5, 0), 0, false, Vector2(1, 0) },
		{ Vector2(0, 4.5), 0, false, Vector2(0, 1) },
		{ Vector2(0, -4.5), 0, false, Vector2(0, -1) },
		{ Vector2(1.6, -2.3), 0, false, Vector2(0.776, -0.631) },
		{ Vector2(1.5, 0), 0, true, Vector2() },
		{ Vector2(2.5, 0), 0.3, true, Vector2() },
	};
	for (const Row &row : rows) {
		SatResult r = sat_run(circle.get(), physics_at(row.centre.x, row.centre.y), capsule.get(), Transform2D(), Vector2(), Vector2(), row.margin, row.margin);
		EXPECT_EQ(r.overlap, row.overlap) << row.centre.x << ", " << row.centre.y;
		// The slanted axis above is written with three decimals, so the tolerance is wider than
		// the default.
		sat_expect_vec(r.axis, row.axis, 1e-3);
	}
	SatResult side = sat_run(circle.get(), physics_at(1.5, 0), capsule.get(), Transform2D());
	sat_expect_contacts(side.contacts, { { Vector2(0.5, 0), Vector2(1, 0) } });
}

TEST(SatConvexPolygonPair, LiteralCases) {
	auto square = physics_polygon({ Vector2(0, 0), Vector2(1, 0), Vector2(1, 1), Vector2(0, 1) });
	SatResult apart = sat_run(square.get(), Transform2D(), square.get(), physics_at(1.5, 0));
	EXPECT_FALSE(apart.overlap);
	EXPECT_EQ(apart.axis, Vector2(1, 0));
	SatResult again = sat_run(square.get(), Transform2D(), square.get(), physics_at(1.5, 0), Vector2(), Vector2(), 0, 0, apart.axis);
	// Feeding the axis back in must return the same one, which is how a pair that stays apart can
	// be settled by one axis on later calls.
	EXPECT_EQ(again.axis, Vector2(1, 0));
	SatResult touching = sat_run(square.get(), Transform2D(), square.get(), physics_at(1, 0));
	EXPECT_TRUE(touching.overlap);
	EXPECT_TRUE(touching.contacts.empty()); // Faces that only touch make no edge contact.

	auto offset = physics_polygon({ Vector2(1.1, 1.1), Vector2(2.1, 1.1), Vector2(2.1, 2.1), Vector2(1.1, 2.1) });
	SatResult close = sat_run(square.get(), Transform2D(), offset.get(), Transform2D(), Vector2(), Vector2(), 0.08, 0.08);
	ASSERT_TRUE(close.overlap);
	Vector2 d(SAT_HALF_SQRT2, SAT_HALF_SQRT2);
	// The corners (1, 1) and (1.1, 1.1) are 0.1414 apart. Margins of 0.08 cover that with 0.0186
	// to spare and move each corner along the diagonal; margins of 0.06 reach 0.12, enough for the
	// 0.1 gap on x and y but not for the diagonal.
	sat_expect_contacts(close.contacts, { { Vector2(1, 1) + d * 0.08, Vector2(1.1, 1.1) - d * 0.08 } });
	SatResult far = sat_run(square.get(), Transform2D(), offset.get(), Transform2D(), Vector2(), Vector2(), 0.06, 0.06);
	EXPECT_FALSE(far.overlap);
	sat_expect_vec(far.axis, -d);

	// A thin polygon swept through ends past the other and still collides.
	auto thin = physics_polygon({ Vector2(-0.05, -5), Vector2(0.05, -5), Vector2(0.05, 5), Vector2(-0.05, 5) });
	// The square goes from x 3 to 4 at the start to x -7 to -6 at the end, so it overlaps the thin
	// polygon at neither position. Only the space swept in between does.
	EXPECT_TRUE(sat_run(thin.get(), Transform2D(), square.get(), physics_at(3, 0), Vector2(), Vector2(-10, 0)).overlap);
}

TEST(SatCapsuleConvexPolygon, LiteralCases) {
	auto capsule = physics_capsule(1, 2);
	auto square = physics_polygon({ Vector2(3, -1), Vector2(5, -1), Vector2(5, 1), Vector2(3, 1) });
	auto triangle = physics_polygon({ Vector2(1, 2), Vector2(3, 2), Vector2(1, 4) });
	EXPECT_EQ(sat_run(capsule.get(), Transform2D(), square.get(), Transform2D()).axis, Vector2(1, 0));
	SatResult r = sat_run(capsule.get(), Transform2D(), triangle.get(), Transform2D());
	EXPECT_FALSE(r.overlap);
	// On x and on y the two shapes just touch, so a slanted axis has to part them. The vertex (1,
	// 2) is 1.414 from the end centre (0, 1), beyond the radius of 1.
	sat_expect_vec(r.axis, Vector2(-SAT_HALF_SQRT2, -SAT_HALF_SQRT2));
}

TEST(SatSegmentPairs, LiteralCases) {
	auto box = physics_rectangle(Vector2(1, 1));
	auto capsule = physics_capsule(1, 2);
	struct Row {
		const char *name;
		// The order of the ends sets the sign of the segment's normal: a direction (dx, dy) gives
		// (dy, -dx). Going right gives (0, -1) and going left (0, 1), which is why swapping the
		// ends flips the expected axis.
		Vector2 a, b;
		const Shape2DSW *other;
		Vector2 motion;
		real_t margin;
		// The remembered axis given to the solver; zero stands for none.
		Vector2 axis_in;
		bool overlap;
		Vector2 axis;
	} rows[] = {
		{ "above the box: its normal", Vector2(-1, 2), Vector2(1, 2), box.get(), Vector2(), 0, Vector2(), false, Vector2(0, -1) },
		{ "ends swapped", Vector2(1, 2), Vector2(-1, 2), box.get(), Vector2(), 0, Vector2(), false, Vector2(0, 1) },
		{ "beside the box: the box's x axis", Vector2(1.5, 0), Vector2(3, 1.5), box.get(), Vector2(), 0, Vector2(), false, Vector2(1, 0) },
		{ "margins: the corner axis", Vector2(1.3, 1.3), Vector2(3, 3), box.get(), Vector2(), 0.2, Vector2(), false, Vector2(-SAT_HALF_SQRT2, -SAT_HALF_SQRT2) },
		{ "remembered axis kept", Vector2(1.5, 0), Vector2(3, 1.5), box.get(), Vector2(), 0, Vector2(1, 0), false, Vector2(1, 0) },
		{ "swept through the box", Vector2(-0.5, 3), Vector2(0.5, 3), box.get(), Vector2(0, -6), 0, Vector2(), true, Vector2() },
		{ "beside the capsule: its normal", Vector2(3, -1), Vector2(3, 1), capsule.get(), Vector2(), 0, Vector2(), false, Vector2(1, 0) },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		auto segment = physics_segment(row.a, row.b);
		SatResult r = sat_run(segment.get(), Transform2D(), row.other, Transform2D(), row.motion, Vector2(), row.margin, row.margin, row.axis_in);
		EXPECT_EQ(r.overlap, row.overlap);
		sat_expect_vec(r.axis, row.axis);
	}

	// Two segments on one line, apart along it: overlapping at depth 0 on
	// both normals, but edge against edge makes no contact; margins smaller
	// than the gap let the end-point axis separate them.
	auto left = physics_segment(Vector2(0, 0), Vector2(1, 0));
	auto right = physics_segment(Vector2(2, 0), Vector2(3, 0));
	SatResult line = sat_run(left.get(), Transform2D(), right.get(), Transform2D());
	EXPECT_TRUE(line.overlap);
	EXPECT_TRUE(line.contacts.empty());
	SatResult gap = sat_run(left.get(), Transform2D(), right.get(), Transform2D(), Vector2(), Vector2(), 0.4, 0.4);
	// The facing ends are 1 apart. Margins of 0.4 on each side reach 0.8 and leave a gap, while
	// 0.6 on each side reaches 1.2 and closes it.
	EXPECT_FALSE(gap.overlap);
	sat_expect_vec(gap.axis, Vector2(-1, 0));
	EXPECT_TRUE(sat_run(left.get(), Transform2D(), right.get(), Transform2D(), Vector2(), Vector2(), 0.6, 0.6).overlap);
	// Crossing in an X: one contact from A's normal, which wins the tie.
	auto cross_A = physics_segment(Vector2(-1, -1), Vector2(1, 1));
	auto cross_B = physics_segment(Vector2(-1, 1), Vector2(1, -1));
	SatResult x = sat_run(cross_A.get(), Transform2D(), cross_B.get(), Transform2D());
	EXPECT_TRUE(x.overlap);
	// Along A's normal, A offers its whole edge, but B stands at a right angle to it and offers a
	// single end. A point against an edge makes one contact.
	EXPECT_EQ(x.contacts.size(), 1u);
}

// Segments against segments and circles, still and swept.
TEST(SatSegmentPairs, SweptAndParallelCases) {
	// Only A moves in these rows. In the sweep beside, the motion covers B fully along x, so the
	// normals of both upright segments fail to separate them; across the motion A spans y 2 to 4
	// and B -1 to 1, which leaves a gap of 1.
	auto horizontal = physics_segment(Vector2(-1, 0), Vector2(1, 0));
	auto upright = physics_segment(Vector2(0, -1), Vector2(0, 1));
	auto circle = physics_circle(0.5);
	struct Row {
		const char *name;
		const Shape2DSW *A;
		Transform2D xform_A;
		Vector2 motion_A;
		const Shape2DSW *B;
		Transform2D xform_B;
		bool overlap;
		Vector2 axis;
	} rows[] = {
		// The normal of (-1, 0) to (1, 0) is (0, -1), and is stored as tested.
		{ "parallel side by side: a normal separates", horizontal.get(), Transform2D(), Vector2(), horizontal.get(), physics_at(0, 1), false, Vector2(0, -1) },
		{ "swept across: neither normal separates", upright.get(), physics_at(-3, 0), Vector2(6, 0), upright.get(), Transform2D(), true, Vector2() },
		{ "swept beside: the motion's perpendicular separates", upright.get(), physics_at(-3, 3), Vector2(6, 0), upright.get(), Transform2D(), false, Vector2(0, -1) },
		{ "circle beside the segment: its normal", horizontal.get(), Transform2D(), Vector2(), circle.get(), physics_at(0, 1), false, Vector2(0, -1) },
		{ "circle beyond an end on the segment's line: the end axis", horizontal.get(), Transform2D(), Vector2(), circle.get(), physics_at(2, 0), false, Vector2(-1, 0) },
		{ "circle centred on an end: tested along (0, 1), overlapping", horizontal.get(), Transform2D(), Vector2(), circle.get(), physics_at(1, 0), true, Vector2() },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		SatResult r = sat_run(row.A, row.xform_A, row.B, row.xform_B, row.motion_A);
		EXPECT_EQ(r.overlap, row.overlap);
		sat_expect_vec(r.axis, row.axis);
	}
}

TEST(SatCircleConvexPolygon, VerticesAndEdges) {
	auto triangle = physics_polygon({ Vector2(0, 0), Vector2(2, 0), Vector2(0, 2) });
	auto point = physics_polygon({ Vector2(0, 0) });
	auto circle = physics_circle(0.5);
	// Beyond a vertex: the axis from the vertex to the centre.
	SatResult corner = sat_run(circle.get(), physics_at(-0.5, -0.5), triangle.get(), Transform2D());
	EXPECT_FALSE(corner.overlap);
	// The centre is 0.7071 from the vertex at the origin, more than the radius of 0.5.
	sat_expect_vec(corner.axis, Vector2(-SAT_HALF_SQRT2, -SAT_HALF_SQRT2));
	// Into an edge: the point on the circle and its foot on the edge.
	SatResult edge = sat_run(circle.get(), physics_at(1, -0.25), triangle.get(), Transform2D());
	ASSERT_TRUE(edge.overlap);
	// The circle reaches up from y -0.25 to 0.25, so it is 0.25 deep into the bottom edge.
	sat_expect_contacts(edge.contacts, { { Vector2(1, 0.25), Vector2(1, 0) } });
	// Centred on a vertex: that axis is tested as (0, 1).
	EXPECT_TRUE(sat_run(circle.get(), Transform2D(), triangle.get(), Transform2D()).overlap);
	// A polygon of one point acts as that point.
	EXPECT_TRUE(sat_run(circle.get(), physics_at(0.3, 0.3), point.get(), Transform2D()).overlap);
	// The distance from the point is 0.5657 here, against 0.4243 in the call above, with a radius
	// of 0.5 between them.
	EXPECT_FALSE(sat_run(circle.get(), physics_at(0.4, 0.4), point.get(), Transform2D()).overlap);
}

// Shapes a polygon without points meets: never a collision, whichever form.
TEST(SatDispatch, PolygonWithoutPointsNeverCollides) {
	ConvexPolygonShape2DSW empty;
	// The list owns the shapes until the test ends. Its elements are constant and cannot be moved
	// out, so the loop takes them by reference.
	auto shapes = { physics_segment(Vector2(-1, 0), Vector2(1, 0)), physics_circle(1), physics_rectangle(Vector2(1, 1)), physics_capsule(1, 1), physics_polygon({ Vector2(-1, -1), Vector2(1, -1), Vector2(0, 1) }) };
	for (const auto &shape : shapes) {
		for (real_t margin : { 0.f, 0.5f }) {
			for (Vector2 motion : { Vector2(), Vector2(1, 0) }) {
				// Both shapes get the same motion and the same margin, so the loops cover four
				// forms: plain, margins, both cast, and both cast with margins.
				SatResult r = sat_run(shape.get(), Transform2D(), &empty, Transform2D(), motion, motion, margin, margin);
				EXPECT_FALSE(r.overlap) << shape->get_type();
				EXPECT_TRUE(r.contacts.empty());
				// The same pair the other way round, so the empty polygon is refused a collision
				// as A as well as B.
				EXPECT_FALSE(sat_run(&empty, Transform2D(), shape.get(), Transform2D(), motion, motion, margin, margin).overlap);
			}
		}
	}
}
