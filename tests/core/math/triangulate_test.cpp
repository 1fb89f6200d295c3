/*
 * Checks ear-cutting triangulation and convex decomposition of 2D polygons against hand-worked
 * tables, geometric properties and slow reference algorithms. Random polygons come from fixed
 * seeds, and those that turn out not to be simple are skipped where the property needs a simple
 * outline. plain_ear_walk and merge_by_walk spell out the two algorithms with plain loops, and
 * their output must match the library's triangle for triangle and piece for piece, order included.
 * The last tests drive TriangulatorPartition directly, with counter-clockwise outlines and
 * clockwise holes.
 */
#include "core/math/geometry.h"
#include "core/math/triangulate.h"
#include "core/math/triangulator.h"
#include "math_test_util.h"
#include "polygon_test_util.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

Vector<Vector2> poly(std::initializer_list<Vector2> p_points) {
	Vector<Vector2> v;
	for (const Vector2 &p : p_points) {
		v.push_back(p);
	}
	return v;
}

// Copies into a standard vector so that results can be compared with brace lists. The order of the
// indices is kept, so the comparisons pin the order of the triangles too, not just the set.
std::vector<int> triangulate_to_std(const Vector<int> &p_v) {
	return std::vector<int>(p_v.ptr(), p_v.ptr() + p_v.size());
}

// One contour with the answer and the exact index triples expected. When ok is false, triples
// holds what had been cut before the walk gave up.
struct EarCase {
	const char *name;
	Vector<Vector2> contour;
	bool ok;
	std::vector<int> triples;
};

TEST(Triangulate, EarTable) {
	// The first ear is centred on position 0 of the counter-clockwise order, between the last
	// position and position 1. The square therefore yields 3,0,1 and then 1,2,3. A contour whose
	// area is not positive is walked backwards: the clockwise triangle is read as 2,1,0, which
	// gives 0,2,1. The bow-tie's two halves cancel to area 0, so it is read as 3,2,1,0, cuts 3,2,1
	// and then finds no ear in what is left.
	const EarCase cases[] = {
		{ "ccw triangle", poly({ { 0, 0 }, { 1, 0 }, { 0, 1 } }), true, { 2, 0, 1 } },
		{ "cw triangle", poly({ { 0, 0 }, { 0, 1 }, { 1, 0 } }), true, { 0, 2, 1 } },
		{ "square", poly({ { 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 } }), true, { 3, 0, 1, 1, 2, 3 } },
		{ "collinear takes a flat ear", poly({ { 0, 0 }, { 1, 0 }, { 2, 0 } }), true, { 0, 2, 1 } },
		{ "point on a side", poly({ { 0, 0 }, { 1, 0 }, { 2, 0 }, { 2, 2 }, { 0, 2 } }), true, { 4, 0, 1, 1, 2, 3, 3, 4, 1 } },
		{ "bow-tie stalls", poly({ { 0, 0 }, { 1, 1 }, { 1, 0 }, { 0, 1 } }), false, { 3, 2, 1 } },
		{ "two points", poly({ { 0, 0 }, { 1, 0 } }), false, {} },
	};
	for (const EarCase &c : cases) {
		Vector<int> result;
		// A failed call leaves its partial triples in result, while the Geometry wrapper must
		// return an empty list for the same contour.
		EXPECT_EQ(Triangulate::triangulate(c.contour, result), c.ok) << c.name;
		EXPECT_EQ(triangulate_to_std(result), c.triples) << c.name;
		// The all-or-nothing wrapper.
		EXPECT_EQ(triangulate_to_std(Geometry::triangulate_polygon(c.contour)), c.ok ? c.triples : std::vector<int>()) << c.name;
	}
}

TEST(Triangulate, AreaAndInsideTests) {
	// The sign gives the orientation: the same 2 by 2 square is 4 counter-clockwise and -4
	// clockwise.
	EXPECT_FLOAT_EQ(Triangulate::get_area(poly({ { 0, 0 }, { 2, 0 }, { 2, 2 }, { 0, 2 } })), 4);
	EXPECT_FLOAT_EQ(Triangulate::get_area(poly({ { 0, 0 }, { 0, 2 }, { 2, 2 }, { 2, 0 } })), -4);
	// A point on an edge: inside when strict, outside when relaxed.
	EXPECT_TRUE(Triangulate::is_inside_triangle(0, 0, 2, 0, 0, 2, 1, 0, false));
	EXPECT_FALSE(Triangulate::is_inside_triangle(0, 0, 2, 0, 0, 2, 1, 0, true));
	EXPECT_TRUE(Triangulate::is_inside_triangle(0, 0, 2, 0, 0, 2, 0.5, 0.5, true));
	EXPECT_FALSE(Triangulate::is_inside_triangle(0, 0, 2, 0, 0, 2, 3, 3, false));

	// A point on the ear's diagonal blocks it only in strict mode.
	Vector<Vector2> c = poly({ { 0, 0 }, { 2, 0 }, { 0, 2 }, { 1, 1 } });
	// snip takes positions in V rather than contour indices. Filling V with 0 to 3 makes the two
	// the same, so the candidate ear is (0,0), (2,0), (0,2) and the remaining point is (1,1),
	// which lies on the line x + y = 2.
	Vector<int> V;
	for (int i = 0; i < 4; i++) {
		V.push_back(i);
	}
	EXPECT_FALSE(Triangulate::snip(c, 0, 1, 2, 4, V, false));
	EXPECT_TRUE(Triangulate::snip(c, 0, 1, 2, 4, V, true));
}

// Random simple polygons, both orientations: n - 2 counter-clockwise
// triangles whose areas add up to the polygon's.
TEST(Triangulate, RandomSimplePolygons) {
	std::mt19937 rng(1234);
	int done = 0;
	for (int round = 0; round < 300; round++) {
		// Sizes run from 3 to 42, so the smallest case is a lone triangle.
		int n = 3 + round % 40;
		Vector<Vector2> p = polygon_test::random_simple_polygon(rng, n);
		if (!polygon_test::is_simple(p)) {
			continue;
		}
		if (round % 2) {
			p.invert();
		}
		Vector<int> tris = Geometry::triangulate_polygon(p);
		// This has to be an ASSERT: the loop below reads three indices at a time, and the area sum
		// means nothing with the wrong number of triangles.
		ASSERT_EQ(tris.size(), 3 * (n - 2)) << "round " << round;
		double sum = 0;
		for (int t = 0; t < tris.size(); t += 3) {
			double c = polygon_test::cross(p[tris[t]], p[tris[t + 1]], p[tris[t + 2]]);
			// The cross product is twice the signed area of the triangle. Zero is allowed because
			// a flat ear is a valid cut.
			EXPECT_GE(c, 0) << "round " << round;
			sum += c * 0.5;
		}
		// The absolute value is needed because a clockwise input has a negative area while its
		// triangles come out counter-clockwise. The tolerance works out to 1 unit of area.
		EXPECT_NEAR(sum, std::fabs(polygon_test::signed_area(p)), 1e-6 * 1e6) << "round " << round;
		done++;
	}
	// Guards against a test that passes by skipping: at most 99 of the 300 rounds may be dropped
	// as not simple.
	EXPECT_GT(done, 200);
}

// The ear walk written out with the public ear test, step by step as the
// triangulation is described; the triangulation must give exactly its
// triangles and its answer, whatever it does to find blocked ears faster.
bool plain_ear_walk(const Vector<Vector2> &p_contour, Vector<int> &r_result) {
	int n = p_contour.size();
	if (n < 3) {
		return false;
	}
	// V lists the contour indices still uncut, in counter-clockwise order. An area of zero counts
	// as clockwise and takes the reversed order.
	Vector<int> V;
	for (int k = 0; k < n; k++) {
		V.push_back(Triangulate::get_area(p_contour) > 0 ? k : n - 1 - k);
	}
	// count is the number of ear tests left before the walk is declared stuck: two full turns of
	// the remaining outline, renewed after each cut. For a square that is 8 tests.
	int nv = n, count = 2 * nv;
	bool relaxed = false;
	for (int v = nv - 1; nv > 2;) {
		if (0 >= (count--)) {
			if (relaxed) {
				return false;
			}
			// The first stall turns relaxed mode on for the rest of the walk, with a new budget.
			// It is not turned off after a cut, so a second stall ends the walk.
			relaxed = true;
			count = 2 * nv;
		}
		// Picks three neighbouring positions, wrapping at nv. The wrap of u matters after the last
		// position was removed, when v equals the reduced nv. With nv = 4 and v = 3 the first
		// candidate is 3, 0, 1.
		int u = v < nv ? v : 0;
		v = u + 1 < nv ? u + 1 : 0;
		int w = v + 1 < nv ? v + 1 : 0;
		if (Triangulate::snip(p_contour, u, v, w, nv, V, relaxed)) {
			r_result.push_back(V[u]);
			r_result.push_back(V[v]);
			r_result.push_back(V[w]);
			// The triple must be stored before this, since removing v shifts the later positions
			// down. v itself is kept, so the next candidate starts at the point that followed the
			// cut corner.
			V.remove(v);
			nv--;
			count = 2 * nv;
		}
	}
	return true;
}

TEST(Triangulate, TheTrianglesAreThoseOfThePlainEarWalk) {
	std::mt19937 rng(77);
	std::uniform_real_distribution<float> unit(0, 1);
	std::vector<Vector<Vector2>> shapes;
	for (int round = 0; round < 60; round++) {
		shapes.push_back(polygon_test::random_simple_polygon(rng, 3 + round % 50));
	}
	for (int n : { 5, 12, 40, 150 }) {
		Vector<Vector2> soup, spiral, repeated, collinear, grid;
		for (int i = 0; i < n; i++) {
			soup.push_back(Vector2(unit(rng), unit(rng)));
			// Truncation puts the points on a coarse integer grid, so many of them coincide as n
			// grows.
			repeated.push_back(Vector2(int(unit(rng) * 3), int(unit(rng) * 3)));
			// These points all lie on y = 2x and start over after seven, so larger contours have
			// no area and repeat their points as well.
			collinear.push_back(Vector2(i % 7, 2 * (i % 7)));
		}
		// A thick spiral strip: ears only where the strip ends.
		for (int i = 0; i < n; i++) {
			const float a = i * 0.2f;
			spiral.push_back(Vector2(Math::cos(a), Math::sin(a)) * (1 + a));
		}
		// Comes back inwards along a curve 0.6 further out, which closes the strip. The spiral
		// therefore has 2n points.
		for (int i = n - 1; i >= 0; i--) {
			const float a = i * 0.2f;
			spiral.push_back(Vector2(Math::cos(a), Math::sin(a)) * (1.6f + a));
		}
		// Points on the sides of a square, several on each corner.
		for (int i = 0; i < n; i++) {
			// The two remainders run through 12 combinations before repeating, jumping from side
			// to side. For i = 5, side is 1 and k is 2, which lands two thirds of the way from
			// (3,0) to (3,3), at (3,2).
			const int side = i % 4, k = i % 3;
			const Vector2 corners[4] = { { 0, 0 }, { 3, 0 }, { 3, 3 }, { 0, 3 } };
			grid.push_back(corners[side].linear_interpolate(corners[(side + 1) % 4], k / 3.0f));
		}
		shapes.insert(shapes.end(), { soup, spiral, repeated, collinear, grid });
	}
	int failed = 0;
	for (size_t i = 0; i < shapes.size(); i++) {
		// Each shape runs in both directions, so the forward and the reversed fill of V are both
		// compared.
		for (int flip = 0; flip < 2; flip++) {
			Vector<Vector2> p = shapes[i];
			if (flip) {
				p.invert();
			}
			Vector<int> expected, got;
			const bool expected_ok = plain_ear_walk(p, expected);
			EXPECT_EQ(Triangulate::triangulate(p, got), expected_ok) << i << " " << flip;
			EXPECT_EQ(triangulate_to_std(got), triangulate_to_std(expected)) << i << " " << flip;
			failed += !expected_ok;
		}
	}
	// Makes sure that contours which fail, with their partial results, were compared too and not
	// only successful ones.
	EXPECT_GT(failed, 5); // the soups are not simple
}

// Adds signed areas, so a clockwise piece would lower the sum and show up in the comparison
// instead of hiding behind an absolute value.
double pieces_area(const Vector<Vector<Vector2>> &p_pieces) {
	double sum = 0;
	for (int i = 0; i < p_pieces.size(); i++) {
		sum += polygon_test::signed_area(p_pieces[i]);
	}
	return sum;
}

TEST(ConvexDecomposition, RandomSimplePolygons) {
	std::mt19937 rng(99);
	for (int round = 0; round < 200; round++) {
		int n = 3 + round % 60;
		Vector<Vector2> p = polygon_test::random_simple_polygon(rng, n);
		if (!polygon_test::is_simple(p)) {
			continue;
		}
		if (round % 3 == 0) {
			p.invert();
		}
		Vector<Vector<Vector2>> pieces;
		EXPECT_NO_REPORT(pieces = Geometry::decompose_polygon_in_convex(p));
		ASSERT_GT(pieces.size(), 0) << "round " << round;
		// A triangulation of n corners has n - 2 triangles, and joining triangles can only lower
		// the count.
		EXPECT_LE(pieces.size(), n - 2);
		for (int i = 0; i < pieces.size(); i++) {
			EXPECT_TRUE(polygon_test::is_convex_ccw(pieces[i])) << "round " << round << " piece " << i;
			for (int k = 0; k < pieces[i].size(); k++) {
				// find gives a negative index for a missing point, so this demands an exact match
				// and rules out newly computed corners.
				EXPECT_GE(p.find(pieces[i][k]), 0) << "pieces use the polygon's own points";
			}
		}
		EXPECT_NEAR(pieces_area(pieces), std::fabs(polygon_test::signed_area(p)), 1e-3) << "round " << round;
	}
}

TEST(ConvexDecomposition, FailuresReportOnce) {
	const Vector<Vector2> bad[] = {
		poly({ { 0, 0 }, { 1, 0 }, { 2, 0 }, { 3, 0 } }), // no area
		Vector<Vector2>(),
		poly({ { 0, 0 }, { NAN, 0 }, { 1, 1 }, { 0, 1 } }),
	};
	for (const Vector<Vector2> &p : bad) {
		Vector<Vector<Vector2>> pieces;
		EXPECT_REPORT(pieces = Geometry::decompose_polygon_in_convex(p), "Convex decomposing failed!");
		EXPECT_EQ(pieces.size(), 0);
	}
	// One point or two come back whole, as a single piece.
	for (const Vector<Vector2> &few : { poly({ { 3, 4 } }), poly({ { 0, 0 }, { 1, 0 } }) }) {
		Vector<Vector<Vector2>> single;
		EXPECT_NO_REPORT(single = Geometry::decompose_polygon_in_convex(few));
		ASSERT_EQ(single.size(), 1);
		ASSERT_EQ(single[0].size(), few.size());
		for (int i = 0; i < few.size(); i++) {
			EXPECT_EQ(single[0][i], few[i]);
		}
	}
	// A repeated point is dropped, not a failure.
	Vector<Vector<Vector2>> pieces = Geometry::decompose_polygon_in_convex(poly({ { 0, 0 }, { 1, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 }, { 0, 0 } }));
	// Six points are given, but (1,0) and (0,0) appear twice, the latter as first and last point.
	// Four distinct corners remain, and they form one convex square.
	ASSERT_EQ(pieces.size(), 1);
	EXPECT_EQ(pieces[0].size(), 4);
}

// The merge as first written: each edge of the piece being grown searches
// every later piece for the edge run the other way. The reference of the
// merge's table look-up, which must keep the same pieces in the same order.
List<TriangulatorPoly> merge_by_walk(List<TriangulatorPoly> p_triangles) {
	// Tells whether the corner at b may remain in a convex piece: a left turn, or a straight line
	// that goes on forwards. From (0,0) over (1,0) to (2,0) the cross product is 0 and the dot
	// product 1, so it passes; going back to (0.5,0) gives -0.5 and is refused as a spike.
	auto not_reflex = [](const Vector2 &a, const Vector2 &b, const Vector2 &c) {
		const real_t cross = (b - a).cross(c - a);
		return cross > 0 || (cross == 0 && (b - a).dot(c - b) > 0);
	};
	for (List<TriangulatorPoly>::Element *E1 = p_triangles.front(); E1; E1 = E1->next()) {
		for (int i11 = 0; i11 < E1->get().GetNumPoints(); i11++) {
			const TriangulatorPoly &poly1 = E1->get();
			const int n1 = poly1.GetNumPoints();
			const int i12 = (i11 + 1) % n1;
			const Vector2 d1 = poly1.GetPoint(i11), d2 = poly1.GetPoint(i12);
			List<TriangulatorPoly>::Element *E2 = nullptr;
			int i21 = 0, i22 = 0;
			for (List<TriangulatorPoly>::Element *F = E1->next(); F && !E2; F = F->next()) {
				const int m = F->get().GetNumPoints();
				for (int j = 0; j < m; j++) {
					// Neighbours with the same orientation run along a shared edge in opposite
					// directions, so the edge d1 to d2 is looked for as d2 to d1. The points must
					// be exactly equal.
					if (F->get().GetPoint(j) == d2 && F->get().GetPoint((j + 1) % m) == d1) {
						E2 = F;
						i21 = j;
						i22 = (j + 1) % m;
						break;
					}
				}
			}
			if (!E2) {
				continue;
			}
			const TriangulatorPoly &poly2 = E2->get();
			const int n2 = poly2.GetNumPoints();
			// Joining changes just the two corners at the ends of the shared edge. Each is tested
			// with one neighbour from either piece. If a test fails, this edge is given up without
			// looking for a further match.
			if (!not_reflex(poly1.GetPoint((i11 + n1 - 1) % n1), d1, poly2.GetPoint((i22 + 1) % n2)) || !not_reflex(poly2.GetPoint((i21 + n2 - 1) % n2), d2, poly1.GetPoint((i12 + 1) % n1))) {
				continue;
			}
			TriangulatorPoly merged;
			// Each end of the shared edge is in both pieces but is stored once, so two triangles
			// give 3 + 3 - 2 = 4 points.
			merged.Init(n1 + n2 - 2);
			int k = 0;
			// Copies the first piece from d2 up to the point before d1; the next loop copies the
			// second from d1 up to the point before d2. Triangles A B C and B A D, sharing edge A
			// to B, become B C A D.
			for (int j = i12; j != i11; j = (j + 1) % n1) {
				merged[k++] = poly1.GetPoint(j);
			}
			for (int j = i22; j != i21; j = (j + 1) % n2) {
				merged[k++] = poly2.GetPoint(j);
			}
			// poly1 and poly2 refer to the storage of the two list elements, so merged has to be
			// complete before one is erased and the other overwritten.
			p_triangles.erase(E2);
			E1->get() = merged;
			// The loop's increment turns this into 0. All edges of the grown piece are tried
			// again, because its corners and numbering have changed.
			i11 = -1;
		}
	}
	return p_triangles;
}

TEST(ConvexDecomposition, TheMergeKeepsThePiecesOfAWalkOverEveryLaterPiece) {
	std::mt19937 rng(7);
	std::vector<Vector<Vector2>> polygons;
	for (int round = 0; round < 120; round++) {
		Vector<Vector2> p = polygon_test::random_simple_polygon(rng, 4 + round % 70);
		if (polygon_test::is_simple(p)) {
			polygons.push_back(p);
		}
	}
	for (int n : { 8, 64, 501 }) {
		Vector<Vector2> star;
		for (int i = 0; i < n; i++) {
			star.push_back(Vector2(Math::cos(i * Math_TAU / n), Math::sin(i * Math_TAU / n)) * real_t(i % 2 ? 100 : 80));
		}
		polygons.push_back(star);
	}
	// A square with a square hole: the bridge repeats two points.
	polygons.push_back(poly({ { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 } }));
	// This must stay the last entry and the holed square the one before it: the loop below finds
	// the polygon that gets the hole by its position from the end.
	polygons.push_back(poly({ { 0, 0 }, { 1, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 }, { 0, 0 } }));
	for (size_t i = 0; i < polygons.size(); i++) {
		SCOPED_TRACE(i);
		List<TriangulatorPoly> in, bridged, triangles, pieces;
		TriangulatorPoly outline;
		outline.Init(polygons[i].size());
		for (int k = 0; k < polygons[i].size(); k++) {
			outline[k] = polygons[i][k];
		}
		outline.SetOrientation(TRIANGULATOR_CCW);
		in.push_back(outline);
		if (i == polygons.size() - 2) {
			TriangulatorPoly hole;
			hole.Init(4);
			hole[0] = Vector2(3, 3);
			hole[1] = Vector2(3, 6);
			hole[2] = Vector2(6, 6);
			hole[3] = Vector2(6, 3);
			hole.SetHole(true);
			in.push_back(hole);
		}
		// Joins outline and hole into a single polygon. Both the triangulation and the partition
		// then start from that same polygon, which is what makes their results comparable.
		ASSERT_NE(TriangulatorPartition::RemoveHoles(&in, &bridged), 0);
		ASSERT_NE(TriangulatorPartition::Triangulate_EC(bridged.front()->get(), &triangles), 0);
		ASSERT_NE(TriangulatorPartition::ConvexPartition_HM(bridged.front()->get(), &pieces), 0);
		const List<TriangulatorPoly> expected = merge_by_walk(triangles);
		// Equal sizes are required before the two lists are walked in step; otherwise E could run
		// out before P.
		ASSERT_EQ(pieces.size(), expected.size());
		const List<TriangulatorPoly>::Element *E = expected.front();
		for (const List<TriangulatorPoly>::Element *P = pieces.front(); P; P = P->next(), E = E->next()) {
			const Vector<Vector2> &got = P->get().get_points(), &want = E->get().get_points();
			// Compares the corners in stored order, so a piece that has the right shape but starts
			// at another corner fails.
			EXPECT_EQ(std::vector<Vector2>(got.ptr(), got.ptr() + got.size()), std::vector<Vector2>(want.ptr(), want.ptr() + want.size()));
		}
	}
}

TEST(TriangulatorKit, OrientationAndHoles) {
	TriangulatorPoly square;
	square.Init(4);
	square[0] = Vector2(0, 0);
	square[1] = Vector2(0, 10);
	square[2] = Vector2(10, 10);
	square[3] = Vector2(10, 0);
	EXPECT_EQ(square.GetOrientation(), TRIANGULATOR_CW);
	square.SetOrientation(TRIANGULATOR_CCW);
	EXPECT_EQ(square.GetOrientation(), TRIANGULATOR_CCW);
	// Changing the orientation reverses the points, so the corner that was last is now first.
	EXPECT_EQ(square.GetPoint(0), Vector2(10, 0));

	// Two square holes in a square: the pieces cover the ring exactly.
	List<TriangulatorPoly> in, out;
	in.push_back(square);
	const Vector2 corners[2] = { Vector2(2, 2), Vector2(6, 5) };
	for (const Vector2 &c : corners) {
		TriangulatorPoly hole;
		hole.Init(4);
		hole[0] = c;
		hole[1] = c + Vector2(2, 0);
		hole[2] = c + Vector2(2, 2);
		hole[3] = c + Vector2(0, 2);
		// The corners above are written counter-clockwise, so this turns the hole clockwise,
		// opposite to the outline.
		hole.SetOrientation(TRIANGULATOR_CW);
		hole.SetHole(true);
		in.push_back(hole);
	}
	ASSERT_NE(TriangulatorPartition::ConvexPartition_HM(&in, &out), 0);
	double area = 0;
	for (List<TriangulatorPoly>::Element *E = out.front(); E; E = E->next()) {
		EXPECT_TRUE(polygon_test::is_convex_ccw(E->get().get_points()));
		area += polygon_test::signed_area(E->get().get_points());
	}
	// The outline covers 10 by 10 and each hole 2 by 2, which leaves 92. A piece reaching into a
	// hole would raise the sum.
	EXPECT_NEAR(area, 100 - 8, 1e-4);

	// An empty list succeeds with no piece.
	List<TriangulatorPoly> none, none_out;
	EXPECT_NE(TriangulatorPartition::ConvexPartition_HM(&none, &none_out), 0);
	EXPECT_EQ(none_out.size(), 0);
}

} // namespace
