// A canvas item's style-box and multimesh drawing, called by name as a
// script calls them, drawn through the GLES2 back end into the test
// context's window and read back: each shape's colour where it lies, the
// clear colour around it (every channel within 2/255). Any GL error fails.

#include "scene/2d/canvas_test_util.h"
#include "scene/gui/gui_gl_test_util.h"
#include "scene/resources/multimesh.h"
#include "scene/resources/primitive_meshes.h"
#include "scene/resources/style_box.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace tandu_test;

namespace {

class CanvasItemPixelTest : public GuiGLTest {
protected:
	Ref<StyleBoxFlat> style;
	Ref<QuadMesh> quad;
	Ref<MultiMesh> multimesh;

	Color clear_color() const override { return Color(0, 0, 0.2); }

	Node *root() { return tree->get_root(); }

	void release_server_objects() override {
		style.unref();
		multimesh.unref();
		quad.unref();
	}

	void SetUp() override {
		GuiGLTest::SetUp();
		if (IsSkipped()) {
			return;
		}
		ensure_canvas_test_types();
	}

	// Whether the pixel at (x, y) shows p_color within 2/255 a channel.
	static std::string shows(const Pixels &p_window, int p_x, int p_y, const Color &p_color) {
		const uint8_t *p = p_window.at(p_x, p_y);
		const float expected[3] = { p_color.r, p_color.g, p_color.b };
		for (int c = 0; c < 3; c++) {
			if (std::abs(int(p[c]) - int(expected[c] * 255 + 0.5f)) > 2) {
				return "(" + std::to_string(p_x) + ", " + std::to_string(p_y) + ") shows " + std::to_string(p[0]) + " " + std::to_string(p[1]) + " " + std::to_string(p[2]);
			}
		}
		return "";
	}
};

TEST_F(CanvasItemPixelTest, StyleBoxesAndMultimeshesDrawWhereTheySay) {
	const Color red(1, 0, 0), green(0, 1, 0), white(1, 1, 1), clear = clear_color();
	style.instance();
	style->set_bg_color(red);
	style->set_border_color_all(green);
	style->set_border_width_all(3);

	// Three 10 x 10 quads, 20 apart along a row.
	quad.instance();
	quad->set_size(Size2(10, 10));
	multimesh.instance();
	multimesh->set_transform_format(MultiMesh::TRANSFORM_2D);
	multimesh->set_mesh(quad);
	multimesh->set_instance_count(3);
	for (int i = 0; i < 3; i++) {
		multimesh->set_instance_transform_2d(i, Transform2D(0, Vector2(100 + 20 * i, 90)));
	}

	TestCanvasItem *item = make_item("I");
	item->on_draw = [this](TestCanvasItem *p_item) {
		p_item->call("draw_style_box", style, Rect2(10, 10, 60, 40));
		p_item->call("draw_multimesh", multimesh, Ref<Texture>());
	};
	root()->add_child(item);
	const Pixels &window = frame();
	EXPECT_TRUE(GLTestContext::take_errors().empty());

	struct Spot {
		int x, y;
		Color color;
	};
	const Spot spots[] = {
		{ 40, 30, red }, // the panel's middle
		{ 11, 30, green }, // its left border
		{ 40, 48, green }, // its bottom border
		{ 5, 30, clear }, // outside it
		{ 75, 30, clear },
		{ 100, 90, white }, // each quad's middle
		{ 120, 90, white },
		{ 140, 90, white },
		{ 110, 90, clear }, // between two quads
		{ 100, 80, clear }, // above the first
	};
	for (const Spot &s : spots) {
		EXPECT_EQ(shows(window, s.x, s.y, s.color), "");
	}
}

} // namespace
