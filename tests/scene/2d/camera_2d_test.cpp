#include "scene/2d/canvas_test_util.h"

#include "core/rid.h"
#include "scene/2d/camera_2d.h"
#include "scene/2d/parallax_background.h"

#include <cmath>
#include <functional>

using namespace tandu_test;

namespace {

bool camera_near(const Vector2 &p_a, const Vector2 &p_b) {
	return std::abs(p_a.x - p_b.x) < 1e-3f && std::abs(p_a.y - p_b.y) < 1e-3f;
}

// Joins a camera group and keeps what the camera tells it.
class CameraListener : public Node {
	TDCLASS(CameraListener, Node);

public:
	Vector<Transform2D> transforms;
	Vector<Vector2> screen_offsets;

	void _camera_moved(const Transform2D &p_transform, const Vector2 &p_screen_offset) {
		transforms.push_back(p_transform);
		screen_offsets.push_back(p_screen_offset);
	}
	static void _bind_methods() {
		ClassDB::bind_method("_camera_moved", &CameraListener::_camera_moved);
	}
};

class Camera2DTest : public CanvasTreeTest {
protected:
	void SetUp() override {
		static bool registered = false;
		if (!registered) {
			// Viewports are told apart by their RID ids, which start once a run
			// as the engine's start-up starts them.
			RID_OwnerBase::init_rid();
		}
		CanvasTreeTest::SetUp();
		if (!registered) {
			ClassDB::register_class<CameraListener>();
			registered = true;
		}
	}

	Camera2D *camera(Node *p_parent, bool p_current = true, const Vector2 &p_position = Vector2()) {
		Camera2D *c = memnew(Camera2D);
		c->set_position(p_position);
		if (p_current) {
			c->make_current();
		}
		p_parent->add_child(c);
		return c;
	}

	String group_of(Viewport *p_viewport) { return "__cameras_" + itos(p_viewport->get_viewport_rid().get_id()); }
};

TEST_F(Camera2DTest, MakeCurrentClearsOnlyTheCamerasOfItsViewport) {
	Viewport *other = memnew(Viewport);
	other->set_size(Vector2(200, 100));
	root()->add_child(other);

	Camera2D *a = camera(root());
	Camera2D *b = camera(root());
	Camera2D *elsewhere = camera(other);
	ASSERT_NE(group_of(other), group_of(root()));
	// Flags set outside the tree survive entering it: nobody elects one.
	EXPECT_TRUE(a->is_current());
	EXPECT_TRUE(b->is_current());
	EXPECT_TRUE(elsewhere->is_current());

	a->make_current();
	EXPECT_TRUE(a->is_current());
	EXPECT_FALSE(b->is_current());
	EXPECT_TRUE(elsewhere->is_current());

	b->set("current", true);
	EXPECT_FALSE(a->is_current());
	EXPECT_TRUE(b->is_current());

	// Clearing keeps the canvas where the camera left it.
	b->set_position(Vector2(300, 0));
	b->force_update_scroll();
	const Transform2D shown = root()->get_canvas_transform();
	EXPECT_TRUE(camera_near(shown.get_origin(), Vector2(512 - 197.6f, 300)));
	b->clear_current();
	EXPECT_FALSE(a->is_current());
	EXPECT_FALSE(b->is_current());
	EXPECT_EQ(root()->get_canvas_transform(), shown);

	// Removing a current camera resets the canvas; nobody takes over.
	b->make_current();
	root()->remove_child(b);
	EXPECT_EQ(root()->get_canvas_transform(), Transform2D());
	EXPECT_TRUE(b->is_current());
	EXPECT_FALSE(a->is_current());
	memdelete(b);

	// Outside the tree only the camera's own flag changes.
	Camera2D *late = memnew(Camera2D);
	late->make_current();
	EXPECT_TRUE(late->is_current());
	EXPECT_TRUE(elsewhere->is_current());
	memdelete(late);
}

TEST_F(Camera2DTest, JoinsTheViewportAndCanvasGroups) {
	Camera2D *c = camera(root(), false);
	EXPECT_TRUE(c->is_in_group(group_of(root())));
	EXPECT_TRUE(c->is_in_group("__cameras_c" + itos(c->get_canvas().get_id())));
	root()->remove_child(c);
	EXPECT_FALSE(c->is_in_group(group_of(root())));
	memdelete(c);
}

TEST_F(Camera2DTest, CustomViewportIsKeptByInstanceId) {
	Viewport *custom = memnew(Viewport);
	custom->set_size(Vector2(400, 200));
	root()->add_child(custom);
	Camera2D *c = camera(root());
	const Transform2D root_before = root()->get_canvas_transform();

	c->set_custom_viewport(custom);
	EXPECT_EQ(c->get_custom_viewport(), custom);
	EXPECT_TRUE(c->is_in_group(group_of(custom)));
	EXPECT_FALSE(c->is_in_group(group_of(root())));
	c->force_update_scroll();
	EXPECT_EQ(custom->get_canvas_transform().get_origin(), Vector2(200, 100));
	EXPECT_EQ(root()->get_canvas_transform(), root_before);

	EXPECT_REPORT(c->set_custom_viewport(nullptr), "Parameter ' p_viewport ' is null.");
	EXPECT_EQ(c->get_custom_viewport(), custom);

	// Freed under the camera: every use reports and pushes nothing.
	memdelete(custom);
	EXPECT_EQ(c->get_custom_viewport(), nullptr);
	EXPECT_REPORT(c->force_update_scroll(), "Condition ' custom_viewport && !ObjectDB::get_instance(custom_viewport_id) ' is true.");
	EXPECT_REPORT(c->align(), "Condition ' custom_viewport && !ObjectDB::get_instance(custom_viewport_id) ' is true.");
	EXPECT_REPORT(EXPECT_EQ(c->get_camera_transform(), Transform2D()), "Condition ' custom_viewport && !ObjectDB::get_instance(custom_viewport_id) ' is true. returned: Transform2D()");
	// Leaving the tree then skips the reset, and the camera falls back to its own viewport.
	root()->remove_child(c);
	EXPECT_REPORT(root()->add_child(c), "Condition ' custom_viewport && !ObjectDB::get_instance(custom_viewport_id) ' is true.");
	EXPECT_TRUE(c->is_in_group(group_of(root())));

	// A node that is no viewport clears the choice.
	Node *plain = memnew(Node);
	c->set_custom_viewport(plain);
	EXPECT_EQ(c->get_custom_viewport(), nullptr);
	memdelete(plain);
}

TEST_F(Camera2DTest, BadMarginsAndOutsideTheTree) {
	Camera2D *c = memnew(Camera2D);
	EXPECT_REPORT(c->set_limit(Margin(4), 0), "Index (int)p_margin=4 out of size (4=4)");
	EXPECT_REPORT(EXPECT_EQ(c->get_limit(Margin(4)), 0), "Index (int)p_margin=4 out of size (4=4)");
	EXPECT_REPORT(c->set_drag_margin(Margin(-1), 0), "Index (int)p_margin=-1 out of size (4=4)");
	EXPECT_REPORT(EXPECT_EQ(c->get_drag_margin(Margin(7)), 0.0f), "Index (int)p_margin=7 out of size (4=4)");
	EXPECT_REPORT(EXPECT_EQ(c->get_camera_transform(), Transform2D()), "Condition ' !data.tree ' is true. returned: __null");
	EXPECT_NO_REPORT(c->align());
	EXPECT_EQ(c->get_limit(MARGIN_LEFT), -10000000);
	EXPECT_EQ(c->get_limit(MARGIN_BOTTOM), 10000000);
	EXPECT_FLOAT_EQ(c->get_drag_margin(MARGIN_TOP), 0.2f);
	EXPECT_EQ(int(c->get("anchor_mode")), 1);
	EXPECT_EQ(int(c->get("process_mode")), 1);
	// Modes that name no mode are stored as given.
	EXPECT_NO_REPORT(c->set("anchor_mode", 2));
	EXPECT_NO_REPORT(c->set("process_mode", -1));
	EXPECT_EQ(int(c->get("anchor_mode")), 2);
	EXPECT_EQ(int(c->get("process_mode")), -1);
	c->set("anchor_mode", 1);
	c->set("process_mode", 1);
	EXPECT_FLOAT_EQ(float(c->get("smoothing_speed")), 5.0f);
	// A zoom without a side, or one that is no number, has no canvas
	// transform to invert: refused, the old zoom kept. A negative one mirrors.
	const struct {
		Vector2 zoom;
		const char *report;
	} zooms[] = {
		{ Vector2(0, 1), "Zoom (0, 1) is refused: each side must be a number other than 0." },
		{ Vector2(2, 0), "Zoom (2, 0) is refused: each side must be a number other than 0." },
		{ Vector2(NAN, 1), "Zoom (nan, 1) is refused: each side must be a number other than 0." },
		{ Vector2(1, -INFINITY), "Zoom (1, -inf) is refused: each side must be a number other than 0." },
	};
	for (const auto &z : zooms) {
		EXPECT_REPORT(c->set("zoom", z.zoom), z.report);
		EXPECT_EQ(c->get_zoom(), Vector2(1, 1));
	}
	EXPECT_NO_REPORT(c->set_zoom(Vector2(-2, 0.5)));
	EXPECT_EQ(c->get_zoom(), Vector2(-2, 0.5));
	memdelete(c);
}

// One view of a 1024x600 screen: the camera's settings and where the
// canvas and screen centre end up after entering the tree.
struct ScrollCase {
	const char *name;
	std::function<void(Camera2D *)> setup;
	Vector2 origin;
	Vector2 scale;
	Vector2 center;
};

TEST_F(Camera2DTest, FirstViewTable) {
	const ScrollCase cases[] = {
		{ "defaults", [](Camera2D *) {}, Vector2(512, 300), Vector2(1, 1), Vector2(0, 0) },
		{ "left and top limits", [](Camera2D *c) { c->set_limit(MARGIN_LEFT, 0); c->set_limit(MARGIN_TOP, 0); }, Vector2(0, 0), Vector2(1, 1), Vector2(512, 300) },
		{ "zoom 2", [](Camera2D *c) { c->set_zoom(Vector2(2, 2)); }, Vector2(512, 300), Vector2(0.5, 0.5), Vector2(0, 0) },
		{ "top left", [](Camera2D *c) { c->set_anchor_mode(Camera2D::ANCHOR_MODE_FIXED_TOP_LEFT); }, Vector2(0, 0), Vector2(1, 1), Vector2(512, 300) },
		// Narrower than the view: the right limit wins.
		{ "limits 0..500", [](Camera2D *c) { c->set_limit(MARGIN_LEFT, 0); c->set_limit(MARGIN_RIGHT, 500); }, Vector2(524, 300), Vector2(1, 1), Vector2(-12, 0) },
		// With an offset the second clamp lets the left limit win.
		{ "limits 0..500 with offset", [](Camera2D *c) { c->set_limit(MARGIN_LEFT, 0); c->set_limit(MARGIN_RIGHT, 500); c->set_offset(Vector2(1, 0)); }, Vector2(0, 300), Vector2(1, 1), Vector2(512, 0) },
		{ "offset", [](Camera2D *c) { c->set_offset(Vector2(10, -20)); }, Vector2(502, 320), Vector2(1, 1), Vector2(10, -20) },
		{ "bottom limit 100", [](Camera2D *c) { c->set_limit(MARGIN_BOTTOM, 100); }, Vector2(512, 500), Vector2(1, 1), Vector2(0, -200) },
	};
	for (const ScrollCase &k : cases) {
		Camera2D *c = memnew(Camera2D);
		c->make_current();
		k.setup(c);
		root()->add_child(c);
		const Transform2D t = root()->get_canvas_transform();
		EXPECT_TRUE(camera_near(t.get_origin(), k.origin)) << k.name << " " << utf8(String(t.get_origin()));
		EXPECT_TRUE(camera_near(t.get_scale(), k.scale)) << k.name;
		EXPECT_TRUE(camera_near(c->get_camera_screen_center(), k.center)) << k.name << " " << utf8(String(c->get_camera_screen_center()));
		root()->remove_child(c);
		memdelete(c);
	}
}

TEST_F(Camera2DTest, RotatingFollowsTheNodeRotation) {
	Camera2D *c = memnew(Camera2D);
	c->make_current();
	c->set_rotating(true);
	c->set_rotation(Math_PI / 2);
	root()->add_child(c);
	const Transform2D t = root()->get_canvas_transform();
	// The view turns back by the node's angle around the screen centre.
	EXPECT_NEAR(t.get_rotation(), -Math_PI / 2, 1e-5);
	EXPECT_TRUE(camera_near(t.xform(Vector2()), Vector2(512, 300))) << utf8(String(t.xform(Vector2())));
}

// Moves after the first view: dragging and the fixed offsets.
TEST_F(Camera2DTest, DragAndOffsetsAfterTheFirstView) {
	struct DragCase {
		const char *name;
		std::function<void(Camera2D *)> setup;
		float node_x;
		float camera_x;
	};
	const DragCase cases[] = {
		{ "drag to 200", [](Camera2D *) {}, 200, 97.6f },
		{ "drag inside the margin", [](Camera2D *) {}, 100, 0 },
		{ "drag back to -200", [](Camera2D *) {}, -200, -97.6f },
		{ "zoom 2 widens the margin", [](Camera2D *c) { c->set_zoom(Vector2(2, 2)); }, 300, 95.2f },
		// The right margin serves a negative offset; zoom is not applied.
		{ "no drag, offset -1", [](Camera2D *c) { c->set_h_drag_enabled(false); c->set_h_offset(-1); c->set_zoom(Vector2(3, 3)); }, 50, 50 - 102.4f },
		{ "no drag, offset 0.5 takes the left margin", [](Camera2D *c) { c->set_h_drag_enabled(false); c->set_drag_margin(MARGIN_LEFT, 0.5); c->set_h_offset(0.5); }, 50, 50 + 128 },
		{ "top left follows", [](Camera2D *c) { c->set_anchor_mode(Camera2D::ANCHOR_MODE_FIXED_TOP_LEFT); }, 200, 200 },
	};
	for (const DragCase &k : cases) {
		Camera2D *c = camera(root());
		c->set_process_mode(Camera2D::CAMERA2D_PROCESS_PHYSICS);
		k.setup(c);
		c->force_update_scroll(); // the first view snaps
		c->set_position(Vector2(k.node_x, 0));
		c->force_update_scroll();
		EXPECT_NEAR(c->get_camera_position().x, k.camera_x, 1e-3) << k.name;
		root()->remove_child(c);
		memdelete(c);
	}
}

TEST_F(Camera2DTest, SmoothingOvershootsButNeverFliesOff) {
	// delta x speed of the remaining way a step: 0.25 x 5 overshoots by a
	// quarter and settles; 150 at 60 fps (2.5) would land farther off each
	// step, so such a step goes the whole way.
	struct Case {
		float delta;
		float speed;
		float first_share;
	};
	const Case cases[] = { { 0.1f, 5, 0.5f }, { 0.25f, 5, 1.25f }, { 0.3f, 5, 1.5f }, { 0.4f, 5, 2 }, { 1.0f / 60, 150, 1 }, { 0.5f, 5, 1 } };
	for (const Case &k : cases) {
		SCOPED_TRACE(std::to_string(k.delta) + " x " + std::to_string(k.speed));
		Camera2D *c = camera(root());
		c->set_enable_follow_smoothing(true);
		c->set_follow_smoothing(k.speed);
		c->set_drag_margin(MARGIN_LEFT, 0);
		c->set_drag_margin(MARGIN_RIGHT, 0);
		tree->idle(k.delta);
		float moved = 0;
		for (int i = 0; i < 200; i++) {
			c->set_position(Vector2(100, 0));
			tree->idle(k.delta);
			moved = 512 - root()->get_canvas_transform().get_origin().x;
			ASSERT_TRUE(std::isfinite(moved));
			if (i == 0) {
				EXPECT_NEAR(moved, 100 * k.first_share, 1e-3);
			}
			// Never farther from the target than where it started.
			EXPECT_LE(std::fabs(100 - moved), 100.001f) << "step " << i;
		}
		if (k.first_share != 2) {
			EXPECT_NEAR(moved, 100, 1e-2) << "settled";
		}
		root()->remove_child(c);
		memdelete(c);
	}
}

// A speed below 0 would move the view away from the node on every step
// until it was infinite; one that is no number steps the whole way.
TEST_F(Camera2DTest, SmoothingNeverMovesAwayFromTheTarget) {
	for (float speed : { -5.0f, -150.0f, NAN }) {
		Camera2D *c = camera(root());
		c->set_enable_follow_smoothing(true);
		c->set_follow_smoothing(speed);
		c->set_drag_margin(MARGIN_LEFT, 0);
		c->set_drag_margin(MARGIN_RIGHT, 0);
		step();
		for (int i = 0; i < 200; i++) {
			c->set_position(Vector2(100 + (i % 2), 0));
			step();
			const float x = 512 - root()->get_canvas_transform().get_origin().x;
			ASSERT_TRUE(std::isfinite(x)) << speed;
			ASSERT_GE(x, -0.001f) << speed << " step " << i;
			ASSERT_LE(x, 101.001f) << speed << " step " << i;
		}
		root()->remove_child(c);
		memdelete(c);
	}
}

// Offsets and drag margins that are no finite number are refused, the old
// value kept: they reached the canvas transform, and nothing was drawn.
TEST_F(Camera2DTest, OffsetsAndMarginsThatAreNoNumberAreRefused) {
	Camera2D *c = camera(root(), true, Vector2(40, 0));
	c->set_h_drag_enabled(false);
	c->set_offset(Vector2(3, 4));
	c->set_h_offset(0.5);
	c->set_v_offset(-0.5);
	c->set_drag_margin(MARGIN_LEFT, 0.25);
	step();
	const Transform2D view = root()->get_canvas_transform();
	struct Case {
		std::function<void()> set;
		const char *report;
	};
	const Case cases[] = {
		{ [&]() { c->set_offset(Vector2(NAN, 0)); }, "Condition ' !is_finite(p_offset) ' is true." },
		{ [&]() { c->set("offset", Vector2(0, INFINITY)); }, "Condition ' !is_finite(p_offset) ' is true." },
		{ [&]() { c->set("offset_h", NAN); }, "Condition ' !is_finite(p_offset) ' is true." },
		{ [&]() { c->set("offset_v", -INFINITY); }, "Condition ' !is_finite(p_offset) ' is true." },
		{ [&]() { c->set("drag_margin_left", NAN); }, "Condition ' !is_finite(p_drag_margin) ' is true." },
		{ [&]() { c->set_drag_margin(MARGIN_BOTTOM, INFINITY); }, "Condition ' !is_finite(p_drag_margin) ' is true." },
	};
	for (const Case &k : cases) {
		EXPECT_REPORT(k.set(), k.report);
		c->set_position(Vector2(40, 0));
		step();
		EXPECT_EQ(root()->get_canvas_transform(), view) << k.report;
	}
	EXPECT_EQ(c->get_offset(), Vector2(3, 4));
	EXPECT_FLOAT_EQ(c->get_h_offset(), 0.5f);
	EXPECT_FLOAT_EQ(c->get_v_offset(), -0.5f);
	EXPECT_FLOAT_EQ(c->get_drag_margin(MARGIN_LEFT), 0.25f);
	EXPECT_FLOAT_EQ(c->get_drag_margin(MARGIN_BOTTOM), 0.2f);
}

TEST_F(Camera2DTest, ZoomDoesNotAdvanceSmoothingAndResetSnaps) {
	Camera2D *c = camera(root());
	c->set_enable_follow_smoothing(true);
	c->set_follow_smoothing(5);
	c->set_drag_margin(MARGIN_LEFT, 0);
	c->set_drag_margin(MARGIN_RIGHT, 0);
	tree->idle(0.1f);
	c->set_position(Vector2(100, 0));
	c->set_zoom(Vector2(1, 1));
	c->set_zoom(Vector2(1, 1));
	tree->idle(0.1f);
	EXPECT_NEAR(c->get_camera_screen_center().x, 50, 1e-3);
	c->reset_smoothing();
	EXPECT_NEAR(c->get_camera_screen_center().x, 100, 1e-3);
}

TEST_F(Camera2DTest, LimitSmoothingPullsTheCameraInside) {
	Camera2D *c = camera(root());
	c->set_limit(MARGIN_LEFT, 0);
	c->set_limit_smoothing_enabled(true);
	c->force_update_scroll();
	c->set_position(Vector2(1, 0));
	c->force_update_scroll();
	// 1 + 102.4 dragged to 0 - 102.4 ... then pulled right by the left edge.
	EXPECT_NEAR(c->get_camera_position().x, 512, 1e-3);
}

TEST_F(Camera2DTest, ParallaxAndGroupHearWhereTheCameraLooks) {
	CameraListener *listener = memnew(CameraListener);
	root()->add_child(listener);
	listener->add_to_group(group_of(root()));
	ParallaxBackground *background = memnew(ParallaxBackground);
	root()->add_child(background);

	Camera2D *c = camera(root(), true, Vector2(100, 50));
	c->set_zoom(Vector2(2, 2));
	ASSERT_FALSE(listener->screen_offsets.empty());
	// Drag centre: half the visible size, without zoom.
	EXPECT_EQ(listener->screen_offsets[listener->screen_offsets.size() - 1], Vector2(512, 300));
	EXPECT_EQ(listener->transforms[listener->transforms.size() - 1], root()->get_canvas_transform());
	EXPECT_EQ(background->get_scroll_offset(), root()->get_canvas_transform().get_origin());
	c->set_anchor_mode(Camera2D::ANCHOR_MODE_FIXED_TOP_LEFT);
	EXPECT_EQ(listener->screen_offsets[listener->screen_offsets.size() - 1], Vector2());
}

TEST_F(Camera2DTest, ProcessingTicks) {
	Camera2D *c = camera(root());
	EXPECT_TRUE(c->is_processing_internal());
	EXPECT_FALSE(c->is_physics_processing_internal());
	c->set_process_mode(Camera2D::CAMERA2D_PROCESS_PHYSICS);
	EXPECT_FALSE(c->is_processing_internal());
	EXPECT_TRUE(c->is_physics_processing_internal());
	c->set_follow_smoothing(3);
	EXPECT_TRUE(c->is_processing_internal());

	c->set_process_mode(Camera2D::CAMERA2D_PROCESS_IDLE);
	c->set_follow_smoothing(0);
	EXPECT_FALSE(c->is_processing_internal());
	EXPECT_FALSE(c->is_physics_processing_internal());
	// With no tick on, the camera follows its transform.
	c->force_update_scroll();
	c->set_position(Vector2(300, 0));
	step();
	EXPECT_NEAR(c->get_camera_position().x, 300 - 102.4, 1e-3);
	// Entering again restores the ticks from the mode, whatever the speed.
	root()->remove_child(c);
	root()->add_child(c);
	EXPECT_TRUE(c->is_processing_internal());
}

TEST_F(Camera2DTest, ForceUpdateScrollReadsTheNewScreenSize) {
	Camera2D *c = camera(root());
	root()->set_size(Vector2(200, 100));
	EXPECT_EQ(root()->get_canvas_transform().get_origin(), Vector2(512, 300));
	c->force_update_scroll();
	EXPECT_EQ(root()->get_canvas_transform().get_origin(), Vector2(100, 50));
}

} // namespace
