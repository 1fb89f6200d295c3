// Tile sets split a concave polygon stored as a convex shape into convex
// parts, checked against CGAL: each part convex, the parts' areas adding up
// to the polygon's.

#include "scene/resources/tile_set.h"

#include "scene/resources/convex_polygon_shape_2d.h"

#include "../scene_test_util.h"
#include "support/recording_visual_server.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_2_algorithms.h>

#include <vector>

using namespace tandu_test;

namespace {

// Exact predicates decide the convexity test without rounding error. Constructed values such as
// areas are still rounded, hence the tolerance on the sum.
typedef CGAL::Exact_predicates_inexact_constructions_kernel TileDecomposeKernel;

// Keeps the vertex order, since the sign of the area depends on the winding.
std::vector<TileDecomposeKernel::Point_2> tile_decompose_points(const Vector<Vector2> &p_points) {
	std::vector<TileDecomposeKernel::Point_2> points;
	for (int i = 0; i < p_points.size(); i++) {
		points.emplace_back(p_points[i].x, p_points[i].y);
	}
	return points;
}

class TileSetDecomposeTest : public SceneTest {
protected:
	RecordingVisualServer server;
};

TEST_F(TileSetDecomposeTest, ConcavePolygonsSplitIntoConvexPartsOfTheSameArea) {
	struct Case {
		const char *name;
		std::vector<Vector2> points;
		bool splits;
	};
	// The areas are 192 for the L, 160 for the U (256 less a notch of 96) and 120 for the star.
	// The last two cases are convex already and must get no parts.
	const Case cases[] = {
		{ "L", { { 0, 0 }, { 16, 0 }, { 16, 8 }, { 8, 8 }, { 8, 16 }, { 0, 16 } }, true },
		{ "U", { { 0, 0 }, { 4, 0 }, { 4, 12 }, { 12, 12 }, { 12, 0 }, { 16, 0 }, { 16, 16 }, { 0, 16 } }, true },
		{ "clockwise star", { { 0, 10 }, { 3, 3 }, { 10, 0 }, { 3, -3 }, { 0, -10 }, { -3, -3 }, { -10, 0 }, { -3, 3 } }, true },
		{ "square", { { 0, 0 }, { 8, 0 }, { 8, 8 }, { 0, 8 } }, false },
		{ "triangle", { { 0, 0 }, { 8, 0 }, { 0, 8 } }, false },
	};
	Ref<TileSet> set = memnew(TileSet);
	set->create_tile(0);
	for (const Case &c : cases) {
		Ref<ConvexPolygonShape2D> shape = memnew(ConvexPolygonShape2D);
		Vector<Vector2> points;
		for (const Vector2 &p : c.points) {
			points.push_back(p);
		}
		shape->set_points(points);
		// Storing the shape is what splits it: the parts are put on the shape itself as its
		// "decomposed" meta.
		set->tile_set_shape(0, 0, shape);
		ASSERT_EQ(shape->has_meta("decomposed"), c.splits) << c.name;
		if (!c.splits) {
			continue;
		}
		const std::vector<TileDecomposeKernel::Point_2> whole = tile_decompose_points(points);
		// polygon_area_2 is signed: the clockwise star gives -120, so the absolute value is taken
		// here and for each part.
		const double area = std::abs(CGAL::to_double(CGAL::polygon_area_2(whole.begin(), whole.end(), TileDecomposeKernel())));
		const Array parts = shape->get_meta("decomposed");
		ASSERT_GE(parts.size(), 2) << c.name;
		double sum = 0;
		for (int i = 0; i < parts.size(); i++) {
			Ref<ConvexPolygonShape2D> part = parts[i];
			ASSERT_TRUE(part.is_valid()) << c.name;
			const std::vector<TileDecomposeKernel::Point_2> piece = tile_decompose_points(part->get_points());
			EXPECT_TRUE(CGAL::is_convex_2(piece.begin(), piece.end(), TileDecomposeKernel())) << c.name << " part " << i;
			sum += std::abs(CGAL::to_double(CGAL::polygon_area_2(piece.begin(), piece.end(), TileDecomposeKernel())));
		}
		// A lost part lowers the sum and an overlap raises it. The tolerance scales with the
		// polygon, about 0.0002 for the L.
		EXPECT_NEAR(sum, area, 1e-6 * area) << c.name;
	}

	// Stored again as a triangle, the shape loses its parts; added without
	// decomposition, an L keeps none either.
	Ref<ConvexPolygonShape2D> shape = memnew(ConvexPolygonShape2D);
	Vector<Vector2> l_points;
	for (const Vector2 &p : cases[0].points) {
		l_points.push_back(p);
	}
	shape->set_points(l_points);
	// Slot 0 still holds the triangle from the loop, so this shape lands in slot 1, which the
	// calls below store to again.
	set->tile_add_shape(0, shape, Transform2D());
	EXPECT_FALSE(shape->has_meta("decomposed"));
	set->tile_set_shape(0, 1, shape);
	EXPECT_TRUE(shape->has_meta("decomposed"));
	Vector<Vector2> triangle;
	triangle.push_back(Vector2(0, 0));
	triangle.push_back(Vector2(8, 0));
	triangle.push_back(Vector2(0, 8));
	shape->set_points(triangle);
	// The old parts describe the L, so storing the shape with its new points has to remove them,
	// not just skip the split.
	set->tile_set_shape(0, 1, shape);
	EXPECT_FALSE(shape->has_meta("decomposed"));
}

} // namespace
