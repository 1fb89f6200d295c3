/*
 * Builds concave shapes from lists of point pairs and compares their stored data and query answers
 * with hand-worked values or with a plain loop over the same segments. Such a shape keeps shared
 * points, segments that index them and a bounds tree in one flat array. Culled pieces arrive
 * through a callback that ConcaveCulled gathers into a list, while concave_check_subtree walks the
 * tree from its root. The random test uses both on many shapes; the layout table fixes exact node
 * orders for small ones.
 */
#include "servers/physics_2d/shape_2d_sw.h"

#include "core/math/geometry.h"
#include "core/math/random_pcg.h"
#include "servers/physics_2d/physics_2d_test_util.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

using namespace tandu_test;

namespace {

typedef std::pair<Vector2, Vector2> ConcaveSegment;

struct ConcaveCulled {
	std::vector<ConcaveSegment> segments;

	// Passed to cull as its callback, with a ConcaveCulled as the user data. The cast is
	// unchecked, so it relies on the shape handing out segment pieces. The end points are copied,
	// so the list does not depend on the piece after the call.
	static void collect(void *p_userdata, Shape2DSW *p_piece) {
		const SegmentShape2DSW *segment = static_cast<const SegmentShape2DSW *>(p_piece);
		EXPECT_FALSE(segment->is_configured());
		EXPECT_EQ(segment->get_owners().size(), 0);
		static_cast<ConcaveCulled *>(p_userdata)->segments.push_back({ segment->get_a(), segment->get_b() });
	}
};

// Each two consecutive points make one segment, so four points give two.
std::unique_ptr<ConcavePolygonShape2DSW> concave_of(std::initializer_list<Vector2> p_points) {
	return physics_shape<ConcavePolygonShape2DSW>(physics_points(p_points));
}

// Every node's bounds hold its children's, each leaf's its segment, and the
// subtree runs are contiguous: node, left subtree, right subtree.
int concave_check_subtree(const ConcavePolygonShape2DSW &p_shape, int p_node, int p_depth, int &r_max_depth) {
	const Vector<ConcavePolygonShape2DSW::BVH> &nodes = p_shape.get_bvh();
	const ConcavePolygonShape2DSW::BVH &b = nodes[p_node];
	r_max_depth = MAX(r_max_depth, p_depth);
	// A negative left child marks a leaf; right_child is then an index into the segments, not the
	// nodes.
	if (b.left_child < 0) {
		const ConcavePolygonShape2DSW::Segment &s = p_shape.get_segments()[b.right_child];
		Rect2 r(p_shape.get_points()[s.end_index[0]], Vector2());
		r.expand_to(p_shape.get_points()[s.end_index[1]]);
		EXPECT_EQ(b.bounds, r);
		return 1;
	}
	// The sizes returned by the recursion give the expected positions: at node 0 with a one-node
	// left subtree, the left child is 1 and the right child is 0 + 1 + 1 = 2.
	EXPECT_EQ(b.left_child, p_node + 1);
	int left_size = concave_check_subtree(p_shape, b.left_child, p_depth + 1, r_max_depth);
	EXPECT_EQ(b.right_child, p_node + 1 + left_size);
	int right_size = concave_check_subtree(p_shape, b.right_child, p_depth + 1, r_max_depth);
	// The merge of the children, up to the rounding of merging in another order.
	Rect2 children = nodes[b.left_child].bounds.merge(nodes[b.right_child].bounds);
	EXPECT_NEAR(b.bounds.position.x, children.position.x, 1e-4);
	EXPECT_NEAR(b.bounds.position.y, children.position.y, 1e-4);
	EXPECT_NEAR(b.bounds.size.x, children.size.x, 1e-4);
	EXPECT_NEAR(b.bounds.size.y, children.size.y, 1e-4);
	return 1 + left_size + right_size;
}

} // namespace

TEST(ConcavePolygonShape2DSW, SharedPointsAndDataRoundTrip) {
	// Point (1, 0) ends the first segment and starts the second. It is stored once, so four input
	// points leave three and both segments use index 1; get_data expands them to four again.
	auto shape = concave_of({ Vector2(0, 0), Vector2(1, 0), Vector2(1, 0), Vector2(1, 1) });
	const Vector<Point2> &points = shape->get_points();
	ASSERT_EQ(points.size(), 3);
	EXPECT_EQ(points[0], Vector2(0, 0));
	EXPECT_EQ(points[1], Vector2(1, 0));
	EXPECT_EQ(points[2], Vector2(1, 1));
	ASSERT_EQ(shape->get_segments().size(), 2);
	EXPECT_EQ(shape->get_segments()[0].end_index[0], 0);
	EXPECT_EQ(shape->get_segments()[0].end_index[1], 1);
	EXPECT_EQ(shape->get_segments()[1].end_index[0], 1);
	EXPECT_EQ(shape->get_segments()[1].end_index[1], 2);
	PoolVector<Vector2> back = shape->get_data();
	ASSERT_EQ(back.size(), 4);
	EXPECT_EQ(back[3], Vector2(1, 1));
	EXPECT_EQ(shape->get_aabb(), Rect2(0, 0, 1, 1));

	// The first of the equally far points along (1, 0).
	Vector2 supports[2];
	int count = 0;
	shape->get_supports(Vector2(1, 0), supports, count);
	EXPECT_EQ(count, 1);
	EXPECT_EQ(supports[0], Vector2(1, 0));
}

// Tree layouts: the nodes in order, each as (left, right); a leaf is
// (-1, segment index).
TEST(ConcavePolygonShape2DSW, TreeLayouts) {
	// In the second row, segments 0, 1 and 2 start at x 4, 0 and 2. The root's left leaf is
	// segment 1, the lowest, and the right subtree holds 2 and then 0, so three segments split
	// into one and two.
	struct Row {
		const char *name;
		std::vector<Vector2> points;
		std::vector<std::pair<int, int>> nodes;
		int depth;
	} rows[] = {
		{ "one segment", { Vector2(0, 0), Vector2(1, 0) }, { { -1, 0 } }, 1 },
		{ "three along x", { Vector2(4, 0), Vector2(5, 0), Vector2(0, 0), Vector2(1, 0), Vector2(2, 0), Vector2(3, 0) }, { { 1, 2 }, { -1, 1 }, { 3, 4 }, { -1, 2 }, { -1, 0 } }, 3 },
		{ "two along y (equal sides sort by y)", { Vector2(0, 5), Vector2(0, 6), Vector2(0, 0), Vector2(0, 1) }, { { 1, 2 }, { -1, 1 }, { -1, 0 } }, 2 },
		{ "a point segment", { Vector2(2, 2), Vector2(2, 2) }, { { -1, 0 } }, 1 },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		PoolVector<Vector2> data;
		for (const Vector2 &p : row.points) {
			data.push_back(p);
		}
		auto shape = physics_shape<ConcavePolygonShape2DSW>(data);
		const Vector<ConcavePolygonShape2DSW::BVH> &nodes = shape->get_bvh();
		ASSERT_EQ(nodes.size(), int(row.nodes.size()));
		for (int i = 0; i < nodes.size(); i++) {
			EXPECT_EQ(nodes[i].left_child, row.nodes[i].first) << "node " << i;
			EXPECT_EQ(nodes[i].right_child, row.nodes[i].second) << "node " << i;
		}
		EXPECT_EQ(shape->get_tree_depth(), row.depth);
	}
}

TEST(ConcavePolygonShape2DSW, RandomSoupsMakeBalancedTreesAndCullLikeBruteForce) {
	RandomPCG rng(38);
	for (int round = 0; round < 20; round++) {
		int count = 1 + rng.rand() % 200;
		PoolVector<Vector2> data;
		std::vector<ConcaveSegment> segments;
		for (int i = 0; i < count; i++) {
			Vector2 a(rng.random(-50.f, 50.f), rng.random(-50.f, 50.f));
			Vector2 b = a + Vector2(rng.random(-5.f, 5.f), rng.random(-5.f, 5.f));
			data.push_back(a);
			data.push_back(b);
			segments.push_back({ a, b });
		}
		auto shape = physics_shape<ConcavePolygonShape2DSW>(data);
		ASSERT_EQ(shape->get_bvh().size(), 2 * count - 1);
		int max_depth = 0;
		EXPECT_EQ(concave_check_subtree(*shape, 0, 1, max_depth), 2 * count - 1);
		EXPECT_EQ(shape->get_tree_depth(), max_depth);
		// Halving at each level gives this depth, with the root counted as 1: five segments split
		// into 2 and 3, then 1 and 2, then 1 and 1, which is ceil(log2 5) + 1 = 4 levels.
		EXPECT_EQ(max_depth, int(std::ceil(std::log2(double(count)))) + 1);

		for (int q = 0; q < 10; q++) {
			Rect2 query(Vector2(rng.random(-60.f, 60.f), rng.random(-60.f, 60.f)), Vector2(rng.random(0.f, 30.f), rng.random(0.f, 30.f)));
			ConcaveCulled culled;
			shape->cull(query, ConcaveCulled::collect, &culled);
			// Multisets ignore the order in which the tree visits its leaves but still show a
			// segment reported twice.
			std::multiset<std::pair<std::pair<float, float>, std::pair<float, float>>> got, expected;
			for (const ConcaveSegment &s : culled.segments) {
				got.insert({ { s.first.x, s.first.y }, { s.second.x, s.second.y } });
			}
			for (const ConcaveSegment &s : segments) {
				Rect2 r(s.first, Vector2());
				r.expand_to(s.second);
				// Culling goes by bounding boxes: a segment from (0, 0) to (10, 10) is expected
				// for a 1 by 1 query at (8, 0), though the line itself passes beside it.
				if (query.intersects(r)) {
					expected.insert({ { s.first.x, s.first.y }, { s.second.x, s.second.y } });
				}
			}
			EXPECT_EQ(got, expected) << "round " << round << " query " << q;
		}

		// The nearest crossing of a random segment against every segment.
		for (int q = 0; q < 10; q++) {
			Vector2 from(rng.random(-60.f, 60.f), rng.random(-60.f, 60.f));
			Vector2 to(rng.random(-60.f, 60.f), rng.random(-60.f, 60.f));
			// With a unit direction, dir.dot(c) grows with the distance travelled from the start,
			// apart from a constant offset, so the smallest value belongs to the nearest crossing.
			Vector2 dir = (to - from).normalized();
			bool expected_hit = false;
			real_t best = 1e10;
			Vector2 expected_point;
			for (const ConcaveSegment &s : segments) {
				Vector2 c;
				if (Geometry::segment_intersects_segment_2d(from, to, s.first, s.second, &c) && dir.dot(c) < best) {
					best = dir.dot(c);
					expected_point = c;
					expected_hit = true;
				}
			}
			Vector2 point, normal;
			ASSERT_EQ(shape->intersect_segment(from, to, point, normal), expected_hit);
			if (expected_hit) {
				EXPECT_NEAR(dir.dot(point), best, 1e-4);
				EXPECT_LE(dir.dot(normal), 0);
			}
		}
	}
}

// The segment's box runs from (0, 0) to (1, 1). The first query shares just the corner (1, 1) and
// finds nothing; the second starts at 0.5 and overlaps the box.
TEST(ConcavePolygonShape2DSW, CullSkipsRectanglesThatOnlyTouch) {
	auto shape = concave_of({ Vector2(0, 0), Vector2(1, 1) });
	ConcaveCulled touching;
	shape->cull(Rect2(1, 1, 1, 1), ConcaveCulled::collect, &touching);
	EXPECT_TRUE(touching.segments.empty());
	ConcaveCulled overlapping;
	shape->cull(Rect2(0.5, 0.5, 1, 1), ConcaveCulled::collect, &overlapping);
	ASSERT_EQ(overlapping.segments.size(), 1u);
}

// The path along y = 1 crosses the segments at x = 0 and x = 1. The first is nearer to the start
// at x = -1, and its normal points against the travel.
TEST(ConcavePolygonShape2DSW, SegmentTestKeepsTheNearestAndFacesTheNormalBack) {
	auto shape = concave_of({ Vector2(0, 0), Vector2(0, 2), Vector2(1, 0), Vector2(1, 2) });
	Vector2 point, normal;
	ASSERT_TRUE(shape->intersect_segment(Vector2(-1, 1), Vector2(3, 1), point, normal));
	EXPECT_EQ(point, Vector2(0, 1));
	EXPECT_EQ(normal, Vector2(-1, 0));
}

// Empty data is accepted and gives a configured shape of depth 1. Culls and segment tests find
// nothing, but a support needs a point to return, so get_supports reports instead.
TEST(ConcavePolygonShape2DSW, EmptyShapeVisitsNothing) {
	ConcavePolygonShape2DSW shape;
	EXPECT_NO_REPORT(shape.set_data(PoolVector<Vector2>()));
	EXPECT_TRUE(shape.is_configured());
	EXPECT_EQ(shape.get_aabb(), Rect2());
	EXPECT_EQ(shape.get_tree_depth(), 1);
	ConcaveCulled culled;
	shape.cull(Rect2(-100, -100, 200, 200), ConcaveCulled::collect, &culled);
	EXPECT_TRUE(culled.segments.empty());
	Vector2 point, normal;
	EXPECT_FALSE(shape.intersect_segment(Vector2(-1, 0), Vector2(1, 0), point, normal));
	Vector2 supports[2];
	int count = 0;
	EXPECT_REPORT(shape.get_supports(Vector2(1, 0), supports, count), "Condition ' idx == -1 ' is true.");
	EXPECT_EQ(count, 0);
}

TEST(ConcavePolygonShape2DSW, RefusedDataKeepsTheSegments) {
	auto shape = concave_of({ Vector2(0, 0), Vector2(1, 0) });
	// Three points cannot be paired, and the bare Vector2 below is of the wrong type; both calls
	// must leave the one stored segment alone.
	EXPECT_REPORT(shape->set_data(physics_points({ Vector2(0, 0), Vector2(1, 0), Vector2(2, 0) })), "Condition ' len % 2 ' is true.");
	EXPECT_EQ(shape->get_segments().size(), 1);
	EXPECT_REPORT(shape->set_data(Vector2()), "Condition ' p_data.get_type() != Variant::POOL_VECTOR2_ARRAY && p_data.get_type() != Variant::POOL_REAL_ARRAY ' is true.");
	EXPECT_EQ(shape->get_segments().size(), 1);
	// A real array names no segments: an empty shape with an empty box.
	EXPECT_NO_REPORT(shape->set_data(PoolVector<real_t>()));
	EXPECT_EQ(shape->get_segments().size(), 0);
	EXPECT_EQ(shape->get_aabb(), Rect2());
}

// The range over the end points, which the continuous collision test reads
// for any kind of shape.
TEST(ConcavePolygonShape2DSW, ProjectsOverItsPoints) {
	auto shape = concave_of({ Vector2(0, 0), Vector2(1, 0), Vector2(3, 4), Vector2(-2, 1) });
	real_t min = 99, max = 99;
	// The x values 0, 1, 3 and -2 moved by 10 span 8 to 13. A call that merely widened the old
	// range would leave max at 99.
	shape->project_rangev(Vector2(1, 0), physics_at(10, 0), min, max);
	EXPECT_EQ(min, 8);
	EXPECT_EQ(max, 13);
	// The y values span 0 to 4, and the cast of 5 along the same axis stretches that to 0 to 9.
	shape->project_range_castv(Vector2(0, 5), Vector2(0, 1), Transform2D(), min, max);
	EXPECT_EQ(min, 0);
	EXPECT_EQ(max, 9);
	EXPECT_TRUE(shape->is_concave());
	// The point lies on the first segment, yet it does not count as contained.
	EXPECT_FALSE(shape->contains_point(Vector2(0.5, 0)));
}
