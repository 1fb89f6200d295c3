// 2D navigation: edge linking between registrations, path and closest-point
// queries, the instance node's registration, and tile maps registering their
// tiles. The outline and path oracles (CGAL, Boost.Geometry) have files of
// their own, navigation_2d_outline_oracle_test.cpp and
// navigation_2d_path_oracle_test.cpp, compiled alone: their templates made
// this file the longest compile of the tests.

#include "scene/2d/navigation_2d.h"

#include "scene/2d/navigation_2d_test_util.h"
#include "scene/2d/navigation_polygon_instance.h"
#include "scene/2d/tile_map.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace tandu_test;

namespace {

// Exercises 2D navigation from the resource up to the scene nodes. Meshes built from outlines or
// corner lists are registered with a Navigation2D, which links polygons of different registrations
// along shared edges; path, closest-point and owner queries then run over the linked polygons.
// Most checks are tables of worked cases, often with a new navigation per row so that
// registrations do not carry over. The last tests let instance nodes and tile maps register
// themselves, which depends on entering the tree and on flushing pending notifications before a
// query.
bool nav_near(const Vector2 &p_a, const Vector2 &p_b) {
	return p_a.distance_to(p_b) < 1e-4;
}

// The copy gives the path the same size type and indexing as the expected std::vector in the
// tables.
std::vector<Vector2> std_path(const Vector<Vector2> &p_path) {
	return std::vector<Vector2>(p_path.ptr(), p_path.ptr() + p_path.size());
}

// Outlines to polygons.
TEST_F(NavigationTest, OutlineListKeepsItsOrderAndBounds) {
	Ref<NavigationPolygon> mesh = memnew(NavigationPolygon);
	mesh->add_outline(nav_points({ Vector2(0, 0), Vector2(4, 0), Vector2(4, 4) }));
	// Inserting at 0 moves the first outline to index 1. The next insertion, at 3, is refused
	// because with two outlines the valid positions are 0 to 2; position 2 then appends.
	mesh->add_outline_at_index(nav_points({ Vector2(-2, 1), Vector2(1, 1), Vector2(1, 8) }), 0);
	EXPECT_REPORT(mesh->add_outline_at_index(nav_points({ Vector2() }), 3), "Index p_pos=3 out of size (size() + 1=3)");
	mesh->add_outline_at_index(nav_points({ Vector2(9, 9), Vector2(10, 9) }), 2);
	ASSERT_EQ(mesh->get_outline_count(), 3);
	EXPECT_EQ(mesh->get_outline(0)[0], Vector2(-2, 1));
	// Two points bound nothing.
	EXPECT_EQ(mesh->_edit_get_rect(), Rect2(-2, 0, 6, 8));
	// (3, 1) lies in the triangle (0, 0), (4, 0), (4, 4). The point tested next, (9.5, 9), lies
	// right on the two-point outline and still does not select it.
	EXPECT_TRUE(mesh->_edit_is_selected_on_click(Vector2(3, 1), 0));
	EXPECT_FALSE(mesh->_edit_is_selected_on_click(Vector2(9.5, 9), 0));
	EXPECT_REPORT(mesh->remove_outline(3), "Index p_idx=3 out of size (outlines.size()=3)");
	mesh->remove_outline(0);
	// Without the outline at index 0 the rectangle shrinks to the remaining triangle, again
	// leaving out the two-point outline.
	EXPECT_EQ(mesh->_edit_get_rect(), Rect2(0, 0, 4, 4));
	// Adding outlines makes no polygons by itself: make_polygons_from_outlines has not been called
	// yet, so index 0 is already out of range.
	EXPECT_REPORT(mesh->get_polygon(0), "Index p_idx=0 out of size (polygons.size()=0)");

	// Outlines that are not numbers leave the polygons as they were.
	mesh->clear_outlines();
	mesh->add_outline(nav_points({ Vector2(0, 0), Vector2(4, 0), Vector2(4, 4) }));
	mesh->make_polygons_from_outlines();
	ASSERT_EQ(mesh->get_polygon_count(), 1);
	// The valid triangle is still in the list, so the one bad outline makes the whole call stop,
	// and the polygon made before stays.
	mesh->add_outline(nav_points({ Vector2(0, 0), Vector2(std::numeric_limits<float>::quiet_NaN(), 0), Vector2(4, 4) }));
	EXPECT_REPORT(mesh->make_polygons_from_outlines(), "Condition ' !navigation_outline_finite(outline) ' is true.");
	EXPECT_EQ(mesh->get_polygon_count(), 1);
}

// Whether an outline is a hole does not hang on the point it starts from:
// outlines that touch another one (a corner, or a point inside its edge)
// are solid or holes whichever of their points comes first.
TEST_F(NavigationTest, TouchingOutlinesAreClassedWhereverTheyStart) {
	struct Case {
		const char *name;
		std::vector<Vector2> first;
		std::vector<Vector2> second;
		double area;
	};
	const std::vector<Vector2> room = { Vector2(0, 0), Vector2(4, 0), Vector2(4, 4), Vector2(0, 4) };
	// Expected areas: two 4 by 4 rooms give 32; a room with a 4 by 2 corridor gives 16 + 8 = 24;
	// the 10 by 10 square loses a triangle of base 4 and height 4, so 100 - 8 = 92.
	const Case cases[] = {
		{ "rooms meeting at a corner", room, { Vector2(4, 4), Vector2(8, 4), Vector2(8, 8), Vector2(4, 8) }, 32 },
		{ "corridor on a room's side", room, { Vector2(4, 1), Vector2(8, 1), Vector2(8, 3), Vector2(4, 3) }, 24 },
		{ "hole touching its outline", { Vector2(0, 0), Vector2(10, 0), Vector2(10, 10), Vector2(0, 10) }, { Vector2(0, 5), Vector2(4, 3), Vector2(4, 7) }, 92 },
	};
	for (const Case &c : cases) {
		// Every point of the second outline in turn comes first.
		for (size_t start = 0; start < c.second.size(); start++) {
			PoolVector<Vector2> first;
			for (const Vector2 &p : c.first) {
				first.push_back(p);
			}
			PoolVector<Vector2> second;
			for (size_t i = 0; i < c.second.size(); i++) {
				// Rotates the corners without changing their winding: with four points and start 1
				// the order is 1, 2, 3, 0.
				second.push_back(c.second[(start + i) % c.second.size()]);
			}
			Ref<NavigationPolygon> mesh = memnew(NavigationPolygon);
			mesh->add_outline(first);
			mesh->add_outline(second);
			// Outlines that touch must also be partitioned without a report, not just give the
			// right area.
			EXPECT_NO_REPORT(mesh->make_polygons_from_outlines());
			const PoolVector<Vector2> vertices = mesh->get_vertices();
			double area = 0;
			for (int i = 0; i < mesh->get_polygon_count(); i++) {
				const Vector<int> indices = mesh->get_polygon(i);
				double twice = 0;
				for (int j = 0; j < indices.size(); j++) {
					const Vector2 a = vertices[indices[j]];
					const Vector2 b = vertices[indices[(j + 1) % indices.size()]];
					// The shoelace sum: the crosses of successive corners add up to twice the
					// signed area. The modulo above closes the ring from the last corner back to
					// the first.
					twice += double(a.x) * b.y - double(b.x) * a.y;
				}
				// The absolute value is taken per polygon, so polygons of opposite winding cannot
				// cancel each other out.
				area += std::abs(twice) / 2;
			}
			EXPECT_NEAR(area, c.area, 1e-3) << c.name << ", starting at point " << start;
		}
	}
}

// Linking.
TEST_F(NavigationTest, SharedEdgesLinkOnceWhateverTheirDirection) {
	struct Case {
		const char *name;
		std::vector<Vector2> a;
		std::vector<Vector2> b;
		int links;
	};
	// Edge ends match by the cell they fall in, not by exact position: (3.2, 2.5) and (3.9, 2.9)
	// both fall in cell (3, 2) and link. Cells round down, so -0.5 is in cell -1 and 0.2 in cell
	// 0; rounding towards zero would put both in cell 0 and link them. One common corner is not an
	// edge.
	const Case cases[] = {
		{ "shared edge", square(0, 0), square(1, 0), 1 },
		{ "reversed order", square(0, 0), { Vector2(1, 1), Vector2(2, 1), Vector2(2, 0), Vector2(1, 0) }, 1 },
		{ "same cells", { Vector2(0, 0), Vector2(3.2, 0), Vector2(3.2, 2.5), Vector2(0, 2.5) }, { Vector2(3.9, 0), Vector2(6, 0), Vector2(6, 2.9), Vector2(3.9, 2.9) }, 1 },
		{ "cell -1 apart", { Vector2(-3, 0), Vector2(-0.5, 0), Vector2(-0.5, 2), Vector2(-3, 2) }, { Vector2(0.2, 0), Vector2(3, 0), Vector2(3, 2), Vector2(0.2, 2) }, 0 },
		{ "corner only", square(0, 0), square(1, 1), 0 },
	};
	for (const Case &c : cases) {
		Navigation2D *n = memnew(Navigation2D);
		const int a = n->navpoly_add(nav_mesh({ c.a }), Transform2D());
		const int b = n->navpoly_add(nav_mesh({ c.b }), Transform2D());
		// The link must show from both sides, since each registration reports its own list.
		EXPECT_EQ(n->get_links(a).size(), c.links) << c.name;
		EXPECT_EQ(n->get_links(b).size(), c.links) << c.name;
		// The lists are empty in the rows that expect no link, so they are indexed only when one
		// is expected.
		if (c.links) {
			EXPECT_EQ(n->get_links(a)[0].neighbour_registration, b) << c.name;
			EXPECT_EQ(n->get_links(b)[0].neighbour_registration, a) << c.name;
		}
		memdelete(n);
	}
}

// An edge links two polygons at most. The first two registrations on it pair up and a third is
// kept waiting; when one of the pair is removed, the waiting one must take its place.
TEST_F(NavigationTest, ThirdPolygonOnAnEdgeWaitsItsTurn) {
	struct Case {
		int removed;
		int first_linked;
		int second_linked;
	};
	// Registrations 1, 2 and 3 all hold the edge (1, 0)-(1, 1).
	const Case cases[] = {
		{ 2, 1, 3 },
		{ 1, 2, 3 },
		{ 3, 1, 2 },
	};
	for (const Case &c : cases) {
		Navigation2D *n = memnew(Navigation2D);
		// Ids start at 1 in a new navigation and rise by one, which is what lets the table name
		// registrations by number.
		EXPECT_EQ(n->navpoly_add(nav_mesh({ square(0, 0) }), Transform2D()), 1);
		EXPECT_EQ(n->navpoly_add(nav_mesh({ square(1, 0) }), Transform2D()), 2);
		EXPECT_EQ(n->navpoly_add(nav_mesh({ { Vector2(1, 0), Vector2(1, 1), Vector2(3, 0.5) } }), Transform2D()), 3);
		EXPECT_EQ(n->get_links(1).size(), 1);
		EXPECT_EQ(n->get_links(3).size(), 0);
		n->navpoly_remove(c.removed);
		// Asserted, not just expected, because the next line reads the first link.
		ASSERT_EQ(n->get_links(c.first_linked).size(), 1) << c.removed;
		EXPECT_EQ(n->get_links(c.first_linked)[0].neighbour_registration, c.second_linked) << c.removed;
		EXPECT_EQ(n->get_links(c.second_linked)[0].neighbour_registration, c.first_linked) << c.removed;
		memdelete(n);
	}
}

TEST_F(NavigationTest, RegistrationsMoveAndRefuseWhatCannotBeLinked) {
	Ref<NavigationPolygon> mesh = nav_mesh({ square(0, 0) });
	const int a = nav->navpoly_add(mesh, Transform2D());
	const int b = nav->navpoly_add(nav_mesh({ square(5, 0) }), Transform2D());
	EXPECT_EQ(nav->get_links(a).size(), 0);
	// Moves the unit square to x 4 to 5, so its right edge meets the left edge of the square at x
	// 5 to 6.
	nav->navpoly_set_transform(a, Transform2D(0, Vector2(4, 0)));
	EXPECT_EQ(nav->get_links(a).size(), 1);
	// The resource's current contents are read at each relink.
	mesh->clear_polygons();
	// The same transform again does not relink, so the cleared resource goes unnoticed and the old
	// polygon still counts. The different transform that follows does relink, finds no polygons,
	// and the neighbour loses its link too.
	nav->navpoly_set_transform(a, Transform2D(0, Vector2(4, 0)));
	EXPECT_EQ(nav->get_polygon_count(a), 1);
	nav->navpoly_set_transform(a, Transform2D(0, Vector2(3, 0)));
	EXPECT_EQ(nav->get_polygon_count(a), 0);
	EXPECT_EQ(nav->get_links(b).size(), 0);

	EXPECT_REPORT(nav->navpoly_remove(99), "Condition ' !navpoly_map.has(p_id) ' is true.");
	EXPECT_REPORT(nav->navpoly_set_transform(99, Transform2D()), "Condition ' !navpoly_map.has(p_id) ' is true.");
	// Starts at a value that is not -1, so the checks below prove that the refused call returned
	// -1.
	int id = 0;
	EXPECT_REPORT(id = nav->navpoly_add(Ref<NavigationPolygon>(), Transform2D()), "Condition ' p_mesh.is_null() ' is true. returned: -1");
	EXPECT_EQ(id, -1);
	EXPECT_REPORT(id = nav->navpoly_add(mesh, Transform2D(0, Vector2(std::numeric_limits<float>::infinity(), 0))), "Condition ' !navigation_transform_finite(p_xform) ' is true. returned: -1");
	EXPECT_EQ(id, -1);

	// Bad stored polygons are skipped; the good ones link.
	Ref<NavigationPolygon> broken = nav_mesh({ square(1, 0), { Vector2(1, 1), Vector2(2, 2) } });
	// The mesh now holds a good square, a polygon of two corners and an empty one. Index 42, added
	// below, is past its six vertices.
	broken->add_polygon(Vector<int>());
	Vector<int> out_of_range;
	out_of_range.push_back(0);
	out_of_range.push_back(1);
	out_of_range.push_back(42);
	broken->add_polygon(out_of_range);
	// One report for each bad polygon, in the order they were added: two corners, none, then the
	// index out of range.
	EXPECT_REPORTS(id = nav->navpoly_add(broken, Transform2D()), "Condition ' plen < NAVIGATION_POLYGON_MIN_VERTICES ' is true. Continuing..:", "Condition ' plen < NAVIGATION_POLYGON_MIN_VERTICES ' is true. Continuing..:", "Condition ' !valid ' is true. Continuing..:");
	EXPECT_EQ(nav->get_polygon_count(id), 1);
	// The two refused additions above used up no id, so this registration follows 1 and 2
	// directly.
	EXPECT_EQ(id, 3);

	// A resource without vertices stays unlinked.
	const int empty = nav->navpoly_add(memnew(NavigationPolygon), Transform2D());
	// The registration does get an id, but with nothing linked there is nothing to undo, and
	// removing it is reported.
	EXPECT_REPORT(nav->navpoly_remove(empty), "Condition ' !nm.linked ' is true.");
}

// Queries.
TEST_F(NavigationTest, PathsFollowTheWorkedExamples) {
	struct Case {
		const char *name;
		std::vector<std::vector<Vector2>> polygons;
		Vector2 start, end;
		bool optimize;
		std::vector<Vector2> path;
	};
	// With optimize set the path is pulled tight around corners; without it the path goes through
	// the middle of each crossed edge. For the corner case the edges x = 1 and y = 1 have their
	// middles at (1, 0.5) and (1.5, 1), while the tight path touches just their common corner (1,
	// 1). Islands without a link give an empty path.
	const Case cases[] = {
		{ "two squares, funnel", { square(0, 0), square(1, 0) }, Vector2(0.5, 0.3), Vector2(1.5, 0.3), true, { Vector2(0.5, 0.3), Vector2(1.5, 0.3) } },
		{ "two squares, middles", { square(0, 0), square(1, 0) }, Vector2(0.5, 0.3), Vector2(1.5, 0.3), false, { Vector2(0.5, 0.3), Vector2(1, 0.5), Vector2(1.5, 0.3) } },
		{ "corner", { square(0, 0), square(1, 0), square(1, 1) }, Vector2(0.5, 0.3), Vector2(1.5, 1.8), true, { Vector2(0.5, 0.3), Vector2(1, 1), Vector2(1.5, 1.8) } },
		{ "corner, middles", { square(0, 0), square(1, 0), square(1, 1) }, Vector2(0.5, 0.3), Vector2(1.5, 1.8), false, { Vector2(0.5, 0.3), Vector2(1, 0.5), Vector2(1.5, 1), Vector2(1.5, 1.8) } },
		{ "same polygon", { square(0, 0, 4) }, Vector2(1, 2), Vector2(3, 1), true, { Vector2(1, 2), Vector2(3, 1) } },
		// A point on the diagonal the fan's two triangles share fails both
		// when they wind with positive crosses: the first edge's nearest
		// point takes its place. Wound the other way it passes.
		{ "on the diagonal", { square(0, 0) }, Vector2(0.5, 0.5), Vector2(0.7, 0.2), true, { Vector2(0.5, 0), Vector2(0.7, 0.2) } },
		{ "on the diagonal, wound the other way", { { Vector2(0, 0), Vector2(0, 1), Vector2(1, 1), Vector2(1, 0) } }, Vector2(0.5, 0.5), Vector2(0.7, 0.2), true, { Vector2(0.5, 0.5), Vector2(0.7, 0.2) } },
		// On the outer edge: its own nearest point, not moved.
		{ "on an outer edge", { square(0, 0) }, Vector2(0.5, 0), Vector2(0.7, 0.2), true, { Vector2(0.5, 0), Vector2(0.7, 0.2) } },
		{ "start outside", { square(0, 0), square(1, 0) }, Vector2(-1, 0.5), Vector2(1.5, 0.3), true, { Vector2(0, 0.5), Vector2(1.5, 0.3) } },
		{ "islands", { square(0, 0), square(3, 0) }, Vector2(0.5, 0.5), Vector2(3.5, 0.5), true, {} },
		{ "U", { square(0, 0), square(0, 1), square(1, 1), square(2, 1), square(2, 0) }, Vector2(0.5, 0.2), Vector2(2.5, 0.2), true, { Vector2(0.5, 0.2), Vector2(1, 1), Vector2(2, 1), Vector2(2.5, 0.2) } },
	};
	for (const Case &c : cases) {
		Navigation2D *n = memnew(Navigation2D);
		for (const std::vector<Vector2> &p : c.polygons) {
			// Each polygon is registered on its own, so a path across several of them relies on
			// links between registrations.
			n->navpoly_add(nav_mesh({ p }), Transform2D());
		}
		const std::vector<Vector2> path = std_path(n->get_simple_path(c.start, c.end, c.optimize));
		// Sizes are asserted first because the loop indexes both vectors by the length of the
		// path.
		ASSERT_EQ(path.size(), c.path.size()) << c.name;
		for (size_t i = 0; i < path.size(); i++) {
			EXPECT_TRUE(nav_near(path[i], c.path[i])) << c.name << " point " << i << ": " << String(path[i]).utf8().get_data();
		}
		memdelete(n);
	}
}

// The two owned squares overlap between x 1 and 2, and the third square, further right, has no
// owner. A point inside a polygon is its own closest point; a point outside is brought to the
// nearest edge, and the owner returned is that of the polygon it lands on.
TEST_F(NavigationTest, ClosestPointsAndOwners) {
	Node *owner_a = memnew(Node);
	Node *owner_b = memnew(Node);
	nav->navpoly_add(nav_mesh({ square(0, 0, 2) }), Transform2D(), owner_a);
	nav->navpoly_add(nav_mesh({ square(1, 0, 2) }), Transform2D(), owner_b);
	nav->navpoly_add(nav_mesh({ square(10, 0) }), Transform2D());
	struct Case {
		Vector2 point;
		Vector2 closest;
		Object *owner;
	};
	const Case cases[] = {
		{ Vector2(0.3, 1.5), Vector2(0.3, 1.5), owner_a },
		// In both: the first registration wins.
		{ Vector2(1.5, 1.2), Vector2(1.5, 1.2), owner_a },
		{ Vector2(2.5, 1.2), Vector2(2.5, 1.2), owner_b },
		{ Vector2(-1, 1), Vector2(0, 1), owner_a },
		{ Vector2(12, 0.5), Vector2(11, 0.5), nullptr },
	};
	for (const Case &c : cases) {
		EXPECT_TRUE(nav_near(nav->get_closest_point(c.point), c.closest)) << String(c.point).utf8().get_data();
		EXPECT_EQ(nav->get_closest_point_owner(c.point), c.owner) << String(c.point).utf8().get_data();
	}
	// A navigation with no registrations answers with the origin, no owner and an empty path, and
	// makes no report. The origin alone therefore does not tell a caller whether something was
	// found.
	Navigation2D *empty = memnew(Navigation2D);
	EXPECT_EQ(empty->get_closest_point(Vector2(3, 3)), Vector2());
	EXPECT_EQ(empty->get_closest_point_owner(Vector2(3, 3)), nullptr);
	EXPECT_TRUE(empty->get_simple_path(Vector2(), Vector2(1, 1)).empty());
	memdelete(empty);
	memdelete(owner_a);
	memdelete(owner_b);
}

// An owner freed while its polygons stay registered (a script that registers
// for a node and frees it) is no owner any more.
TEST_F(NavigationTest, OwnersFreedAfterRegisteringAreGone) {
	Node *kept = memnew(Node);
	Node *freed = memnew(Node);
	nav->navpoly_add(nav_mesh({ square(0, 0, 2) }), Transform2D(), kept);
	nav->navpoly_add(nav_mesh({ square(5, 0, 2) }), Transform2D(), freed);
	// The polygons of this owner stay registered, so the queries below still land on them and must
	// not hand back the dead pointer.
	memdelete(freed);
	EXPECT_EQ(nav->get_closest_point_owner(Vector2(1, 1.5)), kept);
	EXPECT_EQ(nav->get_closest_point_owner(Vector2(6, 1.5)), nullptr);
	// (9, 1.5) is outside both squares and nearest to the edge x = 7 of the second one, so the
	// freed owner is also looked up through the edge search.
	EXPECT_EQ(nav->get_closest_point_owner(Vector2(9, 1.5)), nullptr);
	memdelete(kept);
}

// A fan triangle without area (three corners on one line, or one point)
// holds no point: points on its line beyond the polygon are outside and
// are brought to the nearest edge.
TEST_F(NavigationTest, FanTrianglesWithoutAreaHoldNothing) {
	// A point-in-triangle test by the signs of crosses is misled by flat triangles: for (0, 0),
	// (2, 0), (4, 0) and the point (100, 0) each cross is zero, so no sign speaks against the
	// point. When the three corners are one point this holds for any query point.
	struct Case {
		std::vector<Vector2> polygon;
		Vector2 point;
		Vector2 closest;
	};
	// A square with a corner in the middle of its bottom edge, and a polygon
	// whose corners are one point.
	const std::vector<Vector2> notched = { Vector2(0, 0), Vector2(2, 0), Vector2(4, 0), Vector2(4, 4), Vector2(0, 4) };
	const std::vector<Vector2> point = { Vector2(1, 1), Vector2(1, 1), Vector2(1, 1) };
	// Points beyond the ends of the flat edge must come back to its ends, (4, 0) and (0, 0), while
	// (1, 0) on the edge and (1, 3) inside stay where they are.
	const Case cases[] = {
		{ notched, Vector2(100, 0), Vector2(4, 0) },
		{ notched, Vector2(-50, 0), Vector2(0, 0) },
		{ notched, Vector2(1, 0), Vector2(1, 0) },
		{ notched, Vector2(1, 3), Vector2(1, 3) },
		{ point, Vector2(5, 5), Vector2(1, 1) },
		{ point, Vector2(-3, 1), Vector2(1, 1) },
	};
	for (const Case &c : cases) {
		Navigation2D *n = memnew(Navigation2D);
		n->navpoly_add(nav_mesh({ c.polygon }), Transform2D());
		EXPECT_TRUE(nav_near(n->get_closest_point(c.point), c.closest)) << String(c.point).utf8().get_data() << " gave " << String(n->get_closest_point(c.point)).utf8().get_data();
		// A path from the point starts where the point is brought to.
		const Vector<Vector2> path = n->get_simple_path(c.point, c.closest);
		// Start and end are both kept even when they coincide: for the polygon whose corners are
		// one point, the path is (1, 1) twice.
		ASSERT_EQ(path.size(), 2) << String(c.point).utf8().get_data();
		EXPECT_TRUE(nav_near(path[0], c.closest)) << String(c.point).utf8().get_data() << " starts at " << String(path[0]).utf8().get_data();
		memdelete(n);
	}
}

// Query points that are no number or infinite have no place in the
// navigation: refused with a report, no path, no closest point, no owner.
TEST_F(NavigationTest, QueryPointsThatAreNoNumberAreRefused) {
	Node *owner = memnew(Node);
	nav->navpoly_add(nav_mesh({ square(0, 0, 4), square(4, 0, 4) }), Transform2D(), owner);
	const float nan = std::numeric_limits<float>::quiet_NaN();
	const float inf = std::numeric_limits<float>::infinity();
	// Each row spoils one end and keeps the other finite, so both halves of the condition are
	// tested, with a single bad coordinate as well as two.
	const struct {
		Vector2 start;
		Vector2 end;
	} paths[] = {
		{ Vector2(nan, 1), Vector2(1, 3) },
		{ Vector2(1, 1.5), Vector2(nan, nan) },
		{ Vector2(1, 1.5), Vector2(5, -inf) },
		{ Vector2(inf, 1), Vector2(5, 3) },
	};
	for (const auto &c : paths) {
		// The refusal must come before the two ways of building a path part.
		for (bool optimize : { true, false }) {
			Vector<Vector2> path;
			EXPECT_REPORT(path = nav->get_simple_path(c.start, c.end, optimize), "Condition ' !navigation_point_finite(p_start) || !navigation_point_finite(p_end) ' is true. returned: Vector<Vector2>()");
			EXPECT_TRUE(path.empty()) << String(c.start).utf8().get_data() << " " << String(c.end).utf8().get_data();
		}
	}
	for (const Vector2 &point : { Vector2(nan, nan), Vector2(1, nan), Vector2(-inf, 2) }) {
		// Neither this value nor the owner set below is what a refused query returns, so the
		// checks show that the result was really overwritten.
		Vector2 closest(7, 7);
		EXPECT_REPORT(closest = nav->get_closest_point(point), "Condition ' !navigation_point_finite(p_point) ' is true. returned: Vector2()");
		EXPECT_EQ(closest, Vector2());
		Object *found = owner;
		EXPECT_REPORT(found = nav->get_closest_point_owner(point), "Condition ' !navigation_point_finite(p_point) ' is true. returned: __null");
		EXPECT_EQ(found, nullptr);
	}
	// Finite points still find their way.
	EXPECT_EQ(nav->get_simple_path(Vector2(1, 1.5), Vector2(5, 3)).size(), 2);
	// Both squares belong to one registration here, so the path checked above crosses an edge
	// shared inside a single mesh.
	EXPECT_EQ(nav->get_closest_point_owner(Vector2(1, 1.5)), owner);
	memdelete(owner);
}

// Nodes.
class NavigationTreeTest : public PhysicsTreeTest {};

// Registration follows the node's life in the tree: entering it under a navigation registers,
// disabling or leaving it unregisters, and a registration id of -1 means not registered. The
// search for the navigation goes up through Node2D parents such as the one in the middle here.
TEST_F(NavigationTreeTest, InstancesRegisterWithTheirNearestNavigation) {
	Navigation2D *nav = memnew(Navigation2D);
	// This offset must not show in the results below, since query points and answers are in the
	// navigation's own space.
	nav->set_position(Vector2(100, 0));
	root()->add_child(nav);
	Node2D *middle = memnew(Node2D);
	middle->set_position(Vector2(10, 0));
	nav->add_child(middle);
	NavigationPolygonInstance *instance = memnew(NavigationPolygonInstance);
	instance->set_navigation_polygon(nav_mesh({ square(0, 0, 4) }));
	middle->add_child(instance);
	EXPECT_EQ(instance->get_registration_id(), 1);
	// Positions in the navigation's space: the instance sits at (10, 0).
	EXPECT_EQ(nav->get_closest_point(Vector2(0, 2)), Vector2(10, 2));
	// The instance passes itself as the owner of its polygons.
	EXPECT_EQ(nav->get_closest_point_owner(Vector2(0, 2)), instance);

	instance->set_position(Vector2(0, 20));
	// Moves reach the instance as notifications that wait in the tree; without the flush the query
	// would still see the old place. The 4 by 4 square now starts at (10, 20), its corner nearest
	// to (0, 2).
	tree->flush_transform_notifications();
	EXPECT_EQ(nav->get_closest_point(Vector2(0, 2)), Vector2(10, 20));

	instance->set_enabled(false);
	EXPECT_EQ(instance->get_registration_id(), -1);
	EXPECT_EQ(nav->get_closest_point_owner(Vector2(0, 2)), nullptr);
	instance->set_enabled(true);
	// Enabling again makes a new registration with the next id; id 1 is not used again.
	EXPECT_EQ(instance->get_registration_id(), 2);

	// Under a plain Node the search stops: nothing is registered.
	Node *plain = memnew(Node);
	nav->add_child(plain);
	NavigationPolygonInstance *lost = memnew(NavigationPolygonInstance);
	lost->set_navigation_polygon(nav_mesh({ square(0, 0) }));
	plain->add_child(lost);
	EXPECT_EQ(lost->get_registration_id(), -1);

	// The instance is out of the tree afterwards and has no parent to free it, so the test deletes
	// it at the end.
	middle->remove_child(instance);
	EXPECT_EQ(instance->get_registration_id(), -1);
	EXPECT_EQ(nav->get_closest_point_owner(Vector2(0, 2)), nullptr);
	memdelete(instance);
}

TEST_F(NavigationTreeTest, TileMapsRegisterTheirTilesNavigationPolygons) {
	Ref<TileSet> set = memnew(TileSet);
	Ref<Image> image;
	image.instance();
	image->create(16, 16, false, Image::FORMAT_RGBA8);
	Ref<ImageTexture> texture;
	texture.instance();
	texture->create_from_image(image, 0);
	set->create_tile(0);
	set->tile_set_texture(0, texture);
	// The polygon fills the whole 16 by 16 cell, so neighbouring floor tiles share complete edges
	// and link.
	set->tile_set_navigation_polygon(0, nav_mesh({ square(0, 0, 16) }));
	set->create_tile(1);
	// This tile gets a texture but no navigation polygon, which makes it the wall.
	set->tile_set_texture(1, texture);

	Navigation2D *nav = memnew(Navigation2D);
	root()->add_child(nav);
	TileMap *map = memnew(TileMap);
	map->set_tileset(set);
	map->set_cell_size(Vector2(16, 16));
	// Shifts the cells to x 32 to 80, so the wall tile covers x 48 to 64 and y 16 to 32.
	map->set_position(Vector2(32, 0));
	// A corridor of floor around a wall tile.
	const char *rows[] = { "...", ".#.", "..." };
	for (int y = 0; y < 3; y++) {
		for (int x = 0; x < 3; x++) {
			map->set_cell(x, y, rows[y][x] == '#' ? 1 : 0);
		}
	}
	nav->add_child(map);
	// Runs the calls queued while the cells were set, so that the tiles are registered before the
	// first query.
	MessageQueue::get_singleton()->flush();
	const std::vector<Vector2> path = std_path(nav->get_simple_path(Vector2(36, 22), Vector2(76, 21)));
	// Start and end are left and right of the wall. Going over it by its top corners takes about
	// 42 units, against about 48 below it, so the path touches (48, 16) and (64, 16).
	const std::vector<Vector2> expected = { Vector2(36, 22), Vector2(48, 16), Vector2(64, 16), Vector2(76, 21) };
	ASSERT_EQ(path.size(), expected.size());
	for (size_t i = 0; i < path.size(); i++) {
		EXPECT_TRUE(nav_near(path[i], expected[i])) << i << ": " << String(path[i]).utf8().get_data();
	}
	// (40, 8) lies on a floor tile, yet there is no owner: the map does not name itself as one.
	EXPECT_EQ(nav->get_closest_point_owner(Vector2(40, 8)), nullptr);

	// Leaving the tree unregisters every tile.
	nav->remove_child(map);
	// If a tile were still registered, the point would be its own closest point; the origin shows
	// that the navigation is empty.
	EXPECT_EQ(nav->get_closest_point(Vector2(40, 8)), Vector2());
	memdelete(map);
}

} // namespace
