// 2D navigation paths checked against Boost.Geometry: every path stays inside
// the mesh and is never longer than the path through the edge middles.

#include "scene/2d/navigation_2d_test_util.h"

#include "core/math/random_pcg.h"

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/linestring.hpp>
#include <boost/geometry/geometries/multi_polygon.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>

#include <vector>

using namespace tandu_test;

namespace {

typedef boost::geometry::model::d2::point_xy<double> NavPoint;
typedef boost::geometry::model::polygon<NavPoint> NavArea;
typedef boost::geometry::model::multi_polygon<NavArea> NavAreas;

// A maze of unit cells with walls: every path stays inside the cells (Boost
// covered_by) and is never longer than the edge-middle path.
TEST_F(NavigationTest, PathsStayInsideTheMeshAndBeatTheMiddles) {
	RandomPCG rng(45);
	const int size = 12;
	std::vector<std::vector<bool>> open(size, std::vector<bool>(size, false));
	NavAreas areas;
	std::vector<std::vector<Vector2>> polygons;
	for (int y = 0; y < size; y++) {
		for (int x = 0; x < size; x++) {
			open[y][x] = (rng.rand() % 4) != 0;
			if (open[y][x]) {
				polygons.push_back(square(x, y));
			}
		}
	}
	nav->navpoly_add(nav_mesh(polygons), Transform2D());
	for (const std::vector<Vector2> &p : polygons) {
		NavArea area;
		for (int i = (int)p.size() - 1; i >= 0; i--) {
			boost::geometry::append(area.outer(), NavPoint(p[i].x, p[i].y));
		}
		boost::geometry::append(area.outer(), NavPoint(p[p.size() - 1].x, p[p.size() - 1].y));
		boost::geometry::correct(area);
		NavAreas merged;
		boost::geometry::union_(areas, area, merged);
		areas = merged;
	}
	// A hair of slack for the corners the paths touch.
	NavAreas grown;
	boost::geometry::strategy::buffer::distance_symmetric<double> slack(1e-4);
	boost::geometry::strategy::buffer::side_straight side;
	boost::geometry::strategy::buffer::join_miter join;
	boost::geometry::strategy::buffer::end_flat end_s;
	boost::geometry::strategy::buffer::point_square point;
	boost::geometry::buffer(areas, grown, slack, side, join, end_s, point);
	int found = 0;
	for (int q = 0; q < 200; q++) {
		// Off the cells' diagonals, where the locating pass would take the
		// nearest edge instead.
		const Vector2 start(rng.rand() % size + 0.25 + (rng.rand() % 20) / 100.0, rng.rand() % size + 0.7);
		const Vector2 end(rng.rand() % size + 0.6, rng.rand() % size + 0.1 + (rng.rand() % 30) / 100.0);
		if (!open[int(start.y)][int(start.x)] || !open[int(end.y)][int(end.x)]) {
			continue;
		}
		const Vector<Vector2> path = nav->get_simple_path(start, end, true);
		const Vector<Vector2> middles = nav->get_simple_path(start, end, false);
		ASSERT_EQ(path.empty(), middles.empty());
		if (path.empty()) {
			continue;
		}
		found++;
		EXPECT_EQ(path[0], start);
		EXPECT_EQ(path[path.size() - 1], end);
		double length = 0;
		double middle_length = 0;
		boost::geometry::model::linestring<NavPoint> line;
		for (int i = 0; i < path.size(); i++) {
			boost::geometry::append(line, NavPoint(path[i].x, path[i].y));
			if (i > 0) {
				length += path[i - 1].distance_to(path[i]);
			}
		}
		EXPECT_TRUE(boost::geometry::covered_by(line, grown)) << "query " << q;
		for (int i = 1; i < middles.size(); i++) {
			middle_length += middles[i - 1].distance_to(middles[i]);
		}
		EXPECT_LE(length, middle_length + 1e-4) << "query " << q;
	}
	EXPECT_GT(found, 20);
}

} // namespace
