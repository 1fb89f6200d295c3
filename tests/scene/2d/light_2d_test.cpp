/*
 * Checks which calls lights, occluders and occluder polygons send to the visual server, with their
 * values and their order. LightRecordingServer turns each call it overrides into a line of text in
 * log, and the fixture installs it before the scene tree is made. A test changes a node, calls
 * take_log and compares the list, so a comparison covers only the calls since the log was last
 * taken. Creating, freeing and moving a light are not overridden here, so they stay out of log and
 * are checked with count_calls.
 */
#include "scene/2d/canvas_test_util.h"

#include "core/image.h"
#include "scene/2d/light_2d.h"
#include "scene/2d/light_occluder_2d.h"
#include "scene/resources/occluder_polygon_2d.h"

using namespace tandu_test;

namespace {

// Keeps the light and occluder calls with their arguments, in order.
class LightRecordingServer : public CanvasRecordingServer {
public:
	// One entry per overridden call, oldest first. It grows until take_log empties it.
	std::vector<std::string> log;

	// Goes through Variant, so the expected strings follow the engine's own formatting: true
	// becomes "True", 3.0 becomes "3", a Vector2 becomes "(1, 2)" and a Color "1,0,0,1".
	template <class T>
	static std::string text(const T &p_value) { return utf8(String(Variant(p_value))); }

	// RIDs are logged only as valid or not, because an expected list cannot know their values
	// beforehand.
	void canvas_light_attach_to_canvas(RID p_light, RID p_canvas) override { log.push_back(std::string("attach ") + (p_canvas.is_valid() ? "canvas" : "none")); }
	void canvas_light_set_enabled(RID p_light, bool p_enable) override { log.push_back("enabled " + text(p_enable)); }
	void canvas_light_set_scale(RID p_light, float p_scale) override { log.push_back("scale " + text(p_scale)); }
	void canvas_light_set_texture(RID p_light, RID p_texture) override { log.push_back(std::string("texture ") + (p_texture.is_valid() ? "set" : "none")); }
	void canvas_light_set_texture_offset(RID p_light, const Vector2 &p_offset) override { log.push_back("texture_offset " + text(p_offset)); }
	void canvas_light_set_color(RID p_light, const Color &p_color) override { log.push_back("color " + text(p_color)); }
	void canvas_light_set_height(RID p_light, float p_height) override { log.push_back("height " + text(p_height)); }
	void canvas_light_set_energy(RID p_light, float p_energy) override { log.push_back("energy " + text(p_energy)); }
	void canvas_light_set_z_range(RID p_light, int p_min, int p_max) override { log.push_back("z_range " + text(p_min) + " " + text(p_max)); }
	void canvas_light_set_layer_range(RID p_light, int p_min, int p_max) override { log.push_back("layer_range " + text(p_min) + " " + text(p_max)); }
	void canvas_light_set_item_cull_mask(RID p_light, int p_mask) override { log.push_back("item_cull_mask " + text(p_mask)); }
	void canvas_light_set_item_shadow_cull_mask(RID p_light, int p_mask) override { log.push_back("item_shadow_cull_mask " + text(p_mask)); }
	// Enums are cast to int before formatting, so the expected text holds the number: MODE_MASK
	// reads as "mode 3".
	void canvas_light_set_mode(RID p_light, CanvasLightMode p_mode) override { log.push_back("mode " + text(int(p_mode))); }
	void canvas_light_set_shadow_enabled(RID p_light, bool p_enable) override { log.push_back("shadow_enabled " + text(p_enable)); }
	void canvas_light_set_shadow_buffer_size(RID p_light, int p_size) override { log.push_back("shadow_buffer_size " + text(p_size)); }
	void canvas_light_set_shadow_gradient_length(RID p_light, float p_length) override { log.push_back("shadow_gradient_length " + text(p_length)); }
	void canvas_light_set_shadow_filter(RID p_light, CanvasLightShadowFilter p_filter) override { log.push_back("shadow_filter " + text(int(p_filter))); }
	void canvas_light_set_shadow_color(RID p_light, const Color &p_color) override { log.push_back("shadow_color " + text(p_color)); }
	void canvas_light_set_shadow_smooth(RID p_light, float p_smooth) override { log.push_back("shadow_smooth " + text(p_smooth)); }

	void canvas_light_occluder_attach_to_canvas(RID p_occluder, RID p_canvas) override { log.push_back(std::string("occluder attach ") + (p_canvas.is_valid() ? "canvas" : "none")); }
	void canvas_light_occluder_set_enabled(RID p_occluder, bool p_enable) override { log.push_back("occluder enabled " + text(p_enable)); }
	void canvas_light_occluder_set_polygon(RID p_occluder, RID p_polygon) override { log.push_back(std::string("occluder polygon ") + (p_polygon.is_valid() ? "set" : "none")); }
	void canvas_light_occluder_set_light_mask(RID p_occluder, int p_mask) override { log.push_back("occluder mask " + text(p_mask)); }
	void canvas_occluder_polygon_set_shape(RID p_polygon, const PoolVector<Vector2> &p_points, bool p_closed) override { log.push_back("shape " + text(p_points.size()) + " " + text(p_closed)); }
	void canvas_occluder_polygon_set_cull_mode(RID p_polygon, CanvasOccluderPolygonCullMode p_mode) override { log.push_back("cull " + text(int(p_mode))); }
};

class Light2DTest : public CanvasTreeTest {
protected:
	// The same object as server, kept under its own type so that tests can reach log.
	LightRecordingServer *lights = nullptr;

	// Starts from SceneTest::SetUp rather than CanvasTreeTest's and builds the server and tree
	// itself, because the recording server has to be in place before the tree is created and
	// initialised.
	void SetUp() override {
		SceneTest::SetUp();
		ensure_canvas_test_types();
		lights = memnew(LightRecordingServer);
		server = lights;
		tree = memnew(SceneTree);
		tree->init();
		// Runs the calls that initialising the tree left in the queue, then drops their trace, so
		// that a test does not count them as its own. log is not emptied here, which is why tests
		// call take_log before the part they check.
		MessageQueue::get_singleton()->flush();
		trace().clear();
	}

	// Returns a copy and empties log, so two calls in a row give the entries and then an empty
	// list.
	std::vector<std::string> take_log() {
		std::vector<std::string> l = lights->log;
		lights->log.clear();
		return l;
	}
};

TEST_F(Light2DTest, EverySetterSendsItsValueAsGiven) {
	Light2D *light = memnew(Light2D);
	struct Case {
		const char *property;
		Variant value;
		std::vector<std::string> calls;
	};
	// The rows share one light and build on each other, so their order matters. Setting
	// range_z_min to -5 sends the untouched maximum, 1024; the next row sets the maximum to 9 and
	// expects the -5 again.
	const Case cases[] = {
		{ "color", Color(1, 0, 0, 1), { "color 1,0,0,1" } },
		{ "energy", 2.5, { "energy 2.5" } },
		{ "texture_scale", 3.0, { "scale 3" } },
		{ "offset", Vector2(1, 2), { "texture_offset (1, 2)" } },
		{ "mode", Light2D::MODE_MASK, { "mode 3" } },
		{ "range_height", 7.0, { "height 7" } },
		// Both ends go together, always.
		{ "range_z_min", -5, { "z_range -5 1024" } },
		{ "range_z_max", 9, { "z_range -5 9" } },
		{ "range_layer_max", 3, { "layer_range 0 3" } },
		{ "range_item_cull_mask", 6, { "item_cull_mask 6" } },
		{ "shadow_enabled", true, { "shadow_enabled True" } },
		{ "shadow_color", Color(0, 0, 0, 0.5), { "shadow_color 0,0,0,0.5" } },
		// Kept as given; the server refuses or rounds on its side.
		{ "shadow_buffer_size", 100, { "shadow_buffer_size 100" } },
		{ "shadow_buffer_size", 10, { "shadow_buffer_size 10" } },
		{ "shadow_gradient_length", 4.0, { "shadow_gradient_length 4" } },
		{ "shadow_filter", Light2D::SHADOW_FILTER_PCF13, { "shadow_filter 5" } },
		{ "shadow_filter_smooth", 1.5, { "shadow_smooth 1.5" } },
		{ "shadow_item_cull_mask", 2, { "item_shadow_cull_mask 2" } },
		// Outside the tree the switches are only kept.
		{ "enabled", false, {} },
		{ "editor_only", true, {} },
	};
	take_log();
	for (const Case &c : cases) {
		light->set(c.property, c.value);
		EXPECT_EQ(take_log(), c.calls) << c.property;
		// The getter has to return the value as it was set, even one the server may not take as it
		// is, such as a shadow buffer size of 100.
		EXPECT_EQ(light->get(c.property), c.value) << c.property;
	}
	memdelete(light);
}

TEST_F(Light2DTest, NewLightLeavesTheServerShadowMaskAlone) {
	take_log();
	Light2D *light = memnew(Light2D);
	EXPECT_EQ(light->get_item_shadow_cull_mask(), 1);
	EXPECT_EQ(lights->count_calls("canvas_light_create"), 1u);
	// The mask getter already answers 1, yet creating the light sends no setter call, so the
	// server keeps its own default until the property is set.
	EXPECT_TRUE(take_log().empty());
	memdelete(light);
	EXPECT_EQ(lights->count_calls("free"), 2u); // the light and the canvas item
}

TEST_F(Light2DTest, VisibilityAndCanvasFollowTheTree) {
	Node2D *parent = memnew(Node2D);
	root()->add_child(parent);
	Light2D *light = memnew(Light2D);
	take_log();
	parent->add_child(light);
	// The whole list is compared, so the order counts too: the light joins the canvas before it is
	// enabled.
	EXPECT_EQ(take_log(), (std::vector<std::string>{ "attach canvas", "enabled True" }));
	step();
	EXPECT_EQ(lights->count_calls("canvas_light_set_transform"), 1u);

	struct Case {
		std::function<void()> change;
		const char *expected;
	};
	// State carries over from row to row. The fifth row leaves editor_only set, so in the last row
	// showing the parent again still ends with the light disabled.
	const Case cases[] = {
		{ [&]() { parent->hide(); }, "enabled False" },
		{ [&]() { parent->show(); }, "enabled True" },
		{ [&]() { light->set_enabled(false); }, "enabled False" },
		{ [&]() { light->set_enabled(true); }, "enabled True" },
		{ [&]() { light->set_editor_only(true); }, "enabled False" },
		{ [&]() { parent->hide(); parent->show(); }, "enabled False" },
	};
	for (const Case &c : cases) {
		c.change();
		const std::vector<std::string> log = take_log();
		ASSERT_FALSE(log.empty());
		// Only the last entry is compared, since a row can cause several calls; what counts is the
		// state the server is left in.
		EXPECT_EQ(log.back(), c.expected);
	}
	parent->remove_child(light);
	EXPECT_EQ(take_log(), (std::vector<std::string>{ "attach none", "enabled False" }));
	// remove_child hands the light back to the test, so it is deleted here. The parent stays in
	// the tree.
	memdelete(light);
}

TEST_F(Light2DTest, TextureRectAndPivot) {
	Light2D *light = memnew(Light2D);
	// Without a texture there is no size to report, so the rectangle is empty and the editor is
	// told not to use it.
	EXPECT_EQ(light->get_anchorable_rect(), Rect2());
	EXPECT_FALSE(light->_edit_use_rect());
	Ref<Image> image;
	image.instance();
	image->create(64, 32, false, Image::FORMAT_RGBA8);
	Ref<ImageTexture> texture;
	texture.instance();
	texture->create_from_image(image);
	light->set_texture(texture);
	light->set_texture_scale(2);
	light->set_texture_offset(Vector2(10, 0));
	// The 64 x 32 texture at scale 2 covers 128 x 64 and is centred, so it starts at (-64, -32).
	// The offset of 10 is added unscaled, which gives -54.
	EXPECT_EQ(light->_edit_get_rect(), Rect2(-54, -32, 128, 64));
	EXPECT_EQ(light->get_anchorable_rect(), Rect2(-54, -32, 128, 64));

	light->set_texture_offset(Vector2());
	light->set_position(Vector2(100, 100));
	take_log();
	// Moving the pivot by (5, 5) moves the node by that much and the offset by the opposite, so
	// the picture stays put: its left edge is 100 - 64 = 36 before and 105 - 5 - 64 = 36 after.
	light->_edit_set_pivot(Vector2(5, 5));
	EXPECT_EQ(light->get_position(), Vector2(105, 105));
	EXPECT_EQ(light->get_texture_offset(), Vector2(-5, -5));
	EXPECT_EQ(take_log(), (std::vector<std::string>{ "texture_offset (-5, -5)" }));
	EXPECT_EQ(Vector2(light->_edit_get_state()["offset"]), Vector2(-5, -5));
	memdelete(light);
}

TEST_F(Light2DTest, SharedOccluderPolygonAndItsSignals) {
	Ref<OccluderPolygon2D> poly;
	poly.instance();
	int changed = 0;
	TestCanvasItem *counter = make_item("counter");
	// Each "changed" signal reaches the counter item, whose on_signal adds to the trace. The size
	// of the trace is therefore the number of signals.
	poly->connect("changed", counter, "on_signal", varray(String("changed")));
	take_log();
	trace().clear();

	PoolVector<Vector2> four;
	four.push_back(Vector2(0, 0));
	four.push_back(Vector2(10, 0));
	four.push_back(Vector2(10, 10));
	four.push_back(Vector2(0, 10));
	struct Case {
		std::function<void()> change;
		std::vector<std::string> calls;
		int signals;
	};
	// The rows run in order on one polygon. Closed is already true at first, so setting it again
	// does nothing. Setting an empty polygon does send a shape of 0 points, whereas changing
	// closed sends a shape only once there are points. The cull mode goes to the server without a
	// signal.
	const Case cases[] = {
		{ [&]() { poly->set_closed(true); }, {}, 0 },
		{ [&]() { poly->set_closed(false); }, {}, 1 }, // no points: no shape
		{ [&]() { poly->set_polygon(PoolVector<Vector2>()); }, { "shape 0 False" }, 1 },
		{ [&]() { poly->set_polygon(four); }, { "shape 4 False" }, 1 },
		{ [&]() { poly->set_closed(true); }, { "shape 4 True" }, 1 },
		{ [&]() { poly->set_cull_mode(OccluderPolygon2D::CULL_COUNTER_CLOCKWISE); }, { "cull 2" }, 0 },
	};
	for (const Case &c : cases) {
		c.change();
		EXPECT_EQ(take_log(), c.calls);
		EXPECT_EQ(int(trace().size()), c.signals);
		changed += trace().size();
		trace().clear();
	}
	EXPECT_EQ(changed, 4);

	// Two occluders point at the one server polygon.
	LightOccluder2D *a = memnew(LightOccluder2D);
	LightOccluder2D *b = memnew(LightOccluder2D);
	a->set_occluder_polygon(poly);
	b->set("occluder", poly);
	// Attaching sends only the polygon's RID, once per occluder; no shape is sent again. One
	// occluder is set by method and the other by property, and both must give the same call.
	EXPECT_EQ(take_log(), (std::vector<std::string>{ "occluder polygon set", "occluder polygon set" }));
	memdelete(a);
	memdelete(b);
	memdelete(counter);
}

TEST_F(Light2DTest, OccluderFollowsCanvasVisibilityAndMask) {
	Node2D *parent = memnew(Node2D);
	root()->add_child(parent);
	LightOccluder2D *occ = memnew(LightOccluder2D);
	take_log();
	parent->add_child(occ);
	EXPECT_EQ(take_log(), (std::vector<std::string>{ "occluder attach canvas", "occluder enabled True" }));
	parent->hide();
	EXPECT_EQ(take_log(), (std::vector<std::string>{ "occluder enabled False" }));
	parent->show();
	EXPECT_EQ(take_log(), (std::vector<std::string>{ "occluder enabled True" }));

	// The node's own "light_mask" is the occluder's.
	const int item_mask = occ->get_light_mask();
	// Setting the property by name must reach the occluder's mask and leave the one inherited from
	// CanvasItem unchanged, which is why item_mask is read first.
	occ->set("light_mask", 4);
	EXPECT_EQ(occ->get_occluder_light_mask(), 4);
	EXPECT_EQ(occ->get_light_mask(), item_mask);
	EXPECT_EQ(take_log(), (std::vector<std::string>{ "occluder mask 4" }));

	occ->set_occluder_polygon(Ref<OccluderPolygon2D>());
	// A null polygon is sent on as an invalid RID, which detaches the earlier shape on the server.
	EXPECT_EQ(take_log(), (std::vector<std::string>{ "occluder polygon none" }));
	parent->remove_child(occ);
	// Unlike a light, an occluder leaving the tree sends no "enabled False" after the detach.
	EXPECT_EQ(take_log(), (std::vector<std::string>{ "occluder attach none" }));
	memdelete(occ);
}

} // namespace
