// Polygon path finders: setup and its visibility graph, the inside test
// (against CGAL's bounded side away from edges), the boundary queries,
// penalties, the search with its worked U-shaped example and tie rule, and
// the stored "data" with its refusals.

#include "scene/resources/polygon_path_finder.h"

#include "core/array.h"
#include "core/dictionary.h"
#include "core/math/random_pcg.h"

#include "../scene_test_util.h"
#include "support/test_os.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_2_algorithms.h>

#include <limits>
#include <vector>

using namespace tandu_test;

namespace {

// Exact predicates decide the side of a point without rounding errors, which makes CGAL a fit
// reference. The inexact constructions do not matter, because the test asks for a side and builds
// no new points.
typedef CGAL::Exact_predicates_inexact_constructions_kernel PathFinderKernel;

Vector<Vector2> finder_points(std::initializer_list<Vector2> p_points) {
	Vector<Vector2> points;
	for (const Vector2 &p : p_points) {
		points.push_back(p);
	}
	return points;
}

Vector<int> ints(std::initializer_list<int> p_values) {
	Vector<int> values;
	for (int v : p_values) {
		values.push_back(v);
	}
	return values;
}

// The pairs (0, 1), (1, 2), ... (n - 1, 0) of one closed outline.
Vector<int> ring(int p_count, int p_first = 0) {
	Vector<int> pairs;
	for (int i = 0; i < p_count; i++) {
		pairs.push_back(p_first + i);
		// The wrap is applied before the offset, so a second outline closes on its own first
		// point: ring(4, 4) gives 4 5, 5 6, 6 7, 7 4.
		pairs.push_back(p_first + (i + 1) % p_count);
	}
	return pairs;
}

// Copies into a standard vector so that paths can be compared whole with a list of expected
// points. An empty path gives an empty vector.
std::vector<Vector2> std_path(const Vector<Vector2> &p_path) {
	return std::vector<Vector2>(p_path.ptr(), p_path.ptr() + p_path.size());
}

// A 30 by 30 block with a notch from x 10 to 20 that runs from y 10 up to the open side at y 30.
// Points 4 (20, 10) and 5 (10, 10) are the inner corners, where paths between the two arms have to
// bend.
const Vector<Vector2> U_POINTS = finder_points({ Vector2(0, 0), Vector2(30, 0), Vector2(30, 30), Vector2(20, 30), Vector2(20, 10), Vector2(10, 10), Vector2(10, 30), Vector2(0, 30) });

// GoogleTest builds a new fixture object for each test, so each test starts with a finder that has
// not been set up and inherits no points or penalties.
class PolygonPathFinderTest : public SceneTest {
protected:
	Ref<PolygonPathFinder> finder = memnew(PolygonPathFinder);
};

TEST_F(PolygonPathFinderTest, SetupJoinsPointsThatSeeEachOther) {
	finder->setup(finder_points({ Vector2(0, 0), Vector2(10, 0), Vector2(10, 10), Vector2(0, 10) }), ring(4));
	const Dictionary data = finder->get("data");
	const Array connections = data["connections"];
	ASSERT_EQ(connections.size(), 4);
	for (int i = 0; i < 4; i++) {
		// Each corner of the square sees the other three: two along the edges and one across the
		// diagonal.
		EXPECT_EQ(PoolVector<int>(connections[i]).size(), 3) << i;
	}
	const PoolVector<int> segments = data["segments"];
	// Pairs come back with the lower index first and in sorted order. The closing pair (3, 0) of
	// the ring is therefore stored as 0, 3 and moves up between 0, 1 and 1, 2.
	const std::vector<int> expected = { 0, 1, 0, 3, 1, 2, 2, 3 };
	ASSERT_EQ(segments.size(), 8);
	for (int i = 0; i < 8; i++) {
		EXPECT_EQ(segments[i], expected[i]);
	}
	EXPECT_EQ(finder->get_bounds(), Rect2(0, 0, 10, 10));

	// Across the notch of an L the midpoint is outside: no connection.
	finder->setup(finder_points({ Vector2(0, 0), Vector2(20, 0), Vector2(20, 10), Vector2(10, 10), Vector2(10, 20), Vector2(0, 20) }), ring(6));
	const Array l_connections = Dictionary(finder->get("data"))["connections"];
	// Point 2 is (20, 10) and point 4 is (10, 20). Their midpoint (15, 15) lies in the notch,
	// outside the L.
	const PoolVector<int> from_2 = l_connections[2];
	for (int i = 0; i < from_2.size(); i++) {
		EXPECT_NE(from_2[i], 4);
	}

	EXPECT_REPORT(finder->setup(finder_points({ Vector2() }), ints({ 0, 1, 2 })), "Condition ' p_connections.size() & 1 ' is true.");
	// The bounds are still those of the L, so an odd number of indices is refused before the old
	// setup is touched.
	EXPECT_EQ(finder->get_bounds(), Rect2(0, 0, 20, 20));
	EXPECT_REPORT(finder->setup(finder_points({ Vector2(0, 0), Vector2(1, 0), Vector2(0, 1) }), ints({ 0, 1, 1, 3 })), "Index e.points[1]=3 out of size (point_count=3)");
}

TEST_F(PolygonPathFinderTest, InsideTestAgreesWithCgalAwayFromEdges) {
	// A concave star with tips 50 from the centre and inner corners at 12, so many samples fall
	// inside its bounding box but outside the outline.
	const std::vector<Vector2> star = { Vector2(0, 50), Vector2(12, 12), Vector2(50, 0), Vector2(12, -12), Vector2(0, -50), Vector2(-12, -12), Vector2(-50, 0), Vector2(-12, 12) };
	Vector<Vector2> points;
	std::vector<PathFinderKernel::Point_2> cgal;
	for (const Vector2 &p : star) {
		points.push_back(p);
		cgal.emplace_back(p.x, p.y);
	}
	finder->setup(points, ring(star.size()));
	RandomPCG rng(205);
	int tested = 0;
	for (int i = 0; i < 2000; i++) {
		// The remainder runs from 0 to 11999, so each coordinate lies between -60 and 59.99 in
		// steps of 0.01, a margin of about 10 around the star. CGAL is given p.x and p.y as
		// stored, so both sides judge the same point.
		const Vector2 p(int(rng.rand() % 12000) / 100.0 - 60, int(rng.rand() % 12000) / 100.0 - 60);
		const CGAL::Bounded_side side = CGAL::bounded_side_2(cgal.begin(), cgal.end(), PathFinderKernel::Point_2(p.x, p.y), PathFinderKernel());
		// Points closer than 0.01 to an edge are skipped, since rounding may decide them. The
		// distance works for inner points too, because get_closest_point returns a boundary point
		// even from inside.
		if (side == CGAL::ON_BOUNDARY || finder->get_closest_point(p).distance_to(p) < 0.01) {
			continue;
		}
		tested++;
		EXPECT_EQ(finder->is_point_inside(p), side == CGAL::ON_BOUNDED_SIDE) << String(p).utf8().get_data();
	}
	// Guards against the skip above swallowing the test: at least 1901 of the 2000 samples must
	// have been compared.
	EXPECT_GT(tested, 1900);

	Ref<PolygonPathFinder> empty = memnew(PolygonPathFinder);
	EXPECT_FALSE(empty->is_point_inside(Vector2()));
	// With no edges to measure, the closest distance keeps its starting value of 1e20, which is
	// reported, and the result is Vector2().
	EXPECT_REPORT(empty->get_closest_point(Vector2(1, 1)), "Condition ' closest_dist == 1e20 ' is true. returned: Vector2()");
}

TEST_F(PolygonPathFinderTest, BoundaryQueriesFollowEdgeOrder) {
	finder->setup(finder_points({ Vector2(0, 0), Vector2(10, 0), Vector2(10, 10), Vector2(0, 10) }), ring(4));
	// Inside, the nearest boundary point, not the point itself.
	EXPECT_EQ(finder->get_closest_point(Vector2(2, 5)), Vector2(0, 5));
	// Crossings in edge order: (0,3) before (1,2), whatever the direction.
	const std::vector<Vector2> crossings = std_path(finder->get_intersections(Vector2(15, 5), Vector2(-5, 5)));
	ASSERT_EQ(crossings.size(), 2u);
	// Travelling from x 15 to x -5 meets the right edge first, yet the crossing with the left edge
	// leads the list.
	EXPECT_EQ(crossings[0], Vector2(0, 5));
	EXPECT_EQ(crossings[1], Vector2(10, 5));
}

TEST_F(PolygonPathFinderTest, PathsThroughTheUFollowTheWorkedExample) {
	finder->setup(U_POINTS, ring(8));
	struct Case {
		const char *name;
		Vector2 from, to;
		std::vector<Vector2> path;
	};
	// At y 25 the straight line from x 5 to x 25 would cross the notch, so the path drops to
	// points 5 and 4 and rises again. An end outside the outline is replaced by its closest
	// boundary point, (-10, 25) by (0, 25) and (40, 25) by (30, 25), and the original position
	// does not appear in the path.
	const Case cases[] = {
		{ "across the notch", Vector2(5, 25), Vector2(25, 25), { Vector2(5, 25), Vector2(10, 10), Vector2(20, 10), Vector2(25, 25) } },
		{ "same arm", Vector2(5, 25), Vector2(5, 5), { Vector2(5, 25), Vector2(5, 5) } },
		{ "from outside", Vector2(-10, 25), Vector2(5, 5), { Vector2(0, 25), Vector2(5, 5) } },
		{ "outside both", Vector2(-10, 25), Vector2(40, 25), { Vector2(0, 25), Vector2(10, 10), Vector2(20, 10), Vector2(30, 25) } },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(std_path(finder->find_path(c.from, c.to)), c.path) << c.name;
		// Nothing carries over into the next call.
		EXPECT_EQ(std_path(finder->find_path(c.from, c.to)), c.path) << c.name;
	}

	// A never set-up finder moves everything to (0, 0).
	Ref<PolygonPathFinder> empty = memnew(PolygonPathFinder);
	EXPECT_EQ(std_path(empty->find_path(Vector2(3, 3), Vector2(9, 9))), std::vector<Vector2>({ Vector2(), Vector2() }));
}

TEST_F(PolygonPathFinderTest, PenaltiesSteerTiesAndRefuseWhatIsNotANumber) {
	// A square room with a pillar in the middle: going round either side
	// costs the same, and the lower point index goes first.
	Vector<Vector2> points = finder_points({ Vector2(0, 0), Vector2(40, 0), Vector2(40, 40), Vector2(0, 40), Vector2(15, 15), Vector2(25, 15), Vector2(25, 25), Vector2(15, 25) });
	Vector<int> pairs = ring(4);
	// The pillar is a second closed outline inside the first, using points 4 to 7. Without the
	// offset its pairs would repeat the walls of the room.
	pairs.append_array(ring(4, 4));
	finder->setup(points, pairs);
	const std::vector<Vector2> plain = std_path(finder->find_path(Vector2(5, 20), Vector2(35, 20)));
	ASSERT_EQ(plain.size(), 4u);
	// Either way round is about 32.4 long: 11.18 to a corner, 10 along the pillar and 11.18 to the
	// goal. Point 4 (15, 15) wins over point 7 (15, 25) by its lower index.
	EXPECT_EQ(plain[1], Vector2(15, 15));
	finder->set_point_penalty(4, 100);
	EXPECT_EQ(finder->get_point_penalty(4), 100);
	const std::vector<Vector2> steered = std_path(finder->find_path(Vector2(5, 20), Vector2(35, 20)));
	ASSERT_EQ(steered.size(), 4u);
	// The penalty on point 4 breaks the tie, and the path now goes round the other side through
	// point 7.
	EXPECT_EQ(steered[1], Vector2(15, 25));

	// Eight points were passed in, but the limit is points.size() - 2, so the finder holds ten
	// entries. Penalties can be set for indices 0 to 7 only.
	EXPECT_REPORT(finder->set_point_penalty(8, 1), "Index p_point=8 out of size (points.size() - 2=8)");
	EXPECT_REPORT(finder->set_point_penalty(5, std::numeric_limits<float>::infinity()), "Condition ' !path_finder_finite(p_penalty) ' is true.");
	// The refused infinity has left the earlier value of 0 in place.
	EXPECT_EQ(finder->get_point_penalty(5), 0);
	// Starting from 1 shows that the refused read really returns 0 and does not merely leave the
	// variable alone.
	float penalty = 1;
	EXPECT_REPORT(penalty = finder->get_point_penalty(8), "Index p_point=8 out of size (points.size() - 2=8)");
	EXPECT_EQ(penalty, 0);

	// Two separate rooms: no way between them.
	Vector<Vector2> rooms = finder_points({ Vector2(0, 0), Vector2(10, 0), Vector2(10, 10), Vector2(0, 10), Vector2(20, 0), Vector2(30, 0), Vector2(30, 10), Vector2(20, 10) });
	Vector<int> room_pairs = ring(4);
	room_pairs.append_array(ring(4, 4));
	finder->setup(rooms, room_pairs);
	// Holds whatever the search reports; the test itself checks only that the path is empty.
	ReportCapture capture;
	EXPECT_TRUE(finder->find_path(Vector2(5, 5), Vector2(25, 5)).empty());
}

TEST_F(PolygonPathFinderTest, StoredDataRoundTripsAndRefusesBadIndices) {
	finder->setup(U_POINTS, ring(8));
	// A penalty other than zero gives the round trip something to lose, and 2.5 is exact in
	// binary, so it prints the same on both sides.
	finder->set_point_penalty(3, 2.5);
	const Dictionary data = finder->get("data");
	const Array keys = data.keys();
	const std::vector<std::string> order = { "bounds", "points", "penalties", "connections", "segments" };
	ASSERT_EQ(keys.size(), 5);
	for (int i = 0; i < 5; i++) {
		EXPECT_EQ(utf8(keys[i]), order[i]);
	}
	Ref<PolygonPathFinder> loaded = memnew(PolygonPathFinder);
	loaded->set("data", data);
	// Comparing the printed dictionaries covers all five entries at once, including the nested
	// connection lists. The path check after it shows that the loaded finder can also search.
	EXPECT_EQ(utf8(String(Variant(loaded->get("data")))), utf8(String(Variant(data))));
	EXPECT_EQ(std_path(loaded->find_path(Vector2(5, 25), Vector2(25, 25))), std_path(finder->find_path(Vector2(5, 25), Vector2(25, 25))));

	// A never set-up finder stores empty arrays.
	Ref<PolygonPathFinder> empty = memnew(PolygonPathFinder);
	const Dictionary nothing = empty->get("data");
	EXPECT_EQ(PoolVector<Vector2>(nothing["points"]).size(), 0);
	EXPECT_EQ(Array(nothing["connections"]).size(), 0);

	struct Case {
		const char *name;
		const char *key;
		Variant value;
		const char *report;
	};
	PoolVector<int> bad_segment = data["segments"];
	// The U has eight points, so 8 is the first index past the end.
	bad_segment.set(3, 8);
	PoolVector<int> odd_segments = data["segments"];
	// Eight edges take 16 entries; one more leaves an index without a partner.
	odd_segments.push_back(1);
	// The duplicate keeps the bad list out of data, which the cases below still need as the good
	// copy.
	Array bad_connection = Array(data["connections"]).duplicate();
	PoolVector<int> far;
	far.push_back(-1);
	bad_connection[2] = far;
	PoolVector<float> nan_penalty = data["penalties"];
	nan_penalty.set(0, std::numeric_limits<float>::quiet_NaN());
	const Case cases[] = {
		{ "segment index", "segments", bad_segment, "Index segs[i]=8 out of size (pc=8)" },
		{ "odd segments", "segments", odd_segments, "Condition ' sc & 1 ' is true." },
		{ "connection index", "connections", bad_connection, "Index cons[j]=-1 out of size (pc=8)" },
		{ "penalty", "penalties", nan_penalty, "Condition ' !path_finder_finite(penalties[i]) ' is true." },
	};
	for (const Case &c : cases) {
		Dictionary broken = data.duplicate();
		// One entry is replaced and the rest stay valid, so the expected report can only come from
		// that entry.
		broken[c.key] = c.value;
		Ref<PolygonPathFinder> target = memnew(PolygonPathFinder);
		// The target is loaded with good data first; on an empty finder, a refusal that wiped the
		// old state would look the same as one that kept it.
		target->set("data", data);
		EXPECT_REPORT(target->set("data", broken), c.report);
		// The whole load is refused: the finder is as it was.
		EXPECT_EQ(utf8(String(Variant(target->get("data")))), utf8(String(Variant(data)))) << c.name;
	}
	Dictionary missing = data.duplicate();
	missing.erase("connections");
	EXPECT_REPORT(loaded->set("data", missing), "Condition ' !p_data.has(\"connections\") ' is true.");

	// A load replaces what was there instead of adding to it.
	Ref<PolygonPathFinder> square = memnew(PolygonPathFinder);
	square->setup(finder_points({ Vector2(0, 0), Vector2(1, 0), Vector2(1, 1), Vector2(0, 1) }), ring(4));
	loaded->set("data", square->get("data"));
	// The square has four edges, hence 8 entries. The U held 16, so a load that added to them
	// would give 24.
	EXPECT_EQ(PoolVector<int>(Dictionary(loaded->get("data"))["segments"]).size(), 8);
}

} // namespace
