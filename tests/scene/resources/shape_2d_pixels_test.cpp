// The 2D shape resources drawn through the GLES2 back end into the test
// context's window, one shape of each kind in a cell of its own, against a
// golden in tests/data/golden/shapes_2d/ (every channel within 2/255, see
// support/gl_test_context.h). Any GL error fails the test.

#include "scene/gui/gui_gl_test_util.h"

#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "scene/resources/capsule_shape_2d.h"
#include "scene/resources/circle_shape_2d.h"
#include "scene/resources/concave_polygon_shape_2d.h"
#include "scene/resources/convex_polygon_shape_2d.h"
#include "scene/resources/line_shape_2d.h"
#include "scene/resources/ray_shape_2d.h"
#include "scene/resources/rectangle_shape_2d.h"
#include "scene/resources/segment_shape_2d.h"
#include "scene/resources/world_2d.h"
#include "servers/physics_2d/physics_2d_server_sw.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tandu_test;

namespace {

class Shape2DPixelTest : public GuiGLTest {
protected:
	Physics2DServerSW *physics = nullptr;
	std::vector<RID> items;

	Color clear_color() const override { return Color(0.1, 0.1, 0.2); }

	void SetUp() override {
		GuiGLTest::SetUp();
		if (IsSkipped()) {
			return;
		}
		physics = memnew(Physics2DServerSW);
		physics->init();
	}
	void release_server_objects() override {
		for (const RID &item : items) {
			server->free(item);
		}
		items.clear();
	}
	void TearDown() override {
		if (physics) {
			physics->finish();
			memdelete(physics);
		}
		GuiGLTest::TearDown();
	}

	// Draws p_shape into a canvas item of its own at p_at on the root's canvas.
	void draw_at(Ref<Shape2D> p_shape, const Vector2 &p_at, const Color &p_color) {
		const RID item = server->canvas_item_create();
		items.push_back(item);
		server->canvas_item_set_parent(item, tree->get_root()->get_world_2d()->get_canvas());
		server->canvas_item_set_transform(item, Transform2D(0, p_at));
		p_shape->draw(item, p_color);
	}
};

TEST_F(Shape2DPixelTest, EveryKindDrawsAsItsGolden) {
	Ref<CircleShape2D> circle = memnew(CircleShape2D);
	circle->set_radius(14);
	Ref<RectangleShape2D> rect = memnew(RectangleShape2D);
	rect->set_extents(Vector2(16, 10));
	Ref<CapsuleShape2D> capsule = memnew(CapsuleShape2D);
	capsule->set_radius(8);
	capsule->set_height(20);
	Ref<SegmentShape2D> segment = memnew(SegmentShape2D);
	segment->set_a(Vector2(-14, -14));
	segment->set_b(Vector2(14, 10));
	Ref<RayShape2D> ray = memnew(RayShape2D);
	ray->set_length(24);
	Ref<LineShape2D> line = memnew(LineShape2D);
	line->set_normal(Vector2(0, -1));
	line->set_d(-10);
	Ref<ConvexPolygonShape2D> convex = memnew(ConvexPolygonShape2D);
	Vector<Vector2> hexagon;
	for (int i = 0; i < 6; i++) {
		hexagon.push_back(Vector2(Math::cos(Math_PI * i / 3), Math::sin(Math_PI * i / 3)) * 15);
	}
	convex->set_points(hexagon);
	Ref<ConcavePolygonShape2D> concave = memnew(ConcavePolygonShape2D);
	PoolVector<Vector2> zigzag;
	const Vector2 corners[] = { Vector2(-16, 8), Vector2(-6, -10), Vector2(4, 8), Vector2(14, -10) };
	for (int i = 0; i < 3; i++) {
		zigzag.push_back(corners[i]);
		zigzag.push_back(corners[i + 1]);
	}
	concave->set_segments(zigzag);

	// Four cells of 40x60 a row, two rows; the line shape crosses its cell.
	Ref<Shape2D> shapes[] = { circle, rect, capsule, segment, ray, line, convex, concave };
	const Color colors[] = { Color(1, 0.3, 0.3), Color(0.3, 1, 0.3), Color(0.4, 0.5, 1), Color(1, 1, 0.3),
		Color(1, 0.4, 1), Color(0.3, 1, 1), Color(1, 0.6, 0.2), Color(1, 1, 1) };
	for (int i = 0; i < 8; i++) {
		draw_at(shapes[i], Vector2(20 + (i % 4) * 40, 30 + (i / 4) * 60), colors[i]);
	}
	const Pixels &window = frame();
	EXPECT_TRUE(GLTestContext::take_errors().empty());
	EXPECT_TRUE(matches_golden("shapes_2d", "every_kind", window));
}

} // namespace
