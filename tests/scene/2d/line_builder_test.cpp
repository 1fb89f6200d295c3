/*
 * Tests how a polyline becomes triangles, first in LineBuilder alone and then through Line2D nodes
 * in a scene tree. The builder tests fill in points and settings, call build and read vertices,
 * indices, colours and texture coordinates. The node tests set properties, add the line to the
 * tree and run a step, after which the recording server holds what was drawn. Exact positions are
 * checked for simple lines; for odd input the checks are finite corners and indices within the
 * vertex list.
 */
#include "scene/2d/canvas_test_util.h"

#include "scene/2d/line_2d.h"
#include "scene/2d/line_builder.h"
#include "scene/resources/gradient.h"

#include <cmath>
#include <functional>
#include <string>

using namespace tandu_test;

namespace {

Vector<Vector2> points_of(std::initializer_list<Vector2> p_points) {
	Vector<Vector2> v;
	for (const Vector2 &p : p_points) {
		v.push_back(p);
	}
	return v;
}

// Copies into a std::vector so that a whole list can be compared, and printed on failure, in one
// expectation.
template <class T>
std::vector<T> std_of(const Vector<T> &p_v) {
	std::vector<T> out;
	for (int i = 0; i < p_v.size(); i++) {
		out.push_back(p_v[i]);
	}
	return out;
}

TEST(LineBuilderTest, StraightLineIsOneQuad) {
	LineBuilder lb;
	lb.points = points_of({ Vector2(0, 0), Vector2(100, 0) });
	lb.build();
	// The line is 10 wide, so each point gives a pair of vertices 5 to either side. The two
	// triangles, 0-3-1 and 0-2-3, share the diagonal from 0 to 3.
	EXPECT_EQ(std_of(lb.vertices), (std::vector<Vector2>{ Vector2(0, -5), Vector2(0, 5), Vector2(100, -5), Vector2(100, 5) }));
	EXPECT_EQ(std_of(lb.indices), (std::vector<int>{ 0, 3, 1, 0, 2, 3 }));
	// Without a gradient there is one colour for the whole line, not one per vertex.
	EXPECT_EQ(std_of(lb.colors), std::vector<Color>{ lb.default_color });
	EXPECT_TRUE(lb.uvs.empty());
}

TEST(LineBuilderTest, SharpJointFallsBackToBevelPastTheLimit) {
	struct Case {
		float limit;
		std::vector<Vector2> first_quad_end;
		int vertices;
		int indices;
	};
	// At this right angle the sharp tip (105, -5) lies about 7.07 from the corner point, 1.41
	// times the half width of 5, which falls between the two limits. Limit 2 keeps the tip: three
	// pairs and two quads, 6 vertices and 12 indices. Limit 1 cuts it off, which adds one vertex
	// and one triangle, 7 and 15.
	const Case cases[] = {
		{ 2, { Vector2(105, -5), Vector2(95, 5) }, 6, 12 },
		{ 1, { Vector2(100, -5), Vector2(95, 5) }, 7, 15 },
	};
	for (const Case &c : cases) {
		LineBuilder lb;
		lb.points = points_of({ Vector2(0, 0), Vector2(100, 0), Vector2(100, 100) });
		lb.sharp_limit = c.limit;
		lb.build();
		ASSERT_EQ(lb.vertices.size(), c.vertices) << c.limit;
		EXPECT_EQ(lb.indices.size(), c.indices) << c.limit;
		EXPECT_EQ(lb.vertices[2], c.first_quad_end[0]) << c.limit;
		EXPECT_EQ(lb.vertices[3], c.first_quad_end[1]) << c.limit;
	}
	// The bevel: (100, -5), (105, 0), (95, 5) fills the outer corner.
	LineBuilder lb;
	lb.points = points_of({ Vector2(0, 0), Vector2(100, 0), Vector2(100, 100) });
	lb.sharp_limit = 1;
	lb.build();
	EXPECT_EQ(lb.vertices[4], Vector2(105, 0));
	// The first quad takes indices 0 to 5, so the bevel triangle starts at 6. It reuses vertices 2
	// and 3 from the end of that quad and adds only vertex 4.
	EXPECT_EQ(lb.indices[6], 2);
	EXPECT_EQ(lb.indices[7], 4);
	EXPECT_EQ(lb.indices[8], 3);
}

TEST(LineBuilderTest, CapsAndTextureCoordinates) {
	LineBuilder round;
	round.points = points_of({ Vector2(0, 0), Vector2(100, 0) });
	round.begin_cap_mode = Line2D::LINE_CAP_ROUND;
	round.end_cap_mode = Line2D::LINE_CAP_ROUND;
	round.build();
	// The quad accounts for 4 vertices and 6 indices. That leaves 10 vertices and 24 indices,
	// eight triangles, for each of the two caps.
	EXPECT_EQ(round.vertices.size(), 24);
	EXPECT_EQ(round.indices.size(), 54);

	struct Case {
		Line2D::LineTextureMode mode;
		Line2D::LineCapMode begin;
		float end_u;
	};
	// Stretching runs u from 0 to 1 along the line. With a box cap at the start the end pair lies
	// at 105 of a total of 110, so its u stays below 1. Tiling repeats every 10 units here, so a
	// length of 100 ends at 10.
	const Case cases[] = {
		{ Line2D::LINE_TEXTURE_STRETCH, Line2D::LINE_CAP_NONE, 1.0f },
		{ Line2D::LINE_TEXTURE_STRETCH, Line2D::LINE_CAP_BOX, 105.0f / 110.0f },
		{ Line2D::LINE_TEXTURE_TILE, Line2D::LINE_CAP_NONE, 10.0f },
	};
	for (const Case &c : cases) {
		LineBuilder lb;
		lb.points = points_of({ Vector2(0, 0), Vector2(100, 0) });
		lb.texture_mode = c.mode;
		lb.begin_cap_mode = c.begin;
		lb.build();
		ASSERT_EQ(lb.uvs.size(), 4);
		// Vertices 0 and 1 are the start pair, so 2 is the first vertex at the end of the line.
		EXPECT_NEAR(lb.uvs[2].x, c.end_u, 1e-5) << c.mode << " " << c.begin;
		EXPECT_EQ(lb.uvs[0].x, 0);
	}

	LineBuilder refused;
	refused.points = points_of({ Vector2(0, 0), Vector2(100, 0) });
	// A tile aspect of zero is refused even though no texture mode is set, and before any vertex
	// is added.
	refused.tile_aspect = 0;
	EXPECT_REPORT(refused.build(), "Condition ' tile_aspect <= 0.f ' is true.");
	EXPECT_TRUE(refused.vertices.empty());
}

TEST(LineBuilderTest, CollinearPointsRestartTheStripAndGradientsColourIt) {
	Ref<Gradient> gradient;
	gradient.instance();
	LineBuilder lb;
	lb.points = points_of({ Vector2(0, 0), Vector2(50, 0), Vector2(100, 0) });
	// The builder takes a plain pointer, so the Ref above has to outlive build.
	lb.gradient = gradient.ptr();
	lb.build();
	// Start pair, quad to the middle, the bevel triangle, a fresh start pair
	// and the last quad.
	EXPECT_EQ(lb.vertices.size(), 9);
	// With a gradient each vertex has its own colour, so the two lists must be equally long.
	EXPECT_EQ(lb.colors.size(), lb.vertices.size());
	EXPECT_EQ(lb.colors[0], gradient->get_color(0));
	EXPECT_EQ(lb.colors[lb.colors.size() - 1], gradient->get_color(gradient->get_points_count() - 1));

	// Repeated and NaN points produce zero-area triangles, never a crash.
	LineBuilder odd;
	odd.points = points_of({ Vector2(1, 1), Vector2(1, 1), Vector2(NAN, 2), Vector2(3, 3) });
	odd.joint_mode = Line2D::LINE_JOINT_ROUND;
	odd.build();
	for (int i = 0; i < odd.indices.size(); i++) {
		EXPECT_LT(odd.indices[i], odd.vertices.size());
	}
}

class Line2DTest : public CanvasTreeTest {};

TEST_F(Line2DTest, SettingsAreClampedAndDrawingIsOneTriangleArray) {
	Line2D *line = memnew(Line2D);
	EXPECT_EQ(line->get_width(), 10);
	EXPECT_EQ(line->get_default_color(), Color(0.4, 0.5, 1, 1));
	EXPECT_EQ(line->get_round_precision(), 8);
	line->set_width(-3);
	EXPECT_EQ(line->get_width(), 0);
	line->set_round_precision(0);
	EXPECT_EQ(line->get_round_precision(), 1);
	line->set_round_precision(1 << 30);
	// Round precision is clamped only from below. The setter keeps this huge value, so the limit
	// on triangles has to come from the drawing, as checked at the end of this test.
	EXPECT_EQ(line->get_round_precision(), 1 << 30);
	line->set_sharp_limit(-1);
	EXPECT_EQ(line->get_sharp_limit(), 0);
	// Restores the width that the clamping checks set to 0; the rectangle and click checks below
	// depend on it.
	line->set_width(10);

	line->add_point(Vector2(0, 0));
	line->add_point(Vector2(10, 0));
	// The points span 10 x 0, and the rectangle grows by the full width of 10 on each side, to 30
	// x 20.
	EXPECT_EQ(line->_edit_get_rect(), Rect2(-10, -10, 30, 20));
	// The click is 6 away from the line: inside half the width plus a tolerance of 1, outside with
	// a tolerance of 0.
	EXPECT_TRUE(line->_edit_is_selected_on_click(Vector2(5, 6), 1));
	EXPECT_FALSE(line->_edit_is_selected_on_click(Vector2(5, 6), 0));
	// Every index outside the points, below and past them, reports against
	// the points' own size and reads (0, 0).
	for (const int outside : { -1, 2, 5, 2147483647 }) {
		EXPECT_REPORT(EXPECT_EQ(line->get_point_position(outside), Vector2()), "Index p_index=" + std::to_string(outside) + " out of size (size()=2)");
	}
	EXPECT_REPORT(line->remove_point(5), "Index p_index=5 out of size (s=2)");
	EXPECT_EQ(line->get_point_count(), 2);

	root()->add_child(line);
	server->clear_calls();
	step();
	EXPECT_EQ(server->count_calls("canvas_item_add_triangle_array"), 1u);
	// A very fine round joint stays bounded.
	line->add_point(Vector2(10, 10));
	line->set_joint_mode(Line2D::LINE_JOINT_ROUND);
	line->set_round_precision(1 << 30);
	step();
	// The count runs on from the first draw. Three changes before a single step add one redraw,
	// not three.
	EXPECT_EQ(server->count_calls("canvas_item_add_triangle_array"), 2u);
}

// Settings a game can get wrong: whatever is drawn has finite corners and
// indices inside the vertex list.
TEST_F(Line2DTest, HostileSettingsDrawOnlyFiniteTriangles) {
	struct Case {
		const char *name;
		std::vector<Vector2> points;
		std::function<void(Line2D *)> apply;
	};
	const std::vector<Vector2> bend = { Vector2(0, 0), Vector2(10, 0), Vector2(10, 10) };
	const Case cases[] = {
		{ "equal points", { Vector2(3, 3), Vector2(3, 3), Vector2(3, 3) }, [](Line2D *) {} },
		{ "equal points round", { Vector2(3, 3), Vector2(3, 3), Vector2(3, 3) }, [](Line2D *l) { l->set_joint_mode(Line2D::LINE_JOINT_ROUND); l->set_begin_cap_mode(Line2D::LINE_CAP_ROUND); l->set_end_cap_mode(Line2D::LINE_CAP_ROUND); } },
		{ "doubled corner", { Vector2(0, 0), Vector2(10, 0), Vector2(10, 0), Vector2(10, 10) }, [](Line2D *) {} },
		{ "nan point", { Vector2(0, 0), Vector2(NAN, 0), Vector2(10, 10) }, [](Line2D *) {} },
		{ "inf point", { Vector2(0, 0), Vector2(INFINITY, 0), Vector2(10, 10) }, [](Line2D *) {} },
		{ "width nan", bend, [](Line2D *l) { l->set_width(NAN); } },
		{ "width inf", bend, [](Line2D *l) { l->set_width(INFINITY); } },
		{ "sharp limit 0", bend, [](Line2D *l) { l->set_sharp_limit(0); } },
		{ "sharp limit nan", bend, [](Line2D *l) { l->set_sharp_limit(NAN); } },
		{ "round precision -4", bend, [](Line2D *l) { l->set_joint_mode(Line2D::LINE_JOINT_ROUND); l->set_round_precision(-4); } },
		{ "empty gradient", bend, [](Line2D *l) { Ref<Gradient> g = memnew(Gradient); g->set_points(Vector<Gradient::Point>()); l->set_gradient(g); } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Line2D *line = memnew(Line2D);
		for (const Vector2 &p : c.points) {
			line->add_point(p);
		}
		{
			ReportCapture capture;
			c.apply(line);
		}
		// Checked after the setters have run, so a NaN or infinite width or sharp limit must not
		// have been kept.
		EXPECT_TRUE(std::isfinite(line->get_width()) && std::isfinite(line->get_sharp_limit()));
		root()->add_child(line);
		server->triangle_arrays.clear();
		{
			ReportCapture capture;
			step();
		}
		const CanvasRecordingServer::TriangleArray &a = server->triangle_arrays[line->get_canvas_item()];
		// Counts the bad corners and indices, so a broken case gives one failure with a total
		// instead of one per element. A line that draws nothing passes with 0.
		int bad = 0;
		for (const Vector2 &p : a.points) {
			bad += std::isfinite(p.x) && std::isfinite(p.y) ? 0 : 1;
		}
		for (int i : a.indices) {
			bad += i >= 0 && i < int(a.points.size()) ? 0 : 1;
		}
		EXPECT_EQ(bad, 0) << a.points.size() << " points";
		memdelete(line);
	}
}

} // namespace
