/*
 * Checks where a parallax background puts its layers as the scroll offset, scroll scale and limits
 * change. The fixture puts one background under the scene root, and its helper adds layers with a
 * chosen motion scale. The tests set values on the background or a layer, then read back positions
 * and scales, or the mirroring held by the recording server. A layer ends at its start position
 * plus the scroll times its motion scale, wrapped when it has a usable repeat distance.
 */
#include "scene/2d/canvas_test_util.h"

#include "scene/2d/parallax_background.h"
#include "scene/2d/parallax_layer.h"

#include <cmath>
#include <functional>

using namespace tandu_test;

namespace {

class ParallaxTest : public CanvasTreeTest {
protected:
	ParallaxBackground *background = nullptr;

	// Scale and position are set before add_child(), so the layer enters the tree with the start
	// position that scrolling is added to: a start y of 7 is still there after a scroll of (-300,
	// 0).
	ParallaxLayer *layer(const Vector2 &p_motion_scale, const Vector2 &p_position = Vector2()) {
		ParallaxLayer *l = memnew(ParallaxLayer);
		l->set_motion_scale(p_motion_scale);
		l->set_position(p_position);
		background->add_child(l);
		return l;
	}

	void SetUp() override {
		CanvasTreeTest::SetUp();
		background = memnew(ParallaxBackground);
		root()->add_child(background);
	}
};

TEST_F(ParallaxTest, CameraMovesLayersByTheirMotionScale) {
	EXPECT_EQ(background->get_layer(), -1);
	ParallaxLayer *far = layer(Vector2(0.5, 0.5));
	ParallaxLayer *near = layer(Vector2(1, 1), Vector2(0, 7));

	// The camera reaches the background through the viewport's group.
	const String group = "__cameras_" + itos(root()->get_viewport_rid().get_id());
	ASSERT_TRUE(background->is_in_group(group)) << utf8(group);
	// The realtime flag runs the call before this line returns, which the expectations need
	// because no step comes in between. At motion scale 0.5 a scroll of -300 moves the far layer
	// by -150.
	tree->call_group_flags(SceneTree::GROUP_CALL_REALTIME, group, "_camera_moved", Transform2D(0, Vector2(-300, 0)), Vector2());
	EXPECT_EQ(background->get_scroll_offset(), Vector2(-300, 0));
	EXPECT_EQ(background->get_final_offset(), Vector2(-300, 0));
	EXPECT_EQ(far->get_position(), Vector2(-150, 0));
	EXPECT_EQ(near->get_position(), Vector2(-300, 7));
}

TEST_F(ParallaxTest, LimitsClampTheViewPerAxis) {
	root()->set_size(Vector2(800, 600));
	background->set_limit_begin(Vector2(0, 0));
	background->set_limit_end(Vector2(1000, 600));
	// The view is 800 wide and the limits span 1000, which leaves 200 to scroll: -300 stops at
	// -200.
	background->set_scroll_offset(Vector2(-300, 0));
	EXPECT_EQ(background->get_final_offset(), Vector2(-200, 0));
	// Begin equal to end: that axis is free.
	background->set_limit_end(Vector2(0, 600));
	EXPECT_EQ(background->get_final_offset(), Vector2(-300, 0));
}

TEST_F(ParallaxTest, MirroringWrapsThePositionAndReachesTheServer) {
	ParallaxLayer *l = layer(Vector2(1, 1));
	l->set_mirroring(Vector2(-5, 20));
	EXPECT_EQ(l->get_mirroring(), Vector2(0, 20));
	l->set_mirroring(Vector2(100, 0));
	// Pairs of scroll x and expected layer x. With a repeat of 100 the results stay above -100 and
	// go up to 0: -250 gives -50, 30 gives -70, and a full -100 comes back as 0.
	const float cases[][2] = { { -250, -50 }, { 30, -70 }, { 0, 0 }, { -100, 0 } };
	for (const auto &c : cases) {
		background->set_scroll_offset(Vector2(c[0], 0));
		EXPECT_FLOAT_EQ(l->get_position().x, c[1]) << c[0];
	}
	EXPECT_EQ((server->item_mirroring[{ background->get_canvas(), l->get_canvas_item() }]), Vector2(100, 0));

	// A layer scaled 2 in the scene and placed at scale 0.5 gets scale 1.
	ParallaxLayer *scaled = memnew(ParallaxLayer);
	scaled->set_scale(Vector2(2, 2));
	// The server gets the mirroring times the layer's scale: 10 * 2 = 20 here, and 10 * 1 = 10
	// once the scroll scale has halved the layer.
	scaled->set_mirroring(Vector2(10, 0));
	background->add_child(scaled);
	EXPECT_EQ((server->item_mirroring[{ background->get_canvas(), scaled->get_canvas_item() }]), Vector2(20, 0));
	background->set_scroll_scale(0.5);
	background->set_scroll_offset(Vector2());
	EXPECT_EQ(scaled->get_scale(), Vector2(1, 1));
	EXPECT_EQ((server->item_mirroring[{ background->get_canvas(), scaled->get_canvas_item() }]), Vector2(10, 0));
}

// Motion, mirroring and scroll values that are no finite number are
// refused, the old ones kept: each put the layers at NaN.
TEST_F(ParallaxTest, ValuesThatAreNoNumberAreRefused) {
	ParallaxLayer *l = layer(Vector2(0.5, 0.5));
	l->set_mirroring(Vector2(100, 0));
	background->set_scroll_offset(Vector2(-30, 0));
	const Vector2 placed = l->get_position();
	struct Case {
		std::function<void()> set;
		const char *report;
	};
	const Case cases[] = {
		{ [&]() { l->set_motion_scale(Vector2(NAN, 1)); }, "Condition ' !is_finite(p_scale) ' is true." },
		{ [&]() { l->set("motion_offset", Vector2(0, INFINITY)); }, "Condition ' !is_finite(p_offset) ' is true." },
		{ [&]() { l->set("motion_mirroring", Vector2(NAN, 0)); }, "Condition ' !is_finite(p_mirroring) ' is true." },
		{ [&]() { l->set_mirroring(Vector2(INFINITY, 0)); }, "Condition ' !is_finite(p_mirroring) ' is true." },
		{ [&]() { background->set("scroll_base_scale", Vector2(NAN, 1)); }, "Condition ' !is_finite(p_ofs) ' is true." },
		{ [&]() { background->set("scroll_base_offset", Vector2(-INFINITY, 0)); }, "Condition ' !is_finite(p_ofs) ' is true." },
		{ [&]() { background->set("scroll_offset", Vector2(NAN, NAN)); }, "Condition ' !is_finite(p_ofs) ' is true." },
	};
	for (const Case &c : cases) {
		EXPECT_REPORT(c.set(), c.report);
		// The valid scroll is given again before comparing, so the position belongs to a known
		// scroll even after the case that tried to set a NaN one.
		background->set_scroll_offset(Vector2(-30, 0));
		EXPECT_EQ(l->get_position(), placed) << c.report;
	}
	EXPECT_EQ(l->get_motion_scale(), Vector2(0.5, 0.5));
	EXPECT_EQ(l->get_mirroring(), Vector2(100, 0));
	EXPECT_EQ(background->get_scroll_base_scale(), Vector2(1, 1));
}

// A camera zoom mirrored on one axis gives a scroll scale of 0: the layer
// keeps a position, there being no repeat distance to wrap it into.
TEST_F(ParallaxTest, MirroringAtScrollScaleZeroKeepsTheLayerPlaced) {
	ParallaxLayer *l = layer(Vector2(1, 1));
	l->set_mirroring(Vector2(100, 50));
	background->set_scroll_scale(0);
	// At scroll scale 1 a repeat of 100 would wrap -250 to -50; here the repeat is 100 * 0 = 0 and
	// the plain scroll is kept.
	background->set_scroll_offset(Vector2(-250, -20));
	EXPECT_EQ(l->get_position(), Vector2(-250, -20));
}

TEST_F(ParallaxTest, OutsideTheTreeNothingMoves) {
	ParallaxLayer *l = layer(Vector2(0.5, 0.5));
	root()->remove_child(background);
	background->set_scroll_offset(Vector2(-300, 0));
	EXPECT_EQ(l->get_position(), Vector2());
	root()->add_child(background);
	// With the zoom ignored, a scroll scale of 2 is stored but leaves the layer's scale at 1 when
	// the scroll changes.
	background->set_ignore_camera_zoom(true);
	background->set_scroll_scale(2);
	background->set_scroll_offset(Vector2(-100, 0));
	EXPECT_EQ(l->get_scale(), Vector2(1, 1));
	// A later motion scale change re-applies the stored scroll scale.
	l->set_motion_scale(Vector2(1, 1));
	EXPECT_EQ(l->get_scale(), Vector2(2, 2));
}

} // namespace
