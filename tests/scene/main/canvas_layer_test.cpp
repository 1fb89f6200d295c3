/*
 * Checks that a canvas layer keeps its own state consistent and mirrors it into the rendering
 * server. The tests build layers by hand, hang them under root() where attachment matters, and
 * compare the layer's getters with the stacking, transforms and attached canvases the fixture's
 * server recorded. Layers that stay detached are freed by the test itself.
 */
#include "scene/2d/canvas_test_util.h"

#include <cmath>

using namespace tandu_test;

namespace {

class CanvasLayerTest : public CanvasTreeTest {};

TEST_F(CanvasLayerTest, NewLayerIsDetachedWithDefaults) {
	CanvasLayer *layer = memnew(CanvasLayer);
	EXPECT_EQ(layer->get_layer(), 1);
	EXPECT_EQ(layer->get_offset(), Vector2());
	EXPECT_EQ(layer->get_rotation(), 0);
	EXPECT_EQ(layer->get_scale(), Size2(1, 1));
	EXPECT_EQ(layer->get_transform(), Transform2D());
	EXPECT_EQ(layer->get_custom_viewport(), nullptr);
	// Without a viewport the size reads as 1 by 1, not zero, and the viewport RID is empty, yet
	// the canvas exists from construction on.
	EXPECT_EQ(layer->get_viewport_size(), Size2(1, 1));
	EXPECT_EQ(layer->get_viewport(), RID());
	EXPECT_TRUE(layer->get_canvas().is_valid());
	// Drops the calls recorded so far, so that the count below covers set_layer alone.
	server->clear_calls();
	layer->set_layer(3);
	EXPECT_EQ(server->count_calls("viewport_set_canvas_stacking"), 0u);
	memdelete(layer);
}

TEST_F(CanvasLayerTest, ComponentsAndWholeTransformStayInStep) {
	CanvasLayer *layer = memnew(CanvasLayer);
	layer->set_rotation_degrees(90);
	EXPECT_NEAR(layer->get_rotation(), Math_PI / 2, 1e-6);
	layer->set_rotation(Math_PI);
	EXPECT_NEAR(layer->get_rotation_degrees(), 180, 1e-4);

	Transform2D t(0.5, Vector2(3, 4));
	t.scale_basis(Size2(2, 2));
	layer->set_transform(t);
	EXPECT_EQ(layer->get_transform(), t);
	// Changing one component must keep the others. With 0.5 radians and scale 2 the first basis
	// entry stays cos(0.5) * 2, about 1.755, while the origin moves from (3, 4) to (7, 8).
	layer->set_offset(Vector2(7, 8));
	EXPECT_NEAR(layer->get_rotation(), 0.5, 1e-5);
	EXPECT_NEAR(layer->get_scale().x, 2, 1e-5);
	EXPECT_EQ(layer->get_transform().get_origin(), Vector2(7, 8));
	EXPECT_NEAR(layer->get_transform()[0].x, std::cos(0.5) * 2, 1e-5);
	memdelete(layer);
}

TEST_F(CanvasLayerTest, AttachingSendsCanvasStackingAndTransform) {
	Node *first = memnew(Node);
	CanvasLayer *layer = memnew(CanvasLayer);
	layer->set_layer(5);
	layer->set_offset(Vector2(10, 0));
	root()->add_child(first);
	root()->add_child(layer);
	const RID vp = root()->get_viewport_rid();
	EXPECT_EQ(layer->get_viewport(), vp);
	EXPECT_TRUE(server->viewport_canvases[vp].count(layer->get_canvas()));
	// The pair is the layer number and the place among the siblings: first sits at 0, so the layer
	// gets (5, 1), and the move to the front below must send (5, 0).
	EXPECT_EQ(server->canvas_stacking[layer->get_canvas()], std::make_pair(5, 1));
	EXPECT_EQ((server->canvas_transforms[{ vp, layer->get_canvas() }]), Transform2D(0, Vector2(10, 0)));
	EXPECT_TRUE(root()->get_canvas_layers().has(layer));
	EXPECT_EQ(layer->get_viewport_size(), Size2(1024, 600));

	root()->move_child(layer, 0);
	EXPECT_EQ(server->canvas_stacking[layer->get_canvas()], std::make_pair(5, 0));
	layer->set_scale(Size2(2, 2));
	EXPECT_EQ((server->canvas_transforms[{ vp, layer->get_canvas() }]).get_scale(), Size2(2, 2));

	// Leaving and coming back re-attaches the same canvas.
	const RID canvas = layer->get_canvas();
	root()->remove_child(layer);
	EXPECT_FALSE(server->viewport_canvases[vp].count(canvas));
	EXPECT_FALSE(root()->get_canvas_layers().has(layer));
	EXPECT_EQ(layer->get_viewport(), RID());
	root()->add_child(layer);
	EXPECT_TRUE(server->viewport_canvases[vp].count(canvas));
}

TEST_F(CanvasLayerTest, CustomViewportIsDroppedWhenNotAViewportOrFreed) {
	Viewport *other = memnew(Viewport);
	root()->add_child(other);
	CanvasLayer *layer = memnew(CanvasLayer);
	root()->add_child(layer);

	layer->set_custom_viewport(other);
	EXPECT_EQ(layer->get_viewport(), other->get_viewport_rid());
	EXPECT_EQ(layer->get_custom_viewport(), other);
	EXPECT_TRUE(other->get_canvas_layers().has(layer));

	Node *plain = memnew(Node);
	// A node that is no Viewport leaves the custom viewport null and sends the layer back to the
	// root's viewport.
	layer->set_custom_viewport(plain);
	EXPECT_EQ(layer->get_custom_viewport(), nullptr);
	EXPECT_EQ(layer->get_viewport(), root()->get_viewport_rid());
	EXPECT_FALSE(other->get_canvas_layers().has(layer));
	memdelete(plain);

	EXPECT_REPORT(layer->set_custom_viewport(nullptr), "Parameter ' p_viewport ' is null.");

	// A custom viewport freed while attached is neither called nor used.
	layer->set_custom_viewport(other);
	root()->remove_child(other);
	memdelete(other);
	EXPECT_EQ(layer->get_custom_viewport(), nullptr);
	root()->remove_child(layer);
	root()->add_child(layer);
	EXPECT_EQ(layer->get_viewport(), root()->get_viewport_rid());
}

} // namespace
